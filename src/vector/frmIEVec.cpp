/*
 * Converts vector files between formats through one dialog with six choices, three reading other
 * formats and three writing them. The selected radio button is the state that matters: options
 * turns it into the conversion for runIEVec, and fileFilter turns it into the file types that
 * OpenFile offers. openForExport fills in a fresh dialog from code by setting the input name and
 * clicking a choice, so that the same paths serve both ways of opening it.
 */
#include "vector/frmIEVec.h"

#include <QEvent>

#include "dialogs/dialog_registry.h"

namespace kuv::gui {

namespace {

// The separator runs from y 120 down to 2400, as far as the option frame
// (1695 high) shows it.
constexpr int kLineLength = 1695 - 120 - 60;

}  // namespace

frmIEVec::frmIEVec() : ToolDialog("frmIEVec", "Import/Export Vector File", 6630, 3135) {
    Frame1 = place(new QGroupBox("Input Vector File:", this), "Frame1", 120, 120, 3315, 735);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 300, 2640, 345);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 2835, 300, 360, 345);

    Frame2 = place(new QGroupBox("Output Vector File Name:", this), "Frame2", 3540, 120, 2950, 735);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 300, 2710, 345);

    // All six radio buttons have this frame as parent, and Qt lets only one button of a parent be
    // checked. Import and export are therefore one choice; moving a column to a frame of its own
    // would allow two at once.
    Frame3 = place(new QGroupBox(this), "Frame3", 120, 840, 6375, 1695);
    Label1 = place(new QLabel("Import Options:", Frame3), "Label1", 240, 240, 2700, 285);
    optGtoT = place(new QRadioButton("GRASS ASCII", Frame3), "optGtoT", 240, 600, 2760, 300);
    optItoT =
        place(new QRadioButton("Idrisi ASCII (*.vxp)", Frame3), "optItoT", 240, 960, 2760, 300);
    optXYZtoT = place(new QRadioButton("XYZ (tab, space or comma)", Frame3), "optXYZtoT", 240, 1320,
                      2760, 300);
    Label2 = place(new QLabel("Export Options:", Frame3), "Label2", 3480, 240, 2700, 285);
    optTtoG = place(new QRadioButton("GRASS ASCII", Frame3), "optTtoG", 3480, 600, 2760, 300);
    optTtoI =
        place(new QRadioButton("Idrisi ASCII (*.vxp)", Frame3), "optTtoI", 3480, 960, 2760, 300);
    optTtoXYZ = place(new QRadioButton("XYZ (tab deliminated)", Frame3), "optTtoXYZ", 3480, 1320,
                      2760, 300);
    // With one button checked from the start, and a checked button staying down when clicked
    // again, some conversion is always selected. options relies on this.
    optGtoT->setChecked(true);
    // The etched separator between the columns: grey, with white beside it
    // once loaded (showEvent).
    Line1 = place(separatorLine(Frame3, "#808080"), "Line1", 3140, 120, 15, kLineLength);
    // kLineLength comes to 1515, so both lines end at 1635, 60 above the frame's lower edge at
    // 1695.
    Line2 = place(separatorLine(Frame3, "#FFFFFF"), "Line2", 3140, 120, 15, kLineLength);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 1268, 2640, 1215, 315);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 2708, 2640, 1215, 315);
    cmdRasterIE = place(new QPushButton("I/E Raster", this), "cmdRasterIE", 4148, 2640, 1215, 315);
    // The raster import/export dialog opens once its class is registered.
    cmdRasterIE->setEnabled(isDialogRegistered("frmIE"));

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optGtoT);
    // One button stands for the group in the tab chain; the arrow keys move between the choices.
    setTabOrder(optGtoT, cmdOK);
    setTabOrder(cmdOK, cmdExit);
    setTabOrder(cmdExit, cmdRasterIE);

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });
    connect(cmdRasterIE, &QPushButton::clicked, this,
            [] { openDialog("frmIE", Instance::New, Placement::Standard, 750); });
    txtDEM->installEventFilter(this);
}

// The position is absolute, so showing the dialog again does not shift the line further.
void frmIEVec::showEvent(QShowEvent* event) {
    // Ten twips right of the grey line.
    place(Line2, "Line2", 3150, 120, 15, kLineLength);
    ToolDialog::showEvent(event);
}

// Returns null when no dialog comes back or it is of another class, so callers must check. The
// output name stays empty for the user to fill in.
frmIEVec* frmIEVec::openForExport(const std::string& fileName) {
    auto* dialog = qobject_cast<frmIEVec*>(openDialog("frmIEVec", Instance::New));
    if (!dialog) return nullptr;
    std::string name = fileName;
    // Searching from the start after each removal also catches an extension that a removal has
    // just joined: a.v.vtrtr becomes a.vtr, then a. Each pass takes four characters away, so the
    // loop ends. Case counts, and a name with .VTR keeps it.
    for (size_t p; (p = name.find(".vtr")) != std::string::npos;) name.erase(p, 4);
    // As a user would: the name typed into the input box, then the Idrisi
    // option clicked.
    dialog->txtDEM->setText(QString::fromStdString(name));
    // Clicking also clears the import choice that the constructor had checked.
    dialog->optTtoI->click();
    return dialog;
}

IEVecOptions frmIEVec::options() const {
    IEVecOptions o;
    o.inputName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    if (optTtoG->isChecked())
        o.conversion = VectorConversion::TtoG;
    else if (optGtoT->isChecked())
        o.conversion = VectorConversion::GtoT;
    else if (optItoT->isChecked())
        o.conversion = VectorConversion::ItoT;
    else if (optTtoI->isChecked())
        o.conversion = VectorConversion::TtoI;
    else if (optXYZtoT->isChecked())
        o.conversion = VectorConversion::XYZtoT;
    else
        o.conversion = VectorConversion::TtoXYZ;
    return o;
}

void frmIEVec::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        IEVecOptions o = options();
        return runIEVec(o, onValidated);
    });
}

// The filter follows what the conversion reads, not what it writes: all three exports start from a
// .vtr file. GRASS and XYZ imports fall through to all files.
std::string frmIEVec::fileFilter() const {
    if (optTtoG->isChecked() || optTtoI->isChecked() || optTtoXYZ->isChecked())
        return "|KUV Vector File (*.vtr)|";
    if (optItoT->isChecked()) return "|Idrisi ASCII Vector File (*.vxp)|";
    return "|All Files (*.*)|";
}

void frmIEVec::OpenFile() {
    // The filter is worked out at each opening. Changing the choice later leaves a name already in
    // txtDEM as it is.
    requestFile(fileFilter(), "", [this](const std::string& answer) {
        txtDEM->setText(QString::fromLocal8Bit(answer.c_str()));
    });
}

bool frmIEVec::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtDEM && event->type() == QEvent::MouseButtonDblClick) {
        OpenFile();
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
