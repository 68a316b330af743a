/*
 * Builds the Watershed dialog, keeps its controls in step with the chosen method and hands its
 * entries to delineateWatersheds. A click on a method option looks up a row of a fixed table and
 * applies it to the other controls. The seed list lives in the text box alone: typing, .dig files
 * and the image window's digitising change it there, and readers take it through one conversion to
 * CR LF lines. The constructor installs display hooks through which the image window reaches this
 * list. A static flag records that digitising was started from here, so that its end closes the
 * shared window once.
 */
#include "hydrology/frmWatershed.h"

#include <filesystem>

#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/child_windows.h"
#include "dialogs/dialog_registry.h"
#include "dialogs/file_dialog_rules.h"
#include "dialogs/frmDialog.h"
#include "display/display_hooks.h"
#include "host/host.h"
#include "hydrology/dig_file.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDigFilter = "|KUV Digitize File (*.dig)|";
// The key under which endDigitizing looks up the shared digitising window.
constexpr const char* kDigitizerClass = "frmPicDigitizer";

// A .dig name the file dialog answered: a bare name is in the working
// directory.
fs::path digPath(const std::string& answer) {
    const fs::path p(answer);
    // Any directory part, even a relative one, keeps the name as it is: "a.dig" becomes
    // workingDirectory/a.dig, while "sub/a.dig" is left alone.
    return p.has_parent_path() ? p : host().workingDirectory() / p;
}

}  // namespace

// Static because endDigitizing is static too and runs without a dialog instance.
bool frmWatershed::digitizingActive = false;

// The rows are function-local statics, so the returned reference stays valid after the call. Each
// row follows the field order of WatershedMethodControls.
const WatershedMethodControls& watershedMethodControls(WatershedMethod method) {
    static const WatershedMethodControls dig{
        true, true, true, "Digitize Oulet Points From:", true, true, false};
    // Frame1 is hidden for this method, so its caption and the state of cmdDig are left as the
    // previous method set them.
    static const WatershedMethodControls file{true, true, false, nullptr, std::nullopt, true, true};
    // Frame1 stays on screen because its txtDEM now takes the seed image's name; cmdDig inside it
    // is switched off and the list in Frame6 is hidden.
    static const WatershedMethodControls seed{
        false, false, true, "Name of Seed Image:", false, false, false};
    static const WatershedMethodControls stream{
        false, false, true, "Name of Stream Image:", false, false, false};
    switch (method) {
        case WatershedMethod::Digitize:
            return dig;
        case WatershedMethod::DigFile:
            return file;
        case WatershedMethod::SeedImage:
            return seed;
        // Links, Strahler order, Shreve magnitude and hillslopes share this row, since each takes
        // a stream image in txtDEM. A new enumerator without its own case would land here as well.
        default:
            return stream;
    }
}

