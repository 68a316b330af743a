/*
 * Lets the user walk the folder tree and store the folder reached as the working directory. Clicks
 * in the folder list and choices in the drive list both lead to setFolderPath, which rebuilds the
 * list and records the folder in path_ once it has proved readable. path_ therefore names the
 * folder on display, and after a drive choice the drive box is set from it again. OK hands path_
 * to setWorkingDirectory; Cancel closes without storing anything.
 */
#include "shell/frmSetWD.h"

#include <algorithm>
#include <system_error>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/form_style.h"
#include "host/host.h"
#include "raster/message_texts.h"
#include "settings/working_directory.h"
#include "shell/tool_opener.h"

namespace kuv::gui {

namespace fs = std::filesystem;

namespace {

// Makes the path absolute and resolves "." and ".." by text alone, without following links:
// "/data/a/../maps/" becomes "/data/maps". The trailing separator has to go because filename()
// would otherwise be empty and the comparison with path_ in entryClicked would fail for the same
// folder. If the absolute path cannot be formed, the given one is normalised as it is.
fs::path normalFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec).lexically_normal();
    if (ec) p = folder.lexically_normal();
    // No trailing separator, except for the root.
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

QString text(const fs::path& p) {
    return QString::fromStdString(p.string());
}

}  // namespace

frmSetWD::frmSetWD(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmSetWD"));
    setWindowTitle(QStringLiteral("Set Working Directory"));
    setFont(formFont());
    setFixedSize(twips(kWidth), twips(kHeight));

    drvWhichDrive_ = new QComboBox(this);
    drvWhichDrive_->setObjectName(QStringLiteral("drvWhichDrive"));
    setTwipsGeometry(drvWhichDrive_, 135, 120, 3360, 315);

    dirFolder_ = new QListWidget(this);
    dirFolder_->setObjectName(QStringLiteral("dirFolder"));
    setTwipsGeometry(dirFolder_, 135, 600, 3360, 2340);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    setTwipsGeometry(cmdOK_, 555, 3000, 1215, 315);

    cmdExit_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));
    setTwipsGeometry(cmdExit_, 1875, 3000, 1215, 315);

    fillDrives();

    // Loading: the folder list opens on the working directory; when that has
    // vanished, on the home folder, which KUV_cwd then names.
    if (!setFolderPath(host().workingDirectory())) {
        const fs::path home = QDir::homePath().toStdString();
        writeWorkingDirectoryFile(host().programFolder(), home);
        setFolderPath(home);
    }
    selectDriveOf(path_);

    connect(dirFolder_, &QListWidget::itemClicked, this, &frmSetWD::entryClicked);
    connect(drvWhichDrive_, &QComboBox::activated, this, &frmSetWD::chooseDrive);
    connect(cmdOK_, &QPushButton::clicked, this, &frmSetWD::okClicked);
    connect(cmdExit_, &QPushButton::clicked, this, [this] { closeChild(this); });
}

frmSetWD* frmSetWD::instance() {
    return qobject_cast<frmSetWD*>(existingSharedDialog("frmSetWD"));
}

frmSetWD* frmSetWD::open() {
    frmSetWD* d = sharedDialog<frmSetWD>("frmSetWD", [] {
        auto* form = new frmSetWD;
        adoptChild(form, ChildFrame::Fixed);
        return form;
    });
    openAtStandardPlace(d);
    return d;
}

void frmSetWD::fillDrives() {
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // Volumes with room on them whose root is a folder (not a file mounted alone).
        if (v.isValid() && v.bytesTotal() > 0 && QFileInfo(v.rootPath()).isDir())
            roots << v.rootPath();
    }
    // The system root is added even if the volume scan passed it over, so the list has at least
    // one entry; the duplicate this may cause is removed next.
    roots << QDir::rootPath();
    roots.removeDuplicates();
    roots.sort();
    drvWhichDrive_->clear();
    drvWhichDrive_->addItems(roots);
}

// Shows the volume that holds the folder. A root that fillDrives left out is appended so that it
// can be selected; if no root is found at all, the index stays -1 and the box shows no drive.
void frmSetWD::selectDriveOf(const fs::path& folder) {
    const QString root = QStorageInfo(text(folder)).rootPath();
    int index = drvWhichDrive_->findText(root);
    if (index < 0 && !root.isEmpty()) {
        drvWhichDrive_->addItem(root);
        index = drvWhichDrive_->count() - 1;
    }
    const QSignalBlocker block(drvWhichDrive_);
    drvWhichDrive_->setCurrentIndex(index);
}

// The checks come before any change, so a false result leaves the list and path_ as they were.
bool frmSetWD::setFolderPath(const fs::path& folder) {
    if (folder.empty()) return false;
    const fs::path p = normalFolder(folder);
    std::error_code ec;
    if (!fs::is_directory(p, ec) || !QDir(text(p)).isReadable()) return false;

    std::vector<fs::path> chain;
    // Climbs from the folder to the root and is then reversed. "/data/maps" gives "/data/maps",
    // "/data", "/", shown as "/", "data" and "maps" with indents of 0, 2 and 4 blanks; the
    // subfolders follow with 6.
    for (fs::path a = p;; a = a.parent_path()) {
        chain.push_back(a);
        if (a == a.root_path() || a.parent_path() == a || a.parent_path().empty()) break;
    }
    std::reverse(chain.begin(), chain.end());

    QStringList children;
    for (const QString& name :
         QDir(text(p)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        children << name;

    dirFolder_->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QListWidgetItem* current = nullptr;
    int depth = 0;
    for (const fs::path& a : chain) {
        QString name = a == a.root_path() ? text(a) : QString::fromStdString(a.filename().string());
        auto* item =
            new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, dirFolder_);
        // The full path travels with the item, because the visible text is an indented bare name.
        item->setData(Qt::UserRole, text(a));
        current = item;
        ++depth;
    }
    for (const QString& name : children) {
        auto* item =
            new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + name, dirFolder_);
        item->setData(Qt::UserRole, text(p / name.toStdString()));
    }
    dirFolder_->setCurrentItem(current);
    path_ = p;
    return true;
}

void frmSetWD::entryClicked(QListWidgetItem* item) {
    if (!item) return;
    // The path is copied out first: setFolderPath clears the list, which deletes the clicked item.
    const fs::path target = item->data(Qt::UserRole).toString().toStdString();
    if (target != path_) setFolderPath(target);
}

void frmSetWD::chooseDrive(int index) {
    const QString root = drvWhichDrive_->itemText(index);
    const QStorageInfo volume(root);
    // A volume can have been unmounted since the list was filled, so it is checked anew at the
    // moment of choice.
    if (!volume.isValid() || !volume.isReady()) {
        host().message(MessageIcon::Exclamation, kTitleError, "Drive not available.");
    } else if (!setFolderPath(root.toStdString())) {
        host().message(MessageIcon::Exclamation, kTitleError, "Drive Error.");
    }
    // After a failure this turns the box back to the drive of the folder still shown.
    selectDriveOf(path_);
}

void frmSetWD::okClicked() {
    // When the folder could not be set, the dialog stays open for another choice.
    if (setWorkingDirectory(host().programFolder(), path_)) closeChild(this);
}

}  // namespace kuv::gui
