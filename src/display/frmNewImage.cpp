#include "display/frmNewImage.h"

#include <QPointer>

#include "dialogs/child_windows.h"
#include "display/composition_writer.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "host/host.h"
#include "shell/app_context.h"

namespace kuv::gui {

namespace {

QPointer<frmNewImage>& sharedInstance() {
    static QPointer<frmNewImage> d;
    return d;
}

QRect tw(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

}  // namespace

frmNewImage::frmNewImage() {
    setWindowTitle("Save As New Image");
    setFixedSize(twips(4095), twips(1530));
    Frame2 = new QGroupBox("Output Image Name:", this);
    Frame2->setGeometry(tw(120, 120, 3855, 735));
    txtOutput = new QLineEdit(Frame2);
    txtOutput->setObjectName("txtOutput");
    txtOutput->setGeometry(tw(120, 240, 3615, 315));
    cmdOK = new QPushButton("OK", this);
    cmdOK->setGeometry(tw(720, 1080, 1215, 315));
    cmdExit = new QPushButton("Cancel", this);
    cmdExit->setGeometry(tw(2070, 1080, 1215, 315));
    connect(cmdOK, &QPushButton::clicked, this, [this] { newImage(); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { newImage(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { closeChild(this); });
}

frmNewImage* frmNewImage::openNewImage() {
    frmNewImage* d = sharedInstance();
    if (!d) {
        d = new frmNewImage;
        sharedInstance() = d;
        adoptChild(d, ChildFrame::Fixed);
    }
    placeStandard(d);
    showChild(d);
    return d;
}

frmNewImage* frmNewImage::openComposition() {
    auto* d = new frmNewImage;
    d->setWindowTitle("Save Composition As");
    d->Frame2->setTitle("Composition File Name");
    adoptChild(d, ChildFrame::Fixed);
    placeStandard(d);
    showChild(d);
    return d;
}

frmNewImage* frmNewImage::loaded() {
    return sharedInstance().data();
}

bool frmNewImage::newImage() {
    const QString caption = windowTitle();
    const std::string name = txtOutput->text().toStdString();
    const bool composition = caption == "Save Composition As";
    if (!composition && caption != "Save As New Image") {
        closeChild(this);
        return false;
    }
    frmPic* w = ImageWindows::active();
    if (!w) {
        host().message(MessageIcon::Exclamation, "An Error Has Occurred",
                       "There is no active image window.");
        return false;
    }
    bool ok = false;
    if (composition) {
        ok = saveComposition(w->state(), name);
    } else {
        ok = saveViewAsImage(w->state().txtName, w->state().view(), name);
        if (ok) {
            w->state().zoomed = false;
            if (displayHooks().newImageEnabled) displayHooks().newImageEnabled(false);
        }
    }
    if (ok) closeChild(this);
    return ok;
}

}  // namespace kuv::gui
