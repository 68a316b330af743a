// Which child window is active after a tool has run, and after a run that
// failed once its dialog had hidden: the one the user was working in before
// the run, whatever the order the windows were opened in.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "../display/display_fixture.h"
#include "analysis/frmStretch.h"
#include "conditioning/frmRemoveDeps.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "shell/frmKUV.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::gui {
namespace {

// A recording host whose messages take the activation from the main window
// and give it back once answered, as a modal message box does on a desktop.
class ModalMessageHost : public RecordingHost {
  public:
    MessageAnswer message(const MessageRequest& request) override {
        {
            QWidget box;
            box.show();
            box.activateWindow();
            test::settle();
        }
        if (QWidget* main = mainWindow()) main->activateWindow();
        test::settle();
        return RecordingHost::message(request);
    }
    using Host::message;
};

class WindowActivation : public ::testing::Test {
  protected:
    WindowActivation() {
        rec.setProgramFolder(prog.path());
        rec.setWorkingDirectory(wd.path());
        test::writePalettes(prog.path());
        saved = displayHooks();
    }
    ~WindowActivation() override {
        if (window) window->close();
        test::settle();
        window.reset();
        for (const auto& w : std::vector<QPointer<frmPic>>(ImageWindows::all()))
            if (w) w->close();
        test::settle();
        displayHooks() = saved;
    }
    void useTestDisplay() {
        DisplayHooks& h = displayHooks();
        h.settings = [this] {
            DisplaySettings s;
            s.imagePalettePath = prog.path() / "palettes" / "grey.plt";
            return s;
        };
    }
    // The main window, 1200 × 900 and shown, with the test display; its
    // child area.
    QMdiArea* openMainWindow() {
        window = std::make_unique<frmKUV>();
        window->resize(1200, 900);
        window->show();
        useTestDisplay();
        test::settle();
        return window->mdiArea();
    }
    frmPic* show(const std::string& name) {
        test::writeImageFile(wd / (name + ".dep"), 30, 20, test::terrain(30, 20), 30.0);
        DisplayRequest r;
        r.txtDEM = name;
        r.txtPalette = "grey";
        r.txtMin = "0";
        r.txtMax = "1000";
        frmPic* w = nullptr;
        EXPECT_EQ(frmPic::display(r, &w), LoadResult::Shown)
            << ::testing::PrintToString(rec.messageTexts());
        test::settle();
        return w;
    }

    test::TempDir prog, wd;
    ModalMessageHost rec;
    ScopedHost scope{rec};
    DisplayHooks saved;
    test::ScopedKeepDialogsOpen keepOpenSetting_;
    std::unique_ptr<frmKUV> window;
};

TEST_F(WindowActivation, TheWindowActiveBeforeARunIsActiveAfterIt) {
    QMdiArea* area = openMainWindow();
    QPointer<frmPic> first = show("first");
    QPointer<frmPic> second = show("second");
    QPointer<frmPic> third = show("third");
    ASSERT_TRUE(first && second && third);

    for (frmPic* before : {second.data(), third.data(), first.data()}) {
        SCOPED_TRACE(before->caption().toStdString());
        activateChild(before);
        test::settle();
        ASSERT_EQ(area->activeSubWindow(), frameOf(before));

        // A tool that writes a file and shows nothing: it hides for its run
        // and closes after it.
        QPointer<frmStretch> tool = new frmStretch;
        openAtStandardPlace(tool);
        test::settle();
        ASSERT_EQ(area->activeSubWindow(), frameOf(tool));
        tool->txtRed->setText("first");
        tool->txtOutput->setText("stretched");
        tool->optLinear->click();
        tool->cmdOK->click();
        test::settle();
        EXPECT_TRUE(rec.messages.empty()) << rec.messageTexts()[0];
        EXPECT_FALSE(tool);
        EXPECT_EQ(area->activeSubWindow(), frameOf(before));
        EXPECT_EQ(ImageWindows::active(), before);

        // A tool refused before it hides, then closed with Cancel.
        QPointer<frmStretch> refused = new frmStretch;
        openAtStandardPlace(refused);
        test::settle();
        refused->txtRed->setText("");
        refused->cmdOK->click();
        test::settle();
        rec.clear();
        ASSERT_TRUE(refused);
        refused->cmdExit->click();
        test::settle();
        EXPECT_EQ(area->activeSubWindow(), frameOf(before));
    }
    EXPECT_TRUE(test::savePicture(window.get(), "main_window_after_a_run"));
}

TEST_F(WindowActivation, AFailedRunGivesTheDialogBackOverTheImageWindowActiveBeforeIt) {
    QMdiArea* area = openMainWindow();
    QPointer<frmPic> first = show("first");
    QPointer<frmPic> second = show("second");
    ASSERT_TRUE(first && second);
    frameOf(second)->move(frameOf(first)->pos() + QPoint(60, 340));  // both captions in the picture
    // A DEM whose data file ends halfway: the fill fails after its dialog hid.
    test::writeImageFile(wd / "short.dep", 30, 20, test::terrain(30, 20), 30.0);
    std::filesystem::resize_file(wd / "short.kuv", 30 * 10 * sizeof(float));
    activateChild(second);
    test::settle();
    ASSERT_EQ(area->activeSubWindow(), frameOf(second));

    QPointer<frmRemoveDeps> fill = new frmRemoveDeps;
    openAtStandardPlace(fill);
    test::settle();
    fill->txtDEM->setText("short");
    fill->txtOutput->setText("filled");
    fill->cmdOK->click();
    test::settle();
    ASSERT_FALSE(rec.messages.empty());
    EXPECT_EQ(rec.messageTexts().back(), "Filling operation failed.");
    // The dialog is back in front with its entries, over the image window
    // the user was working in, which is still the active image.
    ASSERT_TRUE(fill);
    EXPECT_TRUE(frameOf(fill)->isVisible());
    EXPECT_EQ(fill->txtDEM->text(), "short");
    EXPECT_EQ(area->activeSubWindow(), frameOf(fill));
    EXPECT_EQ(ImageWindows::active(), second);
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(stack.back(), frameOf(fill));
    EXPECT_GT(stack.indexOf(static_cast<QMdiSubWindow*>(frameOf(second))),
              stack.indexOf(static_cast<QMdiSubWindow*>(frameOf(first))));
    EXPECT_TRUE(test::savePicture(window.get(), "main_window_after_a_failed_run"));

    // Closed, it hands the activation back to that window.
    fill->cmdExit->click();
    test::settle();
    EXPECT_FALSE(fill);
    EXPECT_EQ(area->activeSubWindow(), frameOf(second));
}

}  // namespace
}  // namespace kuv::gui
