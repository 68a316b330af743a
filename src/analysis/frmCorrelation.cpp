/*
 * Builds a dialog that takes two image names and an optional background value for each, and passes
 * them as text to runCorrelation. Two constant layouts describe the image frames, and the
 * constructor adds a background label and box inside each. Both OK and Enter in the second name
 * box reach doYourThing, which reads the boxes afresh through options().
 */
#include "analysis/frmCorrelation.h"

namespace kuv::gui {

namespace {

// The two layouts differ in captions, names and top edge only: 60 + 1275 = 1335, so the second
// frame at 1395 leaves a gap of 60.
const FileFrameLayout kFirstFrame = {
    "First Image:",        "Frame3",      {120, 60, 4020, 1275}, "txtDEM",
    {120, 300, 3300, 315}, "cmdOpenFile", {3510, 285, 390, 345}};
const FileFrameLayout kSecondFrame = {
    "Second Image:",       "Frame1",   {120, 1395, 4020, 1275}, "txtDEM2",
    {120, 300, 3300, 315}, "cmdOpen2", {3510, 285, 390, 345}};
constexpr const char* kBackgroundLabel = "Background Value (blank if none):";

}  // namespace

frmCorrelation::frmCorrelation() : ToolDialog("frmCorrelation", "Image Correlation", 4290, 3405) {
    const FileFrame first = placeFileFrame(kFirstFrame, [this] { openImageFile(txtDEM); });
    // The numbers in the names do not follow the screen: Frame3 and Label2 belong to the first
    // image, Frame1 and Label1 to the second.
    Frame3 = first.frame;
    txtDEM = first.box;
    cmdOpenFile = first.button;
    Label2 = place(new QLabel(kBackgroundLabel, Frame3), "Label2", 120, 780, 2640, 255);
    txtBackground1 = place(new QLineEdit(Frame3), "txtBackground1", 2880, 735, 1020, 315);

    const FileFrame second = placeFileFrame(kSecondFrame, [this] { openImageFile(txtDEM2); });
    Frame1 = second.frame;
    txtDEM2 = second.box;
    cmdOpen2 = second.button;
    Label1 = place(new QLabel(kBackgroundLabel, Frame1), "Label1", 120, 780, 2640, 255);
    txtBackground2 = place(new QLineEdit(Frame1), "txtBackground2", 2880, 735, 1020, 315);
    for (QLineEdit* box : {txtBackground1, txtBackground2}) box->setAlignment(Qt::AlignRight);

    const OkCancel buttons = placeOkCancel({1605, 2850, 1215, 375}, "cmdExit",
                                           {2925, 2850, 1215, 375}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;
    connect(txtDEM2, &QLineEdit::returnPressed, this, [this] { doYourThing(); });

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtBackground1);
    setTabOrder(txtBackground1, txtDEM2);
    setTabOrder(txtDEM2, cmdOpen2);
    setTabOrder(cmdOpen2, txtBackground2);
    setTabOrder(txtBackground2, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

CorrelationOptions frmCorrelation::options() const {
    // Both names come first, then both background values, unlike the order on screen. Swapping two
    // of them would still compile, as all are texts.
    return {textOf(txtDEM), textOf(txtDEM2), textOf(txtBackground1), textOf(txtBackground2)};
}

void frmCorrelation::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        CorrelationOptions o = options();
        return runCorrelation(o, onValidated);
    });
}

}  // namespace kuv::gui
