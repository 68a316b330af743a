/*
 * Drives dialogs the way the application does: a key is looked up in the menu tables, its command
 * is opened, and the event queue is run before the test looks at the window. The Scoped types
 * change state shared by the whole process (a setting, the dialog registry, the main window) in
 * their constructors and undo it in their destructors, so a test should hold them as locals around
 * the code that needs them. The remaining helpers inspect, exercise or photograph the widgets that
 * result.
 */
#include "support/gui_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "dialogs/app_context.h"
#include "dialogs/dialog_registry.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"

namespace kuv::test {

// The result points at the table row's own command, not at a copy, so the caller must not delete
// it. The first row with the key wins.
const gui::OpenCommand* menuCommand(const std::string& key) {
    for (const gui::TopMenu& m : gui::menuTables())
        for (const gui::MenuRow& r : m.rows)
            if (r.key() == key) return &r.open;
    for (const gui::ToolbarRow& r : gui::toolbarTable())
        if (r.name == key) return &r.open;
    return nullptr;
}

QWidget* openMenuCommand(const std::string& key) {
    const gui::OpenCommand* command = menuCommand(key);
    // EXPECT_NE records the failure but lets the function run on, so the null check after it is
    // what prevents the dereference. An unavailable command is likewise reported and then still
    // opened.
    EXPECT_NE(command, nullptr) << "no menu row or toolbar button " << key;
    if (!command) return nullptr;
    EXPECT_TRUE(gui::isCommandAvailable(*command)) << key;
    QWidget* w = gui::openTool(*command);
    settle();
    return w;
}

// `before_` is read in the initialiser list, before the body overwrites the setting. Nested
// objects therefore unwind correctly, the inner one restoring the outer one's value.
ScopedKeepDialogsOpen::ScopedKeepDialogsOpen(bool on) : before_(settings().keepDialogsOpen) {
    settings().keepDialogsOpen = on;
}

ScopedKeepDialogsOpen::~ScopedKeepDialogsOpen() {
    settings().keepDialogsOpen = before_;
}

ScopedDialogRegistration::ScopedDialogRegistration(
    const std::vector<std::function<void(const Registrar&)>>& registerAreas) {
    // Each area function gets a callback that registers a class and notes its name, and the
    // destructor uses that list. The callback captures `this`, so an area function must use it
    // during the call and not keep it for later.
    for (const auto& registerArea : registerAreas)
        registerArea([this](const std::string& dialogClass, std::function<QWidget*()> factory) {
            gui::registerDialog(dialogClass, std::move(factory));
            classes_.push_back(dialogClass);
        });
}

ScopedDialogRegistration::~ScopedDialogRegistration() {
    for (const std::string& dialogClass : classes_) gui::unregisterDialog(dialogClass);
}

// findChild matches both type and object name at any depth, so the order here decides when
// controls of different types share a name: a button comes first. A button's text includes the &
// of its shortcut letter.
std::string controlText(QWidget* w, const char* name) {
    if (auto* b = w->findChild<QAbstractButton*>(name)) return b->text().toStdString();
    if (auto* l = w->findChild<QLabel*>(name)) return l->text().toStdString();
    if (auto* e = w->findChild<QLineEdit*>(name)) return e->text().toStdString();
    if (auto* g = w->findChild<QGroupBox*>(name)) return g->title().toStdString();
    ADD_FAILURE() << "no control " << name;
    return {};
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        // processEvents called outside a running event loop leaves deferred deletions in the
        // queue, so they are sent explicitly; the null receiver means every object. The
        // processEvents after the loop delivers what the third round's deletions posted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication::processEvents();
}

void closeTopLevelWindows() {
    settle();
    // Deleting one window may destroy another in the list. Its QPointer then turns null, and
    // deleting null does nothing, where a plain pointer would be deleted twice. Windows with a
    // parent are left out, as the parent deletes them.
    QList<QPointer<QWidget>> left;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget()) left.append(w);
    for (const QPointer<QWidget>& w : left) delete w.data();
    settle();
}

