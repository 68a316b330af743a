/*
 * Runs the dialog that gathers an image or composition, a palette, a value range and options, and
 * hands them to frmPic::display as one DisplayRequest. The text boxes are the shared state:
 * typing, file pickers, palette options and the header reader write into them, and displayImage
 * reads them back. An image's range must therefore stand in the boxes before displayImage runs.
 * OK, Return in a box, displayImageFile and the batch loop all end there, and its result decides
 * whether the dialog is unloaded, shown again or left open. After a display call the dialog may be
 * gone, so a caller has to check before touching it.
 */
#include "display/frmDisplay.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QTimer>

#include "dialogs/child_windows.h"

#include <algorithm>
#include <filesystem>

#include "dialogs/app_context.h"
#include "display/display_hooks.h"
#include "display/display_numbers.h"
#include "display/palette.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace fs = std::filesystem;

namespace {

constexpr const char* kErrorTitle = kTitleError;
constexpr const char* kErrorTitleLower = kTitleErrorLowerHas;
// The key under which instance() and loaded() look the dialog up; the constructor passes the same
// one to ToolDialog, so the three must agree.
constexpr const char* kFormName = "frmDisplay";

std::string text(const QLineEdit* e) {
    return e->text().toStdString();
}

// The size test comes first because the subtraction would wrap around for a string shorter than
// the tail. The comparison is case-sensitive: "a.DEP" does not end with ".dep".
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Works on its own copy and cuts the tail at most once: "a.dep" gives "a", "a.dep.dep" gives
// "a.dep", and a name without the tail comes back unchanged.
std::string withoutEnding(std::string s, const std::string& tail) {
    if (endsWith(s, tail)) s.resize(s.size() - tail.size());
    return s;
}

}  // namespace

frmDisplay* frmDisplay::instance() {
    return sharedInstance<frmDisplay>(kFormName, [] { return new frmDisplay; });
}

// Passes no factory, unlike instance(), so callers must be ready for a null result, as
// displayDialogImage is.
frmDisplay* frmDisplay::loaded() {
    return loadedInstance<frmDisplay>(kFormName);
}

// An empty result can mean that no dialog is loaded or that its image box is empty; the caller
// cannot tell the two apart.
std::string displayDialogImage() {
    const frmDisplay* d = frmDisplay::loaded();
    return d ? toBytes(d->txtDEM->text()) : std::string();
}

// Displays without showing the dialog first. Only the name and range are replaced; the palette,
// the check boxes and the choice between image and composition stay as the dialog holds them.
// Setting the text does not read the image's header, so the given min and max are the ones used.
void displayImageFile(const std::string& name, const std::string& min, const std::string& max) {
    frmDisplay* d = frmDisplay::instance();
    if (!d) return;
    d->txtDEM->setText(QString::fromLocal8Bit(name.c_str()));
    d->txtMin->setText(QString::fromStdString(min));
    d->txtMax->setText(QString::fromStdString(max));
    d->displayImage();
}

// The order matters: the handlers need controls that exist, and the palette text is set after
// connecting, so that a default palette named "qual" already switches scaling off through the text
// handler.
frmDisplay::frmDisplay() : ToolDialog(kFormName, "Display Image", 6840, 5310) {
    buildControls();
    connectControls();
    // Loading: the default palette, and the file list of the working directory.
    loadDefaultPalette(true);
    txtPalette->setText(QString::fromStdString(defaultPalette_));
    refreshFileList();
}

