/*
 * Builds the window shared by the file dialogs, keeps its drive, folder and file lists in step,
 * and hands the chosen name to the requester. folder_ and pattern_ are the state behind the lists:
 * every change of folder goes through setFolderLists, which rebuilds the folder list and ends in
 * refreshFiles. takeRequest stores the callbacks of one request, and loadFilter sets the types,
 * the first pattern and the first folder. OK runs from doYourThing through chosenName to deliver,
 * which empties the callbacks before closing; a close without an answer leaves onCancel_ for
 * closeEvent to call.
 */
#include "dialogs/file_list_dialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "host/host.h"
#include "raster/message_texts.h"

namespace kuv::gui {

namespace {

void placeControl(QWidget* w, const TwipRect& r) {
    w->setGeometry(twips(r.left), twips(r.top), twips(r.width), twips(r.height));
}

// Mount points a user can keep files on; the system's own pseudo file
// systems are left out.
bool isUserVolume(const QStorageInfo& v) {
    if (!v.isValid() || !v.isReady()) return false;
    const QString root = v.rootPath();
    if (root == "/") return true;
    // Only the folder itself or a path below it is skipped; the added "/" keeps a mount such as
    // "/devices" from being taken for "/dev".
    for (const char* skip : {"/proc", "/sys", "/dev", "/run"})
        if (root == skip || root.startsWith(QString(skip) + "/")) return false;
    return true;
}

}  // namespace

FileListDialog::FileListDialog(const FileListDialogLayout& L, const QString& designCaption) {
    setWindowTitle(designCaption);
    setFixedSize(twips(L.widthTwips), twips(L.heightTwips));

    drvWhichDrive = new QComboBox(this);
    drvWhichDrive->setObjectName("drvWhichDrive");
    placeControl(drvWhichDrive, L.drive);
    Dir1 = new QListWidget(this);
    Dir1->setObjectName("Dir1");
    placeControl(Dir1, L.folders);
    File1 = new QListWidget(this);
    File1->setObjectName("File1");
    placeControl(File1, L.files);
    txtFileName = new QLineEdit(this);
    txtFileName->setObjectName("txtFileName");
    placeControl(txtFileName, L.name);
    cboFileType = new QComboBox(this);
    cboFileType->setObjectName("cboFileType");
    placeControl(cboFileType, L.types);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    placeControl(cmdOK, L.ok);
    cmdExit = new QPushButton("Cancel", this);
    cmdExit->setObjectName("cmdExit");
    placeControl(cmdExit, L.cancel);
    Label1 = new QLabel("File Name:", this);
    Label1->setObjectName("Label1");
    placeControl(Label1, L.nameLabel);
    Label2 = new QLabel("Files of Type:", this);
    Label2->setObjectName("Label2");
    placeControl(Label2, L.typesLabel);
    // The labels end just before their boxes and may reach further left
    // when the font needs more room than the layout gives.
    const std::pair<QLabel*, QWidget*> labelled[] = {{Label1, txtFileName}, {Label2, cboFileType}};
    for (auto [label, box] : labelled) {
        // The boxes must already be placed, as their left edges set the labels' right edges. With
        // a box at 100 and a label at 20 that needs 90 pixels, right is 96 and left is min(20, 6)
        // = 6; left never goes below 2.
        const int right = box->x() - 4;
        const int w = std::max(label->width(), label->sizeHint().width());
        const int left = std::max(2, std::min(label->x(), right - w));
        label->setGeometry(left, label->y(), right - left, label->height());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    Dir1->setIconSize(QSize(16, 16));

    // Tab order as the controls are listed.
    setTabOrder(drvWhichDrive, Dir1);
    setTabOrder(Dir1, File1);
    setTabOrder(File1, txtFileName);
    setTabOrder(txtFileName, cboFileType);
    setTabOrder(cboFileType, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    fillDrives();

    // activated is sent only for a choice by the user, so the setCurrentIndex calls in
    // setFolderLists and changeType do not come back here as new choices.
    connect(drvWhichDrive, qOverload<int>(&QComboBox::activated), this,
            &FileListDialog::onDriveChosen);
    connect(Dir1, &QListWidget::itemDoubleClicked, this, &FileListDialog::onFolderActivated);
    connect(File1, &QListWidget::itemSelectionChanged, this,
            &FileListDialog::onFileSelectionChanged);
    // The lambdas make virtual calls, so a derived dialog that overrides doYourThing or cancel is
    // reached from the mouse, the keyboard and the buttons alike.
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { doYourThing(); });
    connect(cboFileType, qOverload<int>(&QComboBox::activated), this, &FileListDialog::changeType);
    connect(txtFileName, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cancel(); });
    File1->installEventFilter(this);
    Dir1->installEventFilter(this);
    txtFileName->installEventFilter(this);
}

std::string FileListDialog::home() const {
    // Worked out anew on each call, so a changed pattern or working directory counts at once.
    return homeFolder(pattern_, host().workingDirectory().string(),
                      host().programFolder().string());
}

bool FileListDialog::showsHome() const {
    return showsHomeFolder(folder_, home());
}

std::string FileListDialog::selectedFile() const {
    const auto items = File1->selectedItems();
    if (items.isEmpty()) return {};
    return toBytes(items.front()->text());
}

std::vector<std::string> FileListDialog::fileEntries() const {
    std::vector<std::string> out;
    for (int i = 0; i < File1->count(); ++i) out.push_back(toBytes(File1->item(i)->text()));
    return out;
}

std::vector<std::string> FileListDialog::typeEntries() const {
    std::vector<std::string> out;
    for (int i = 0; i < cboFileType->count(); ++i) out.push_back(toBytes(cboFileType->itemText(i)));
    return out;
}

std::string FileListDialog::typed() const {
    return toBytes(txtFileName->text());
}

std::string FileListDialog::caption() const {
    return toBytes(windowTitle());
}

FileDialogState FileListDialog::state() const {
    FileDialogState s;
    s.caption = caption();
    s.typed = typed();
    s.selected = selectedFile();
    s.folder = folder_;
    s.pattern = pattern_;
    s.showsHome = showsHome();
    return s;
}

bool FileListDialog::loadFilter(const std::string& filter) {
    types_ = parseFilter(filter);
    cboFileType->clear();
    for (const FileType& t : types_) cboFileType->addItem(fromBytes(t.description));
    txtFileName->clear();
    if (!types_.empty()) cboFileType->setCurrentIndex(0);
    // A filter without entries leaves the type list empty and shows all files.
    pattern_ = types_.empty() ? std::string("*.*") : types_.front().pattern;

    if (pattern_ != "*.plt") {
        const std::string wd = folderText(host().workingDirectory().string());
        std::error_code ec;
        // With the error code, is_directory does not throw; a folder that cannot be examined
        // counts as missing.
        if (wd.empty() || !std::filesystem::is_directory(wd, ec)) {
            host().message(MessageIcon::Exclamation, kTitleError,
                           "Working directory not found. Please re-set.");
            // By now the type list, the pattern and the name box belong to the new filter, while
            // the folder lists still show the old folder. The caller must therefore not go on with
            // the dialog as if it had loaded.
            return false;
        }
        setFolderLists(wd);
    } else {
        setFolderLists(palettesFolder(host().programFolder().string()));
    }
    return true;
}

void FileListDialog::fillDrives() {
    std::vector<QString> roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (isUserVolume(v)) roots.push_back(v.rootPath());
    if (std::find(roots.begin(), roots.end(), QString("/")) == roots.end()) roots.push_back("/");
    // unique removes only neighbouring duplicates, so the roots have to be sorted first.
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    drvWhichDrive->clear();
    for (const QString& r : roots) drvWhichDrive->addItem(r);
}

void FileListDialog::setFolderLists(const std::string& path) {
    // cleanPath works on the text alone: "/d/x/../y/" becomes "/d/y". folder_ thus keeps the form
    // without a trailing "/" that showsHomeFolder needs.
    folder_ = folderText(toBytes(QDir::cleanPath(fromBytes(path))));

    // The drive holding the folder: the longest mount point it lies under.
    int best = -1, bestLength = -1;
    const QString f = fromBytes(folder_);
    // With drives "/" and "/mnt/a", the folder "/mnt/a/b" lies under both and the longer one, 6
    // characters against 1, wins. "/mnt/ab" matches only "/", because the prefix compared ends in
    // a separator.
    for (int i = 0; i < drvWhichDrive->count(); ++i) {
        QString root = drvWhichDrive->itemText(i);
        QString prefix = root.endsWith('/') ? root : root + "/";
        if ((f == root || (f + "/").startsWith(prefix)) && root.size() > bestLength) {
            best = i;
            bestLength = static_cast<int>(root.size());
        }
    }
    if (best >= 0) drvWhichDrive->setCurrentIndex(best);

    // The folder list: the folders from the root down to this one, then
    // the folders inside it.
    Dir1->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    QStringList parts = f.split('/', Qt::SkipEmptyParts);
    QString walked = "/";
    auto* rootItem = new QListWidgetItem(open, "/", Dir1);
    rootItem->setData(Qt::UserRole, walked);
    int depth = 0;
    // Each row shows an indented name and keeps its full path under Qt::UserRole, which is what
    // onFolderActivated reads. For "/d/e" the rows are "/", "d" after 2 spaces and "e" after 4;
    // the folders inside follow after 6.
    for (const QString& part : parts) {
        walked = walked == "/" ? "/" + part : walked + "/" + part;
        ++depth;
        auto* item = new QListWidgetItem(open, QString(depth * 2, ' ') + part, Dir1);
        item->setData(Qt::UserRole, walked);
    }
    // Done before the inner folders are added, while the last row is still the shown folder
    // itself.
    Dir1->setCurrentRow(Dir1->count() - 1);
    QDir dir(f);
    const QStringList subs =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subs) {
        auto* item = new QListWidgetItem(closed, QString((depth + 1) * 2, ' ') + sub, Dir1);
        item->setData(Qt::UserRole, f == "/" ? "/" + sub : f + "/" + sub);
    }
    refreshFiles();
}

