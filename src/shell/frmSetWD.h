#pragma once
// The working-directory dialog "Set Working Directory": a drive list, a
// folder list that opens a folder on a single click, OK and Cancel. One
// shared instance.

#include <filesystem>

#include <QWidget>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kuv::gui {

class frmSetWD : public QWidget {
    Q_OBJECT

  public:
    explicit frmSetWD(QWidget* parent = nullptr);

    QComboBox* drvWhichDrive() const { return drvWhichDrive_; }
    QListWidget* dirFolder() const { return dirFolder_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdExit() const { return cmdExit_; }

    // The folder the folder list shows (the candidate working directory).
    std::filesystem::path folderPath() const { return path_; }
    // Points the folder list at `folder`; false when it is not a readable folder.
    bool setFolderPath(const std::filesystem::path& folder);
    // Points the folder list at a drive (a mounted volume's root), with the
    // dialog's messages when it cannot be read.
    void chooseDrive(int index);

    static frmSetWD* instance();
    // The File menu's and toolbar's command: loads the shared dialog if
    // needed, places it centred at Top 1000 and shows it.
    static frmSetWD* open();

    static constexpr int kWidth = 3645;
    static constexpr int kHeight = 3465;

  private:
    void fillDrives();
    void selectDriveOf(const std::filesystem::path& folder);
    void entryClicked(QListWidgetItem* item);
    void okClicked();

    QComboBox* drvWhichDrive_;
    QListWidget* dirFolder_;
    QPushButton* cmdOK_;
    QPushButton* cmdExit_;
    std::filesystem::path path_;
};

}  // namespace kuv::gui