::testing::AssertionResult nothingClipped(QWidget* window) {
    // Faults are gathered rather than returned at the first one, so a single failure message names
    // every clipped control.
    std::string faults;
    const QRect whole = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show if `window` did, so the check also works
        // on a window not yet shown.
        if (!w->isVisibleTo(window) || w->parentWidget() == nullptr) continue;
        // Names starting with qt_ belong to Qt's own inner widgets, such as the viewport of a
        // scroll area.
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        const std::string what = w->objectName().toStdString();
        // geometry() is relative to the parent, so the position is mapped for the window test.
        // Both tests are needed: a control can fit a parent that itself sticks out of the window.
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!w->parentWidget()->rect().contains(w->geometry())) faults += " " + what + " (parent)";
        if (!whole.contains(inWindow)) faults += " " + what + " (window)";
        const QFontMetrics fm = w->fontMetrics();
        auto* label = qobject_cast<QLabel*>(w);
        if (label && label->wordWrap()) {
            if (w->height() < label->heightForWidth(w->width())) faults += " " + what + " (lines)";
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The 8 pixels leave room for the button's frame: a caption 30 pixels wide needs a
            // button of at least 38.
            if (w->width() < fm.horizontalAdvance(button->text()) + 8)
                faults += " " + what + " (caption)";
        } else if (label || qobject_cast<QAbstractButton*>(w)) {
            if (w->width() < w->sizeHint().width()) faults += " " + what + " (text)";
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (w->width() < fm.horizontalAdvance(g->title()) + 16)
                faults += " " + what + " (title)";
        }
        // One line of text: a label or an option needs the font's height, a
        // push button or a box its frame as well.
        const bool framed = qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w);
        if ((label && !label->wordWrap() && !label->text().isEmpty()) || framed ||
            qobject_cast<QAbstractButton*>(w)) {
            // With a font 16 pixels high, a label or check box needs 16 and a push button or text
            // box 20.
            if (w->height() < fm.height() + (framed ? 4 : 0)) faults += " " + what + " (height)";
        }
    }
    if (faults.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << window->objectName().toStdString() << " clips:" << faults;
}

void expectEditingShortcutsWork(QLineEdit* box) {
    box->setFocus();
    box->setText("12.5");
    // The clipboard is emptied first, so finding "12.5" there later proves that the copy put it
    // there.
    QApplication::clipboard()->setText("");
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->selectedText(), "12.5");
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "12.5");
    // Copying keeps the selection, so the cut removes the whole text and the box is empty before
    // the pastes.
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "");
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Pasting twice gives the undo something to tell apart: taking back one paste leaves "12.5",
    // while taking back both would leave an empty box.
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "12.512.5");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "12.5");
}

std::filesystem::path pictureFolder() {
    const std::filesystem::path folder = KUV_TEST_PICTURE_DIR;
    std::error_code ec;
    // An error is not reported here; if the folder cannot be made, savePicture returns false.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

bool savePicture(QWidget* widget, const std::string& name) {
    const std::filesystem::path file = pictureFolder() / (name + ".png");
    return widget->grab().save(QString::fromStdString(file.string()));
}

ScopedMainWindow::ScopedMainWindow() : window(std::make_unique<QMainWindow>()) {
    // The window owns the area as its child, so `area` is a plain pointer that must not be used
    // once `window` is gone.
    area = new QMdiArea(window.get());
    window->setCentralWidget(area);
    window->resize(1200, 800);
    gui::setMainWindow(window.get(), area);
    window->show();
}

ScopedMainWindow::~ScopedMainWindow() {
    // The dialogs' pointers are cleared before the window is destroyed, so that they don't outlive
    // it.
    gui::setMainWindow(nullptr, nullptr);
    window.reset();
}

}  // namespace kuv::test
