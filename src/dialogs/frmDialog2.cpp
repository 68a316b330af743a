/*
 * Runs the shared dialog for choosing a palette file, to open or to save. request finds or creates
 * the dialog and load prepares it with a fixed palette filter; the overrides turn a click or the
 * final state into a name by the palette rules.
 */
#include "dialogs/frmDialog2.h"

#include <QLineEdit>

#include "dialogs/child_windows.h"
#include "dialogs/dialog_registry.h"
#include "host/host.h"

namespace kuv::gui {

namespace {

const FileListDialogLayout kLayout{
    5400,
    3810,
    {120, 120, 2295, 315},    // drvWhichDrive
    {120, 630, 2295, 2115},   // Dir1
    {2520, 120, 2775, 2625},  // File1
    {1418, 2880, 2295, 315},  // txtFileName
    {353, 2910, 1035, 255},   // Label1
    {1418, 3360, 2295, 315},  // cboFileType
    {353, 3390, 1035, 255},   // Label2
    {3833, 2880, 1215, 315},  // cmdOK
    {3833, 3360, 1215, 315},  // cmdExit
};

}  // namespace

frmDialog2::frmDialog2()
    : FileListDialog(kLayout, QString::fromLatin1(kCaptionOpenPalette.data())) {
    setObjectName("frmDialog2");
}

frmDialog2* frmDialog2::current() {
    auto* d = qobject_cast<frmDialog2*>(existingSharedDialog("frmDialog2"));
    // Returns null for a dialog on its way out, which makes request build a fresh one.
    return d && !d->isClosing() ? d : nullptr;
}

frmDialog2* frmDialog2::request(PaletteFileRequest r) {
    frmDialog2* d = current();
    const bool fresh = d == nullptr;
    if (fresh) {
        d = new frmDialog2;
        adoptChild(d, ChildFrame::Fixed);
    }
    if (!d->load(std::move(r))) {
        d->discardRequest(fresh);
        return nullptr;
    }
    // A dialog whose load failed has been discarded by now and never gets this far, so the
    // registry receives working ones.
    if (fresh) setSharedDialog("frmDialog2", d);
    return d;
}

bool frmDialog2::load(PaletteFileRequest r) {
    // Set on every load, since a reused dialog may still have the Save As title.
    setWindowTitle(QString::fromLatin1(kCaptionOpenPalette.data()));
    if (!loadFilter(kPaletteFilter)) return false;
    // No cancel handler is passed, so this request has no function to call on a cancel.
    takeRequest(r.requester, std::move(r.onResult));
    if (r.save) setWindowTitle(QString::fromLatin1(kCaptionSavePaletteAs.data()));
    openAtStandardPlace(this);
    if (!r.proposedName.empty()) txtFileName->setText(fromBytes(r.proposedName));
    return true;
}

std::string frmDialog2::nameBoxForSelection(const std::string& fileName) const {
    return paletteNameBoxAfterClick(fileName, folder(), showsHome());
}

// The program folder is passed in because the answer is a full path, not a bare name.
std::string frmDialog2::chosenName() const {
    return paletteDialogResult(state(), host().programFolder().string());
}

}  // namespace kuv::gui
