/*
 * Builds the histogram dialog, fills its range boxes from the chosen image and passes the entries
 * to runHistogram. Choosing a file, or leaving the name box or its button, leads to presetRange,
 * which gets the lowest and highest values from histogramRangePreset and remembers their source in
 * presetFrom_. A run goes through doYourThing, which takes a snapshot of the controls with
 * options(). Numbers travel as text, so the dialog does no parsing of its own.
 */
#include "analysis/frmHistogram.h"

#include "raster/image_names.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace {

// Rectangles are left, top, width, height, and the inner two count from the frame's corner. The
// box ends at 120 + 3300 = 3420, leaving 90 before the button at 3510.
const FileFrameLayout kInputFrame = {
    "Input Image:",        "Frame1",      {120, 60, 4020, 735}, "txtDEM",
    {120, 300, 3300, 315}, "cmdOpenFile", {3510, 285, 390, 345}};

}  // namespace

frmHistogram::frmHistogram() : ToolDialog("frmHistogram", "Image Histogram", 4290, 4590) {
    // The callback captures this and looks up txtDEM when it runs, because the member is assigned
    // only after placeFileFrame returns.
    const FileFrame input =
        placeFileFrame(kInputFrame, [this] { openImageFile(txtDEM, [this] { presetRange(); }); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    Frame2 = place(new QGroupBox("Options:", this), "Frame2", 120, 855, 4020, 3150);
    Label3 = place(new QLabel("Bin Size:", Frame2), "Label3", 240, 345, 2160, 255);
    txtContInt = place(new QLineEdit("1.0", Frame2), "txtContInt", 2520, 300, 1380, 315);
    Label1 = place(new QLabel("Lowest value:", Frame2), "Label1", 240, 765, 2160, 255);
    txtLowestCont = place(new QLineEdit(Frame2), "txtLowestCont", 2520, 720, 1380, 315);
    Label2 = place(new QLabel("Highest value:", Frame2), "Label2", 240, 1185, 2160, 255);
    txtHighestCont = place(new QLineEdit(Frame2), "txtHighestCont", 2520, 1140, 1380, 315);
    chkCummulative = place(new QCheckBox("Cumulative Distribution", Frame2), "chkCummulative", 240,
                           1575, 3660, 300);
    Label5 = place(new QLabel("Apply a mask?", Frame2), "Label5", 240, 2010, 1440, 255);
    optYes = place(new QRadioButton("Yes", Frame2), "optYes", 1800, 1980, 840, 300);
    optNo = place(new QRadioButton("No", Frame2), "optNo", 2760, 1980, 840, 300);
    optNo->setChecked(true);
    txtMask = place(new QLineEdit(Frame2), "txtMask", 240, 2385, 3180, 315);
    cmdOpen2 = place(new QPushButton("...", Frame2), "cmdOpen2", 3510, 2370, 390, 345);
    Label4 = place(new QLabel("Mask Value: ", Frame2), "Label4", 240, 2805, 2160, 255);
    txtMaskValue = place(new QLineEdit(Frame2), "txtMaskValue", 2520, 2760, 1380, 315);
    // setChecked doesn't emit clicked, so the preselected "No" needs this direct call to hide the
    // mask controls.
    showMask(false);

    const OkCancel buttons = placeOkCancel({1605, 4110, 1215, 375}, "cmdExit",
                                           {2925, 4110, 1215, 375}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    connect(optYes, &QRadioButton::clicked, this, [this] { showMask(true); });
    connect(optNo, &QRadioButton::clicked, this, [this] { showMask(false); });
    connect(cmdOpen2, &QPushButton::clicked, this, [this] { openImageFile(txtMask); });
    openOnDoubleClick(txtMask, [this] { openImageFile(txtMask); });
    connect(txtDEM, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    for (QLineEdit* box : {txtContInt, txtLowestCont, txtHighestCont, txtMaskValue}) {
        box->setAlignment(Qt::AlignRight);
        filterNumberKeys(
            box, [this] { doYourThing(); }, KeyPhase::Release);
        selectTextOnFocus(box);
    }
    // These two catch a name that was typed rather than picked in the file dialog.
    onLeaving(txtDEM, [this] { presetRange(); });
    onLeaving(cmdOpenFile, [this] { presetRange(); });

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtContInt);
    setTabOrder(txtContInt, txtLowestCont);
    setTabOrder(txtLowestCont, txtHighestCont);
    setTabOrder(txtHighestCont, chkCummulative);
    setTabOrder(chkCummulative, optYes);
    setTabOrder(optYes, optNo);
    setTabOrder(optNo, txtMask);
    setTabOrder(txtMask, cmdOpen2);
    setTabOrder(cmdOpen2, txtMaskValue);
    setTabOrder(txtMaskValue, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

void frmHistogram::showMask(bool shown) {
    // The element type is spelled out because the pointers are of different classes, from which a
    // plain braced list can't deduce one. Hidden boxes keep their text, so going to "No" and back
    // loses nothing.
    for (QWidget* w : std::initializer_list<QWidget*>{txtMask, cmdOpen2, txtMaskValue, Label4})
        w->setVisible(shown);
}

void frmHistogram::presetRange() {
    const std::string name = textOf(txtDEM);
    if (trimmed(name).empty()) return;
    const std::filesystem::path header = resolveName(name);
    // Leaving the box without changing the name keeps a typed range.
    if (header == presetFrom_) return;
    const std::optional<HistogramRange> range = histogramRangePreset(header);
    // Without a range presetFrom_ stays as it was, so the same name is tried again next time.
    // After a preset from A and a failed one for B, returning to A leaves the boxes alone, as they
    // still hold A's preset or the user's edits to it.
    if (!range) return;
    presetFrom_ = header;
    txtLowestCont->setText(fromBytes(range->lowest));
    txtHighestCont->setText(fromBytes(range->highest));
}

HistogramOptions frmHistogram::options() const {
    HistogramOptions o;
    o.imageName = textOf(txtDEM);
    o.binSizeText = textOf(txtContInt);
    o.lowestText = textOf(txtLowestCont);
    o.highestText = textOf(txtHighestCont);
    o.cumulative = chkCummulative->isChecked();
    // The mask name and value are copied below even when "No" is selected; this flag is what tells
    // the run whether the user wants a mask.
    o.useMask = optYes->isChecked();
    o.maskName = textOf(txtMask);
    o.maskValueText = textOf(txtMaskValue);
    return o;
}

void frmHistogram::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        HistogramOptions o = options();
        return runHistogram(o, onValidated);
    });
}

}  // namespace kuv::gui
