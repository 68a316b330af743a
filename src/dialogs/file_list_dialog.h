#pragma once
// The controls and folder navigation shared by the open-file dialog
// (frmDialog) and the palette file dialog (frmDialog2): a drive list, a
// folder list, a file list filtered by the chosen type, the name box and the
// type list. The two dialogs differ in what a click in the file list puts
// into the name box and in what OK chooses; both answer one request at a
// time, from its requester only.

#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "dialogs/file_dialog_rules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kuv::gui {

// Places of the controls, in twips: left, top, width, height.
struct TwipRect {
    int left, top, width, height;
};
struct FileListDialogLayout {
    int widthTwips, heightTwips;
    TwipRect drive, folders, files, name, nameLabel, types, typesLabel, ok, cancel;
};

class FileListDialog : public QWidget {
    Q_OBJECT
  public:
    // The folder shown by the folder and file lists.
    const std::string& folder() const { return folder_; }
    // The current pattern, e.g. "*.dep".
    const std::string& pattern() const { return pattern_; }
    std::string home() const;
    bool showsHome() const;
    // The selected entry of the file list; "" for none.
    std::string selectedFile() const;
    std::vector<std::string> fileEntries() const;
    std::vector<std::string> typeEntries() const;
    std::string typed() const;
    std::string caption() const;
    // True once the window has begun to close.
    bool isClosing() const { return closing_; }

    // Shows `path` in the folder and file lists and empties the name box, as
    // a change of folder by the user does. False (nothing changes) when the
    // folder cannot be read.
    bool changeFolder(const std::string& path);
    // Chooses entry `index` of the type list, as the user does.
    void changeType(int index);
    // Re-reads the file list.
    void refreshFiles();
    // Selects the first entry equal to `name`, as a click does.
    bool selectFile(const std::string& name);

    // The OK action: an empty name box gets a message; otherwise the window
    // closes and answers the request with what the dialog chooses.
    virtual void doYourThing();
    // Cancel: closes with nothing chosen.
    virtual void cancel();
    // The Delete key in the file list: asks, then deletes the selected file.
    void deleteSelectedFile();

    QComboBox* drvWhichDrive = nullptr;
    QListWidget* Dir1 = nullptr;
    QListWidget* File1 = nullptr;
    QLineEdit* txtFileName = nullptr;
    QComboBox* cboFileType = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdExit = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

  protected:
    FileListDialog(const FileListDialogLayout& layout, const QString& designCaption);

    // Load steps shared by both dialogs: the type list from the filter, the
    // first pattern and the folders. False when the working directory is
    // missing (the message has been shown).
    bool loadFilter(const std::string& filter);

    // Takes a request: the window that asks (null: the answer goes to
    // `onResult` unconditionally) and the function that takes the answer.
    void takeRequest(const QPointer<QObject>& requester,
                     std::function<void(const std::string&)> onResult,
                     std::function<void()> onCancel = {});
    // Ends a request whose load showed nothing: the request is void, and the
    // dialog goes (deleted when `fresh`, made for this request; else closed).
    void discardRequest(bool fresh);

    // What OK answers for the current controls; "" answers nothing.
    virtual std::string chosenName() const = 0;
    // What a selection in the file list puts into the name box.
    virtual std::string nameBoxForSelection(const std::string& fileName) const = 0;
    // Whether the data file of a header goes with it on Delete.
    virtual bool deletesDataFile() const = 0;
    // Whether a click into the name box selects its whole text.
    virtual bool clickSelectsName() const { return false; }

    FileDialogState state() const;
    // Closes the window (destroyed later).
    void closeDialog();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void setFolderLists(const std::string& path);
    void fillDrives();
    void onDriveChosen(int index);
    void onFolderActivated(QListWidgetItem* item);
    void onFileSelectionChanged();
    // Closes the window and hands `result` to the request, unless it is
    // empty or the requester has closed meanwhile; the requester is
    // activated first.
    void deliver(const std::string& result);

    std::vector<FileType> types_;
    std::string folder_;
    std::string pattern_ = "*.*";
    bool closing_ = false;
    QPointer<QObject> requester_;
    bool hasRequester_ = false;
    std::function<void(const std::string&)> onResult_;
    // Told when the dialog closes without answering (Cancel, close box).
    std::function<void()> onCancel_;
};

// The text of the only message an empty name box gives.
inline constexpr const char* kNoFileChosenMessage = "You must select a file or press cancel.";

}  // namespace kuv::gui
