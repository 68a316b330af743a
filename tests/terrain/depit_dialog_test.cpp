// The generic terrain-attribute dialog frmDepit: its design state and the
// six layouts the commands preset (pictured), the value box's validator, the
// Yes/No pair, the file dialog's answer for both boxes, which commands are
// enabled, hiding and closing, and the sample DEM's landform classes and
// composite relief model run through it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "conditioning/run_fill.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "dialogs/frmValue.h"
#include "host/recording_host.h"
#include "hydrology/run_derive_network.h"
#include "hydrology/run_flow_routing.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "terrain/frmDepit.h"
#include "terrain/local_attributes.h"
#include "terrain/register_terrain_dialogs.h"
#include "terrain/run_depit.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmDepit;

// Twips land on whole pixels of 15 twips.
::testing::AssertionResult nearTwips(int actual, int expected) {
    if (actual / 15 == expected / 15) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " twips, not " << expected;
}

class DepitDialog : public ::testing::Test {
  protected:
    DepitDialog() {
        host.setWorkingDirectory(dir.path());
        QPixmap icon(16, 16);
        icon.fill(Qt::darkGreen);
        main_.window->setWindowIcon(QIcon(icon));
        gui::registerTerrainDialogs([](const std::string& name, std::function<QWidget*()> factory) {
            gui::registerDialog(name, std::move(factory));
        });
        writeImageFile(dir / "ramp.dep", 3, 3, {0, 1, 2, 0, 1, 2, 0, 1, 2});
    }
    ~DepitDialog() override {
        gui::unregisterDialog("frmFlat");
        gui::unregisterDialog("frmDepit");
        gui::setModeQuery("frmDepit", nullptr);
        gui::setMainWindow(nullptr, nullptr);
        main_.window.reset();
        closeTopLevelWindows();
    }

    frmDepit* openCommand(const std::string& key) { return test::openCommand<frmDepit>(key); }

    TempDir dir;
    RecordingHost host;
    ScopedHost scope{host};
    ScopedKeepDialogsOpen keepOpenSetting_;
    ScopedMainWindow main_;
};

TEST_F(DepitDialog, DesignState) {
    auto* d = new frmDepit;
    gui::showChild(d);
    EXPECT_EQ(d->objectName(), "frmDepit");
    EXPECT_EQ(d->windowTitle(), "Remove Single-Pixel Pits");
    EXPECT_EQ(d->size(), QSize(gui::twips(4455), gui::twips(4470))) << "the designed client area";
    struct Place {
        QWidget* w;
        int left, top;
    };
    for (const Place& p :
         {Place{d->chkDiag, 360, 1920}, Place{d->frameMask, 300, 1920},
          Place{d->chkStats, 240, 1440}, Place{d->optNo, 2760, 240}, Place{d->optYes, 2040, 240},
          Place{d->txtStreamValue, 2520, 1080}, Place{d->txtMask, 120, 600},
          Place{d->Label2, 120, 240}, Place{d->Label1, 120, 1095}, Place{d->Frame3, 300, 1920},
          Place{d->Frame2, 300, 1080}, Place{d->cmdOK, 960, 3960}, Place{d->cmdExit, 2310, 3960},
          Place{d->Frame1, 300, 240}}) {
        EXPECT_TRUE(nearTwips(gui::topOf(p.w), p.top)) << p.w->objectName().toStdString();
    }
    EXPECT_TRUE(d->chkDiag->isHidden());
    EXPECT_TRUE(d->frameMask->isHidden());
    EXPECT_FALSE(d->Frame3->isEnabled());
    EXPECT_TRUE(d->optYes->isChecked());
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_TRUE(d->chkStats->isChecked());
    EXPECT_TRUE(d->txtStreamValue->alignment() & Qt::AlignRight);
    const DepitOptions o = d->options();
    EXPECT_EQ(o.Tag, "");
    EXPECT_EQ(o.unit, ElevationUnit::Meters);
    EXPECT_TRUE(o.optYes);
}