void FileListDialog::refreshFiles() {
    // Clearing and refilling must not reach onFileSelectionChanged, which writes to the name box.
    const QSignalBlocker block(File1);
    File1->clear();
    QDir dir(fromBytes(folder_));
    // Matching respects letter case but sorting ignores it: "*.dep" does not list "A.DEP".
    const QStringList names =
        dir.entryList(QStringList{fromBytes(listingPattern(pattern_))},
                      QDir::Files | QDir::CaseSensitive, QDir::Name | QDir::IgnoreCase);
    File1->addItems(names);
}

bool FileListDialog::changeFolder(const std::string& path) {
    QDir dir(fromBytes(path));
    // Checked before anything is touched, so a refusal leaves the lists and the name box as they
    // were.
    if (!dir.exists() || !dir.isReadable()) return false;
    setFolderLists(path);
    txtFileName->clear();
    return true;
}

void FileListDialog::changeType(int index) {
    // The index serves both the type list and types_, which loadFilter fills in the same order.
    if (index < 0 || index >= static_cast<int>(types_.size())) return;
    if (cboFileType->currentIndex() != index) cboFileType->setCurrentIndex(index);
    txtFileName->clear();
    pattern_ = types_[static_cast<std::size_t>(index)].pattern;
    refreshFiles();
}

