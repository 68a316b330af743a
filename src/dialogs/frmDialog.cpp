/*
 * Runs one shared file dialog that serves one request at a time. request reuses the open dialog or
 * makes a new one, and load then sets title, filter, requester and names in an order that matters.
 * The overrides at the end supply the name rules that the base class works with.
 */
#include "dialogs/frmDialog.h"

#include <QLineEdit>

#include "dialogs/child_windows.h"
#include "dialogs/dialog_registry.h"
#include "host/host.h"

namespace kuv::gui {

namespace {

const FileListDialogLayout kLayout{
    6390,
    3795,
    {120, 120, 2295, 315},    // drvWhichDrive
    {120, 600, 2295, 2115},   // Dir1
    {2520, 120, 3750, 2625},  // File1
    {1422, 2880, 3255, 315},  // txtFileName
    {342, 2910, 1035, 255},   // Label1
    {1422, 3360, 3255, 315},  // cboFileType
    {357, 3390, 1035, 255},   // Label2
    {4800, 2880, 1215, 315},  // cmdOK
    {4800, 3360, 1215, 315},  // cmdExit
};

}  // namespace

frmDialog::frmDialog() : FileListDialog(kLayout, QString::fromLatin1(kCaptionOpenFile.data())) {
    setObjectName("frmDialog");
}

frmDialog* frmDialog::current() {
    auto* d = qobject_cast<frmDialog*>(existingSharedDialog("frmDialog"));
    // A dialog that is already closing counts as none, so a request made meanwhile gets a new one.
    return d && !d->isClosing() ? d : nullptr;
}

frmDialog* frmDialog::request(FileRequest r) {
    frmDialog* d = current();
    const bool fresh = d == nullptr;
    if (fresh) {
        d = new frmDialog;
        adoptChild(d, ChildFrame::Fixed);
    }
    if (!d->load(std::move(r))) {
        d->discardRequest(fresh);
        return nullptr;
    }
    // Registered after a successful load, so a new dialog that failed to load is not handed out by
    // current.
    if (fresh) setSharedDialog("frmDialog", d);
    return d;
}

bool frmDialog::load(FileRequest r) {
    // A reused dialog still has the title of its last request. Later settings win: the script
    // title for "*.rcs", then the request's own caption.
    setWindowTitle(QString::fromLatin1(kCaptionOpenFile.data()));
    if (!loadFilter(r.filter)) return false;
    if (pattern() == "*.rcs") setWindowTitle(QString::fromLatin1(kCaptionOpenScript.data()));

    // Taken after the filter has loaded, so a failed load returns before the new requester and its
    // handlers are in place.
    takeRequest(r.requester, std::move(r.onResult), std::move(r.onCancel));

    if (!r.caption.empty()) setWindowTitle(fromBytes(r.caption));
    if (!r.noCentre) openAtStandardPlace(this);
    if (!r.proposedName.empty()) txtFileName->setText(fromBytes(r.proposedName));
    if (!r.preselect.empty()) initializeFileList(r.preselect);
    return true;
}

void frmDialog::initializeFileList(const std::string& imageName) {
    selectFile(imageName);
}

std::string frmDialog::nameBoxForSelection(const std::string& fileName) const {
    return nameBoxAfterClick(fileName, folder(), pattern(), showsHome());
}

std::string frmDialog::chosenName() const {
    return fileDialogResult(state()).value_or(std::string());
}

}  // namespace kuv::gui
