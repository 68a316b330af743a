/*
 * Runs the vector display dialog, from its controls to the finished chart or layer. OK, Enter in
 * either text box, and calls from elsewhere all end in displayImage, which turns the two box texts
 * into paths, stops with a message if either file is missing, and then calls showStandalone or
 * overlay. The window caption alone decides between these two, so a caller who wants an overlay
 * must set it before the run. The file dialog answers through a callback that writes into one box,
 * and the run takes its input from the boxes.
 */
#include "display/frmDisplayVec.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>

#include <optional>

#include "dialogs/app_context.h"
#include "dialogs/frmChart.h"
#include "dialogs/frmDialog.h"
#include "display/device_drawing.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "display/overlay_layers.h"
#include "display/palette.h"
#include "display/vector_display.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/message_texts.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace {

constexpr const char* kFormName = "frmDisplayVec";
constexpr const char* kDefaultNotLocated = "Default palette not located. Finding new palette.";

// The file dialog's answer: a bare name loses its extension; a full path
// is kept whole, so that the name rules find it as it is.
std::string handBack(const std::string& answer) {
    if (answer.find('/') != std::string::npos) return answer;
    // The last four characters go, whatever they are: "roads.vtr" gives "roads". An answer shorter
    // than four characters, the empty one included, gives empty text.
    return answer.size() >= 4 ? answer.substr(0, answer.size() - 4) : std::string();
}

void openSettingsAt100() {
    if (displayHooks().openSettingsDialog) displayHooks().openSettingsDialog();
}

// The main window's outer height and its toolbar strip, in twips.
void mainHeights(double& height, double& toolbar) {
    // Figures from the hook win; the window is measured here only when no hook is installed.
    if (displayHooks().viewArea) {
        const ViewArea a = displayHooks().viewArea();
        height = a.mainHeight;
        toolbar = a.toolbarHeight;
        return;
    }
    // These stand when there is no main window: a height of 768 pixels and no toolbar.
    height = 768 * kTwipsPerPixel;
    toolbar = 0;
    if (QMainWindow* main = mainWindow()) {
        height = main->frameGeometry().height() * double(kTwipsPerPixel);
        // The top of the MDI area, seen from the main window, is the height of what lies above it:
        // an area starting 60 pixels down gives 60 * 15 = 900 twips.
        if (QMdiArea* area = mdiArea()) toolbar = area->mapTo(main, QPoint(0, 0)).y() * 15.0;
    }
}

}  // namespace

frmDisplayVec* frmDisplayVec::shared() {
    // The constructor is private, so the factory has to be a lambda written inside this member.
    return sharedInstance<frmDisplayVec>(kFormName, [] { return new frmDisplayVec; });
}

// Unlike displayFile, this puts the name in the box as it stands and leaves unattended_ alone, so
// the run may hide the dialog and move the focus.
void displayVectorFile(const std::string& name) {
    frmDisplayVec* d = frmDisplayVec::shared();
    if (!d) return;
    d->txtDEM->setText(QString::fromLocal8Bit(name.c_str()));
    d->displayImage();
}

