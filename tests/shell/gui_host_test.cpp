/*
 * Exercises the host object through which message boxes, status text, progress and reports reach
 * the user. Boxes are examined both unshown, as makeMessageBox builds them, and live, answered by
 * a queued click. Status calls are checked on the widgets that attach hands over from a frmKUV,
 * and reports on a replaced opener or on the frmValue windows they open.
 */
#include "shell/gui_host.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmValue.h"
#include "gui_fixture.h"
#include "shell/frmKUV.h"

namespace kuv::gui {
namespace {

TEST(GuiHostBox, ShowsTheRequestedIconTitleAndButtons) {
    // The first three fields go into the request; the last three are what the Qt box must then
    // report.
    struct Case {
        MessageIcon icon;
        MessageButtons buttons;
        MessageAnswer defaultAnswer;
        QMessageBox::Icon boxIcon;
        QMessageBox::StandardButtons boxButtons;
        QMessageBox::StandardButton boxDefault;
    };
    // Some rows ask for a default other than the first button, such as No with YesNo, so a box
    // that merely kept its first button as default would fail.
    const Case cases[] = {
        {MessageIcon::Exclamation, MessageButtons::OK, MessageAnswer::OK, QMessageBox::Warning,
         QMessageBox::Ok, QMessageBox::Ok},
        {MessageIcon::None, MessageButtons::OK, MessageAnswer::OK, QMessageBox::NoIcon,
         QMessageBox::Ok, QMessageBox::Ok},
        {MessageIcon::Question, MessageButtons::YesNo, MessageAnswer::No, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {MessageIcon::Exclamation, MessageButtons::YesNoCancel, MessageAnswer::Yes,
         QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Yes},
        {MessageIcon::Critical, MessageButtons::RetryCancel, MessageAnswer::Retry,
         QMessageBox::Critical, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry},
        {MessageIcon::Information, MessageButtons::OKCancel, MessageAnswer::Cancel,
         QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        auto box = GuiHost::makeMessageBox(
            {c.icon, "Warning", "Delete it?", c.buttons, c.defaultAnswer}, nullptr);
        EXPECT_EQ(box->icon(), c.boxIcon);
        EXPECT_EQ(box->windowTitle(), "Warning");
        EXPECT_EQ(box->text(), "Delete it?");
        EXPECT_EQ(box->standardButtons(), c.boxButtons);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.boxDefault);
    }
    // An empty title must come out as the application name, which is set first so that the
    // expected text is known.
    QCoreApplication::setApplicationName("KUV");
    auto untitled = GuiHost::makeMessageBox({MessageIcon::None, "", "x"}, nullptr);
    EXPECT_EQ(untitled->windowTitle(), "KUV");
}

TEST(GuiHostBox, ReturnsTheButtonTheUserPressed) {
    GuiHost host;
    // message does not return until the box is answered, so the click has to be queued before the
    // call; the timer fires once the box's own event loop runs. Pressing No while the default is
    // Yes shows that the answer comes from the press.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(host.message(MessageIcon::Question, "Warning", "Delete?", MessageButtons::YesNo,
                           MessageAnswer::Yes),
              MessageAnswer::No);
}

TEST(GuiHostStatus, StatusTextAndProgressGoToTheStatusBar) {
    frmKUV window;
    window.resize(800, 400);
    window.show();
    GuiHost host;
    host.attach(window.lblModule(), window.picProgress(), window.shpProgress());

    host.setStatus("Running: Fill Depressions (pre-processing)");
    EXPECT_TRUE(window.lblModule()->isVisible());
    EXPECT_EQ(window.lblModule()->text(), "Running: Fill Depressions (pre-processing)");
    host.setStatusCaption("Writing File");
    EXPECT_EQ(window.lblModule()->text(), "Writing File");
    EXPECT_TRUE(window.lblModule()->isVisible());

    host.progress(0.5f);
    EXPECT_TRUE(window.picProgress()->isVisible());
    EXPECT_TRUE(window.shpProgress()->isVisible());
    // The bar is half the frame's width, rounded up: a width of 101 gives (101 + 1) / 2 = 51, and
    // 100 gives 50.
    EXPECT_EQ(window.shpProgress()->width(), (window.picProgress()->width() + 1) / 2);
    EXPECT_TRUE(test::savePicture(window.picStatusBar(), "status_bar"));
    host.progress(0.0f);
    EXPECT_EQ(window.shpProgress()->width(), 0);
    // Reaching 1 ends the display and hides both widgets, while 0 just shrinks the bar to no
    // width.
    host.progress(1.0f);
    EXPECT_FALSE(window.picProgress()->isVisible());
    EXPECT_FALSE(window.shpProgress()->isVisible());

    host.clearStatus();
    EXPECT_FALSE(window.lblModule()->isVisible());
    EXPECT_EQ(window.lblModule()->text(), "");
}

TEST(GuiHostReport, GoesToTheReportWindow) {
    GuiHost host;
    std::string seenTitle, seenText;
    setReportOpener([&](const std::string& title, const std::string& text, ReportSize) {
        seenTitle = title;
        seenText = text;
    });
    host.showReport("Network Summary", "links\t4\r\n");
    // The opener refers to this test's local strings, so it has to be taken out before they go out
    // of scope.
    setReportOpener({});
    EXPECT_EQ(seenTitle, "Network Summary");
    EXPECT_EQ(seenText, "links\t4\r\n");
}

TEST(GuiHostReport, AGrowingReportOpensItsWindowAndShowsItsEnd) {
    kuv::test::ScopedMainWindow main;
    GuiHost host;
    // The number returned is the handle for later appends. Two reports open at once need different
    // numbers, or their lines would end up in one window.
    const int first = host.startReport("Stochastic Depression Analysis Results", {7275, 0});
    const int second = host.startReport("Other", {4000, 2250});
    EXPECT_NE(first, second);
    host.appendReport(first, "DEM Name: dem\r\n");
    host.appendReport(first, "1\t\t3\t\t1.00000\r\n");
    host.appendReport(second, "x\r\n");
    frmValue* window = nullptr;
    // The host gives back just a number, so the window has to be found by its title among the
    // application's widgets.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<frmValue*>(w);
            v && v->windowTitle() == "Stochastic Depression Analysis Results")
            window = v;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->editorText(), "DEM Name: dem\r\n1\t\t3\t\t1.00000\r\n");
    EXPECT_EQ(window->tag(), "");
    EXPECT_EQ(frameOf(window)->width(), twips(7275));
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<frmValue*>(w); v && v->windowTitle() == "Other") {
            EXPECT_EQ(frameOf(v)->width(), twips(4000));
            EXPECT_EQ(frameOf(v)->height(), twips(2250));
        }
    EXPECT_TRUE(window->txtEditor->textCursor().atEnd());
    // A closed window's report takes no more text.
    frameOf(window)->close();
    kuv::test::settle();
    host.appendReport(first, "more\r\n");
    // No check follows these last two appends: the test passes as long as text for a closed or
    // unknown report is dropped quietly.
    host.appendReport(99, "nowhere\r\n");
}

}  // namespace
}  // namespace kuv::gui
