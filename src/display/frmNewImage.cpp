/*
 * Runs one small dialog in two modes that share the same text box and OK button. The window title
 * is the record of the mode: openComposition changes it on a fresh instance, and newImage compares
 * it with the two caption constants before it picks a save routine. Both routines take their data
 * from the image window that is active when OK is pressed, not from the one that was active when
 * the dialog opened.
 */
#include "display/frmNewImage.h"

#include <QPointer>

#include "dialogs/child_windows.h"
#include "display/composition_writer.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "host/host.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace {

constexpr const char* kFormName = "frmNewImage";
constexpr const char* kNewImageCaption = "Save As New Image";
constexpr const char* kCompositionCaption = "Save Composition As";

}  // namespace

frmNewImage::frmNewImage() : ToolDialog(kFormName, kNewImageCaption, 4095, 1530) {
    Frame2 = place(new QGroupBox("Output Image Name:", this), "Frame2", 120, 120, 3855, 735);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 240, 3615, 315);
    cmdOK = place(new QPushButton("OK", this), "cmdOK", 720, 1080, 1215, 315);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 2070, 1080, 1215, 315);
    connect(cmdOK, &QPushButton::clicked, this, [this] { newImage(); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { newImage(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });
}

frmNewImage* frmNewImage::openNewImage() {
    frmNewImage* d = sharedInstance<frmNewImage>(kFormName, [] { return new frmNewImage; });
    placeStandard(d);
    showChild(d);
    return d;
}

frmNewImage* frmNewImage::openComposition() {
    auto* d = new frmNewImage;
    d->setWindowTitle(kCompositionCaption);
    d->Frame2->setTitle("Composition File Name");
    placeStandard(d);
    showChild(d);
    return d;
}

frmNewImage* frmNewImage::loaded() {
    return loadedInstance<frmNewImage>(kFormName);
}

bool frmNewImage::newImage() {
    bool ok = false;
    guardedRun(cmdOK, [&] {
        const QString caption = windowTitle();
        const std::string name = txtOutput->text().toStdString();
        const bool composition = caption == kCompositionCaption;
        // A title that matches neither constant closes the dialog with nothing written and a false
        // result, so any code that retitles the window must keep to these two texts.
        if (!composition && caption != kNewImageCaption) {
            unload();
            return;
        }
        frmPic* w = ImageWindows::active();
        if (!w) {
            host().message(MessageIcon::Exclamation, kTitleError,
                           "There is no active image window.");
            return;
        }
        if (composition) {
            ok = saveComposition(w->state(), name);
        } else {
            ok = saveViewAsImage(w->state().txtName, w->state().view(), name);
            if (ok) {
                // With zoomed cleared, the window's shift and zoom-out commands return at once,
                // and the new-image command is switched off to match.
                w->state().zoomed = false;
                if (displayHooks().newImageEnabled) displayHooks().newImageEnabled(false);
            }
        }
        if (ok) unload();
    });
    return ok;
}

}  // namespace kuv::gui
