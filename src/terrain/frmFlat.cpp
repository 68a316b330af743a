/*
 * Builds a dialog for computing one terrain attribute from a DEM and passes the choices to
 * runTerrainAttributes. The constructor lays out four framed groups, sets the defaults and ties
 * the sun angle's visibility to the shaded relief choice. OK calls doYourThing, which turns the
 * controls into an options record through options() and runs it under the base dialog's
 * hide-and-validate helper. Text such as the sun angle is passed on as typed, without being parsed
 * here.
 */
#include "terrain/frmFlat.h"

namespace kuv::gui {

// The frames are stacked with gaps of 60: Frame1 ends at 60 + 1110 = 1170 and Frame2 starts at
// 1230. Making one taller means moving everything below it.
frmFlat::frmFlat() : ToolDialog("frmFlat", "Common Terrain Attributes", 4575, 5220) {
    const FileFrame input = placeFileFrame({"Input DEM Name:",
                                            "Frame1",
                                            {120, 60, 4335, 1110},
                                            "txtDEM",
                                            {120, 300, 3690, 345},
                                            "cmdOpenFile",
                                            {3855, 300, 360, 345}},
                                           [this] { OpenFile(); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;
    Label1 = place(new QLabel("Elev. units:", Frame1), "Label1", 120, 765, 1020, 255);
    // One row of four: each button is 690 wide and the next starts 750 further on, so "m" ends at
    // 1200 + 690 = 1890 and "dm" begins at 1950.
    units_ = buildUnitOptions(Frame1, {{"m", "dm", "cm", "ft"},
                                       {1200, 1950, 2700, 3450},
                                       {735, 735, 735, 735},
                                       {690, 690, 690, 690},
                                       300});
    // These point to the same buttons that units_ holds, so a change made through either is seen
    // by elevationUnit().
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;

    const FileFrame output = placeNameFrame({"Output Image Name:",
                                             "Frame2",
                                             {120, 1230, 4335, 780},
                                             "txtOutput",
                                             {120, 300, 4095, 345}});
    Frame2 = output.frame;
    txtOutput = output.box;

    // The six outputs exclude one another because they share this parent; the unit and slope
    // buttons sit in other frames and keep their own choice.
    Frame3 = place(new QGroupBox("Output:", this), "Frame3", 120, 2070, 4335, 1245);
    optSlope = place(new QRadioButton("Slope", Frame3), "optSlope", 120, 270, 1260, 300);
    optAspect = place(new QRadioButton("Aspect (deg.)", Frame3), "optAspect", 120, 570, 1260, 300);
    optShadedRelief =
        place(new QRadioButton("Shaded relief", Frame3), "optShadedRelief", 120, 870, 1260, 300);
    optPlanCurv = place(new QRadioButton("Plan curvature (deg/m)", Frame3), "optPlanCurv", 1500,
                        270, 2715, 300);
    optProfileCurv = place(new QRadioButton("Profile curvature (deg/m)", Frame3), "optProfileCurv",
                           1500, 570, 2715, 300);
    optTangentialCurv = place(new QRadioButton("Tangential curvature (deg/m)", Frame3),
                              "optTangentialCurv", 1500, 870, 2715, 300);
    optSlope->setChecked(true);

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 3375, 4335, 1185);
    Label3 = place(new QLabel("Slope measured in:", Frame4), "Label3", 120, 330, 1560, 255);
    optDegrees = place(new QRadioButton("Degrees", Frame4), "optDegrees", 1740, 300, 1080, 300);
    optPercent = place(new QRadioButton("Percent", Frame4), "optPercent", 2880, 300, 1080, 300);
    optDegrees->setChecked(true);
    // Repeats the opening words of Label2's text, so the two must be changed together. The run of
    // spaces before "deg." in the label leaves the gap for the box.
    const QString sunLead = QStringLiteral("angle of sun above horizon: ");
    Label2 = place(new QLabel("angle of sun above horizon:           deg.", Frame4), "Label2", 120,
                   780, 4095, 255);
    txtSunAngle = boxInLabel("45", Frame4, "txtSunAngle", Label2, sunLead);
    txtSunAngle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shown only while Shaded relief is chosen.
    Label2->hide();
    // The box is a child of Frame4, not of the label, so hiding the label alone would leave it on
    // screen.
    txtSunAngle->hide();

    const OkCancel buttons = placeOkCancel({1800, 4665, 1215, 390}, "cmdExit",
                                           {3240, 4665, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // One button stands for each group in this chain, as the arrow keys move between the exclusive
    // buttons inside a group.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, optMeters);
    setTabOrder(optMeters, txtOutput);
    setTabOrder(txtOutput, optSlope);
    setTabOrder(optSlope, optDegrees);
    setTabOrder(optDegrees, txtSunAngle);
    setTabOrder(txtSunAngle, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    // A click or a preset choosing an output shows the sun angle for shaded
    // relief and hides it for every other output.
    connect(optShadedRelief, &QRadioButton::toggled, this, [this](bool chosen) {
        // The toggled signal also fires with false when another output is chosen and Qt unchecks
        // this button, so one connection covers both showing and hiding.
        Label2->setVisible(chosen);
        txtSunAngle->setVisible(chosen);
    });
}

TerrainAttributesOptions frmFlat::options() const {
    // Should no output button be checked, o.output keeps the value this record starts with.
    TerrainAttributesOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.unit = units_.elevationUnit();
    // The options are tested in this order, as the run takes them.
    if (optSlope->isChecked())
        o.output = TerrainOutput::Slope;
    else if (optAspect->isChecked())
        o.output = TerrainOutput::Aspect;
    else if (optShadedRelief->isChecked())
        o.output = TerrainOutput::ShadedRelief;
    else if (optPlanCurv->isChecked())
        o.output = TerrainOutput::PlanCurvature;
    else if (optProfileCurv->isChecked())
        o.output = TerrainOutput::ProfileCurvature;
    else if (optTangentialCurv->isChecked())
        o.output = TerrainOutput::TangentialCurvature;
    // Filled in for every output, not just slope, and anything other than Degrees counts as
    // Percent. The sun angle below is likewise copied even while its box is hidden.
    o.slopeUnits = optDegrees->isChecked() ? SlopeUnits::Degrees : SlopeUnits::Percent;
    o.sunAngle = textOf(txtSunAngle);
    return o;
}

void frmFlat::doYourThing() {
    // The controls are read inside the callback, when the helper starts the run, and onValidated
    // is handed through so that the run itself can report that its input was accepted.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        TerrainAttributesOptions o = options();
        return runTerrainAttributes(o, onValidated);
    });
}

void frmFlat::OpenFile() {
    // With a single input, the target box is passed directly and no record of which button asked
    // is needed.
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