bool FileListDialog::selectFile(const std::string& name) {
    const QString wanted = fromBytes(name);
    for (int i = 0; i < File1->count(); ++i) {
        if (File1->item(i)->text() == wanted) {
            File1->setCurrentRow(i);
            File1->item(i)->setSelected(true);
            // An entry that was already selected sends no change signal, so the name box is filled
            // by this direct call. After a real change it only writes the same text again.
            onFileSelectionChanged();
            return true;
        }
    }
    return false;
}

void FileListDialog::onDriveChosen(int index) {
    const QString root = drvWhichDrive->itemText(index);
    QDir dir(root);
    if (!dir.exists() || !dir.isReadable()) {
        host().message(MessageIcon::Exclamation, kTitleError, "Drive not available.");
        // The drive box already shows the refused drive; rebuilding for the unchanged folder_ sets
        // it back to the drive in use.
        setFolderLists(folder_);
        return;
    }
    changeFolder(toBytes(root));
}

void FileListDialog::onFolderActivated(QListWidgetItem* item) {
    if (!item) return;
    changeFolder(toBytes(item->data(Qt::UserRole).toString()));
}

void FileListDialog::onFileSelectionChanged() {
    const std::string name = selectedFile();
    // Losing the selection leaves the name box alone, so a typed name is not wiped.
    if (!name.empty()) txtFileName->setText(fromBytes(nameBoxForSelection(name)));
}