TEST_F(DepitDialog, TheSixLayoutsHoldTheirControlsAndArePictured) {
    struct Case {
        const char* key;
        const char* picture;
        int height;
        int buttonsTop;
        std::vector<const char*> shown;
    };
    const std::vector<Case> cases = {
        {"mnuRemovePits", "frmDepit_compact", 2975, 2040, {"Frame1", "Frame2"}},
        {"mnuGroup", "frmDepit_clump", 3375, 2320, {"chkDiag"}},
        {"mnuLC", "frmDepit_units", 3975, 3140, {"Frame3", "optFeet"}},
        {"mnuStreamOrder(0)", "frmDepit_full", -1, 3960, {"frameMask", "chkStats", "txtMask"}},
        {"mnuDistToOutlet", "frmDepit_units_options", -1, -1, {"Frame3", "frameMask", "optNo"}},
        {"mnuVisibility", "frmDepit_observer", -1, 2810, {"frameMask", "txtStreamValue"}},
    };
    for (const Case& c : cases) {
        QPointer<frmDepit> d = openCommand(c.key);
        ASSERT_TRUE(d) << c.key;
        if (c.height > 0) {
            EXPECT_TRUE(nearTwips(gui::dialogHeight(d), c.height)) << c.key;
        }
        if (c.buttonsTop > 0) {
            EXPECT_TRUE(nearTwips(gui::topOf(d->cmdOK), c.buttonsTop)) << c.key;
        }
        for (const char* name : c.shown)
            EXPECT_TRUE(gui::findControl(d, name)->isVisible()) << c.key << " " << name;
        EXPECT_TRUE(nothingClipped(d)) << c.key;
        EXPECT_TRUE(savePicture(gui::frameOf(d), c.picture));
        d->unload();
        settle();
    }
}

TEST_F(DepitDialog, EveryCommandIsEnabledExactlyWhenItsRowIsBuilt) {
    int built = 0, unbuilt = 0;
    const auto check = [&](const gui::OpenCommand& c, const std::string& key) {
        if (c.dialogClass != "frmDepit") return;
        const std::string word = gui::presetModeWord(c);
        EXPECT_NE(findDepitMode(word), nullptr) << key << " presets a word of the table";
        EXPECT_EQ(gui::isCommandAvailable(c), isDepitModeBuilt(word)) << key;
        ++(isDepitModeBuilt(word) ? built : unbuilt);
    };
    for (const gui::TopMenu& m : gui::menuTables())
        for (const gui::MenuRow& r : m.rows) check(r.open, r.key());
    for (const gui::ToolbarRow& r : gui::toolbarTable()) check(r.open, r.name);
    EXPECT_GT(built, 0);
    // Every row of the mode table is built now.
    EXPECT_EQ(unbuilt, 0);
    EXPECT_TRUE(gui::isCommandAvailable(*menuCommand("mnuRemovePeaks"))) << "tag set after show";
    EXPECT_TRUE(gui::isCommandAvailable(*menuCommand("mnuFindDep")));
    EXPECT_TRUE(gui::isCommandAvailable(*menuCommand("mnuGroup")));
    // The stream-network commands and the stream-order button.
    for (const char* key :
         {"mnuStreamOrder(0)", "mnuStreamOrder(1)", "mnuSc", "mnuIndexNum(0)", "mnuDistToOutlet"})
        EXPECT_TRUE(gui::isCommandAvailable(*menuCommand(key))) << key;
    for (const gui::ToolbarRow& r : gui::toolbarTable())
        if (r.name == std::string("imgSO")) {
            EXPECT_TRUE(gui::isCommandAvailable(r.open));
        }
    for (const char* key : {"mnuIndexNum(1)", "mnuIndexNum(2)"})
        EXPECT_TRUE(gui::isCommandAvailable(*menuCommand(key))) << key;
}

TEST_F(DepitDialog, TheValueBoxTakesOnlyASignedDecimalNumber) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"-1.5a.2", "-1.52"}, {"-99999", "-99999"}, {"-", "-"}, {".", "."},
        {"+12", "+12"},       {"1-2", "12"},        {"x", ""},
    };
    auto* d = new frmDepit;
    gui::showChild(d);
    d->frameMask->show();
    for (const Case& c : cases) {
        d->txtStreamValue->clear();
        QTest::keyClicks(d->txtStreamValue, c.typed);
        EXPECT_EQ(d->txtStreamValue->text().toStdString(), c.kept) << c.typed;
    }
    EXPECT_TRUE(host.messages.empty()) << "no message box per key";
}