frmWatershed::frmWatershed()
    : ToolDialog("frmWatershed", "Watershed", kClientWidth, kClientHeight) {
    Frame3 = place(new QGroupBox("Input DEM:", this), "Frame3", 120, 60, 4335, 735);
    txtDEM2 = place(new QLineEdit(Frame3), "txtDEM2", 120, 300, 3720, 315);
    cmdOpenFile2 = place(new QPushButton("...", Frame3), "cmdOpenFile2", 3900, 300, 375, 315);

    Frame2 =
        place(new QGroupBox("Output Watershed Image Name:", this), "Frame2", 120, 855, 4335, 735);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 300, 4155, 315);

    Frame5 = place(new QGroupBox("Elevation Units:", this), "Frame5", 120, 1650, 4335, 660);
    // Captions, then left edges, tops, widths and the common height, in twips. Each option ends 60
    // before the next begins: 120 + 900 = 1020 against 1080, and 1080 + 1140 = 2220 against 2280.
    units_ = buildUnitOptions(Frame5, {{"Meters", "Decimeters", "Centimeters", "Feet"},
                                       {120, 1080, 2280, 3540},
                                       {300, 300, 300, 300},
                                       {900, 1140, 1200, 720},
                                       255});
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;

    Frame1 =
        place(new QGroupBox("Digitize Outlet Points From:", this), "Frame1", 120, 2370, 4335, 1095);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 300, 3720, 315);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 3900, 300, 375, 315);
    cmdDig = place(new QPushButton("Start Digitizing", Frame1), "cmdDig", 120, 690, 1815, 315);

    Frame6 = place(new QGroupBox("Seed Points:", this), "Frame6", 4575, 60, 4215, 3405);
    Text1 = place(new QPlainTextEdit(Frame6), "Text1", 120, 300, 3975, 2520);
    Text1->setFont(QFont("MS Sans Serif", 9));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab typed in the list inserts a tab character instead of moving on to cmdDel.
    Text1->setTabChangesFocus(false);
    cmdDel = place(new QPushButton("Delete", Frame6), "cmdDel", 120, 2940, 930, 345);
    cmdClear = place(new QPushButton("Clear", Frame6), "cmdClear", 1110, 2940, 930, 345);
    Command2 = place(new QPushButton("Open File", Frame6), "Command2", 2100, 2940, 960, 345);
    Command1 = place(new QPushButton("Save File", Frame6), "Command1", 3120, 2940, 975, 345);

    Frame4 = place(new QGroupBox("Watershed Method:", this), "Frame4", 120, 3540, 8670, 1575);
    optDig = place(new QRadioButton("Digitize seed points", Frame4), "optDig", 120, 300, 4080, 255);
    optSeed = place(new QRadioButton("Use seed image", Frame4), "optSeed", 120, 600, 4080, 255);
    optFile = place(new QRadioButton("Use .dig file", Frame4), "optFile", 120, 900, 4080, 255);
    optStream = place(new QRadioButton("Use stream file to find sub-basins", Frame4), "optStream",
                      120, 1200, 4080, 255);
    optHillslopes = place(new QRadioButton("Use stream file to find hillslopes", Frame4),
                          "optHillslopes", 4335, 300, 4215, 255);
    optSO = place(new QRadioButton("Use stream file to find Strahler order basins", Frame4),
                  "optSO", 4335, 600, 4215, 255);
    optSMag = place(new QRadioButton("Use stream file to find Shreve magnitude basins", Frame4),
                    "optSMag", 4335, 900, 4215, 255);
    // setChecked does not emit clicked, so methodClicked does not run for this initial choice and
    // the controls start as they were built above.
    optDig->setChecked(true);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 3240, 5265, 1215, 375);
    cmdCancel = place(new QPushButton("Cancel", this), "cmdCancel", 4575, 5265, 1215, 375);

    QWidget* order[] = {txtDEM2,     cmdOpenFile2, txtOutput, optMeters, txtDEM,
                        cmdOpenFile, cmdDig,       Text1,     cmdDel,    cmdClear,
                        Command2,    Command1,     optDig,    cmdOK,     cmdCancel};
    // Each call puts one widget directly after its predecessor, so the chain has to be linked from
    // front to back. Of the unit and method options, only optMeters and optDig are named in it.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // Cancel is ignored during a run, so the dialog is not unloaded while the run still uses
        // its runState.
        if (!running()) unload();
    });
    connect(cmdClear, &QPushButton::clicked, this, [this] { Text1->clear(); });
    connect(cmdDel, &QPushButton::clicked, this, [this] { deleteLastLine(); });
    connect(cmdDig, &QPushButton::clicked, this, [this] { startDigitizing(); });
    connect(Command2, &QPushButton::clicked, this, [this] { openDigFile(); });
    connect(Command1, &QPushButton::clicked, this, [this] { saveDigFile(); });
    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { openImageFile(txtDEM); });
    connect(cmdOpenFile2, &QPushButton::clicked, this, [this] { openImageFile(txtDEM2); });
    for (QLineEdit* box : {txtDEM, txtDEM2}) box->installEventFilter(this);
    const std::pair<QRadioButton*, WatershedMethod> methods[] = {
        {optDig, WatershedMethod::Digitize},          {optFile, WatershedMethod::DigFile},
        {optSeed, WatershedMethod::SeedImage},        {optStream, WatershedMethod::StreamLinks},
        {optSO, WatershedMethod::StrahlerOrder},      {optSMag, WatershedMethod::ShreveMagnitude},
        {optHillslopes, WatershedMethod::Hillslopes},
    };
    // The clicked signal also comes from an option that is already selected, so clicking "Use .dig
    // file" again empties the list and opens the file dialog again. The m = m capture makes a
    // copy, as a structured binding cannot be captured by plain name in C++17.
    for (const auto& [option, m] : methods)
        connect(option, &QRadioButton::clicked, this, [this, m = m] { methodClicked(m); });

    // The image window's outlet digitising reads and extends this dialog's
    // entries while it is loaded.
    auto& hooks = displayHooks();
    // The hooks are shared and can be called after this dialog is gone. The guarded pointer then
    // turns null, and the getters answer an empty string while the setter does nothing.
    QPointer<frmWatershed> self(this);
    // Despite the hook's name this is the image in txtDEM, not the input DEM in txtDEM2.
    hooks.watershedDEM = [self] { return self ? textOf(self->txtDEM) : std::string(); };
    hooks.outletList = [self] { return self ? self->seedList() : std::string(); };
    hooks.setOutletList = [self](const std::string& list) {
        if (self) self->setSeedList(list);
    };
}