void FileListDialog::deleteSelectedFile() {
    const std::string name = selectedFile();
    if (name.empty()) return;
    if (host().message(MessageIcon::None, kTitleWarning, "Are you sure you want to delete file(s)",
                       MessageButtons::YesNo, MessageAnswer::No) != MessageAnswer::Yes)
        return;
    const std::vector<std::string> paths = filesToDelete(folder_, name, deletesDataFile());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::error_code ec;
        // remove returns false without an error when the file does not exist. The index in the
        // test below therefore separates the chosen file, whose absence is reported, from its data
        // file.
        const bool removed = std::filesystem::remove(paths[i], ec);
        // A header's missing data file is nothing to report; any file that
        // exists and stays is.
        if (ec || (!removed && i == 0)) {
            host().message(MessageIcon::Exclamation, kTitleError,
                           "The file " + paths[i] + " could not be deleted.");
            // If the chosen file could not be removed, its data file is left in place too.
            break;
        }
    }
    refreshFiles();
}

void FileListDialog::takeRequest(const QPointer<QObject>& requester,
                                 std::function<void(const std::string&)> onResult,
                                 std::function<void()> onCancel) {
    requester_ = requester;
    // requester_ turns null by itself when its object is destroyed. This flag keeps that case
    // apart from a request made without a requester, which is answered regardless.
    hasRequester_ = !requester.isNull();
    onResult_ = std::move(onResult);
    onCancel_ = std::move(onCancel);
}

// The callbacks are dropped first, so the close that may follow finds nothing to call and the
// requester does not hear of a cancel.
void FileListDialog::discardRequest(bool fresh) {
    onResult_ = nullptr;
    onCancel_ = nullptr;
    if (fresh)
        delete frameOf(this);
    else
        closeDialog();
}

void FileListDialog::doYourThing() {
    // A second OK that arrives while the window is closing is ignored.
    if (isClosing()) return;
    if (typed().empty()) {
        host().message(MessageIcon::Exclamation, kTitleError, kNoFileChosenMessage);
        return;
    }
    // The name is worked out before the window closes. It can still be empty with text in the name
    // box, for example when an open rule counts only the selection; deliver then closes without
    // calling anyone.
    deliver(chosenName());
}

void FileListDialog::deliver(const std::string& result) {
    // The answer is moved into a local and both members are emptied before closing, since
    // closeEvent would otherwise report a cancel and discard onResult_. After closeDialog only
    // locals are used.
    auto take = std::move(onResult_);
    onResult_ = nullptr;
    onCancel_ = nullptr;
    QPointer<QObject> requester = requester_;
    const bool requesterGone = hasRequester_ && requester.isNull();
    closeDialog();
    if (result.empty() || requesterGone || !take) return;
    // The cast gives null for no requester or one that is not a widget; activation is then
    // skipped, but the answer is still delivered.
    if (auto* w = qobject_cast<QWidget*>(requester.data())) activateChild(w);
    take(result);
}

void FileListDialog::cancel() {
    // onCancel_ is not called here but left for closeEvent, so Cancel and the close box share one
    // path.
    closeDialog();
}

void FileListDialog::closeDialog() {
    closeChild(this);
}

bool FileListDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == File1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports the main Return key and the keypad's Enter as different keys, so both are
        // tested. Returning true keeps the list from handling the key as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            doYourThing();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteSelectedFile();
            return true;
        }
    }
    if (watched == Dir1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            onFolderActivated(Dir1->currentItem());
            return true;
        }
    }
    // Selecting waits for the release because the press places the cursor and would undo it. The
    // event is passed on, so the box still handles the release itself.
    if (watched == txtFileName && event->type() == QEvent::MouseButtonRelease &&
        clickSelectsName()) {
        txtFileName->selectAll();
    }
    return QWidget::eventFilter(watched, event);
}

void FileListDialog::closeEvent(QCloseEvent* event) {
    // Set before anything else, so isClosing is already true for whatever runs during the close.
    closing_ = true;
    QWidget::closeEvent(event);
    // Closed without an answer: the requester hears of it, if it asked to.
    auto cancelled = std::move(onCancel_);
    onCancel_ = nullptr;
    onResult_ = nullptr;
    // A requester that was given but is gone is not told; a request made without one still is.
    if (cancelled && !(hasRequester_ && requester_.isNull())) cancelled();
}

}  // namespace kuv::gui