TEST_F(DepitDialog, YesAndNoShowAndHideTheMaskControls) {
    QPointer<frmDepit> d = openCommand("mnuDistToOutlet");
    ASSERT_TRUE(d);
    d->optNo->click();
    for (QWidget* w : {static_cast<QWidget*>(d->txtMask), static_cast<QWidget*>(d->cmdOpen2),
                       static_cast<QWidget*>(d->txtStreamValue), static_cast<QWidget*>(d->Label1)})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(d->Label2->isVisible());
    d->optYes->click();
    for (QWidget* w : {static_cast<QWidget*>(d->txtMask), static_cast<QWidget*>(d->cmdOpen2),
                       static_cast<QWidget*>(d->txtStreamValue), static_cast<QWidget*>(d->Label1)})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
}

TEST_F(DepitDialog, TheFileDialogsAnswerGoesToTheBoxThatAsked) {
    writeTextFile(dir / "lines.vtr", "");
    const auto answer = [](const std::string& file) {
        gui::frmDialog* f = gui::frmDialog::current();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->selectFile(file)) << file;
        f->doYourThing();
        settle();
    };
    QPointer<frmDepit> d = openCommand("mnuStreamOrder(0)");
    ASSERT_TRUE(d);
    d->cmdOpenFile->click();
    answer("ramp.dep");
    EXPECT_EQ(d->txtDEM->text(), "ramp");
    EXPECT_EQ(d->txtMask->text(), "");
    EXPECT_EQ(d->whichBox, "");
    d->cmdOpen2->click();
    answer("ramp.dep");
    EXPECT_EQ(d->txtMask->text(), "ramp");
    d->unload();
    settle();

    QPointer<frmDepit> tin = openCommand("mnuInterpMnu(0)");
    ASSERT_TRUE(tin);
    EXPECT_EQ(tin->windowTitle(), "Create TIN");
    EXPECT_EQ(gui::depitFileFilter(tin->windowTitle()), "|KUV Vector File (*.vtr)|");
    tin->cmdOpenFile->click();
    answer("lines.vtr");
    EXPECT_EQ(tin->txtDEM->text(), "lines") << "\".vtr\" is removed for the input box";
}

TEST_F(DepitDialog, ADoubleClickInAFileBoxAsksForThatBox) {
    const auto answer = [](const std::string& file) {
        gui::frmDialog* f = gui::frmDialog::current();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->selectFile(file)) << file;
        f->doYourThing();
        settle();
    };
    QPointer<frmDepit> d = openCommand("mnuStreamOrder(0)");
    ASSERT_TRUE(d);
    QTest::mouseDClick(d->txtDEM, Qt::LeftButton);
    answer("ramp.dep");
    EXPECT_EQ(d->txtDEM->text(), "ramp");
    EXPECT_EQ(d->txtMask->text(), "");
    d->txtDEM->clear();
    QTest::mouseDClick(d->txtMask, Qt::LeftButton);
    answer("ramp.dep");
    EXPECT_EQ(d->txtMask->text(), "ramp");
    EXPECT_EQ(d->txtDEM->text(), "");
    EXPECT_EQ(gui::frmDialog::current(), nullptr);
}

TEST_F(DepitDialog, ARefusedRunLeavesTheDialogAndAValidatedOneClosesIt) {
    QPointer<frmDepit> d = openCommand("mnuRemovePits");
    ASSERT_TRUE(d);
    d->txtDEM->setText("nothere");
    d->txtOutput->setText("out");
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_TRUE(gui::frameOf(d)->isVisible());
    EXPECT_EQ(host.messageTexts().back(), "DEM file does not exist.");
    d->txtDEM->setText("ramp");
    d->cmdOK->click();
    settle();
    EXPECT_FALSE(d);
    EXPECT_TRUE(fs::exists(dir / "out.dep"));
}