frmWatershed::~frmWatershed() {
    // A newer instance may have installed its own hooks already; the hooks
    // of this one answer nothing once it is gone (they hold a guarded
    // pointer), so they are cleared only when no other instance is loaded.
    if (!loadedInstance<frmWatershed>("frmWatershed")) {
        auto& hooks = displayHooks();
        hooks.watershedDEM = nullptr;
        hooks.outletList = nullptr;
        hooks.setOutletList = nullptr;
    }
}

// The options exclude each other, so the order of the tests does not matter. Digitize is the
// answer when none of the six others is checked.
WatershedMethod frmWatershed::method() const {
    if (optSeed->isChecked()) return WatershedMethod::SeedImage;
    if (optFile->isChecked()) return WatershedMethod::DigFile;
    if (optStream->isChecked()) return WatershedMethod::StreamLinks;
    if (optSO->isChecked()) return WatershedMethod::StrahlerOrder;
    if (optSMag->isChecked()) return WatershedMethod::ShreveMagnitude;
    if (optHillslopes->isChecked()) return WatershedMethod::Hillslopes;
    return WatershedMethod::Digitize;
}

std::string frmWatershed::seedList() const {
    std::string text = toBytes(Text1->toPlainText());
    std::string list;
    // The extra eighth leaves room for the CR added per line, which avoids regrowth while lines
    // average eight characters or more.
    list.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        // Any CR already in the text is dropped, so that each line break comes out as exactly one
        // CR LF: "a\nb" becomes "a\r\nb".
        if (ch == '\r') continue;
        if (ch == '\n')
            list += "\r\n";
        else
            list += ch;
    }
    return list;
}

void frmWatershed::setSeedList(const std::string& list) {
    std::string text;
    text.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == '\r') {
            text += '\n';
            // Skips the LF of a CR LF pair so that it counts as one break. "a\r\nb" gives "a\nb";
            // a lone CR or a lone LF also gives one break.
            if (i + 1 < list.size() && list[i + 1] == '\n') ++i;
        } else {
            text += list[i];
        }
    }
    Text1->setPlainText(fromBytes(text));
    Text1->moveCursor(QTextCursor::End);
}

WatershedOptions frmWatershed::options() const {
    WatershedOptions o;
    o.outputName = textOf(txtOutput);
    o.demName = textOf(txtDEM2);
    // Depending on the method this is the image digitised on, the seed image or the stream image.
    o.imageName = textOf(txtDEM);
    o.seedList = seedList();
    o.unitFactor = units_.multiplier();
    o.method = method();
    return o;
}

void frmWatershed::doYourThing() {
    runHidingUntilFailure(cmdOK, [this](const std::function<void()>& onValidated) {
        // The controls are read inside the callback, when the run is made, rather than when OK is
        // connected.
        WatershedOptions o = options();
        // endDigitizing goes along as a callback so that the run can close the digitising window.
        // runState is passed by address because its counter has to last from one run to the next.
        return delineateWatersheds(
            o, onValidated, [] { endDigitizing(); }, &runState);
    });
}

