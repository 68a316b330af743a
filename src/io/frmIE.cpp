/*
 * Runs the raster import and export dialog: builds its widgets, keeps the file list in step with
 * the chosen conversion, and turns the controls into the IEOptions that runIE takes. A clicked
 * option sets the pattern and refills the list; OK or Enter then converts one file with the dialog
 * hidden or, in batch mode, the selected list entries with it visible. The option table, the
 * button array in the constructor and the one in optionButton share one order, that of
 * IEConversion, and must change together.
 */
#include "io/frmIE.h"

#include <QDir>
#include <QEvent>
#include <QPointer>

#include "dialogs/dialog_registry.h"
#include "host/host.h"

namespace kuv::gui {

namespace {

// The options in the order of IEConversion, with their captions.
struct OptionRow {
    IEConversion conversion;
    const char* name;
    const char* caption;
};
// Row k describes the button at index k of the constructor's array, so a new option goes into the
// same position in both. The position also decides the row on screen, counted separately for
// imports and exports.
constexpr OptionRow kOptions[] = {
    {IEConversion::IbinToT, "optIbinToT", "Idrisi binary format"},
    {IEConversion::ItoT, "optItoT", "Idrisi ASCII"},
    {IEConversion::GtoT, "optGtoT", "GRASS ASCII"},
    {IEConversion::ArcBintoT, "optArcBintoT", "ArcView raster binary format"},
    {IEConversion::ArcAsciiToT, "optArcAsciiToT", "ArcView raster ASCII format"},
    {IEConversion::SurfToKUV, "optSurfToKUV", "Surfer ASCII Grid"},
    {IEConversion::SRTM, "optSRTM", "SRTM DEM"},
    {IEConversion::BMPtoKUV, "optBMPtoKUV", "Device Independent Bitmap"},
    {IEConversion::TtoIbin, "optTtoIbin", "Idrisi binary format"},
    {IEConversion::TtoI, "optTtoI", "Idrisi ASCII"},
    {IEConversion::TtoG, "optTtoG", "GRASS ASCII"},
    {IEConversion::TtoArcBin, "optTtoArcBin", "ArcView raster binary format"},
    {IEConversion::TtoArcAscii, "optTtoArcAscii", "ArcView raster ASCII format"},
    {IEConversion::XYZ, "optXYZ", "ASCII XYZ"},
};

// The option frame's columns and the separator between them, in twips.
constexpr int kImportLeft = 240;
constexpr int kExportLeft = 3060;
// Row r of either column starts at 540 + 360 * r. The eighth import, r = 7, starts at 3060 and
// ends at 3360, inside the 3480 of Frame3; a ninth would end at 3720 and need a taller frame.
constexpr int kOptionTop = 540;
constexpr int kOptionStep = 360;
constexpr int kLineLeft = 2940;
constexpr int kLineTop = 200;
constexpr int kLineLength = 3100;

// A label whose text wraps within its width.
QLabel* wrapped(const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

frmIE::frmIE() : ToolDialog("frmIE", "Import/Export Raster", 9165, 5100) {
    Frame1 = place(new QGroupBox("Input File:", this), "Frame1", 120, 120, 4440, 735);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 300, 3720, 345);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 3945, 300, 375, 345);
    Frame2 = place(new QGroupBox("Output DEM Name:", this), "Frame2", 4680, 120, 4365, 735);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 300, 4125, 345);