frmDisplayVec::frmDisplayVec() : ToolDialog(kFormName, "Display Vector File", 5280, 2040) {
    const FileFrame input = placeFileFrame({"Input File to Display:",
                                            "Frame1",
                                            {120, 60, 5040, 660},
                                            "txtDEM",
                                            {120, 255, 4380, 315},
                                            "cmdOpenDEMFile",
                                            {4590, 255, 330, 315}},
                                           [this] {
                                               whichOpen_ = "DEM";
                                               OpenDEMFile();
                                           });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenDEMFile = input.button;

    const FileFrame pal = placeFileFrame({"Palette File:",
                                          "Frame2",
                                          {120, 780, 2400, 660},
                                          "txtPalette",
                                          {120, 255, 1740, 315},
                                          "cmdPalette",
                                          {1950, 255, 330, 315}},
                                         [this] {
                                             whichOpen_ = "Palette";
                                             openPalette();
                                         });
    Frame2 = pal.frame;
    txtPalette = pal.box;
    cmdPalette = pal.button;

    Frame3 = place(new QGroupBox("Options:", this), "Frame3", 2640, 780, 2520, 1200);
    Label6 = place(new QLabel("Line Width:", Frame3), "Label6", 120, 285, 1080, 255);
    cboLineWidth = place(new QComboBox(Frame3), "cboLineWidth", 1260, 240, 1140, 315);
    Label7 = place(new QLabel("Point Size:", Frame3), "Label7", 120, 630, 1080, 255);
    cboPointSize = place(new QComboBox(Frame3), "cboPointSize", 1260, 585, 1140, 315);
    chkFill = place(new QCheckBox("Fill Polygons", Frame3), "chkFill", 120, 930, 2280, 225);
    for (QComboBox* c : {cboLineWidth, cboPointSize}) {
        // Other values can be typed, but NoInsert keeps them out of the list. The point size is
        // later looked up in that list, so a typed size must not become an entry.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    cboLineWidth->addItems({"1", "2", "3", "4", "5"});
    cboLineWidth->setCurrentIndex(0);
    cboPointSize->addItems({"0.5", "1", "2", "3", "4"});
    // Entry 1 is "1", the same size the run falls back to for text that is not in the list.
    cboPointSize->setCurrentIndex(1);

    const OkCancel buttons = placeOkCancel({120, 1560, 1140, 375}, "cmdCancel",
                                           {1380, 1560, 1140, 375}, [this] { displayImage(); });
    cmdOK = buttons.ok;
    cmdCancel = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenDEMFile);
    setTabOrder(cmdOpenDEMFile, txtPalette);
    setTabOrder(txtPalette, cmdPalette);
    setTabOrder(cmdPalette, cboLineWidth);
    setTabOrder(cboLineWidth, cboPointSize);
    setTabOrder(cboPointSize, chkFill);
    setTabOrder(chkFill, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(txtDEM, &QLineEdit::returnPressed, this, [this] { displayImage(); });
    connect(txtPalette, &QLineEdit::returnPressed, this, [this] { displayImage(); });
    txtPalette->installEventFilter(this);

    // Comes last because it writes into txtPalette, which has to exist by then.
    loadDefaultPalette();
}

bool frmDisplayVec::eventFilter(QObject* watched, QEvent* event) {
    // The selection is queued so that it happens after the focus event, and the mouse press that
    // may have caused it, are dealt with; a click would otherwise set the cursor and drop the
    // selection.
    if (watched == txtPalette && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(txtPalette, &QLineEdit::selectAll, Qt::QueuedConnection);
    return ToolDialog::eventFilter(watched, event);
}

void frmDisplayVec::loadDefaultPalette() {
    const std::filesystem::path program = host().programFolder();
    std::optional<std::string> path;
    // Set once the missing settings file has been reported, so that the empty path which follows
    // from it does not bring up the same message again.
    bool warned = false;
    if (!fileExists(program / "KUV_settings")) {
        host().message(MessageIcon::Exclamation, kTitleError, kDefaultNotLocated);
        openSettingsAt100();
        warned = true;
    } else {
        path = settingsVectorPalette(program);
    }
    // A setting that could not be read and an empty one are treated alike from here on.
    const std::string p = path.value_or("");
    // One message for one missing default.
    if (!warned && (p.empty() || !fileExists(p))) {
        host().message(MessageIcon::Exclamation, kTitleError, kDefaultNotLocated);
        openSettingsAt100();
    }
    txtPalette->setText(fromBytes(defaultPaletteName(p, program)));
}

void frmDisplayVec::openFileFor(QLineEdit* box, const char* filter, bool focusBox) {
    FileRequest r;
    r.requester = this;
    r.filter = filter;
    r.noCentre = true;
    // The answer can arrive after this dialog and its box are gone; the pointer is then null and
    // the answer is dropped.
    QPointer<QLineEdit> target(box);
    r.onResult = [target, focusBox](const std::string& answer) {
        if (!target) return;
        if (focusBox) target->setFocus();
        target->setText(fromBytes(handBack(answer)));
    };
    // Without a dialog there is nothing to place or show.
    if (frmDialog* d = frmDialog::request(std::move(r))) {
        // Centred over this dialog, at its top.
        QWidget* mine = frameOf(this);
        QWidget* theirs = frameOf(d);
        // Half the difference in width is taken off the left edge: a 500 wide file dialog over a
        // 300 wide one at x = 400 goes to 400 - 100 = 300. The lower limit of 0 keeps the title
        // bar from starting off the left or top edge.
        theirs->move(std::max(0, mine->x() - (theirs->width() - mine->width()) / 2),
                     std::max(0, mine->y()));
        showChild(d);
    }
}

void frmDisplayVec::OpenDEMFile() {
    whichOpen_ = "DEM";
    openFileFor(txtDEM, "|KUV Vector File (*.vtr)|", true);
}

void frmDisplayVec::openPalette() {
    whichOpen_ = "Palette";
    openFileFor(txtPalette, "|KUV Palette File (*.plt)|", false);
}

void frmDisplayVec::displayFile(const std::string& name) {
    frmDisplayVec* d = shared();
    std::string text = name;
    // Each search starts again from the front, so an extension formed by an erase goes too:
    // "a.v.vtrtr" becomes "a.vtr" and then "a". One in the middle is also removed, "roads.vtr.old"
    // giving "roads.old".
    for (std::size_t at; (at = text.find(".vtr")) != std::string::npos;) text.erase(at, 4);
    d->txtDEM->setText(fromBytes(text));
    // Must be set before the run, which reads it to decide about hiding the dialog and about
    // clearing and focusing the palette box.
    d->unattended_ = true;
    d->displayImage();
    if (d) d->unattended_ = false;
}

void frmDisplayVec::displayImage() {
    guardedRun(cmdOK, [this] {
        const std::string vectorPath = vectorDisplayPath(textOf(txtDEM)).string();
        if (!fileExists(vectorPath)) {
            host().message(MessageIcon::Exclamation, kTitleError,
                           "DEM file or path does not exist.");
            return;
        }
        const std::string palettePath = palettePathFor(textOf(txtPalette)).string();
        if (!fileExists(palettePath)) {
            host().message(MessageIcon::Exclamation, kTitleError, "Palette file does not exist.");
            // Run for the file manager, the dialog is not shown: no focus.
            if (!unattended_) {
                txtPalette->clear();
                txtPalette->setFocus();
            }
            return;
        }
        // Read once, before events are processed, so that hiding now and unloading at the end
        // follow the same answer.
        const bool keep = keepDialogsOpen();
        if (!unattended_) hideForRun(keep);
        // Disabled before the waiting events are handled, so that a click or key among them cannot
        // change the boxes or start a second run.
        setEnabled(false);
        QApplication::processEvents();
        // The dialog may be destroyed while the image or chart is handled, so this is tested
        // before any member is touched again.
        const QPointer<frmDisplayVec> self(this);
        // An overlay without an image window leaves the dialog loaded.
        bool done = true;
        if (windowTitle() == kOverlayCaption)
            done = overlay(vectorPath, palettePath);
        else
            showStandalone(vectorPath, palettePath);
        if (!self) return;
        setEnabled(true);
        // A standalone run always counts as done, even when it ended with a message; only overlay
        // can report otherwise.
        if (!keep && done) unload();
    });
}

void frmDisplayVec::showStandalone(const std::string& vectorPath, const std::string& palettePath) {
    VectorFileHeader header;
    {
        // The inner block closes the reader before standaloneChart is given the same path; only
        // the copied header lives on.
        VectorFileReader reader(vectorPath);
        if (!reader.isOpen()) return;
        header = reader.header();
    }
    double mainHeight = 0, toolbar = 0;
    mainHeights(mainHeight, toolbar);
    // The chart's size comes from the header's extent and the room in the main window; no value
    // means the extent cannot be drawn, and no chart is opened.
    const std::optional<StandaloneSize> size =
        standaloneSize(header, currentDisplaySettings().autoScalePercent, mainHeight, toolbar);
    if (!size) {
        host().message(MessageIcon::Exclamation, kTitleError, kVectorExtentEmpty);
        return;
    }
    PaletteColours table;
    std::optional<int> maxRow = readLayerPalette(palettePath, table);
    // A palette that cannot be read does not stop the run: the chart is then built with a null
    // table and -1 as the last row.
    if (!maxRow) host().message(MessageIcon::Exclamation, kTitleError, "Palette not found.");
    StandaloneStyle style;
    style.lineWidth = displayLineWidth(cboLineWidth->currentText().toStdString());
    // Only sizes in the list count: "2" is used, while a typed "2.5" is not found and gives 1. The
    // line width, in contrast, is taken from the text as typed.
    const int entry = cboPointSize->findText(cboPointSize->currentText(), Qt::MatchExactly);
    style.pointSize = entry >= 0 ? layerPointSize(cboPointSize->itemText(entry).toStdString()) : 1;
    const ChartDrawing chart =
        standaloneChart(vectorPath, *size, maxRow ? &table : nullptr, maxRow.value_or(-1), style);
    frmChart::open(chart);
}

bool frmDisplayVec::overlay(const std::string& vectorPath, const std::string& palettePath) {
    frmPic* w = ImageWindows::active();
    // A layer is kept in the state of an image window, so without an active one there is nowhere
    // to put it; false tells displayImage not to unload.
    if (!w) {
        host().message(MessageIcon::Exclamation, kTitleError,
                       "Vector files can only be overlayed upon images.");
        return false;
    }
    NewLayer layer;
    layer.vectorPath = vectorPath;
    layer.palettePath = palettePath;
    // The width goes through displayLineWidth, as for a chart, and is then turned back into text,
    // the form in which a layer holds it.
    layer.lineWidth = lineWidthText(displayLineWidth(cboLineWidth->currentText().toStdString()));
    const int entry = cboPointSize->findText(cboPointSize->currentText(), Qt::MatchExactly);
    layer.pointSize = entry >= 0 ? cboPointSize->itemText(entry).toStdString() : "1";
    layer.fill = chkFill->isChecked();
    appendLayer(w->state(), layer);
    // The window's focus handler redraws its overlays, the new one included.
    activateChild(w);
    w->gotFocus();
    return true;
}

}  // namespace kuv::gui