void frmWatershed::methodClicked(WatershedMethod m) {
    const WatershedMethodControls& t = watershedMethodControls(m);
    // Emptied for every method and before openDigFile below, so a list read from a file is not
    // wiped by this click.
    Text1->clear();
    Text1->setEnabled(t.listEnabled);
    for (QPushButton* b : {cmdClear, Command1, Command2}) b->setEnabled(t.fileButtons);
    Frame1->setVisible(t.frame1Shown);
    if (t.frame1Caption) Frame1->setTitle(t.frame1Caption);
    // The test asks whether the row holds a value, not whether that value is true: a held false
    // still disables the button.
    if (t.digEnabled) cmdDig->setEnabled(*t.digEnabled);
    Frame6->setVisible(t.frame6Shown);
    if (t.opensDigFile) openDigFile();
}

void frmWatershed::deleteLastLine() {
    const std::string list = seedList();
    // A list of nothing but white space is left untouched.
    if (trimmed(list).empty()) return;
    const std::size_t last = list.rfind("\r\n");
    // Cuts at the last break: "a\r\nb\r\nc" becomes "a\r\nb", and a single line without a break
    // becomes an empty list. After a trailing break the last line is the empty one, so the first
    // click removes just that break.
    setSeedList(last == std::string::npos ? std::string() : list.substr(0, last));
}

void frmWatershed::startDigitizing() {
    Host& h = host();
    const std::string name = textOf(txtDEM);
    if (name.empty()) {
        refuse(kTitleErrorLowerHas, "Please enter an image for digitizing.");
        return;
    }
    // The name is tested in its resolved form, and only after the empty check, so that an empty
    // box gets its own message.
    if (!fileExists(resolveName(name))) {
        refuse(kTitleError, "Digitizing file does not exist.");
        return;
    }
    h.setStatus("Currently Displaying Image");
    startOutletDigitizing();
    // Set only after both checks have passed, so a refused start leaves endDigitizing with nothing
    // to close.
    digitizingActive = true;
    h.clearStatus();
}

void frmWatershed::endDigitizing() {
    // Without this test a run that never digitised could close a shared image window that was
    // opened for another purpose.
    if (!digitizingActive) return;
    // Cleared before the window is closed, so a second call made during the closing returns at
    // once.
    digitizingActive = false;
    // Nothing is found when the user has already closed the window; clearing the flag is then
    // enough.
    if (QWidget* window = existingSharedDialog(kDigitizerClass)) {
        forgetSharedDialog(window);
        closeChild(window);
    }
}

void frmWatershed::requestDig(bool save) {
    FileRequest request;
    request.requester = this;
    request.filter = kDigFilter;
    if (save) request.caption = std::string(kCaptionSaveFile);
    // The answer arrives through a callback, by which time the dialog may be deleted or unloading;
    // the result is then dropped.
    QPointer<frmWatershed> self(this);
    request.onResult = [self, save](const std::string& answer) {
        if (!self || self->unloading()) return;
        if (save)
            self->saveDigAnswer(answer);
        else
            self->openDigAnswer(answer);
    };
    frmDialog::request(std::move(request));
}

void frmWatershed::openDigFile() {
    requestDig(false);
}

void frmWatershed::saveDigFile() {
    requestDig(true);
}

void frmWatershed::openDigAnswer(const std::string& answer) {
    const fs::path path = digPath(answer);
    if (!fileExists(path)) {
        refuse(kTitleError, "Digitize file not found.");
        return;
    }
    const std::optional<std::string> list = readDigFile(path);
    // No value means the read failed, which is different from an empty list. An empty list brings
    // no message and leaves the present entries in place.
    if (!list) {
        showFileNotRead();
        return;
    }
    if (!list->empty()) setSeedList(*list);
}

void frmWatershed::saveDigAnswer(const std::string& answer) {
    const fs::path path = digPath(answer);
    // The text goes out in the CR LF form of seedList. A failure names the full path, which shows
    // the user where a bare name was placed.
    if (!writeDigFile(path, seedList()))
        refuse(kTitleError, "The file " + path.string() + " could not be written.");
}

bool frmWatershed::eventFilter(QObject* watched, QEvent* event) {
    // The cast below relies on this comparison, as watched can only be one of the two line edits
    // here. Returning true keeps the double click from also selecting a word in the box.
    if (event->type() == QEvent::MouseButtonDblClick && (watched == txtDEM || watched == txtDEM2)) {
        openImageFile(static_cast<QLineEdit*>(watched));
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