    Frame3 = place(new QGroupBox(this), "Frame3", 120, 960, 5700, 3480);
    Label1 = place(new QLabel("Import Options:", Frame3), "Label1", kImportLeft, 220, 2600, 285);
    Label2 = place(new QLabel("Export Options:", Frame3), "Label2", kExportLeft, 220, 2520, 285);
    // Addresses of the members, so that the loop can store each new button in its own field.
    QRadioButton** buttons[] = {&optIbinToT,     &optItoT,      &optGtoT, &optArcBintoT,
                                &optArcAsciiToT, &optSurfToKUV, &optSRTM, &optBMPtoKUV,
                                &optTtoIbin,     &optTtoI,      &optTtoG, &optTtoArcBin,
                                &optTtoArcAscii, &optXYZ};
    int importRow = 0, exportRow = 0;
    for (std::size_t k = 0; k < std::size(kOptions); ++k) {
        const OptionRow& row = kOptions[k];
        const bool isExport = ieIsExport(row.conversion);
        const int left = isExport ? kExportLeft : kImportLeft;
        // Only the counter of the column in use advances, so the first export, at k = 8, is row 0
        // again and gets top 540.
        const int top = kOptionTop + kOptionStep * (isExport ? exportRow++ : importRow++);
        *buttons[k] = place(new QRadioButton(row.caption, Frame3), row.name, left, top,
                            isExport ? 2520 : 2640, 300);
        // The lambda outlives this pass of the loop, so it captures a copy of the value and not
        // the local reference.
        const IEConversion c = row.conversion;
        connect(*buttons[k], &QRadioButton::clicked, this, [this, c] { optionClicked(c); });
    }
    // setChecked does not emit clicked, so optionClicked does not run here and pattern_ keeps its
    // initial "*.rst" until an option is clicked.
    optIbinToT->setChecked(true);
    // The etched separator: grey, with white beside it once loaded (showEvent).
    Line1 = place(separatorLine(Frame3, "#808080"), "Line1", kLineLeft, kLineTop, 15, kLineLength);
    Line2 = place(separatorLine(Frame3, "#FFFFFF"), "Line2", kLineLeft, kLineTop, 15, kLineLength);

    chkBatch =
        place(new QCheckBox("Operate in batch mode", this), "chkBatch", 5940, 960, 3105, 300);
    Label4 = place(wrapped("Select files from the list below for import/export.", this), "Label4",
                   5940, 1320, 3105, 435);
    // The hints start hidden and the list disabled because chkBatch starts unchecked; batchClicked
    // switches all three together.
    Label4->hide();
    fileImport = place(new QListWidget(this), "fileImport", 5940, 1800, 3105, 1980);
    fileImport->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileImport->setEnabled(false);
    Label3 = place(
        wrapped("Output files will have same names as input files with KUV extensions.", this),
        "Label3", 5940, 3900, 3105, 540);
    Label3->hide();

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 2310, 4620, 1215, 360);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 3645, 4620, 1215, 360);
    cmdRasterIE = place(new QPushButton("I/E Vector", this), "cmdRasterIE", 4980, 4620, 1215, 360);

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optIbinToT);
    setTabOrder(optIbinToT, chkBatch);
    setTabOrder(chkBatch, fileImport);
    setTabOrder(fileImport, cmdOK);
    setTabOrder(cmdOK, cmdExit);
    setTabOrder(cmdExit, cmdRasterIE);

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] {
        if (!txtOutput->text().trimmed().isEmpty()) doYourThing();
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });
    connect(chkBatch, &QCheckBox::clicked, this, [this] { batchClicked(); });
    connect(cmdRasterIE, &QPushButton::clicked, this,
            [] { openDialog("frmIEVec", Instance::New, Placement::Standard, 750); });
    // Tested once, at construction: registering the vector dialog later does not enable the button
    // of a window already built.
    cmdRasterIE->setEnabled(isDialogRegistered("frmIEVec"));
    txtDEM->installEventFilter(this);
    // Comes last because it needs fileImport to exist.
    refreshFileList();
}

// The position set here is absolute, 2940 + 10 = 2950, so showing the dialog again does not move
// the line further.
void frmIE::showEvent(QShowEvent* event) {
    // Ten twips right of the grey line.
    place(Line2, "Line2", kLineLeft + 10, kLineTop, 15, kLineLength);
    ToolDialog::showEvent(event);
}

frmIE* frmIE::openForExport(const std::string& fileName) {
    auto* dialog = qobject_cast<frmIE*>(openDialog("frmIE", Instance::New));
    if (!dialog) return nullptr;
    std::string name = fileName;
    // Removes each ".dep", matching case: "dem.dep" becomes "dem". Every pass shortens the name by
    // four characters, so the loop ends.
    for (std::size_t p; (p = name.find(".dep")) != std::string::npos;) name.erase(p, 4);
    // As a user would: the name typed into the input box, then the Idrisi
    // binary option clicked.
    dialog->txtDEM->setText(QString::fromStdString(name));
    // click() and not setChecked(), because only a click runs optionClicked, which sets the
    // export's pattern and refills the list.
    dialog->optTtoIbin->click();
    return dialog;
}

