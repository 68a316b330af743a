/*
 * Builds the random field dialog and passes its entries to runRandom. One pair of number boxes
 * serves both distributions: choosing a distribution changes their captions, and options() sends
 * the same two texts along with a flag that says how to read them. The slider sets the spatial
 * autocorrelation as a whole number. The frame layouts are constants, while the options are placed
 * one by one in the constructor.
 */
#include "analysis/frmRandom.h"

namespace kuv::gui {

namespace {

// The inner rectangles count from the frame's corner: the button ends at 3450 + 390 = 3840, which
// is 120 inside the frame's width of 3960.
const FileFrameLayout kBaseFrame = {
    "Base Output Image Extent On:", "Frame1",      {120, 60, 3960, 735}, "txtDEM",
    {120, 300, 3240, 315},          "cmdOpenFile", {3450, 285, 390, 345}};
// The same layout type with its last members, the button's name and rectangle, left out, as this
// frame has just a name box.
const FileFrameLayout kOutputFrame = {
    "Output Name:", "Frame2", {120, 855, 3960, 735}, "txtOutput", {120, 300, 3720, 315}};

}  // namespace

frmRandom::frmRandom() : ToolDialog("frmRandom", "Generate a Random Number Field", 4320, 4980) {
    const FileFrame base = placeFileFrame(kBaseFrame, [this] { openImageFile(txtDEM); });
    Frame1 = base.frame;
    txtDEM = base.box;
    cmdOpenFile = base.button;
    const FileFrame output = placeNameFrame(kOutputFrame);
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame3 = place(new QGroupBox("Options:", this), "Frame3", 120, 1650, 3960, 2640);
    optUniform =
        place(new QRadioButton("Uniform Distribution", Frame3), "optUniform", 240, 300, 3480, 270);
    optUniform->setChecked(true);
    optNormal =
        place(new QRadioButton("Normal Distribution", Frame3), "optNormal", 240, 600, 3480, 270);
    Label1 = place(new QLabel("Minimum Value:", Frame3), "Label1", 240, 1005, 1800, 255);
    txtMinValue = place(new QLineEdit("0", Frame3), "txtMinValue", 2160, 975, 1560, 315);
    txtMinValue->setAlignment(Qt::AlignRight);
    Label2 = place(new QLabel("Maximum Value:", Frame3), "Label2", 240, 1410, 1800, 255);
    txtMaxValue = place(new QLineEdit("1", Frame3), "txtMaxValue", 2160, 1380, 1560, 315);
    txtMaxValue->setAlignment(Qt::AlignRight);

    Label5 = place(new QLabel("strongly negative", Frame3), "Label5", 120, 1815, 1260, 255);
    // The captions line up with the slider, which spans 120 to 3840: this one is centred on 1500 +
    // 480 = 1980, the slider's middle, and the right-hand one ends at 3840.
    Label6 = place(new QLabel("random", Frame3), "Label6", 1500, 1815, 960, 255);
    Label6->setAlignment(Qt::AlignHCenter);
    Label4 = place(new QLabel("strongly positive", Frame3), "Label4", 2580, 1815, 1260, 255);
    Label4->setAlignment(Qt::AlignRight);
    Slider1 = place(new QSlider(Qt::Horizontal, Frame3), "Slider1", 120, 2070, 3720, 300);
    // The range is symmetric, so the starting value 0 sits in the middle, under "random".
    Slider1->setRange(-100, 100);
    Slider1->setValue(0);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Label3 = place(new QLabel("spatial autocorrelation", Frame3), "Label3", 120, 2355, 3720, 255);
    Label3->setAlignment(Qt::AlignHCenter);

    const OkCancel buttons = placeOkCancel({1545, 4440, 1215, 375}, "cmdExit",
                                           {2865, 4440, 1215, 375}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    connect(optUniform, &QRadioButton::clicked, this, [this] {
        Label1->setText("Minimum Value:");
        Label2->setText("Maximum Value:");
    });
    // Only the captions change, the numbers stay: the initial 0 and 1 are a minimum and maximum
    // under "Uniform" and become mean 0 and standard deviation 1 here.
    connect(optNormal, &QRadioButton::clicked, this, [this] {
        Label1->setText("Mean:");
        Label2->setText("St. Dev.:");
    });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optUniform);
    setTabOrder(optUniform, txtMinValue);
    setTabOrder(txtMinValue, txtMaxValue);
    setTabOrder(txtMaxValue, Slider1);
    setTabOrder(Slider1, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

RandomOptions frmRandom::options() const {
    RandomOptions o;
    o.txtDEM = textOf(txtDEM);
    o.txtOutput = textOf(txtOutput);
    // Taken from the uniform button; the two share a frame and are exclusive, so "not uniform"
    // means normal.
    o.optNormal = !optUniform->isChecked();
    // With the normal distribution these two fields carry the mean and the standard deviation,
    // despite their names.
    o.txtMinValue = textOf(txtMinValue);
    o.txtMaxValue = textOf(txtMaxValue);
    // Passed on as the raw position, −100 to 100, without scaling.
    o.slider = Slider1->value();
    return o;
}

void frmRandom::doYourThing() {
    // The controls are read inside the callback, so the run gets what they hold when it starts.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        RandomOptions o = options();
        return runRandom(o, onValidated);
    });
}

}  // namespace kuv::gui
