// The mass accumulation dialog: defaults, the p box, a run closing or kept
// open, refusals and failures giving the entries back, one instance per
// opening, and its layout.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "host/recording_host.h"
#include "hydrology/frmChemAccum.h"
#include "hydrology/register_hydrology_dialogs.h"
#include "hydrology/run_mass_accumulation.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmChemAccum;

// Fixture whose tests each start with three 3 x 1 images in a temporary folder that is also the
// host's working directory, so the dialog's entries can be bare names. The DEM falls east (3, 2,
// 1), the load sits in the first cell and the efficiency is 50 everywhere.
class ChemAccumDialog : public ::testing::Test {
  protected:
    ChemAccumDialog() {
        rec.setWorkingDirectory(dir.path());
        writeImageFile(dir / "dem.dep", 3, 1, {3, 2, 1}, 10.0);
        writeImageFile(dir / "load.dep", 3, 1, {8, 0, 0}, 10.0);
        writeImageFile(dir / "eff.dep", 3, 1, {50, 50, 50}, 10.0);
    }
    // Runs before the members are destroyed, so the windows close while the recording host and the
    // folder still exist.
    ~ChemAccumDialog() override { closeTopLevelWindows(); }
    frmChemAccum* open() {
        auto* d = new frmChemAccum;
        gui::placeStandard(d, 1000);
        gui::showChild(d);
        return d;
    }
    // The names carry neither folder nor extension. A run with them writes its data to mass.kuv in
    // the working directory.
    void fill(frmChemAccum* d) {
        d->txtDEM->setText("dem");
        d->txtLoading->setText("load");
        d->txtEfficiency->setText("eff");
        d->txtOutput->setText("mass");
    }

    TempDir dir;
    RecordingHost rec;
    ScopedHost scope{rec};
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(ChemAccumDialog, DefaultsAndThePBox) {
    frmChemAccum* d = open();
    EXPECT_EQ(d->windowTitle(), "Mass Accumulation");
    EXPECT_TRUE(d->optD8->isChecked());
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_EQ(d->txtPValue->text(), "1.1");
    // isHidden() reads the widget's own hidden state, not whether it is on screen.
    EXPECT_TRUE(d->txtPValue->isHidden());
    d->optFD8->click();
    EXPECT_FALSE(d->txtPValue->isHidden());
    EXPECT_FALSE(d->lblPValue->isHidden());
    EXPECT_EQ(d->options().method, MassMethod::FD8);
    // The typed value has to survive the box being hidden: choosing D-infinity hides it but must
    // not put 1.1 back.
    d->txtPValue->setText("2");
    d->optDinf->click();
    EXPECT_TRUE(d->txtPValue->isHidden());
    EXPECT_EQ(d->txtPValue->text(), "2");
    EXPECT_EQ(d->options().method, MassMethod::DInfinity);
    d->optFeet->click();
    EXPECT_EQ(d->options().unitFactor, kFeet);
}

TEST_F(ChemAccumDialog, ARunClosesTheDialogEnterInTheOutputRunsKeptOpen) {
    // A QPointer turns null when its object is deleted, so the check after the run can tell
    // deletion from mere hiding without touching freed memory.
    QPointer<frmChemAccum> d = open();
    fill(d);
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(d.isNull());
    // Half of what enters a cell moves on east: 8, then 8 x 0.5 = 4, then 4 x 0.5 = 2.
    EXPECT_EQ(readDataFile(dir / "mass.kuv"), (std::vector<float>{8, 4, 2}));

    settings().keepDialogsOpen = true;
    frmChemAccum* kept = open();
    fill(kept);
    kept->txtOutput->setText("mass2");
    // In a single falling row each cell has one lower neighbour at most, so FD8 must give the same
    // 8, 4, 2 as D8.
    kept->optFD8->click();
    emit kept->txtOutput->returnPressed();
    EXPECT_TRUE(kept->isVisible());
    EXPECT_EQ(kept->txtOutput->text(), "mass2");
    EXPECT_EQ(readDataFile(dir / "mass2.kuv"), (std::vector<float>{8, 4, 2}));
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(ChemAccumDialog, RefusalsAndFailuresGiveTheEntriesBack) {
    frmChemAccum* d = open();
    fill(d);
    d->txtLoading->setText("missing");
    d->cmdOK->click();
    settle();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{masstext::kLoadingMissing}));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtLoading->text(), "missing");
    // A failure after the dialog hid (the dimensions differ) shows it again.
    rec.clear();
    // One column by three rows: the same number of cells as the DEM, so only the shape can cause
    // the refusal.
    writeImageFile(dir / "load2.dep", 1, 3, {8, 0, 0}, 10.0);
    d->txtLoading->setText("load2");
    d->cmdOK->click();
    settle();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{masstext::kDimensions}));
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(fs::exists(dir / "mass.dep"));
}

TEST_F(ChemAccumDialog, EachOpeningIsANewInstance) {
    std::map<std::string, std::function<QWidget*()>> registry;
    gui::registerHydrologyDialogs([&](const std::string& name, std::function<QWidget*()> factory) {
        registry[name] = std::move(factory);
    });
    // Has to stop the test here: operator[] on an absent name would insert an empty function, and
    // calling that throws.
    ASSERT_EQ(registry.count("frmChemAccum"), 1u);
    QWidget* a = registry["frmChemAccum"]();
    QWidget* b = registry["frmChemAccum"]();
    ASSERT_NE(qobject_cast<frmChemAccum*>(a), nullptr);
    EXPECT_NE(a, b);
    gui::closeChild(a);
    gui::closeChild(b);
}

TEST_F(ChemAccumDialog, LayoutFitsTheForm) {
    ScopedMainWindow main;
    frmChemAccum* d = open();
    // FD8 brings up the p label and box, so the clipping check and the picture cover them too.
    d->optFD8->click();
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmChemAccum"));
}

}  // namespace
}  // namespace kuv::test
