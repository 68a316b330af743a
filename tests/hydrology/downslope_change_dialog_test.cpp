// The Rate of Downslope Change dialog: Enter in the DEM and attribute boxes
// runs and Enter in the output box does not; the dialog stays on screen
// with its buttons disabled while it runs; refusals keep it open.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "host/recording_host.h"
#include "hydrology/frmDownslopeChange.h"
#include "hydrology/run_downslope_change.h"
#include "settings/settings_file.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmDownslopeChange;

// Gives each test a temporary working directory holding a 3 x 1 DEM that falls east, and a host
// that can be probed during a run. The destructor body closes the windows before the members are
// destroyed, so the host is still in place while they close.
class DownslopeChangeDialog : public ::testing::Test {
  protected:
    DownslopeChangeDialog() {
        rec.setWorkingDirectory(dir.path());
        writeImageFile(dir / "dem.dep", 3, 1, {3, 2, 1}, 10.0);
    }
    ~DownslopeChangeDialog() override { closeTopLevelWindows(); }
    // The dialog may delete itself after a successful run, so a test that lets it close must hold
    // it in a QPointer.
    frmDownslopeChange* open() {
        auto* d = new frmDownslopeChange;
        gui::placeStandard(d, 1000);
        gui::showChild(d);
        return d;
    }

    TempDir dir;
    StatusProbeHost rec;
    ScopedHost scope{rec};
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(DownslopeChangeDialog, EnterRunsFromTheInputBoxesOnly) {
    QPointer<frmDownslopeChange> d = open();
    EXPECT_EQ(d->windowTitle(), "Rate of Downslope Change");
    d->txtDEM->setText("dem");
    d->txtStreams->setText("dem");
    d->txtOutput->setText("rate");
    // All three boxes are filled, so a missing output can only mean that Enter in this box starts
    // nothing.
    emit d->txtOutput->returnPressed();
    EXPECT_FALSE(fs::exists(dir / "rate.dep"));
    bool visibleWhileRunning = false, buttonsOff = false;
    // The probe looks at the dialog from inside the run, the only time its disabled buttons can be
    // seen.
    rec.probe = [&] {
        if (!d) return;
        visibleWhileRunning = d->isVisible();
        buttonsOff = !d->cmdOK->isEnabled() && !d->cmdExit->isEnabled();
    };
    emit d->txtStreams->returnPressed();
    // Cleared before events are processed, so a later call cannot overwrite the two flags.
    rec.probe = nullptr;
    settle();
    EXPECT_TRUE(fs::exists(dir / "rate.dep"));
    EXPECT_TRUE(visibleWhileRunning);
    EXPECT_TRUE(buttonsOff);
    // A QPointer turns null when its object is destroyed, so this shows the dialog was deleted and
    // not just hidden.
    EXPECT_TRUE(d.isNull());
}

TEST_F(DownslopeChangeDialog, ARefusalKeepsTheDialogAndKeptOpenRunsAgain) {
    settings().keepDialogsOpen = true;
    frmDownslopeChange* d = open();
    d->txtDEM->setText("dem");
    d->txtOutput->setText("rate");
    // The attribute box is still empty, so this run is refused.
    d->cmdOK->click();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{slopechangetext::kNoAttribute}));
    EXPECT_TRUE(d->isVisible());
    d->txtStreams->setText("dem");
    // The same dialog runs after the refusal. With the setting on it is not closed, so the plain
    // pointer stays valid.
    emit d->txtDEM->returnPressed();
    EXPECT_TRUE(fs::exists(dir / "rate.dep"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->cmdOK->isEnabled() && d->cmdExit->isEnabled());
}

TEST_F(DownslopeChangeDialog, LayoutFitsTheForm) {
    ScopedMainWindow main;
    frmDownslopeChange* d = open();
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmDownslopeChange"));
}

}  // namespace
}  // namespace kuv::test
