/*
 * Collects a watershed image, its background value and a DEM, and passes them to runShapeIndices
 * as text. The constructor places and wires the controls, options() gathers the three entries, and
 * doYourThing() connects the OK button to the run.
 */
#include "hydrology/frmMetrics.h"

namespace kuv::gui {

frmMetrics::frmMetrics() : ToolDialog("frmMetrics", "Shape Indicies", 4335, 3060) {
    // The frame is 1215 high to hold a second row, whose box ends at 720 + 315 = 1035. The DEM
    // frame follows at 120 + 1215 + 105 = 1440, so a change of height moves what is below.
    const FileFrame mask = placeFileFrame({"Watershed Image:",
                                           "frameMask",
                                           {120, 120, 4095, 1215},
                                           "txtMask",
                                           {120, 240, 3375, 315},
                                           "cmdOpen2",
                                           {3600, 270, 300, 255}},
                                          [this] { openImageFile(txtMask); });
    frameMask = mask.frame;
    txtMask = mask.box;
    cmdOpen2 = mask.button;
    Label1 = place(new QLabel("Background value:", frameMask), "Label1", 120, 750, 1500, 255);
    txtStreamValue = place(new QLineEdit(frameMask), "txtStreamValue", 1680, 720, 1080, 315);
    txtStreamValue->setAlignment(Qt::AlignRight);
    filterNumberKeys(txtStreamValue, kDigitsAndPoint, {}, BadKey::WarnAndType);
    Label2 = place(new QLabel("(blank if none)", frameMask), "Label2", 2880, 750, 1200, 255);

    const FileFrame dem = placeFileFrame({"Depressionless DEM:",
                                          "Frame1",
                                          {120, 1440, 4095, 735},
                                          "txtDEM",
                                          {120, 240, 3375, 315},
                                          "cmdOpenFile",
                                          {3600, 270, 300, 255}},
                                         [this] { openImageFile(txtDEM); });
    Frame1 = dem.frame;
    txtDEM = dem.box;
    cmdOpenFile = dem.button;

    const OkCancel buttons = placeOkCancel({840, 2400, 1215, 315}, "cmdExit",
                                           {2280, 2400, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtMask, cmdOpen2);
    setTabOrder(cmdOpen2, txtStreamValue);
    setTabOrder(txtStreamValue, txtDEM);
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

ShapeIndexOptions frmMetrics::options() const {
    // The values are matched by position and come from the same function, so a new field order in
    // ShapeIndexOptions would swap them without a compile error. The background goes over as text,
    // which keeps a blank box distinct from a typed 0.
    return {textOf(txtMask), textOf(txtStreamValue), textOf(txtDEM)};
}

void frmMetrics::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // Reading the boxes here, not in the constructor, gives a repeated run the latest entries.
        ShapeIndexOptions o = options();
        return runShapeIndices(o, onValidated);
    });
}

}  // namespace kuv::gui
