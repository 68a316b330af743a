/*
 * Gives a content widget its frame and then places, shows, hides, activates or closes it through
 * that frame. adoptChild() comes first; the other functions find the frame again through
 * frameOf(), so callers keep just the content pointer and the same calls work for MDI sub-windows
 * and top-level windows. Positions depend on the main window's current size, and two helpers at
 * the end convert between Latin-1 bytes and QString.
 */
#include "dialogs/child_windows.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "dialogs/app_context.h"

namespace kuv::gui {

QWidget* adoptChild(QWidget* content, ChildFrame frame) {
    QMdiSubWindow* sub = addChildWindow(content);
    if (!sub) {
        // A sub-window got this attribute in addChildWindow(); a top-level widget needs it set
        // here to be destroyed on closing as well.
        content->setAttribute(Qt::WA_DeleteOnClose);
        Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
        if (frame == ChildFrame::Sizeable) flags |= Qt::WindowMinMaxButtonsHint;
        if (frame == ChildFrame::SizeableNoMaximise) flags |= Qt::WindowMinimizeButtonHint;
        content->setWindowFlags(flags);
        return content;
    }
    // CustomizeWindowHint switches off the default decorations, so the frame has just the title
    // and buttons named here and in the two cases below.
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (frame == ChildFrame::Sizeable) flags |= Qt::WindowMinMaxButtonsHint;
    if (frame == ChildFrame::SizeableNoMaximise) flags |= Qt::WindowMinimizeButtonHint;
    sub->setWindowFlags(flags);
    const QSize inner = content->size();
    // Read after the flags are set, because the flags decide the title bar and border that these
    // margins make room for. Content of 300 × 200 with margins of 4 left, right and below and 30
    // above gives a frame of 308 × 234.
    const QMargins m = sub->contentsMargins();
    const QSize outer(inner.width() + m.left() + m.right(), inner.height() + m.top() + m.bottom());
    if (frame == ChildFrame::Fixed)
        sub->setFixedSize(outer);
    else
        sub->resize(outer);
    // Left hidden so that the caller can place the window before it appears.
    sub->hide();
    return sub;
}

QWidget* frameOf(QWidget* content) {
    // Relies on QMdiSubWindow being the direct parent of the widget it holds.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(content->parentWidget())) return sub;
    return content;
}

void setContentSize(QWidget* content, int w, int h) {
    QWidget* frame = frameOf(content);
    if (frame == content) {
        content->resize(w, h);
        return;
    }
    const QMargins m = frame->contentsMargins();
    frame->resize(w + m.left() + m.right(), h + m.top() + m.bottom());
    content->resize(w, h);
}

namespace {

void moveFrame(QWidget* content, int left, int top) {
    QWidget* frame = frameOf(content);
    if (frame == content) return;  // top-level: the window system places it
    frame->move(left, top);
}

}  // namespace

void openAtStandardPlace(QWidget* content) {
    // Placing comes before showing, so the window does not jump; the focus comes last, when there
    // is a visible window to take it.
    placeStandard(content, 1000);
    showChild(content);
    activateChild(content);
}

void placeStandard(QWidget* content, int topTwips) {
    QMainWindow* main = mainWindow();
    if (!main) return;
    QWidget* frame = frameOf(content);
    // In whole pixels: a main window 1000 wide and a frame 300 wide give 500 - 150 = 350, and 1000
    // twips give 66.
    moveFrame(content, main->width() / 2 - frame->width() / 2, twips(topTwips));
}

void placeInClientCentre(QWidget* content) {
    QMainWindow* main = mainWindow();
    QMdiArea* area = mdiArea();
    if (!main || !area) return;
    QWidget* frame = frameOf(content);
    moveFrame(content, main->width() / 2 - frame->width() / 2,
              area->viewport()->height() / 2 - frame->height() / 2);
}

void showChild(QWidget* content) {
    QWidget* frame = frameOf(content);
    content->show();
    frame->show();
    frame->raise();
}

void hideChild(QWidget* content) {
    QWidget* frame = frameOf(content);
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    // Must be read before hide(), since hiding may change which sub-window is active.
    const bool wasActive = area && area->activeSubWindow() == sub;
    frame->hide();
    if (!wasActive) return;
    // The area keeps a hidden child as its active one, and when the main
    // window is activated again (after a message box) it picks a window of
    // its own; the window active before this one takes over now, as it
    // does when this one closes.
    const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The history runs from the earliest activated to the latest, so walking it backwards meets
    // the most recent window first. Hidden ones are skipped, as they stay in the list.
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (*it != sub && (*it)->isVisible()) {
            area->setActiveSubWindow(*it);
            (*it)->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // No other child is visible, so the area is left without an active one.
    area->setActiveSubWindow(nullptr);
}

void activateChild(QWidget* content) {
    QWidget* frame = frameOf(content);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    } else {
        frame->raise();
        frame->activateWindow();
    }
    content->setFocus(Qt::OtherFocusReason);
}

void closeChild(QWidget* content) {
    frameOf(content)->close();
}

QString fromBytes(const std::string& text) {
    // Latin-1 maps each byte to the character of the same code, and passing the size keeps
    // embedded zero bytes. The way back in toBytes() is exact for such text, but not for
    // characters beyond Latin-1.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toBytes(const QString& text) {
    QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace kuv::gui