void frmDisplay::buildControls() {
    Frame1 = place(new QGroupBox("Input File to Display:", this), "Frame1", 120, 120, 3405, 1335);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 240, 2775, 285);
    cmdOpenDEMFile = place(new QPushButton("...", Frame1), "cmdOpenDEMFile", 3000, 240, 300, 255);
    Label7 = place(new QLabel("Type:", Frame1), "Label7", 120, 600, 855, 195);
    optImage = place(new QRadioButton("Image", Frame1), "optImage", 600, 600, 840, 255);
    optComposition = place(new QRadioButton("Map Composition File", Frame1), "optComposition", 1440,
                           600, 1935, 255);
    // Checked before connectControls runs. With the handler already connected, this would clear
    // txtMin and txtMax, which are not created until further down.
    optImage->setChecked(true);
    cmdImageAtts = place(new QPushButton("View Image Attributes", Frame1), "cmdImageAtts", 480, 960,
                         2415, 255);
    cmdImageAtts->setEnabled(false);

    Frame3 = place(new QGroupBox("Palette File:", this), "Frame3", 120, 1560, 3405, 2055);
    paletteOptions_ = new QButtonGroup(this);
    // Each row holds the address of a member pointer, so the loop can create the button and store
    // it in its field in one go. The order of the rows fixes the place on the form.
    struct Opt {
        QRadioButton** field;
        const char* name;
        const char* caption;
    } opts[] = {{&optDefault, "optDefault", "default"},
                {&optAtlas, "optAtlas", "atlas relief"},
                {&optEarthtones, "optEarthtones", "earthtones"},
                {&optQunat, "optQunat", "quantative"},
                {&optLightQuant, "optLightQuant", "light quantitative"},
                {&optGrey, "optGrey", "grey scale"},
                {&optBlueyellow, "optBlueyellow", "blue-yellow"},
                {&optBlue_white_red, "optBlue_white_red", "blue-white-red"},
                {&optQual, "optQual", "qualitative"},
                {&optBW, "optBW", "black and white"},
                {&Option1, "Option1", "RGB composite"},
                {&optOther, "optOther", "User-defined"}};
    for (int i = 0; i < 12; ++i) {
        // Fills two columns of six from top to bottom. Entry 7, "blue-white-red", gets column 1
        // and row 1, hence left 120 + 1680 = 1800 and top 240 + 240 = 480. A new row in the table
        // also needs the loop bound raised.
        int column = i / 6, row = i % 6;
        auto* b = place(new QRadioButton(opts[i].caption, Frame3), opts[i].name,
                        120 + column * 1680, 240 + row * 240, 1620, 255);
        *opts[i].field = b;
        paletteOptions_->addButton(b, i);
    }
    optDefault->setChecked(true);
    txtPalette = place(new QLineEdit(Frame3), "txtPalette", 120, 1680, 2775, 285);
    cmdPalette = place(new QPushButton("...", Frame3), "cmdPalette", 3000, 1680, 300, 255);
    // Hidden, the box still holds the palette name that displayImage reads; the options work by
    // writing into it. It is shown only for "User-defined".
    txtPalette->hide();
    cmdPalette->hide();

    Frame2 = place(new QGroupBox("Display Options:", this), "Frame2", 120, 3720, 3405, 1455);
    Label1 = place(new QLabel("Min:", Frame2), "Label1", 120, 255, 495, 255);
    txtMin = place(new QLineEdit(Frame2), "txtMin", 600, 240, 975, 285);
    txtMin->setAlignment(Qt::AlignRight);
    Label2 = place(new QLabel("Max:", Frame2), "Label2", 1800, 255, 495, 255);
    txtMax = place(new QLineEdit(Frame2), "txtMax", 2280, 240, 975, 285);
    txtMax->setAlignment(Qt::AlignRight);
    checkScale = place(new QCheckBox("Scale palette to min and max ", Frame2), "checkScale", 120,
                       600, 2895, 255);
    checkScale->setChecked(true);
    Label5 = place(new QLabel("(not recommended for categorical data)", Frame2), "Label5", 120, 840,
                   3255, 255);
    chkEqualization = place(new QCheckBox("Apply dynamic histogram equalization", Frame2),
                            "chkEqualization", 120, 1080, 3255, 255);

    Frame4 = place(new QGroupBox("Batch Mode Options:", this), "Frame4", 3600, 120, 3135, 4575);
    chkBatch =
        place(new QCheckBox("Operate in batch mode", Frame4), "chkBatch", 120, 240, 2895, 255);
    Label8 = new QLabel("Select one or more files from the list below for display.", Frame4);
    Label8->setWordWrap(true);
    place(Label8, "Label8", 120, 600, 2895, 495);
    fileDisplay = place(new QListWidget(Frame4), "fileDisplay", 120, 1080, 2895, 2430);
    fileDisplay->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list and its two buttons start disabled to match the unchecked batch box; the toggle
    // handler of chkBatch keeps them in step from then on.
    fileDisplay->setEnabled(false);
    cmdRefresh = place(new QPushButton("Refresh", Frame4), "cmdRefresh", 120, 3600, 855, 255);
    cmdDelete = place(new QPushButton("Delete", Frame4), "cmdDelete", 2160, 3600, 855, 255);
    cmdRefresh->setEnabled(false);
    cmdDelete->setEnabled(false);
    Label9 = new QLabel(
        "Files will be displayed with min and max values contained in "
        "their attributes file.",
        Frame4);
    Label9->setWordWrap(true);
    place(Label9, "Label9", 120, 3960, 2895, 495);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 3840, 4800, 1095, 315);
    cmdCancel = place(new QPushButton("Cancel", this), "cmdCancel", 5400, 4800, 1095, 315);
    // Hidden holders of the range last read from a header. Editing txtMin or txtMax leaves them
    // alone, while switching between image and composition clears them.
    lblMin = place(new QLabel(this), "lblMin", 8040, 0, 495, 255);
    lblMax = place(new QLabel(this), "lblMax", 8520, 0, 495, 255);
    lblMin->hide();
    lblMax->hide();
}