// The enum value itself is the index, so it must lie in 0 to 13 and the array must follow the
// enum's order.
QRadioButton* frmIE::optionButton(IEConversion c) const {
    QRadioButton* const buttons[] = {
        optIbinToT,  optItoT,    optGtoT, optArcBintoT, optArcAsciiToT, optSurfToKUV,   optSRTM,
        optBMPtoKUV, optTtoIbin, optTtoI, optTtoG,      optTtoArcBin,   optTtoArcAscii, optXYZ};
    return buttons[static_cast<int>(c)];
}

// Radio buttons under one parent exclude each other, so at most one row matches; the last return
// covers the case of none.
IEConversion frmIE::conversion() const {
    for (const OptionRow& row : kOptions)
        if (optionButton(row.conversion)->isChecked()) return row.conversion;
    return IEConversion::IbinToT;
}

IEOptions frmIE::options() const {
    IEOptions o;
    o.inputName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.conversion = conversion();
    o.batch = chkBatch->isChecked();
    o.pattern = pattern_;
    // Entries are gathered in list order, which is by name, and not in the order of selection. In
    // single mode they stay empty.
    if (o.batch)
        for (int i = 0; i < fileImport->count(); ++i)
            if (fileImport->item(i)->isSelected())
                o.entries.push_back(toBytes(fileImport->item(i)->text()));
    return o;
}

void frmIE::optionClicked(IEConversion c) {
    // Returns before the pattern changes, so the list keeps the files of the previous option while
    // the SRTM button stays checked.
    if (c == IEConversion::SRTM) {
        openDialog("frmImportSRTM", Instance::New);
        return;
    }
    pattern_ = iePattern(c);
    // Refilling the list drops its selection, so files for a batch have to be selected after the
    // option.
    refreshFileList();
}

// Clears both names and the selection whichever way the box is switched, so nothing entered for
// one mode carries over into the other. Disabling a frame disables the boxes inside it too.
void frmIE::batchClicked() {
    const bool on = chkBatch->isChecked();
    Frame1->setEnabled(!on);
    Frame2->setEnabled(!on);
    txtDEM->clear();
    txtOutput->clear();
    fileImport->setEnabled(on);
    Label3->setVisible(on);
    Label4->setVisible(on);
    fileImport->clearSelection();
}

// Reads the working directory afresh; nothing here watches it, so new files appear only at the
// next call.
void frmIE::refreshFileList() {
    fileImport->clear();
    QDir dir(QString::fromLocal8Bit(host().workingDirectory().string().c_str()));
    // "*.*" lists every file, those without a point too.
    const QString p = pattern_ == "*.*" ? QString("*") : QString::fromStdString(pattern_);
    fileImport->addItems(dir.entryList({p}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void frmIE::doYourThing() {
    if (!chkBatch->isChecked()) {
        runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
            IEOptions o = options();
            return runIE(o, onValidated);
        });
        return;
    }
    // Batch mode: the dialog stays visible while it runs.
    guardedRun(cmdOK, [this] {
        // Read before the run, so that closing depends on the setting as it was when OK was
        // pressed.
        const bool keepOpen = keepDialogsOpen();
        // Becomes null if the dialog is destroyed during the run; showEntry and the closing test
        // check it before they touch the window.
        QPointer<frmIE> self(this);
        IEOptions o = options();
        o.showEntry = [self](const std::string& input, const std::string& output) {
            if (!self) return;
            self->txtDEM->setText(QString::fromLocal8Bit(input.c_str()));
            self->txtOutput->setText(QString::fromLocal8Bit(output.c_str()));
        };
        // Stays false when runIE returns without calling back, and the dialog then remains open
        // with its selection intact.
        bool started = false;
        runIE(o, [&] { started = true; });
        if (self && started && !keepOpen) unload();
    });
}

std::string frmIE::fileFilter() const {
    return ieFilter(conversion());
}

void frmIE::OpenFile() {
    requestFile(fileFilter(), "", [this](const std::string& answer) {
        txtDEM->setText(QString::fromLocal8Bit(answer.c_str()));
    });
}

// Returning true ends the handling of the double-click, so the line edit does not also select the
// word under the pointer.
bool frmIE::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtDEM && event->type() == QEvent::MouseButtonDblClick) {
        OpenFile();
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