TEST_F(DepitDialog, TheSampleDemsLandformsAndCompositeRelief) {
    const char* programFolder = std::getenv("KUV_PROGRAM_FOLDER");
    if (!programFolder) GTEST_SKIP() << "KUV_PROGRAM_FOLDER is not set";
    const fs::path samples = fs::path(programFolder) / "Samples";
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"}) fs::copy_file(samples / f, dir / f);
    for (const auto& [key, out] :
         {std::pair{"mnuLC", "landforms"}, std::pair{"mnuIlluminate", "relief"}}) {
        QPointer<frmDepit> d = openCommand(key);
        ASSERT_TRUE(d);
        d->txtDEM->setText("sample_dem");
        d->txtOutput->setText(out);
        d->cmdOK->click();
        settle();
        EXPECT_FALSE(d) << key;
        EXPECT_TRUE(fs::exists(dir / (std::string(out) + ".kuv"))) << key;
        EXPECT_EQ(fs::file_size(dir / (std::string(out) + ".kuv")),
                  fs::file_size(dir / "sample_dem.kuv"));
    }
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messageTexts());
    ASSERT_EQ(host.sharedTexts.size(), 1u);
}

TEST_F(DepitDialog, EveryBuiltCommandRunsOnTheSampleDem) {
    const char* programFolder = std::getenv("KUV_PROGRAM_FOLDER");
    if (!programFolder) GTEST_SKIP() << "KUV_PROGRAM_FOLDER is not set";
    const fs::path samples = fs::path(programFolder) / "Samples";
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"}) fs::copy_file(samples / f, dir / f);
    // The stream tools take the filled DEM and a network derived from it.
    FillOptions fill;
    fill.demName = "sample_dem";
    fill.outputName = "filled";
    ASSERT_TRUE(runFill(fill));
    FlowRoutingOptions flow;
    flow.demName = "filled";
    ASSERT_TRUE(runFlowRouting(flow));
    DeriveNetworkOptions network;
    network.method = NetworkMethod::OandM;
    network.demName = "filled";
    network.scaName = "filled_D8_SCA";
    network.slopeName = "filled";
    network.outputName = "net";
    network.threshold = network.threshold2 = "5000";
    network.minLength = "5";
    ASSERT_TRUE(runDeriveNetwork(network));
    // The link modes take the network's link numbers.
    DepitOptions linkIndex;
    linkIndex.Tag = "Stream Link Index";
    linkIndex.txtDEM = "filled";
    linkIndex.txtOutput = "links";
    linkIndex.txtMask = "net";
    linkIndex.txtStreamValue = "1";
    ASSERT_TRUE(runDepit(linkIndex));
    const std::vector<std::string> linkWords = {"Average Channel Slope", "Channel Length"};
    const std::vector<std::string> streamWords = {"stream mag", "stream order",
                                                  "Channel Link Classification",
                                                  "Stream Link Index", "Distance to Outlet"};
    int ran = 0;
    std::size_t reports = 0;
    std::map<std::string, std::string> outputOf;  // command key → output name
    const auto runCommand = [&](const gui::OpenCommand& open, const std::string& key, bool useNo) {
        const std::string word = gui::presetModeWord(open);
        const bool stream =
            std::find(streamWords.begin(), streamWords.end(), word) != streamWords.end();
        host.clear();
        QPointer<frmDepit> d = qobject_cast<frmDepit*>(gui::openTool(open));
        ASSERT_TRUE(d) << key;
        settle();
        const std::string out = "out_" + std::to_string(ran++);
        outputOf[key] = out;
        d->txtDEM->setText(stream ? "filled" : "sample_dem");
        d->txtOutput->setText(QString::fromStdString(out));
        if (stream) {
            d->txtMask->setText("net");
            d->txtStreamValue->setText("1");
        }
        if (std::find(linkWords.begin(), linkWords.end(), word) != linkWords.end()) {
            d->txtDEM->setText("filled");
            d->txtMask->setText("links");
            d->txtStreamValue->setText("0");
        }
        if (word == "Elevation Above Target") {
            d->txtMask->setText("net");
            d->txtStreamValue->setText("1");
        }
        if (useNo) d->optNo->click();
        d->cmdOK->click();
        settle();
        EXPECT_FALSE(d) << key << " closes after its run";
        EXPECT_TRUE(host.messages.empty())
            << key << ": " << ::testing::PrintToString(host.messageTexts());
        if (word == "local drainage direction network") {
            EXPECT_GT(fs::file_size(dir / (out + ".vtr")), 40u) << key;
        } else {
            EXPECT_EQ(fs::file_size(dir / (out + ".kuv")), fs::file_size(dir / "sample_dem.kuv"))
                << key;
        }
        EXPECT_FALSE(host.statusVisible()) << key;
        reports += host.reports.size();
    };
    for (const gui::TopMenu& m : gui::menuTables()) {
        for (const gui::MenuRow& r : m.rows) {
            if (r.open.dialogClass != "frmDepit" || !gui::isCommandAvailable(r.open)) continue;
            // Split RGB takes a colour composite; its own tests cover it.
            if (gui::presetModeWord(r.open) == "Split RGB") continue;
            // Create TIN takes a vector file; the TIN tests run it.
            if (gui::presetModeWord(r.open) == "Create TIN") continue;
            // The visibility index grows with the square of the cells; its
            // own tests run it on small DEMs.
            if (gui::presetModeWord(r.open) == "Visibility Index") continue;
            runCommand(r.open, r.key(), false);
            if (gui::presetModeWord(r.open) == "Distance to Outlet")
                runCommand(r.open, r.key() + " without a mask", true);
        }
    }
    EXPECT_EQ(ran, 34);
    // Strahler order, Shreve magnitude, the link classes and the link slope
    // and length report their statistics (ticked by default); the link
    // index and the flow-path length have no report.
    EXPECT_EQ(reports, 5u);
    // The results on the network: order, magnitude and link numbers on
    // exactly its cells, the largest magnitude above the largest order, and
    // a masked flow-path length of 0 on the network and more off it.
    const std::vector<float> net = readDataFile(dir / "net.kuv");
    const auto data = [&](const std::string& key) {
        return readDataFile(dir / (outputOf.at(key) + ".kuv"));
    };
    const std::vector<float> order = data("mnuStreamOrder(0)"), mag = data("mnuStreamOrder(1)"),
                             link = data("mnuIndexNum(0)"), masked = data("mnuDistToOutlet"),
                             unmasked = data("mnuDistToOutlet without a mask");
    ASSERT_EQ(order.size(), net.size());
    std::size_t streamCells = 0;
    for (std::size_t i = 0; i < net.size(); ++i) {
        const bool stream = net[i] == 1.0f;
        streamCells += stream;
        EXPECT_EQ(order[i] > 0.0f, stream) << i;
        EXPECT_EQ(mag[i] > 0.0f, stream) << i;
        EXPECT_EQ(link[i] > 0.0f, stream) << i;
        if (stream) {
            EXPECT_EQ(masked[i], 0.0f) << i;
        }
    }
    EXPECT_GT(streamCells, 0u);
    EXPECT_GT(*std::max_element(mag.begin(), mag.end()),
              *std::max_element(order.begin(), order.end()));
    EXPECT_GT(*std::max_element(masked.begin(), masked.end()), 0.0f);
    EXPECT_GT(*std::max_element(unmasked.begin(), unmasked.end()),
              *std::max_element(masked.begin(), masked.end()));
}

