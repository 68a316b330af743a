/*
 * Lays out the form and turns its state into a DrainageDensityOptions for runDrainageDensity. The
 * constructor builds the controls from top to bottom, wires them and chains the tab order; from
 * then on the widgets themselves hold the entries. options() reads them afresh when doYourThing()
 * runs, so no second copy has to be kept in step. The unit choice is the exception in form only:
 * it is asked of units_, which stands for the four unit buttons.
 */
#include "hydrology/frmDrain.h"

namespace kuv::gui {

frmDrain::frmDrain() : ToolDialog("frmDrain", "Drainage Density", 4320, 4710) {
    // The lambda reads txtDEM when it is called, not here, so it may name a member that is
    // assigned only after placeFileFrame returns. Frame1 must be set before the label and value
    // box below, which take it as parent.
    const FileFrame streams = placeFileFrame({"Stream image:",
                                              "Frame1",
                                              {120, 120, 4080, 1095},
                                              "txtDEM",
                                              {120, 240, 3375, 315},
                                              "cmdOpenFile",
                                              {3600, 270, 300, 255}},
                                             [this] { openImageFile(txtDEM); });
    Frame1 = streams.frame;
    txtDEM = streams.box;
    cmdOpenFile = streams.button;
    Label3 = place(new QLabel("Stream value:", Frame1), "Label3", 120, 690, 1200, 255);
    txtSV = place(new QLineEdit(Frame1), "txtSV", 1440, 660, 1080, 315);
    txtSV->setAlignment(Qt::AlignRight);
    filterNumberKeys(txtSV, kDigitsAndPoint, {}, BadKey::WarnAndType);

    const FileFrame dem = placeFileFrame({"Input DEM:",
                                          "Frame2",
                                          {120, 1320, 4080, 1095},
                                          "txtDEM2",
                                          {120, 240, 3375, 315},
                                          "Command1",
                                          {3600, 270, 300, 255}},
                                         [this] { openImageFile(txtDEM2); });
    Frame2 = dem.frame;
    txtDEM2 = dem.box;
    Command1 = dem.button;
    Label4 = place(new QLabel("Elev. Units:", Frame2), "Label4", 120, 690, 1000, 255);
    // The arrays run parallel to the captions, left edges first. dm is second in the list but sits
    // at 2640, to the right of cm at 1920, so the row on screen reads m, cm, dm, ft.
    units_ = buildUnitOptions(Frame2, {{"m", "dm", "cm", "ft"},
                                       {1200, 2640, 1920, 3360},
                                       {660, 660, 660, 660},
                                       {690, 690, 690, 690},
                                       300});
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;

    // The pair is exclusive because both buttons have the dialog as parent; Qt groups radio
    // buttons by parent widget.
    optWatershed = place(new QRadioButton("Apply watershed image", this), "optWatershed", 120, 2520,
                         2040, 255);
    optWhole =
        place(new QRadioButton("Apply to whole image", this), "optWhole", 2280, 2520, 1920, 255);
    optWatershed->setChecked(true);

    const FileFrame mask = placeFileFrame({"Watershed image:",
                                           "frameMask",
                                           {120, 2880, 4080, 1095},
                                           "txtMask",
                                           {120, 240, 3375, 315},
                                           "cmdOpen2",
                                           {3600, 270, 300, 255}},
                                          [this] { openImageFile(txtMask); });
    frameMask = mask.frame;
    txtMask = mask.box;
    cmdOpen2 = mask.button;
    // Connecting uses the pointer at once, so txtMask must already be assigned here, unlike in the
    // picker lambda above.
    connect(txtMask, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    Label1 = place(new QLabel("Background value:", frameMask), "Label1", 120, 690, 1500, 255);
    txtStreamValue = place(new QLineEdit(frameMask), "txtStreamValue", 1680, 660, 1080, 315);
    txtStreamValue->setAlignment(Qt::AlignRight);
    filterNumberKeys(
        txtStreamValue, kDigitsAndPoint, [this] { doYourThing(); }, BadKey::WarnAndType);
    Label2 = place(new QLabel("(blank if none)", frameMask), "Label2", 2880, 690, 1200, 255);
    // clicked fires for a user's click but not for setChecked(), so code that switches these
    // buttons must show or hide frameMask itself. Hiding keeps the texts in the frame, and they
    // reappear with it.
    connect(optWatershed, &QRadioButton::clicked, this, [this] { frameMask->show(); });
    connect(optWhole, &QRadioButton::clicked, this, [this] { frameMask->hide(); });

    const OkCancel buttons = placeOkCancel({900, 4200, 1215, 315}, "cmdExit",
                                           {2340, 4200, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // A call puts its second widget right after its first, so the links must be made in this
    // order. A new control needs a link from its predecessor and one to its successor.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtSV);
    setTabOrder(txtSV, txtDEM2);
    setTabOrder(txtDEM2, Command1);
    setTabOrder(Command1, optMeters);
    setTabOrder(optMeters, optWatershed);
    setTabOrder(optWatershed, txtMask);
    setTabOrder(txtMask, cmdOpen2);
    setTabOrder(cmdOpen2, txtStreamValue);
    setTabOrder(txtStreamValue, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

DrainageDensityOptions frmDrain::options() const {
    DrainageDensityOptions o;
    o.txtDEM = textOf(txtDEM);
    o.txtSV = textOf(txtSV);
    o.txtDEM2 = textOf(txtDEM2);
    o.unit = units_.elevationUnit();
    // The mask texts below are copied even while frameMask is hidden, so this flag is what marks a
    // whole image run.
    o.optWatershed = optWatershed->isChecked();
    o.txtMask = textOf(txtMask);
    o.txtStreamValue = textOf(txtStreamValue);
    return o;
}

void frmDrain::doYourThing() {
    // The entries are read when the helper calls back, and onValidated is passed on so that the
    // run can report when they have been checked.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        DrainageDensityOptions o = options();
        return runDrainageDensity(o, onValidated);
    });
}

}  // namespace kuv::gui
