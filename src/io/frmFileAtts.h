#pragma once
// frmFileAtts: "File Attributes", a small manager of the working
// directory's images (.dep) and vector files (.vtr): the selected file's
// header attributes, shown, edited and saved; Rename, Copy, Delete, Export
// and Display. A new instance per opening. The file work is in
// io/file_attributes.h; the window holds the widgets, its flags and the
// questions.

#include <string>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "io/file_attributes.h"

namespace kuv::gui {

class frmFileAtts : public ToolDialog {
    Q_OBJECT
  public:
    frmFileAtts();

    // Fills the panel from the selected file; nothing without a selection.
    void showAttributes();
    // Writes the panel back into the selected file's header; true when saved.
    bool saveAttributes();
    // The selected file's kind and path (empty without a selection).
    FileKind kind() const;
    std::string selectedEntry() const;
    bool unsavedChanges() const { return unsaved_; }

    QLabel* Label2;
    QComboBox* cboFileType;
    QListWidget* File1;
    QPushButton* Command2;
    QPushButton* cmdRename;
    QPushButton* Command1;
    QPushButton* cmdDelete;
    QPushButton* cmdExport;
    QPushButton* cmdDisplay;
    QLabel* lblName;
    QLabel* lblDate;
    QLabel* lblFileSize;
    QLineEdit* txtMinVal;
    QLineEdit* txtMaxVal;
    QLineEdit* txtMinX;
    QLineEdit* txtMaxX;
    QLineEdit* txtMinY;
    QLineEdit* txtMaxY;
    QLineEdit* txtRows;
    QLineEdit* txtCols;
    QLabel* lblGridRes;
    QPushButton* cmdOK;
    QPushButton* cmdSave;
    QPushButton* cmdExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Pending { Rename, Copy };
    void typeSelected();
    // Re-reads the list; selects `entry` when it is listed, else the first.
    void refreshList(const std::string& entry = "");
    void selectionChanged();
    void saveAs();
    void takeTarget(const std::string& answer);
    void deleteClicked();
    void exportClicked();
    void displayClicked();
    void okClicked();
    std::filesystem::path selectedPath() const;
    void clearPanel();

    bool unsaved_ = false;
    bool listing_ = false;  // the list is being refilled: no selection handling
    Pending pending_ = Pending::Rename;
    std::string shownEntry_;
    QLineEdit* boxes_[8] = {};
};

}  // namespace kuv::gui
