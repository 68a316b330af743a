// Which child window is active after a tool has run: the one the user was
// working in before the run, whatever the order the windows were opened in.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "../display/display_fixture.h"
#include "analysis/frmStretch.h"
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

class WindowActivation : public ::testing::Test {
  protected:
    WindowActivation() {
        rec.setProgramFolder(prog.path());
        rec.setWorkingDirectory(wd.path());
        test::writePalettes(prog.path());
        saved = displayHooks();
    }
    ~WindowActivation() override {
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
    RecordingHost rec;
    ScopedHost scope{rec};
    DisplayHooks saved;
    test::ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(WindowActivation, TheWindowActiveBeforeARunIsActiveAfterIt) {
    frmKUV window;
    window.resize(1200, 900);
    window.show();
    useTestDisplay();
    test::settle();
    QMdiArea* area = window.mdiArea();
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
    EXPECT_TRUE(test::savePicture(&window, "main_window_after_a_run"));
    window.close();
    test::settle();
}

}  // namespace
}  // namespace kuv::gui
