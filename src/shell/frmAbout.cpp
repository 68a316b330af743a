/*
 * Builds a window filled by the splash picture, with the version label laid over it. open()
 * obtains the shared box from sharedDialog, whose factory builds it and hands it to adoptChild,
 * and then has it placed and shown. Key presses arrive in the window itself, while mouse presses
 * reach the picture label and come back through an event filter; both ways end in closeChild.
 */
#include "shell/frmAbout.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/form_style.h"
#include "host/host.h"
#include "shell/frmSplash.h"
#include "shell/tool_opener.h"

namespace kuv::gui {

namespace {}

frmAbout::frmAbout(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About KUV"));
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(9.75);
    setFont(f);
    // The picture covers the whole window: 9750 twips wide.
    setFixedSize(twips(frmSplash::kWidth), twips(kHeight));
    setFocusPolicy(Qt::StrongFocus);
    if (QMainWindow* main = mainWindow()) setWindowIcon(main->windowIcon());

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(0, 0, twips(frmSplash::kWidth), twips(kHeight));
    image1_->setScaledContents(true);
    image1_->setPixmap(loadSplashPicture(host().programFolder()));
    // The label covers the window and receives the mouse presses, so the window has to watch the
    // label's events to see a click.
    image1_->installEventFilter(this);

    label2_ = new QLabel(QString::fromLatin1(kVersionText), this);
    label2_->setObjectName(QStringLiteral("Label2"));
    styleVersionLabel(label2_);
    setTwipsGeometry(label2_, 7920, 2760, 1335, 255);
    // A click on the label is a click on the picture under it.
    label2_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

frmAbout* frmAbout::instance() {
    return qobject_cast<frmAbout*>(existingSharedDialog("frmAbout"));
}

frmAbout* frmAbout::open() {
    frmAbout* d = sharedDialog<frmAbout>("frmAbout", [] {
        auto* about = new frmAbout;
        adoptChild(about, ChildFrame::Fixed);
        return about;
    });
    openAtStandardPlace(d);
    return d;
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // Shift, the arrow keys and function keys carry no text, so they go on to the base class and
    // the box stays open.
    if (!event->text().isEmpty()) {
        closeChild(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == image1_ && event->type() == QEvent::MouseButtonPress) {
        closeChild(this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kuv::gui
