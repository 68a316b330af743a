/*
 * Shows the display and printer settings, and passes the edited values on to be checked and saved.
 * The constructor first creates the controls and then fills them from the settings in load(). On
 * OK, form() gathers the controls into a plain structure, kuv::applySettings works on it, and the
 * dialog closes if the result is Saved. The paper boxes are recomputed by helpers whenever size or
 * units change, and the copies box and its scroll bar keep each other in step. A flag set on
 * construction tells other code that the dialog is loaded.
 */
#include "shell/frmSysSettings.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/form_style.h"
#include "dialogs/printers.h"
#include "display/frmColour.h"
#include "display/palette.h"
#include "host/host.h"
#include "raster/message_texts.h"
#include "shell/frmKUV.h"
#include "shell/tool_opener.h"

namespace kuv::gui {

namespace fs = std::filesystem;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A label for a control whose place only the control has: right-aligned,
// ending just before the control, level with it.
void placeLabelBefore(QLabel* label, QWidget* control) {
    // The label must have its final size first, as both coordinates depend on it. For a control at
    // x 80 and a label 60 wide, the label goes to 80 - 4 - 60 = 16; a label 13 high beside a
    // control 21 high sits 4 lower than the control's top.
    label->adjustSize();
    const int gap = 4;
    label->move(control->x() - gap - label->width(),
                control->y() + (control->height() - label->height()) / 2);
}

QLineEdit* numberBox(QWidget* parent, const char* name, const char* text) {
    auto* box = new QLineEdit(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAlignment(Qt::AlignRight);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A captioned control (check box, option button, button, frame).
template <class W>
W* captioned(QWidget* parent, const char* name, const char* caption) {
    auto* w = new W(QString::fromLatin1(caption), parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The label of `control`, placed before it in the control's parent.
QLabel* labelBefore(QWidget* control, const char* name, const char* text) {
    // The control must already have its geometry, because the label's place is worked out from it
    // once and does not follow later moves.
    QLabel* l = label(control->parentWidget(), name, text);
    placeLabelBefore(l, control);
    return l;
}

QComboBox* list(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Clears the old selection first, so an empty or unknown name leaves the list with nothing
// selected, which selectedEntry then reports as an empty string.
void selectEntry(QListWidget* list, const std::string& entry) {
    list->clearSelection();
    list->setCurrentRow(-1);
    if (entry.empty()) return;
    const auto found = list->findItems(qs(entry), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty()) {
        list->setCurrentItem(found.front());
        found.front()->setSelected(true);
    }
}

std::string selectedEntry(const QListWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? std::string() : items.front()->text().toStdString();
}

// An index of -1 means that no entry is chosen and gives an empty string, the same answer as for
// the palette lists.
std::string selectedEntry(const QComboBox* list) {
    return list->currentIndex() < 0 ? std::string() : list->currentText().toStdString();
}

}  // namespace

frmSysSettings::frmSysSettings(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmSysSettings"));
    setWindowTitle(QStringLiteral("System Settings"));
    setFont(formFont());
    setFixedSize(twips(kWidth), twips(kHeight));
    if (QMainWindow* main = mainWindow()) setWindowIcon(main->windowIcon());
    setSettingsDialogLoaded(true);
    // load() writes into the controls, so they must all exist before it runs.
    buildControls();
    load();
}

frmSysSettings::~frmSysSettings() {
    setSettingsDialogLoaded(false);
}

frmSysSettings* frmSysSettings::instance() {
    return qobject_cast<frmSysSettings*>(existingSharedDialog("frmSysSettings"));
}

bool frmSysSettings::settingsOpen() {
    return settingsDialogLoaded();
}

namespace {

frmSysSettings* loadShared() {
    return sharedDialog<frmSysSettings>("frmSysSettings", [] {
        auto* d = new frmSysSettings;
        adoptChild(d, ChildFrame::Fixed);
        return d;
    });
}

}  // namespace

frmSysSettings* frmSysSettings::openAt(int leftTwips, int topTwips) {
    frmSysSettings* d = loadShared();
    // The frame differs from the dialog just when a sub-window holds it; a dialog that is its own
    // top-level window is not moved.
    if (QWidget* frame = frameOf(d); frame != d) frame->move(twips(leftTwips), twips(topTwips));
    showChild(d);
    activateChild(d);
    return d;
}

frmSysSettings* frmSysSettings::open() {
    frmSysSettings* d = loadShared();
    openAtStandardPlace(d);
    return d;
}

// Positions are in twips and relative to the parent group box, so a group is created before its
// contents. Labels made by labelBefore come after their control has been placed. The signals are
// connected at the end, which keeps the starting values set here from reaching the handlers.
void frmSysSettings::buildControls() {
    Frame1 = captioned<QGroupBox>(this, "Frame1", "Display Settings:");
    setTwipsGeometry(Frame1, 120, 120, 3255, 4815);

    Label1 = label(Frame1, "Label1", "Default Image Palette:");
    setTwipsGeometry(Label1, 120, 240);
    file1 = new QListWidget(Frame1);
    file1->setObjectName(QStringLiteral("file1"));
    setTwipsGeometry(file1, 120, 480, 3015, 675);

    Label13 = label(Frame1, "Label13", "Default Vector Palette:");
    setTwipsGeometry(Label13, 120, 1200);
    File2 = new QListWidget(Frame1);
    File2->setObjectName(QStringLiteral("File2"));
    setTwipsGeometry(File2, 120, 1440, 3015, 675);

    Label2 = label(Frame1, "Label2", "Workspace Colour:");
    setTwipsGeometry(Label2, 120, 2280);
    Picture1 = new QFrame(Frame1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Picture1->setAutoFillBackground(true);
    Picture1->setCursor(Qt::PointingHandCursor);
    setTwipsGeometry(Picture1, 1680, 2220, 375, 375);
    Picture1->installEventFilter(this);

    // The two boxes sit in the gaps of their labels' captions.
    Label12 = label(Frame1, "Label12",
                    "Auto-scale images to           % of the screen's smallest dimension");
    Label12->setWordWrap(true);
    Label12->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTwipsGeometry(Label12, 120, 2880, 2775, 495);
    txtMaxScreenSize = numberBox(Frame1, "txtMaxScreenSize", "80");
    setTwipsGeometry(txtMaxScreenSize, 1680, 2790, 375, 285);

    Label14 = label(Frame1, "Label14", "Display resolution:           pixels/inch");
    setTwipsGeometry(Label14, 120, 3480, 2775, 255);
    txtDisplayRes = numberBox(Frame1, "txtDisplayRes", "96");
    setTwipsGeometry(txtDisplayRes, 1440, 3465, 375, 285);
    // Where the caption's font is wider than the design's, the box moves
    // right into the caption's gap rather than over its words.
    for (auto [box, caption, prefix] :
         {std::tuple{txtMaxScreenSize, Label12, "Auto-scale images to "},
          std::tuple{txtDisplayRes, Label14, "Display resolution: "}}) {
        // The end of the words before the gap, in the coordinates shared by box and caption. With
        // the caption at 8 and a prefix 110 pixels wide it is 118: a box at 112 moves to 118,
        // while one at 125 stays.
        const int textEnd =
            caption->x() + caption->fontMetrics().horizontalAdvance(QString::fromLatin1(prefix));
        if (box->x() < textEnd) box->move(textEnd, box->y());
    }

    chkDisplayCenter = captioned<QCheckBox>(Frame1, "chkDisplayCenter", "Always re-center images");
    setTwipsGeometry(chkDisplayCenter, 120, 3840);
    chkDisplayLeg = captioned<QCheckBox>(Frame1, "chkDisplayLeg", "Display legend with image");
    setTwipsGeometry(chkDisplayLeg, 120, 4140);
    chkDialogsOpen = captioned<QCheckBox>(Frame1, "chkDialogsOpen", "Keep dialog boxes open");
    setTwipsGeometry(chkDialogsOpen, 120, 4440);

    Frame2 = captioned<QGroupBox>(this, "Frame2", "Printer Settings:");
    setTwipsGeometry(Frame2, 3480, 120, 3735, 4455);

    cboPrinter = list(Frame2, "cboPrinter");
    setTwipsGeometry(cboPrinter, 1200, 330, 2415, 315);
    Label3 = labelBefore(cboPrinter, "Label3", "Printer Name:");
    cboQuality = list(Frame2, "cboQuality");
    setTwipsGeometry(cboQuality, 1200, 720, 2415, 315);
    Label8 = labelBefore(cboQuality, "Label8", "Print Quality:");
    cboTray = list(Frame2, "cboTray");
    setTwipsGeometry(cboTray, 1200, 1080, 2415, 315);
    Label6 = labelBefore(cboTray, "Label6", "Paper Tray:");
    txtNumCopies = numberBox(Frame2, "txtNumCopies", "1");
    setTwipsGeometry(txtNumCopies, 1200, 1440, 495, 315);
    Label4 = labelBefore(txtNumCopies, "Label4", "# of Copies:");
    VScroll1 = new QScrollBar(Qt::Vertical, Frame2);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    setTwipsGeometry(VScroll1, 1680, 1440, 255, 315);
    // Raising the minimum to 1 moves the bar from 0 to 1 and emits valueChanged. Were spinChanged
    // connected by now, it would write 32767 - 1 = 32766 into the copies box.
    VScroll1->setRange(1, 32766);

    optGrey = captioned<QRadioButton>(Frame2, "optGrey", "Print grey-scale");
    setTwipsGeometry(optGrey, 120, 1800);
    optColour = captioned<QRadioButton>(Frame2, "optColour", "Print colour");
    setTwipsGeometry(optColour, 1800, 1800);
    // Grey and portrait are the starting choices; load() replaces them when the stored settings
    // name a printer.
    optGrey->setChecked(true);

    Frame3 = captioned<QGroupBox>(Frame2, "Frame3", "Paper:");
    setTwipsGeometry(Frame3, 120, 2040, 3495, 2295);

    cboPaperSize = list(Frame3, "cboPaperSize");
    setTwipsGeometry(cboPaperSize, 720, 240, 1215, 315);
    Label5 = labelBefore(cboPaperSize, "Label5", "Size:");
    cboUnits = list(Frame3, "cboUnits");
    setTwipsGeometry(cboUnits, 2520, 240, 855, 315);
    Label11 = labelBefore(cboUnits, "Label11", "Units:");

    txtPaperWidth = numberBox(Frame3, "txtPaperWidth", "0.5");
    setTwipsGeometry(txtPaperWidth, 720, 600, 615, 315);
    Label17 = labelBefore(txtPaperWidth, "Label17", "Width:");
    txtPaperHeight = numberBox(Frame3, "txtPaperHeight", "0.5");
    setTwipsGeometry(txtPaperHeight, 2280, 600, 615, 315);
    Label18 = labelBefore(txtPaperHeight, "Label18", "Height:");

    // The orientation buttons are a group of their own, apart from the
    // colour buttons of Frame2.
    optPortrait = captioned<QRadioButton>(Frame3, "optPortrait", "Portrait");
    setTwipsGeometry(optPortrait, 1080, 1000);
    optLandscape = captioned<QRadioButton>(Frame3, "optLandscape", "Landscape");
    setTwipsGeometry(optLandscape, 2040, 1000);
    optPortrait->setChecked(true);
    Label7 = labelBefore(optPortrait, "Label7", "Orientation:");

    Label19 = label(Frame3, "Label19", "Margins:");
    setTwipsGeometry(Label19, 120, 1320);
    txtLeftMargin = numberBox(Frame3, "txtLeftMargin", "0.5");
    setTwipsGeometry(txtLeftMargin, 720, 1560, 615, 315);
    Label9 = labelBefore(txtLeftMargin, "Label9", "Left:");
    txtRightMargin = numberBox(Frame3, "txtRightMargin", "0.5");
    setTwipsGeometry(txtRightMargin, 720, 1920, 615, 315);
    Label10 = labelBefore(txtRightMargin, "Label10", "Right:");
    txtTopMargin = numberBox(Frame3, "txtTopMargin", "0.5");
    setTwipsGeometry(txtTopMargin, 2280, 1560, 615, 315);
    Label15 = labelBefore(txtTopMargin, "Label15", "Top:");
    txtBottomMargin = numberBox(Frame3, "txtBottomMargin", "0.5");
    setTwipsGeometry(txtBottomMargin, 2280, 1920, 615, 315);
    Label16 = labelBefore(txtBottomMargin, "Label16", "Bottom:");

    cmdOK = captioned<QPushButton>(this, "cmdOK", "OK");
    setTwipsGeometry(cmdOK, 4020, 4680, 1215, 315);
    cmdExit = captioned<QPushButton>(this, "cmdExit", "Cancel");
    setTwipsGeometry(cmdExit, 5460, 4680, 1215, 315);

    connect(cmdOK, &QPushButton::clicked, this, &frmSysSettings::applySettings);
    connect(cmdExit, &QPushButton::clicked, this, [this] { closeChild(this); });
    // Return in either of these two boxes does the same as OK.
    connect(txtMaxScreenSize, &QLineEdit::returnPressed, this, &frmSysSettings::applySettings);
    connect(txtDisplayRes, &QLineEdit::returnPressed, this, &frmSysSettings::applySettings);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so load() has to
    // call the two handlers itself.
    connect(cboPaperSize, &QComboBox::activated, this, &frmSysSettings::paperSizeClicked);
    connect(cboUnits, &QComboBox::activated, this, &frmSysSettings::unitsClicked);
    connect(VScroll1, &QScrollBar::valueChanged, this, &frmSysSettings::spinChanged);
    // textEdited reports typing and not setText, so the text written by spinChanged does not come
    // back here.
    connect(txtNumCopies, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The spin steps on from what was typed.
        if (auto v = textToInt16(text.toStdString()); v && *v >= 1) {
            // Without the blocker the new position would run spinChanged, which would rewrite the
            // box while the user is typing in it.
            const QSignalBlocker block(VScroll1);
            // Typing 5 puts the bar at 32762. The largest 16-bit number, 32767, gives 0, which the
            // bar raises to its minimum of 1.
            VScroll1->setValue(32767 - *v);
        }
    });
    // These three check boxes write to the shared settings at the click, without waiting for OK.
    // clicked is not emitted by setChecked, so load() can set the boxes without writing anything
    // back.
    connect(chkDialogsOpen, &QCheckBox::clicked, this,
            [](bool on) { settings().keepDialogsOpen = on; });
    connect(chkDisplayCenter, &QCheckBox::clicked, this,
            [](bool on) { settings().recentreImages = on; });
    connect(chkDisplayLeg, &QCheckBox::clicked, this,
            [](bool on) { settings().displayLegend = on; });
}

// Fills the controls in a fixed order: palettes, display values, the entries of the printer lists,
// and then the stored printer settings, which need those entries in order to be selected. The
// possible write to the settings file comes last, because it takes its content from the filled
// controls.
void frmSysSettings::load() {
    const fs::path programFolder = host().programFolder();
    Settings& s = settings();

    const QStringList palettes =
        QDir(qs(palettesFolder(programFolder).string()))
            .entryList({QStringLiteral("*.plt")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // choosePalette gets the same names as both lists show, so an entry it picks from them can be
    // found by selectEntry.
    std::vector<std::string> entries;
    for (const QString& p : palettes) entries.push_back(p.toStdString());
    file1->addItems(palettes);
    File2->addItems(palettes);

    const SysSettingsReading reading = readSettingsForDialog(programFolder, s);
    const PaletteChoice image =
        choosePalette(reading.imagePalettePath, programFolder, entries, "earthtones.plt");
    selectEntry(file1, image.entry);
    const PaletteChoice vector =
        choosePalette(reading.vectorPalettePath, programFolder, entries, "mono_black.plt");
    selectEntry(File2, vector.entry);

    setSampleColour(reading.colour);
    txtMaxScreenSize->setText(qs(singleText(s.autoScalePercent)));
    txtDisplayRes->setText(QString::number(s.displayResolution));
    chkDisplayLeg->setChecked(s.displayLegend);
    chkDisplayCenter->setChecked(s.recentreImages);
    chkDialogsOpen->setChecked(s.keepDialogsOpen);

    for (const std::string& name : installedPrinterNames()) cboPrinter->addItem(qs(name));
    // The first printer is preselected; with none installed the box has no current entry.
    cboPrinter->setCurrentIndex(cboPrinter->count() > 0 ? 0 : -1);
    cboQuality->addItems({"Draft", "Low", "Medium", "High"});
    cboQuality->setCurrentIndex(3);
    cboPaperSize->addItems({"Letter", "Legal", "A4", "Custom"});
    // Size and units start without a choice and stay so unless the stored settings supply a
    // matching one.
    cboPaperSize->setCurrentIndex(-1);
    cboTray->addItems({"Default", "Upper", "Lower", "Middle", "Manual"});
    cboTray->setCurrentIndex(0);
    cboUnits->addItems({"mm", "cm", "Inches"});
    cboUnits->setCurrentIndex(-1);
    // The fixed entries must show whole.
    for (QComboBox* fixed : {cboQuality, cboPaperSize, cboTray, cboUnits}) growToContent(fixed);
    // The label is placed again because its position derives from cboUnits, which has just been
    // through growToContent.
    placeLabelBefore(Label11, cboUnits);

    PrinterSettings& p = s.printerSettings;
    // all_of is true for an empty string, so an empty name and one made of blanks both count as
    // blank. The printer controls then keep the defaults set above and in buildControls.
    const bool blankName =
        std::all_of(p.printerName.begin(), p.printerName.end(), [](char c) { return c == ' '; });
    if (!blankName) {
        // Selects a stored value if the list has it and returns its index. An unknown value, such
        // as a printer that is no longer installed, returns -1 and leaves the present choice
        // alone.
        auto select = [](QComboBox* list, const std::string& value) {
            const int index = list->findText(qs(value), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) list->setCurrentIndex(index);
            return index;
        };
        select(cboPrinter, p.printerName);
        select(cboQuality, p.printQuality);
        // The handler runs just for a size that was found, since it takes the size's name from the
        // list at that index.
        if (int i = select(cboPaperSize, p.paperSize); i >= 0) paperSizeClicked(i);
        if (int i = select(cboUnits, p.paperUnits); i >= 0) unitsClicked(i);
        select(cboTray, p.paperBin);
        (p.colourMode == "Grey" ? optGrey : optColour)->setChecked(true);
        (p.orientation == "Portrait" ? optPortrait : optLandscape)->setChecked(true);
        txtRightMargin->setText(qs(singleText(p.rightMargin)));
        txtLeftMargin->setText(qs(singleText(p.leftMargin)));
        txtTopMargin->setText(qs(singleText(p.topMargin)));
        txtBottomMargin->setText(qs(singleText(p.bottomMargin)));
        txtNumCopies->setText(QString::number(p.copies));
        // The boxes are read after the size and units handlers have had their turn, so
        // showStoredPaperSize works on their outcome and has the last word on what is displayed.
        PaperBoxes boxes = paperBoxes();
        showStoredPaperSize(p, boxes);
        showPaperBoxes(boxes);
    }
    // The copies spin starts at the copies shown.
    {
        // Without the blocker spinChanged would replace the text with the clamped number: a stored
        // count of 0 would be shown as 1.
        const QSignalBlocker block(VScroll1);
        // The clamp keeps the position within the bar's range of 1 to 32766: one copy gives
        // position 32766, and 32766 copies give position 1.
        const int copies = std::clamp(static_cast<int>(p.copies), 1, 32766);
        VScroll1->setValue(32767 - copies);
    }

    // Opening the dialog writes to the file just when a palette had to be replaced and the file
    // could be read. A file that could not be read is left untouched here.
    if ((image.replaced || vector.replaced) && reading.fileReadable) {
        if (!writeSettingsFile(programFolder, dialogLines(form()), s))
            host().message(MessageIcon::Exclamation, kTitleError,
                           "KUV_settings could not be written. Please ensure that the KUV system "
                           "files are not 'read-only'.");
    }
}

// The sample frame's background is the sole store of the chosen colour; it is converted back to a
// number when the form is read or the chooser opens.
std::int32_t frmSysSettings::sampleColour() const {
    return valueFromColour(Picture1->palette().color(QPalette::Window));
}

void frmSysSettings::setSampleColour(std::int32_t value) {
    QPalette pal = Picture1->palette();
    pal.setColor(QPalette::Window, colourFromValue(value));
    Picture1->setPalette(pal);
}

// Returns the texts as typed, without checking that they are numbers.
PaperBoxes frmSysSettings::paperBoxes() const {
    return {txtPaperWidth->text().toStdString(), txtPaperHeight->text().toStdString()};
}

void frmSysSettings::showPaperBoxes(const PaperBoxes& boxes) {
    txtPaperWidth->setText(qs(boxes.width));
    txtPaperHeight->setText(qs(boxes.height));
}

// Passes the current boxes through paperSizeChosen together with the printer settings and shows
// what comes back. The name is looked up by index, so the index must be one of the list's own.
void frmSysSettings::paperSizeClicked(int index) {
    PaperBoxes boxes = paperBoxes();
    paperSizeChosen(cboPaperSize->itemText(index).toStdString(), settings().printerSettings, boxes);
    showPaperBoxes(boxes);
}

// Follows the same read, convert and show sequence for the units; load() calls it after the size
// handler, so it starts from the boxes that one left.
void frmSysSettings::unitsClicked(int index) {
    PaperBoxes boxes = paperBoxes();
    unitsChosen(cboUnits->itemText(index).toStdString(), settings().printerSettings, boxes);
    showPaperBoxes(boxes);
}

// The scale runs backwards because the bar's upper arrow lowers its value. At position 32766 the
// box shows 1; one step up gives 32765 and shows 2.
void frmSysSettings::spinChanged(int position) {
    txtNumCopies->setText(QString::number(32767 - position));
}

// Takes a snapshot of the controls without judging it: numbers stay text, and a list without a
// choice gives an empty string.
SysSettingsForm frmSysSettings::form() const {
    SysSettingsForm f;
    f.imagePaletteFile = selectedEntry(file1);
    f.vectorPaletteFile = selectedEntry(File2);
    f.sampleColour = sampleColour();
    // The entry is empty when no printer is selected, whereas the text below can still carry the
    // stored name.
    f.printerEntry = selectedEntry(cboPrinter);
    // With no printer installed the list is empty; the stored name stands.
    f.printerText = cboPrinter->count() > 0 ? cboPrinter->currentText().toStdString()
                                            : settings().printerSettings.printerName;
    f.qualityEntry = selectedEntry(cboQuality);
    f.trayEntry = selectedEntry(cboTray);
    f.paperSizeEntry = selectedEntry(cboPaperSize);
    f.unitsEntry = selectedEntry(cboUnits);
    f.autoScaleText = txtMaxScreenSize->text().toStdString();
    f.resolutionText = txtDisplayRes->text().toStdString();
    f.copiesText = txtNumCopies->text().toStdString();
    f.leftMarginText = txtLeftMargin->text().toStdString();
    f.rightMarginText = txtRightMargin->text().toStdString();
    f.topMarginText = txtTopMargin->text().toStdString();
    f.bottomMarginText = txtBottomMargin->text().toStdString();
    f.paperWidthText = txtPaperWidth->text().toStdString();
    f.paperHeightText = txtPaperHeight->text().toStdString();
    // One flag per pair is enough, since the buttons of a pair exclude each other: false stands
    // for colour here and for landscape below.
    f.greySelected = optGrey->isChecked();
    f.portraitSelected = optPortrait->isChecked();
    return f;
}

void frmSysSettings::applySettings() {
    // The copy is not const because its texts are shown again after the call, so a value adjusted
    // by kuv::applySettings appears in the boxes.
    SysSettingsForm f = form();
    // The qualifier is needed: the plain name would find this member function instead of the free
    // one.
    const ApplyResult result = kuv::applySettings(f, settings(), host().programFolder());
    // The workspace is repainted from the settings whatever the result was. The cast gives null
    // when there is no main window or it is of another type, and the step is then skipped.
    if (auto* main = qobject_cast<frmKUV*>(mainWindow()))
        main->setWorkspaceColour(settings().workspaceColour);
    txtMaxScreenSize->setText(qs(f.autoScaleText));
    txtDisplayRes->setText(qs(f.resolutionText));
    // With another result the dialog stays open, so the entries can be corrected.
    if (result == ApplyResult::Saved) closeChild(this);
}

// Starts the chooser with the colour now in the sample. The colour picked goes back to the sample
// alone; it reaches the settings through form() when they are applied.
void frmSysSettings::openColourChooser() {
    frmColour::Request request;
    request.requester = this;
    request.startColour = sampleColour();
    // The callback may run after this dialog has been deleted. The guarded pointer is null by then
    // and the colour is dropped.
    QPointer<frmSysSettings> self = this;
    request.onOk = [self](std::int32_t colour) {
        if (self) self->setSampleColour(colour);
    };
    frmColour::open(std::move(request));
}

void frmSysSettings::closeEvent(QCloseEvent* event) {
    // The base class goes first, so that the test below sees whether the close was accepted; after
    // a refusal the dialog still counts as loaded.
    QWidget::closeEvent(event);
    if (!event->isAccepted()) return;
    setSettingsDialogLoaded(false);
    // A closed dialog is no longer the loaded one, though its deletion comes later.
    forgetSharedDialog(this);
}

bool frmSysSettings::eventFilter(QObject* watched, QEvent* event) {
    // A plain frame has no click signal, so the press on the sample is caught here and goes no
    // further.
    if (watched == Picture1 && event->type() == QEvent::MouseButtonPress) {
        openColourChooser();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kuv::gui