void frmDisplay::connectControls() {
    // toggled fires for the button going off as well as for the one going on, so the early return
    // lets only the newly chosen mode reset the form.
    connect(optImage, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        for (QLineEdit* e : {txtDEM, txtMin, txtMax}) e->clear();
        lblMin->clear();
        lblMax->clear();
        txtPalette->setText(QString::fromStdString(defaultPalette_));
        Frame2->setEnabled(true);
        Frame3->setEnabled(true);
        refreshFileList();
    });
    // A composition brings its own palette and range, so these boxes are emptied and their frames
    // disabled; displayImage skips its checks on them in this mode.
    connect(optComposition, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        for (QLineEdit* e : {txtDEM, txtMin, txtMax, txtPalette}) e->clear();
        lblMin->clear();
        lblMax->clear();
        Frame2->setEnabled(false);
        Frame3->setEnabled(false);
        refreshFileList();
    });
    connect(paletteOptions_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { choosePalette(static_cast<QRadioButton*>(b)); });
    // Equalization is offered only while scaling is on, and each change of the scale box also
    // clears it. Code that sets both boxes must set checkScale first, or the equalization choice
    // is lost.
    connect(checkScale, &QCheckBox::stateChanged, this, [this](int) {
        chkEqualization->setEnabled(checkScale->isChecked());
        chkEqualization->setChecked(false);
    });
    // Catches "qual" however it gets into the box, typed or set by code, since categorical values
    // should not be stretched. Only this exact lower-case text counts, and only when the text
    // really changes.
    connect(txtPalette, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t == "qual") checkScale->setChecked(false);
    });
    // Return does not move the focus, so the range boxes may still belong to the previous image.
    // The header is read first, which replaces a min and max typed by hand; a missing header ends
    // the run before displayImage.
    connect(txtDEM, &QLineEdit::returnPressed, this, [this] {
        guardedRun(cmdOK, [this] {
            if (optImage->isChecked()) {
                if (txtDEM->text().trimmed().isEmpty()) return;
                if (!readHeaderIntoRange(false)) return;
            }
            displayImage();
        });
    });
    // Return here displays at once without reading the header again, so a range typed by the user
    // is kept.
    for (QLineEdit* box : {txtMin, txtMax, txtPalette})
        connect(box, &QLineEdit::returnPressed, this,
                [this] { guardedRun(cmdOK, [this] { displayImage(); }); });
    // The element type is spelled out because a plain braced list of QLineEdit and QListWidget
    // pointers has no common type to deduce.
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtDEM, txtMin, txtMax, txtPalette, fileDisplay})
        w->installEventFilter(this);
    // Leaving the image box for another control reads its header range, at
    // once, so that OK pressed by the click that took the focus sees it.
    onLeaving(txtDEM, [this] {
        // The visibility test ignores a focus loss while the dialog is hidden, as during a
        // display; reading the header then would overwrite a range typed by the user.
        if (optImage->isChecked() && !txtDEM->text().trimmed().isEmpty() && isVisible())
            readHeaderIntoRange(true);
    });
    // The image box is emptied on both switches, because batchDisplay fills it from the list, one
    // selected file after another.
    connect(chkBatch, &QCheckBox::toggled, this, [this](bool on) {
        txtDEM->clear();
        fileDisplay->setEnabled(on);
        fileDisplay->clearSelection();
        cmdRefresh->setEnabled(on);
        cmdDelete->setEnabled(on);
    });
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { refreshFileList(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { deleteSelectedFiles(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
    connect(cmdOpenDEMFile, &QPushButton::clicked, this, [this] { openDEMFile(); });
    connect(cmdPalette, &QPushButton::clicked, this, [this] { openPalette(); });
    connect(cmdImageAtts, &QPushButton::clicked, this, [] {
        if (displayHooks().openFileAttributes) displayHooks().openFileAttributes();
    });
}

// Returning true swallows the event, so the box or list never sees it; whatever is not handled
// here goes on to ToolDialog.
bool frmDisplay::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == txtDEM) {
        if (type == QEvent::MouseButtonDblClick) {
            openDEMFile();
            return true;
        }
    }
    if (watched == txtPalette) {
        // Selecting is put off until the current event is done, because the click that brings the
        // focus would otherwise place the cursor and drop the selection.
        if (type == QEvent::FocusIn) QTimer::singleShot(0, txtPalette, &QLineEdit::selectAll);
        if (type == QEvent::MouseButtonDblClick) {
            openPalette();
            return true;
        }
    }
    // The range boxes select their whole text on focus and again after each click, so the next key
    // typed replaces the old value.
    if (watched == txtMin || watched == txtMax) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (type == QEvent::FocusIn || type == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            QString t = key->text();
            // Editing keys and Ctrl combinations pass unchecked; arrow keys, for instance, carry
            // no text. The t.isEmpty() test must also stay ahead of t.at(0), which needs at least
            // one character. Pasted text is judged later, when displayImage parses the boxes.
            bool control = t.isEmpty() || key->key() == Qt::Key_Return ||
                           key->key() == Qt::Key_Enter || key->key() == Qt::Key_Backspace ||
                           key->key() == Qt::Key_Tab || key->key() == Qt::Key_Delete ||
                           (key->modifiers() & Qt::ControlModifier);
            if (!control) {
                QChar c = t.at(0);
                // isDigit also accepts digits of other scripts, hence the limit to codes below
                // 128. An "e" is refused, so 1e5 has to be typed as 100000. A refused key empties
                // the whole box, not just the one character.
                if (!(c.isDigit() && c.unicode() < 128) && c != '.' && c != '-') {
                    host().message(MessageIcon::Exclamation, kErrorTitle,
                                   "Invalid minimum or maximum value");
                    box->clear();
                    return true;
                }
            }
        }
    }
    if (watched == fileDisplay && type == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteSelectedFiles();
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

// Looks up the palette set in the settings. Without one, loading falls back to high_relief.plt,
// while a later call is left with an empty path, shows the message and returns false, so that the
// caller keeps its text.
bool frmDisplay::loadDefaultPalette(bool onLoad) {
    Host& h = host();
    DisplaySettings s = currentDisplaySettings();
    fs::path path;
    if (s.imagePalettePath) {
        path = *s.imagePalettePath;
    } else if (onLoad) {
        path = palettesFolder(h.programFolder()) / "high_relief.plt";
    }
    if (path.empty() || !fileExists(path)) {
        h.message(MessageIcon::Exclamation, kErrorTitle,
                  "Default palette not located. Finding new palette.");
        if (displayHooks().openSettingsDialog) displayHooks().openSettingsDialog();
        if (!onLoad) return false;  // the box keeps its text
    }
    std::string name = defaultPaletteName(path, h.programFolder());
    // An empty name leaves the previous default in place.
    if (!name.empty()) defaultPalette_ = name;
    return true;
}

// Turns an option into text in txtPalette, which is all that displayImage looks at. The box is
// hidden again for every option but "User-defined".
void frmDisplay::choosePalette(QRadioButton* option) {
    struct Named {
        QRadioButton* option;
        const char* name;
    } named[] = {{optAtlas, "atlas_relief"},
                 {optEarthtones, "earthtones"},
                 {optQunat, "quant"},
                 {optLightQuant, "light quant"},
                 {optGrey, "grey"},
                 {optBlueyellow, "blueyellow"},
                 {optBlue_white_red, "blue_white_red"},
                 {optQual, "qual"},
                 {optBW, "bw"},
                 {Option1, "rgb"}};
    if (option == optOther) {
        txtPalette->clear();
        txtPalette->show();
        cmdPalette->show();
        return;
    }
    txtPalette->hide();
    cmdPalette->hide();
    // The default is looked up afresh rather than taken from loading time, since the settings may
    // have changed while the dialog was open.
    if (option == optDefault) {
        if (loadDefaultPalette(false)) txtPalette->setText(QString::fromStdString(defaultPalette_));
        return;
    }
    for (const Named& n : named)
        if (n.option == option) txtPalette->setText(n.name);
    // Black and white needs this because the text handler reacts to "qual" alone. For the
    // qualitative option it covers a second click: the text is already "qual", no change is
    // signalled, and scaling switched back on by hand would otherwise stay on.
    if (option == optQual || option == optBW) checkScale->setChecked(false);
}

// Copies the header's min and max into the visible boxes and the hidden labels, replacing what was
// there. A blank name returns false silently, a missing header returns false with a message, and
// in both cases the old range stays. leavingBox decides only whether the attributes button is
// updated.
bool frmDisplay::readHeaderIntoRange(bool leavingBox) {
    std::string name = text(txtDEM);
    if (name.find_first_not_of(" \t") == std::string::npos) return false;
    fs::path header = resolveName(name, ".dep");
    if (!fileExists(header) || fs::is_directory(header)) {
        host().message(MessageIcon::Exclamation, kErrorTitle, kImageFileMissing);
        return false;
    }
    ImageHeader hd;
    readHeader(header, hd);
    QString mn = QString::fromStdString(display::singleText(hd.min));
    QString mx = QString::fromStdString(display::singleText(hd.max));
    txtMin->setText(mn);
    lblMin->setText(mn);
    txtMax->setText(mx);
    lblMax->setText(mx);
    // "View Image Attributes" only where a file attributes manager can open.
    if (leavingBox) cmdImageAtts->setEnabled(static_cast<bool>(displayHooks().openFileAttributes));
    return true;
}

// Takes a snapshot of the form, with check boxes as 1 or 0, so that the display no longer depends
// on the controls. The tag is "1" after openBitmapExport.
DisplayRequest frmDisplay::request() const {
    DisplayRequest r;
    r.optComposition = optComposition->isChecked();
    r.txtDEM = text(txtDEM);
    r.txtPalette = text(txtPalette);
    r.txtMin = text(txtMin);
    r.txtMax = text(txtMax);
    r.checkScale = checkScale->isChecked() ? 1 : 0;
    r.chkEqualization = chkEqualization->isChecked() ? 1 : 0;
    r.chkBatch = chkBatch->isChecked() ? 1 : 0;
    r.tag = tag_.toStdString();
    return r;
}

// Checks an image's name, range and palette in that order and stops at the first failure with the
// dialog untouched apart from a bad palette name. A composition goes straight to frmPic::display.
LoadResult frmDisplay::displayImage() {
    Host& h = host();
    if (optImage->isChecked()) {
        fs::path header = resolveName(text(txtDEM), ".dep");
        if (txtDEM->text().trimmed().isEmpty() || !fileExists(header) || fs::is_directory(header)) {
            h.message(MessageIcon::Exclamation, kErrorTitle, "DEM file or path does not exist.");
            return LoadResult::Failed;
        }
        if (txtMin->text().isEmpty() || txtMax->text().isEmpty()) {
            h.message(MessageIcon::Exclamation, kErrorTitleLower,
                      "You must specify a Display Min and Display Max.");
            return LoadResult::Failed;
        }
        auto mn = display::parseSingle(text(txtMin));
        auto mx = display::parseSingle(text(txtMax));
        if (!mn || !mx) {
            h.message(MessageIcon::Exclamation, kErrorTitle, "Invalid minimum or maximum value");
            return LoadResult::Failed;
        }
        // Equal values pass: 5 and 5 goes on, while min 10 with max 2 is refused.
        if (*mx < *mn) {
            h.message(MessageIcon::Exclamation, kErrorTitleLower,
                      "Display Min must be less then Display Max.");
            return LoadResult::Failed;
        }
        fs::path palette = palettePathFor(text(txtPalette));
        if (!fileExists(palette) || fs::is_directory(palette)) {
            h.message(MessageIcon::Exclamation, kErrorTitle, "Palette file does not exist.");
            txtPalette->clear();
            // With a fixed palette option the box is hidden, so the focus is moved only when the
            // user can see it.
            if (txtPalette->isVisible()) txtPalette->setFocus();
            return LoadResult::Failed;
        }
    }
    const bool keep = keepDialogsOpen();
    const bool batch = chkBatch->isChecked();
    QWidget* frame = frameOf(this);
    // Remembered because displayImageFile may run this on a dialog that was never shown; a failure
    // must not make that one pop up.
    bool wasVisible = frame->isVisible();
    if (!batch && !keep) frame->hide();
    // Lets the hiding take effect on screen before the load starts.
    h.processEvents();
    DisplayRequest req = request();
    // req is handed over to be changed as well as read: for a composition its fields are copied
    // back into the boxes below.
    LoadResult r = frmPic::display(req);
    // Unloads even in batch mode or when dialogs are kept open, which is why batchDisplay stops on
    // this result.
    if (r == LoadResult::CompositionMissing) {
        unload();
        return r;
    }
    if (r == LoadResult::Shown && !batch && !keep) {
        // Nothing of the dialog may be used after unload(), so the result is returned from a local
        // variable.
        unload();
        return r;
    }
    // Reached only in batch mode or when dialogs stay open. The order of the lines counts: a
    // palette text of "qual" clears checkScale, and a change of checkScale clears chkEqualization,
    // so palette, scale and equalization are set in that order to end with the composition's
    // values.
    if (r == LoadResult::Shown && req.optComposition) {
        // The composition's values stand in the dialog that stays open.
        txtDEM->setText(QString::fromStdString(req.txtDEM));
        txtPalette->setText(QString::fromStdString(req.txtPalette));
        txtMin->setText(QString::fromStdString(req.txtMin));
        txtMax->setText(QString::fromStdString(req.txtMax));
        checkScale->setChecked(req.checkScale == 1);
        chkEqualization->setChecked(req.chkEqualization == 1);
    }
    // A window that did not open leaves the dialog as it was, to correct.
    if (r == LoadResult::Failed && wasVisible) frame->show();
    return r;
}

void frmDisplay::okClicked() {
    guardedRun(cmdOK, [this] {
        if (chkBatch->isChecked())
            batchDisplay();
        else
            displayImage();
    });
}

// Copies the selected names before the first display, so later changes to the list or its
// selection cannot disturb the loop.
void frmDisplay::batchDisplay() {
    // Turns null if the dialog is destroyed during a display, which processes events; the loop
    // tests it before touching a member again.
    QPointer<frmDisplay> self(this);
    std::vector<std::string> entries;
    for (int i = 0; i < fileDisplay->count(); ++i)
        if (fileDisplay->item(i)->isSelected())
            entries.push_back(fileDisplay->item(i)->text().toStdString());
    const bool image = optImage->isChecked();
    for (const std::string& entry : entries) {
        if (!self) return;
        // Both spellings are cut because the list can hold either: "dem1.DEP" becomes "dem1".
        std::string name = image ? withoutEnding(withoutEnding(entry, ".dep"), ".DEP")
                                 : withoutEnding(withoutEnding(entry, ".kvc"), ".KVC");
        txtDEM->setText(QString::fromStdString(name));
        if (image) {
            if (name.empty()) return;
            // A missing header ends the whole batch, not just this entry.
            fs::path header = host().workingDirectory() / (name + ".dep");
            if (!fileExists(header)) {
                host().message(MessageIcon::Exclamation, kErrorTitle, kImageFileMissing);
                return;
            }
            // Gives each image the range of its own header, replacing that of the image before it.
            readHeaderIntoRange(true);
        }
        // An image that merely failed does not stop the batch; the next entry is still tried.
        if (displayImage() == LoadResult::CompositionMissing) return;
    }
}

// Shows only the working directory itself, without subfolders. QDir matches the pattern without
// regard to case, so "A.DEP" is listed too. Refilling drops any selection.
void frmDisplay::refreshFileList() {
    fileDisplay->clear();
    QDir dir(QString::fromStdString(host().workingDirectory().string()));
    QStringList pattern{optComposition->isChecked() ? "*.kvc" : "*.dep"};
    QStringList files = dir.entryList(pattern, QDir::Files, QDir::Name | QDir::IgnoreCase);
    fileDisplay->addItems(files);
}

// For an image, both the header and its data file are removed. The question defaults to No, and
// failures are collected into one message at the end, so one locked file does not keep the others
// from being deleted.
void frmDisplay::deleteSelectedFiles() {
    Host& h = host();
    if (h.message(MessageIcon::None, "Warning", "Are you sure you want to delete file(s)",
                  MessageButtons::YesNo, MessageAnswer::No) != MessageAnswer::Yes)
        return;
    fs::path folder = h.workingDirectory();
    std::vector<fs::path> paths;
    for (int i = 0; i < fileDisplay->count(); ++i)
        if (fileDisplay->item(i)->isSelected())
            paths.push_back(folder / fileDisplay->item(i)->text().toStdString());
    const bool image = optImage->isChecked();
    std::string failed;
    for (const fs::path& p : paths) {
        std::error_code ec;
        // remove returns false without an error code when the file is already gone, so both
        // results are tested and such a file is reported as well.
        if (!fs::remove(p, ec) || ec) failed += "\n" + p.filename().string();
        if (image && hasExtension(p, ".dep")) {
            fs::path data = dataPathOf(p);
            // A header without a data file is no failure; only a data file that exists and cannot
            // be removed is reported.
            if (fs::exists(data, ec) && (!fs::remove(data, ec) || ec))
                failed += "\n" + data.filename().string();
        }
    }
    if (!failed.empty())
        h.message(MessageIcon::Exclamation, kErrorTitle,
                  "These files could not be deleted:" + failed);
    // Runs after failures too, so the files that are still there reappear in the list.
    refreshFileList();
}

void frmDisplay::openDEMFile() {
    whichOpen_ = "DEM";
    std::string filter =
        optImage->isChecked() ? "|KUV Image File (*.dep)|" : "|KUV Composition File (*.kvc)|";
    // The choice comes back through the callback, so the boxes are filled in takeImageResult and
    // not here.
    requestFile(filter, "", [this](const std::string& result) { takeImageResult(result); });
}

void frmDisplay::openPalette() {
    whichOpen_ = "Palette";
    // Offers the current palette as the starting name: "grey" is proposed as "grey.plt".
    requestFile("|KUV Palette File (*.plt)|", text(txtPalette) + ".plt",
                [this](const std::string& result) { takePaletteResult(result); });
}

// An empty result leaves everything as it was. Setting the text does not read the header, so that
// is done explicitly for an image; a composition only loses its ".kvc".
void frmDisplay::takeImageResult(const std::string& result) {
    if (result.empty()) return;
    txtDEM->setFocus();
    if (optImage->isChecked()) {
        txtDEM->setText(QString::fromStdString(result));
        readHeaderIntoRange(true);
    } else {
        txtDEM->setText(QString::fromStdString(withoutEnding(result, ".kvc")));
    }
    cmdOK->setFocus();
}

void frmDisplay::takePaletteResult(const std::string& result) {
    if (result.empty()) return;
    // A bare name lies in the palettes folder and loses its ".plt"; a full
    // path is kept whole, as the display expects it.
    std::string value = result;
    // "grey.plt" becomes "grey", while "/maps/grey.plt" stays as it is.
    if (value.find('/') == std::string::npos) value = withoutEnding(value, ".plt");
    txtPalette->setText(QString::fromStdString(value));
    // Adds what the text handler misses: the upper-case spelling, and a "qual" that was already in
    // the box and so signals no change.
    if (value == "QUAL" || value == "qual") checkScale->setChecked(false);
}

void frmDisplay::placeCentred() {
    QWidget* frame = frameOf(this);
    int mainWidth = mainWindow() ? mainWindow()->width() : frame->width();
    // A main window 1000 wide and a dialog 456 wide give 500 - 228 = 272. A dialog wider than the
    // main window is held at 0 so its left edge stays visible, and without a main window the
    // result is also 0.
    frame->move(std::max(0, mainWidth / 2 - frame->width() / 2), twips(1000));
}

void frmDisplay::openDisplayImage() {
    frmDisplay* d = instance();
    // Tested after instance(), because creating the dialog can itself open the settings when the
    // default palette is not found; the new dialog then gives way to them.
    if (displayHooks().settingsOpen && displayHooks().settingsOpen()) {
        d->unload();
        return;
    }
    d->placeCentred();
    showChild(d);
}

// Uses the same dialog for the export: only the title and the tag differ, and request() carries
// the tag to frmPic::display.
void frmDisplay::openBitmapExport() {
    frmDisplay* d = instance();
    d->placeCentred();
    showChild(d);
    d->setWindowTitle("Export KUV Image as Bitmap");
    d->tag_ = "1";
}

}  // namespace kuv::gui
