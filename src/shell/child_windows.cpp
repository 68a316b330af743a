/*
 * Gives a dialog a framing window and then places, shows and closes that frame. With an MDI area
 * the frame is a sub-window of fixed size; without one the dialog frames itself. No state is kept
 * here: the later calls look the frame up again from the dialog's parent, so callers hold just the
 * dialog pointer.
 */
#include "shell/child_windows.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "shell/app_context.h"

namespace kuv::gui {

QWidget* childFrame(QWidget* dialog) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(dialog->parentWidget())) return sub;
    return dialog;
}

QWidget* ensureChildWindow(QWidget* dialog) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(dialog->parentWidget())) return sub;
    QMdiArea* area = mdiArea();
    if (!area) {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        return dialog;
    }
    QMdiSubWindow* sub = addChildWindow(dialog);
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sub->setOption(QMdiSubWindow::RubberBandResize, false);
    // The size is fitted to the dialog first and then frozen, so setFixedSize must come after the
    // fit.
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    sub->hide();
    return sub;
}

int centredLeftTwips(QWidget* dialog) {
    QWidget* frame = childFrame(dialog);
    QWidget* main = mainWindow();
    const int mainWidth = main ? main->width() : frame->width();
    // With no main window both halves are equal and the result is 0. A frame wider than the main
    // window gives a negative left.
    return (mainWidth * kTwipsPerPixel) / 2 - (frame->width() * kTwipsPerPixel) / 2;
}

void placeChild(QWidget* dialog, int leftTwips, int topTwips) {
    QWidget* frame = childFrame(dialog);
    if (frame == dialog && !mdiArea()) return;  // a top-level window keeps its place
    frame->move(twips(leftTwips), twips(topTwips));
}

void showChild(QWidget* dialog) {
    QWidget* frame = childFrame(dialog);
    if (frame->isMinimized() || frame->isMaximized()) frame->showNormal();
    frame->show();
    frame->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    dialog->activateWindow();
    dialog->setFocus();
}

void closeChild(QWidget* dialog) { childFrame(dialog)->close(); }

}  // namespace kuv::gui
