/*
 * Builds the statistics dialog, keeps its controls consistent and turns them into one
 * ExtractOptions for runExtract. The constructor places the controls and wires their signals.
 * Clicks on the output types and on the statistics go through two handlers, which share the rule
 * that some output type stays checked and which both end by renaming the output box. OK, or Enter
 * in a name box, reaches doYourThing, which reads the controls through options() at that moment,
 * so no copy of the entries is kept elsewhere in the class.
 */
#include "analysis/frmExtract.h"

#include <QEvent>
#include <QTimer>

namespace kuv::gui {

namespace {

// The box and button rectangles are measured from the frame's own corner, not the dialog's: here
// the box spans 120 to 3360 and the button 3450 to 3840, inside a frame 3960 wide. That is why
// kFeatureFrame can repeat them unchanged at another height.
const FileFrameLayout kDataFrame = {
    "Data Image:",         "Frame1",      {120, 60, 3960, 735}, "txtDEM",
    {120, 300, 3240, 315}, "cmdOpenFile", {3450, 285, 390, 345}};
const FileFrameLayout kFeatureFrame = {"Feature Definition Image (must be categorical):",
                                       "Frame2",
                                       {120, 855, 3960, 735},
                                       "txtDEM2",
                                       {120, 300, 3240, 315},
                                       "Command1",
                                       {3450, 285, 390, 345}};

}  // namespace

frmExtract::frmExtract() : ToolDialog("frmExtract", "Generate Statistics", 8400, 3750) {
    // The lambda captures `this` and reads txtDEM when the button is pressed, so it may be written
    // before the field is assigned two lines further down.
    const FileFrame data = placeFileFrame(kDataFrame, [this] { openImageFile(txtDEM); });
    Frame1 = data.frame;
    txtDEM = data.box;
    cmdOpenFile = data.button;
    const FileFrame feature = placeFileFrame(kFeatureFrame, [this] { openImageFile(txtDEM2); });
    Frame2 = feature.frame;
    txtDEM2 = feature.box;
    Command1 = feature.button;

    Frame3 = place(new QGroupBox("Options:", this), "Frame3", 120, 1650, 3960, 1605);
    Label2 = place(new QLabel("Background Value:", Frame3), "Label2", 120, 285, 1440, 255);
    txtBackground = place(new QLineEdit(Frame3), "txtBackground", 1590, 255, 945, 315);
    txtBackground->setAlignment(Qt::AlignRight);
    Label3 = place(new QLabel("(blank if none)", Frame3), "Label3", 2610, 285, 1230, 255);
    Label4 = place(new QLabel("Output Type:", Frame3), "Label4", 120, 660, 1080, 255);
    chkText = place(new QCheckBox("Text", Frame3), "chkText", 1260, 630, 900, 300);
    chkText->setChecked(true);
    chkImage = place(new QCheckBox("Image", Frame3), "chkImage", 2250, 630, 1000, 300);
    Label1 = place(new QLabel("Output Text File Name:", Frame3), "Label1", 120, 990, 3720, 255);
    txtOutputImage = place(new QLineEdit(Frame3), "txtOutputImage", 120, 1230, 3720, 315);

    // The ten statistics share Frame4 as parent, and Qt makes radio buttons with one parent
    // exclusive. Moving one into another frame would let two statistics be checked together.
    Frame4 = place(new QGroupBox("Output Statistics:", this), "Frame4", 4200, 60, 4020, 2745);
    optAvg = place(new QRadioButton("Average", Frame4), "optAvg", 120, 270, 1800, 270);
    optAvg->setChecked(true);
    optMin = place(new QRadioButton("Minimum", Frame4), "optMin", 120, 555, 1800, 270);
    optMax = place(new QRadioButton("Maximum", Frame4), "optMax", 120, 840, 1800, 270);
    optRange = place(new QRadioButton("Range", Frame4), "optRange", 120, 1125, 1800, 270);
    optStDev = place(new QRadioButton("Std. Dev.", Frame4), "optStDev", 2040, 270, 1860, 270);
    optTotal = place(new QRadioButton("Total", Frame4), "optTotal", 2040, 555, 1860, 270);
    optAll = place(new QRadioButton("All the Above", Frame4), "optAll", 2040, 840, 1860, 270);
    optPercentile =
        place(new QRadioButton("Percentile", Frame4), "optPercentile", 2040, 1125, 1260, 270);
    txtPercentile = place(new QLineEdit("50", Frame4), "txtPercentile", 3330, 1110, 570, 300);
    txtPercentile->setAlignment(Qt::AlignRight);
    Label5 = new QLabel(
        "The following statistics can only measured if the data image contains "
        "categorical data (i.e., ordinal or integer level):",
        Frame4);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(Label5, "Label5", 120, 1485, 3780, 675);
    optDiversity =
        place(new QRadioButton("Diversity", Frame4), "optDiversity", 120, 2220, 1800, 270);
    optDominant = place(new QRadioButton("Dominant Value (mode)", Frame4), "optDominant", 2040,
                        2220, 1860, 270);

    const OkCancel buttons = placeOkCancel({5685, 2880, 1215, 375}, "cmdExit",
                                           {7005, 2880, 1215, 375}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // These use clicked, not toggled, because setChecked() emits toggled but not clicked. The
    // handlers can therefore correct the boxes themselves without being called again.
    connect(chkText, &QCheckBox::clicked, this, [this] { outputTypeClicked(chkText); });
    connect(chkImage, &QCheckBox::clicked, this, [this] { outputTypeClicked(chkImage); });
    for (QRadioButton* o : {optAvg, optMin, optMax, optRange, optStDev, optTotal, optAll,
                            optPercentile, optDiversity, optDominant})
        connect(o, &QRadioButton::clicked, this, [this, o] { statisticClicked(o); });
    for (QLineEdit* box : {txtDEM, txtDEM2, txtOutputImage})
        connect(box, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    // Needed for eventFilter() below to see the events of this box.
    txtPercentile->installEventFilter(this);

    // Each call puts its second control right after its first, so the calls form a chain and have
    // to stay in this order.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtDEM2);
    setTabOrder(txtDEM2, Command1);
    setTabOrder(Command1, txtBackground);
    setTabOrder(txtBackground, chkText);
    setTabOrder(chkText, chkImage);
    setTabOrder(chkImage, txtOutputImage);
    setTabOrder(txtOutputImage, optAvg);
    setTabOrder(optAvg, txtPercentile);
    setTabOrder(txtPercentile, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

void frmExtract::outputTypeClicked(QCheckBox* clicked) {
    // With only Text checked, a click on Text clears it, both are then off, and Text is checked
    // again. The label is updated after this correction, so it describes the final state.
    if (!chkText->isChecked() && !chkImage->isChecked()) clicked->setChecked(true);
    updateOutputLabel();
}

void frmExtract::updateOutputLabel() {
    const bool text = chkText->isChecked();
    const bool image = chkImage->isChecked();
    if (text && image)
        Label1->setText("Output Text and Image File Name:");
    else if (image)
        Label1->setText("Output Image File Name:");
    else
        Label1->setText("Output Text File Name:");
}

void frmExtract::statisticClicked(QRadioButton* option) {
    // All the Above is text only: Image is cleared and locked, and Text is forced on so that one
    // output type remains. Choosing another statistic unlocks Image but does not check it again.
    if (option == optAll) {
        chkImage->setChecked(false);
        chkImage->setEnabled(false);
        chkText->setChecked(true);
    } else {
        chkImage->setEnabled(true);
    }
    // Runs on a click on any statistic, so a background value has to be typed after the statistic
    // is chosen.
    txtBackground->clear();
    // The setChecked() calls above do not reach outputTypeClicked(), so the label is brought up to
    // date here.
    updateOutputLabel();
}

// Copies the entries without judging them: background and percentile go on as text, and a blank or
// malformed one is left to the run.
ExtractOptions frmExtract::options() const {
    ExtractOptions o;
    o.txtDEM = textOf(txtDEM);
    o.txtDEM2 = textOf(txtDEM2);
    o.txtOutputImage = textOf(txtOutputImage);
    o.txtBackground = textOf(txtBackground);
    o.txtPercentile = textOf(txtPercentile);
    o.chkText = chkText->isChecked();
    o.chkImage = chkImage->isChecked();
    // The options in the order the run tests them.
    const std::pair<QRadioButton*, ExtractStatistic> words[] = {
        {optAvg, ExtractStatistic::Average},           {optRange, ExtractStatistic::Range},
        {optMin, ExtractStatistic::Minimum},           {optMax, ExtractStatistic::Maximum},
        {optTotal, ExtractStatistic::Total},           {optStDev, ExtractStatistic::StdDev},
        {optDiversity, ExtractStatistic::Diversity},   {optDominant, ExtractStatistic::Dominant},
        {optPercentile, ExtractStatistic::Percentile}, {optAll, ExtractStatistic::All},
    };
    // The buttons are exclusive, so the first checked one is the only one. If none were checked,
    // the statistic would keep the default of ExtractOptions.
    for (const auto& [option, statistic] : words) {
        if (option->isChecked()) {
            o.statistic = statistic;
            break;
        }
    }
    return o;
}

void frmExtract::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // The options are read inside the callback into a local object, so changes the run makes
        // to it do not come back into the controls.
        ExtractOptions o = options();
        return runExtract(o, onValidated);
    });
}

bool frmExtract::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the event before the box does, and the box's own handling of focus or mouse
    // would then replace a selection made here. The zero timer delays selectAll() until that
    // handling is over. With the box as context object, the call is dropped if the box is
    // destroyed first.
    if (watched == txtPercentile &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease))
        QTimer::singleShot(0, txtPercentile, &QLineEdit::selectAll);
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
