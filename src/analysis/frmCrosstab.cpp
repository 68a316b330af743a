/*
 * Builds a dialog that gathers two image names, an optional mask, an optional output image and the
 * choices for a text report, and passes them to runCrossTabulation. The constructor places the
 * frames from top to bottom and keeps the controls in the members. options() turns their state
 * into one structure, and doYourThing does this anew for each run, so a corrected entry counts at
 * the next OK.
 */
#include "analysis/frmCrosstab.h"

namespace kuv::gui {

frmCrosstab::frmCrosstab() : ToolDialog("frmCrosstab", "Cross Tabulation", 4200, 5640) {
    // The two image boxes take names from their "..." buttons only; a
    // double click in them selects text as usual.
    const FileFrame first = placeNameFrame(
        {"First Image:", "Frame3", {120, 60, 3960, 690}, "txtDEM", {120, 270, 3240, 315}});
    Frame3 = first.frame;
    txtDEM = first.box;
    // The button is made by hand as a child of Frame3, so the frame must be stored first. A click
    // is the one action that opens the file dialog for this box.
    cmdOpenFile = place(new QPushButton("...", Frame3), "cmdOpenFile", 3465, 270, 375, 315);
    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { openImageFile(txtDEM); });

    const FileFrame second = placeNameFrame(
        {"Second Image:", "Frame1", {120, 810, 3960, 690}, "txtDEM2", {120, 270, 3240, 315}});
    Frame1 = second.frame;
    txtDEM2 = second.box;
    cmdOpen2 = place(new QPushButton("...", Frame1), "cmdOpen2", 3465, 270, 375, 315);
    connect(cmdOpen2, &QPushButton::clicked, this, [this] { openImageFile(txtDEM2); });

    // The mask uses placeFileFrame, which takes the opener itself, unlike the two frames above.
    // The frame is taller, 1110 against 690, to leave room for the background value.
    const FileFrame mask = placeFileFrame({"Mask File (blank if none):",
                                           "Frame5",
                                           {120, 1560, 3960, 1110},
                                           "txtMaskImage",
                                           {120, 270, 3240, 315},
                                           "cmdOpen3",
                                           {3465, 270, 375, 315}},
                                          [this] { openImageFile(txtMaskImage); });
    Frame5 = mask.frame;
    txtMaskImage = mask.box;
    cmdOpen3 = mask.button;
    // Added to the frame after it is placed; the label and its box share one row below the file
    // name.
    Label3 = place(new QLabel("Background Value :", Frame5), "Label3", 120, 705, 2040, 255);
    txtBackgroundValue = place(new QLineEdit(Frame5), "txtBackgroundValue", 2280, 660, 1560, 315);
    txtBackgroundValue->setAlignment(Qt::AlignRight);

    const FileFrame output = placeNameFrame({"Output Image Name (blank if none):",
                                             "Frame2",
                                             {120, 2730, 3960, 690},
                                             "txtOutput",
                                             {120, 270, 3720, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 3480, 3960, 1530);
    chkTables =
        place(new QCheckBox("Output Crosstab Table", Frame4), "chkTables", 120, 270, 3720, 285);
    // Both reports start switched on, so a user who touches neither box asks for the table and the
    // statistics.
    chkTables->setChecked(true);
    chkStats = place(new QCheckBox("Output Statistics", Frame4), "chkStats", 120, 570, 3720, 285);
    chkStats->setChecked(true);
    Label4 = place(new QLabel("Name of Output Text File:", Frame4), "Label4", 120, 885, 3720, 255);
    txtOutputText = place(new QLineEdit(Frame4), "txtOutputText", 120, 1125, 3720, 315);

    const OkCancel buttons = placeOkCancel({1320, 5130, 1275, 390}, "cmdExit",
                                           {2805, 5130, 1275, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;
    // Enter in either output box starts the run just as OK does.
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(txtOutputText, &QLineEdit::returnPressed, this, [this] { doYourThing(); });

    // Tab follows the screen from top to bottom: both images, the mask with its background value,
    // the output image, the report choices, then the buttons.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtDEM2);
    setTabOrder(txtDEM2, cmdOpen2);
    setTabOrder(cmdOpen2, txtMaskImage);
    setTabOrder(txtMaskImage, cmdOpen3);
    setTabOrder(cmdOpen3, txtBackgroundValue);
    setTabOrder(txtBackgroundValue, txtOutput);
    setTabOrder(txtOutput, chkTables);
    setTabOrder(chkTables, chkStats);
    setTabOrder(chkStats, txtOutputText);
    setTabOrder(txtOutputText, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

CrossTabOptions frmCrosstab::options() const {
    // Filled by member name, so the order of the members in CrossTabOptions does not matter here.
    // Blank boxes are passed on as they are; nothing is checked at this point.
    CrossTabOptions o;
    o.firstName = textOf(txtDEM);
    o.secondName = textOf(txtDEM2);
    o.maskName = textOf(txtMaskImage);
    o.backgroundText = textOf(txtBackgroundValue);
    o.outputName = textOf(txtOutput);
    o.tables = chkTables->isChecked();
    o.statistics = chkStats->isChecked();
    o.textFileName = textOf(txtOutputText);
    return o;
}

void frmCrosstab::doYourThing() {
    // The lambda's result goes back to runHidingOnceValidated, and onValidated is handed on to the
    // run itself.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        CrossTabOptions o = options();
        return runCrossTabulation(o, onValidated);
    });
}

}  // namespace kuv::gui
