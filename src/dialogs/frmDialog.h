#pragma once
// frmDialog: the program's own open/save file dialog, one shared instance.
//
// A window that needs a file name sends a request: the type filter, the
// caption that selects how the chosen name is made (see file_dialog_rules.h),
// an optional proposed name or file to preselect, and the requester with
// the function that takes the answer. Only that requester gets the answer;
// it is dropped when the requester has closed meanwhile, and a new request
// replaces one still open. A request may also ask to be told of a cancel.

#include <functional>
#include <string>

#include <QPointer>

#include "dialogs/file_list_dialog.h"

namespace kuv::gui {

struct FileRequest {
    // The window that asks; the answer goes to it only. When null the answer
    // goes to onResult unconditionally.
    QPointer<QObject> requester;
    // File types, e.g. "|KUV Image File (*.dep)|".
    std::string filter = "|KUV Image File (*.dep)|";
    // A caption of file_dialog_rules.h; "" keeps the one the load sets.
    std::string caption;
    // Put into the name box after loading.
    std::string proposedName;
    // Selected in the file list after loading (initializeFileList).
    std::string preselect;
    // The caller places and shows the dialog itself.
    bool noCentre = false;
    // Takes the chosen name (never empty).
    std::function<void(const std::string& name)> onResult;
    // The dialog closed without a name (Cancel or its close box), while the
    // requester is still open. Optional.
    std::function<void()> onCancel;
};

class frmDialog : public FileListDialog {
    Q_OBJECT
  public:
    // Opens the shared dialog for `request` (replacing a request still open)
    // and returns it; nullptr when the working directory is missing (the
    // message has been shown).
    static frmDialog* request(FileRequest request);
    // The open dialog, or nullptr.
    static frmDialog* current();

    // Selects the first file-list entry equal to `imageName` (with its
    // extension) as a click does; no match changes nothing.
    void initializeFileList(const std::string& imageName);

  protected:
    std::string chosenName() const override;
    std::string nameBoxForSelection(const std::string& fileName) const override;
    bool deletesDataFile() const override { return true; }
    bool clickSelectsName() const override { return true; }

  private:
    frmDialog();
    bool load(FileRequest request);
};

}  // namespace kuv::gui