TEST_F(DepitDialog, TheKeyWindowKeepsItsSizeOnEveryRun) {
    for (int k = 0; k < 2; ++k) {
        gui::frmValue* w =
            gui::frmValue::showSharedText(landformKeyText(), kLandformKeyWidth, kLandformKeyHeight);
        settle();
        EXPECT_TRUE(nearTwips(gui::dialogWidth(w), kLandformKeyWidth));
        EXPECT_TRUE(nearTwips(gui::dialogHeight(w), kLandformKeyHeight));
        EXPECT_EQ(w->tag(), "");
        EXPECT_EQ(w->editorText(), landformKeyText());
        EXPECT_EQ(w->caption(), "ASCII Text Editor");
        if (k == 1) {
            EXPECT_TRUE(savePicture(gui::frameOf(w), "landform_key"));
        }
    }
    // Closed (the changed key is not saved), the next key loads a new window.
    QPointer<gui::frmValue> first =
        qobject_cast<gui::frmValue*>(gui::existingSharedDialog("frmValue"));
    ASSERT_TRUE(first);
    host.queueAnswer(MessageAnswer::No);
    gui::closeChild(first);
    settle();
    EXPECT_FALSE(first);
    gui::frmValue* again =
        gui::frmValue::showSharedText(landformKeyText(), kLandformKeyWidth, kLandformKeyHeight);
    settle();
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(nearTwips(gui::dialogWidth(again), kLandformKeyWidth));
}

}  // namespace
}  // namespace kuv::test
