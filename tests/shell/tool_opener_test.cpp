// The opening sequence through the menus: each item opens its dialog class
// with its presets and placement; new and shared instances; the display
// guard; a minimised shared dialog; the mode word kept per instance.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <memory>
#include <optional>

#include "dialogs/app_context.h"
#include "menus_fixture.h"
#include "settings/shared_flags.h"
#include "shell/main_menus.h"
#include "shell/tool_opener.h"

namespace kuv::gui {
namespace {

using kuv::test::FakeForm;
using kuv::test::formCount;
using kuv::test::forms;
using kuv::test::lastForm;

// Tries the widget kinds in turn, since Qt has no common text property for them: a group box
// answers with its title, the others with their text. Check boxes, option buttons and push buttons
// all go through the QAbstractButton branch. Null or any other widget gives an empty string, as
// qobject_cast passes null through.
QString textOf(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

// Anything that is not a button, null included, reads as unchecked, so a caller that must know the
// control exists has to check that separately.
bool isChecked(QWidget* w) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    return b && b->isChecked();
}

// Special values of Case::top. They are negative so that they cannot be mistaken for the
// placements in the table, which are positive twips.
constexpr int kClientCentre = -1;
constexpr int kNotPlaced = -2;

// One menu item and what its dialog must look like after opening. It is an aggregate filled by
// position; the defaults let a row stop after dialogClass, and whatever a row leaves out is not
// checked, except `top`, which is checked for each row.
struct Case {
    const char* item;
    // -1 for an item addressed by its name alone; 0 and up selects one of several items that share
    // a name, such as mnuLandPos with 0, 3, 4 and 5.
    int index;
    const char* dialogClass;
    // Null means the title is not compared; the same holds for `tag`.
    const char* caption = nullptr;
    const char* tag = nullptr;
    // Control name and expected text, read through textOf(), so a group box is compared by its
    // title.
    std::vector<std::pair<const char*, const char*>> texts = {};
    // Control name and whether it shows within its form; a control also counts as hidden when a
    // frame around it is hidden.
    std::vector<std::pair<const char*, bool>> visible = {};
    std::vector<std::pair<const char*, bool>> enabled = {};
    std::vector<std::pair<const char*, bool>> checked = {};
    // Control name and its y. Qt counts y from the parent widget, so for a control inside a frame
    // the number is the distance from the frame's top, not from the dialog's.
    std::vector<std::pair<const char*, int>> tops = {};  // twips
    int height = 0;                                      // twips, 0: not checked
    int width = 0;                                       // twips, 0: not checked
    // Distance from the top in twips, or kClientCentre or kNotPlaced. Rows that say nothing expect
    // the usual 1000.
    int top = 1000;                                      // placement
};

// Fields are positional, so a row that needs a late field fills the earlier ones with {} or 0: in
// the mnuOverlay row the five {} skip the control lists, 0, 0 leaves height and width unchecked,
// and 500 is the top. The rows run in this order in one window and their dialogs stay open, so
// each row must be one that creates a new instance; a second row reaching an already open shared
// dialog would fail the count.
std::vector<Case> cases() {
    // Height of frmDepit when its layout is neither shortened nor extended. The rows that expect
    // 1095 more show Frame3 and frameMask together, with frameMask below at 3120; mnuStreamOrder
    // hides Frame3 and moves frameMask up to 1920, so there the designed height is enough.
    const int designed = kuv::test::kDepitHeight;
    return {
        // Pre-processing and Image Processing: the short layout.
        {"mnuRemovePits",
         -1,
         "frmDepit",
         "Remove Single-Pixel Pits",
         "Depit DEM",
         {{"Frame1", "Input DEM:"}, {"Frame2", "Output Name:"}},
         {{"Frame3", false}},
         {},
         {},
         {{"cmdOK", 2040}, {"cmdExit", 2040}},
         2975},
        {"mnuInterpMnu",
         0,
         "frmDepit",
         "Create TIN",
         "Create TIN",
         {{"Frame1", "Input Vector File Name:"}, {"Frame2", "Output File Name:"}},
         {{"Frame3", false}},
         {},
         {},
         {{"cmdOK", 2040}},
         2975},
        {"mnuRemovePeaks",
         -1,
         "frmDepit",
         "Remove Single-Pixel Peaks",
         "remove peaks",
         {{"Frame2", "Output Name:"}},
         {{"Frame3", false}},
         {},
         {},
         {{"cmdExit", 2040}},
         2975},
        {"mnuRound",
         -1,
         "frmDepit",
         "Round Values",
         "Round Values",
         {{"Frame1", "Input DEM:"}, {"Frame2", "Output File Name:"}},
         {},
         {},
         {},
         {},
         2975},
        {"mnuComposite",
         1,
         "frmDepit",
         "Split RGB Colour Composite",
         "Split RGB",
         {{"Frame1", "Input Image:"}, {"Frame2", "Output Name:"}},
         {{"Frame3", false}},
         {},
         {},
         {},
         2975},
        {"mnuUpdate", -1, "frmDataGrid", nullptr, nullptr, {}, {}, {}, {}, {}, 0, 0, kNotPlaced},
        // Statistical and GIS Analysis.
        {"mnuZScores",
         -1,
         "frmDepit",
         "Convert to Z-Scores",
         "Convert to Z-Scores",
         {{"Frame1", "Input Image Name:"}, {"Frame2", "Output File Name:"}},
         {{"Frame3", false}},
         {},
         {},
         {{"cmdOK", 2040}},
         2975},
        {"mnuGroup",
         -1,
         "frmDepit",
         "Clump",
         "group",
         {{"Frame1", "Input Image:"}, {"Frame2", "Output File Name:"}},
         {{"Frame3", false}, {"chkDiag", true}},
         {},
         {{"chkDiag", true}},
         {{"cmdOK", 2320}, {"cmdExit", 2320}},
         3375},
        {"mnuOverlay", -1, "frmOverlay", nullptr, nullptr, {}, {}, {}, {}, {}, 0, 0, 500},
        {"mnuRasterModeller", -1, "frmCalc", nullptr, nullptr, {}, {}, {}, {}, {}, 6435, 8910},
        {"mnuSpread",
         -1,
         "frmSpread",
         "Spread (Distance)",
         nullptr,
         {{"Frame1", "Input Seeding Image:"}},
         {{"optIso", true}, {"optNoniso", true}, {"txtFriction", false}},
         {},
         {{"optIso", true}, {"optNoniso", false}},
         {{"cmdOK", 3240}},
         kuv::test::kSpreadHeight},
        {"mnuCostAccum",
         -1,
         "frmSpread",
         "Cost Accumulation",
         nullptr,
         {{"Frame1", "Source Image:"},
          {"Frame3", "Cost Surface Image"},
          {"Frame2", "Output Name:"}},
         {{"optIso", false},
          {"optNoniso", false},
          {"txtFriction", true},
          {"cmdOpen2", true},
          {"Label1", false}},
         {},
         {{"optNoniso", true}, {"optIso", false}},
         {{"Frame1", 120},
          {"Frame3", 960},
          {"Frame2", 1800},
          {"txtFriction", 240},
          {"cmdOpen2", 240},
          {"cmdOK", 2640},
          {"cmdExit", 2640}},
         3565},
        {"mnuSubPA",
         0,
         "frmPatternAnalysis",
         nullptr,
         nullptr,
         {},
         {},
         {},
         {{"optDominantNeighbour", true}, {"optPerimeter", false}}},
        {"mnuSubPA",
         1,
         "frmPatternAnalysis",
         nullptr,
         nullptr,
         {},
         {},
         {},
         {{"optPerimeter", true}}},
        {"mnuSubPA", 2, "frmArea", nullptr, nullptr},
        // Terrain Analysis: primary attributes.
        {"mnuMaxDownSlope",
         -1,
         "frmDepit",
         "maximum downslope slope",
         "maximum downward slope",
         {{"Frame2", "Output File Name:"}},
         {{"Frame3", false}},
         {},
         {},
         {{"cmdOK", 2040}},
         2975},
        {"mnuSlope",
         3,
         "frmFlat",
         nullptr,
         nullptr,
         {},
         {},
         {},
         {{"optProfileCurv", true}, {"optSlope", false}}},
        {"mnuHS",
         -1,
         "frmFlat",
         nullptr,
         nullptr,
         {{"txtSunAngle", "45"}},
         {{"txtSunAngle", true}, {"Label2", true}},
         {},
         {{"optShadedRelief", true}}},
        {"mnuPFD",
         -1,
         "frmCatchmentArea",
         nullptr,
         nullptr,
         {},
         {},
         {{"checkLnCA", false},
          {"checkUCA", false},
          {"checkSCA", false},
          {"checkNUE", false},
          {"optSpeed", false},
          {"optMemory", false}},
         {{"checkCA", false}, {"checkPointer", true}, {"checkSCA", false}, {"chkDA", false}},
         {},
         0,
         0,
         750},
        {"mnuFlow",
         0,
         "frmCatchmentArea",
         nullptr,
         nullptr,
         {},
         {},
         {},
         {{"checkCA", true}, {"checkPointer", false}},
         {},
         0,
         0,
         750},
        {"mnuFlow",
         1,
         "frmCatchmentArea",
         nullptr,
         nullptr,
         {},
         {},
         {{"checkLnCA", true}, {"checkUCA", true}, {"checkSCA", true}, {"optSpeed", true}},
         {{"chkDA", true}, {"checkCA", false}, {"checkSCA", true}},
         {},
         0,
         0,
         750},
        {"mnuElevPercentile",
         -1,
         "frmFilter",
         nullptr,
         nullptr,
         {{"Frame2", "Output File Name:"}},
         {},
         {},
         {{"optPercentile", true}, {"optMean", false}}},
        {"mnuWatershed", -1, "frmWatershed", nullptr, nullptr, {}, {}, {}, {}, {}, 0, 0, 500},
        {"mnuDistToOutlet",
         -1,
         "frmDepit",
         "Distance to Outlet/Stream",
         "Distance to Outlet",
         {{"Label1", "Background/stream Value:"},
          {"Label2", "Use basin/stream mask?"},
          {"Frame2", "Output File Name:"}},
         {{"Frame3", true},
          {"frameMask", true},
          {"chkStats", false},
          {"optYes", true},
          {"optNo", true}},
         {{"Frame3", true}},
         {},
         {{"frameMask", 3120}, {"cmdOK", 5130}, {"cmdExit", 5130}},
         designed + 1095},
        {"mnuMUS",
         -1,
         "frmDepit",
         "Mean Upslope Slope",
         "mean upslope slope",
         {},
         {{"Frame3", true}, {"frameMask", false}},
         {{"Frame3", true}},
         {},
         {{"cmdOK", 3960}},
         designed},
        {"mnuVisibility",
         -1,
         "frmDepit",
         "Visibility Index",
         "Visibility Index",
         {{"Label1", "Observer's height (m):"}, {"txtStreamValue", "1.75"}},
         {{"Frame3", false},
          {"chkStats", false},
          {"frameMask", true},
          {"Label1", true},
          {"txtStreamValue", true},
          {"Label2", false},
          {"optYes", false},
          {"optNo", false},
          {"txtMask", false},
          {"cmdOpen2", false}},
         {{"Frame3", true}},
         {},
         {{"Label1", 240}, {"txtStreamValue", 240}, {"cmdOK", 2810}, {"cmdExit", 2810}},
         3905},
        {"mnuLandPos",
         0,
         "frmLandscapePosition",
         "Elevation Above Pit Cell",
         "elevation above pit",
         {},
         {{"Frame3", false}, {"Frame4", false}},
         {},
         {},
         {{"Frame2", 960}, {"cmdOK", 1795}, {"cmdExit", 1795}},
         kuv::test::kLandscapeHeight - 845},
        {"mnuLandPos",
         3,
         "frmLandscapePosition",
         "Elevation Relative to Watershed min and max",
         "elevation relative to watershed min and max",
         {{"Frame3", "Input Watershed Image:"}},
         {{"Frame3", true}, {"Frame4", false}},
         {},
         {},
         {{"Frame2", 1800}, {"cmdOK", 2640}},
         kuv::test::kLandscapeHeight},
        {"mnuLandPos",
         4,
         "frmLandscapePosition",
         "Elevation Relative to Channel and Divide",
         "elevation relative to channel and divide",
         {{"Frame3", "Input Channel Image:"}},
         {{"Frame3", true}, {"Frame4", false}},
         {},
         {},
         {{"Frame2", 1800}}},
        {"mnuLandPos",
         5,
         "frmDepit",
         "Elevation Above Target",
         "Elevation Above Target",
         {{"Label1", "Target Value:"}, {"Label2", "Target Image Name:"}},
         {{"Frame3", true},
          {"frameMask", true},
          {"optYes", false},
          {"optNo", false},
          {"chkStats", false}},
         {},
         {},
         {{"frameMask", 3120}, {"cmdOK", 5130}},
         designed + 1095},
        // Terrain Analysis: compound attributes, depressions, networks.
        {"mnuWI",
         2,
         "frmSTA",
         nullptr,
         nullptr,
         {},
         {},
         {},
         {{"checkLS", true}, {"checkWI", false}, {"checkRSP", false}}},
        {"mnuLC",
         -1,
         "frmDepit",
         "Landform Classification",
         "landClass",
         {{"Frame2", "Output File Name:"}},
         {{"Frame3", true}},
         {{"Frame3", true}},
         {},
         {{"cmdOK", 3140}, {"cmdExit", 3140}},
         3975},
        {"mnuIlluminate",
         -1,
         "frmDepit",
         "Composite Relief Model",
         "composite relief model",
         {},
         {{"Frame3", true}},
         {{"Frame3", true}},
         {},
         {{"cmdOK", 3140}},
         3975},
        {"mnuFindDep",
         -1,
         "frmDepit",
         "Find Depressions",
         "Find depressions",
         {{"Frame1", "Input DEM Name:"}, {"Frame2", "Output File Name:"}},
         {{"Frame3", false}},
         {},
         {},
         {{"cmdOK", 2040}},
         2975},
        {"mnuDepthInSink",
         -1,
         "frmDepit",
         "Depth In Sink",
         "Depth In Sink",
         {{"Frame1", "Input DEM Name:"}},
         {{"Frame3", false}},
         {},
         {},
         {{"cmdOK", 2040}},
         2975},
        {"mnuDeriveNetwork", -1, "frmDN", nullptr, nullptr, {}, {}, {}, {}, {}, 0, 0, 500},
        {"mnuStreamOrder",
         0,
         "frmDepit",
         "Strahler Stream Order",
         "stream order",
         {{"Label2", "Stream File Name:"},
          {"Label1", "Value of Streams:"},
          {"chkStats", "Generate network statistics"}},
         {{"Frame3", false},
          {"frameMask", true},
          {"optYes", false},
          {"optNo", false},
          {"chkStats", true},
          {"txtMask", true},
          {"txtStreamValue", true}},
         {},
         {{"chkStats", true}},
         {{"frameMask", 1920}, {"cmdOK", 3960}},
         designed},
        {"mnuSc",
         -1,
         "frmDepit",
         "Stream Classification",
         "Channel Link Classification",
         {},
         {{"frameMask", true}, {"chkStats", true}},
         {},
         {},
         {},
         designed},
        {"mnuIndexNum",
         0,
         "frmDepit",
         "Stream Link Index",
         "Stream Link Index",
         {{"Label2", "Stream File Name:"}},
         {{"frameMask", true}, {"chkStats", false}},
         {},
         {},
         {},
         designed},
        {"mnuIndexNum",
         2,
         "frmDepit",
         "Channel Length",
         "Channel Length",
         {{"Label2", "Stream link index image:"},
          {"Label1", "Background Value"},
          {"chkStats", "Generate text output?"}},
         {{"chkStats", true}, {"optYes", false}},
         {},
         {{"chkStats", true}, {"optYes", true}},
         {},
         designed},
        {"mnuStreamVec", -1, "frmStreamVec", nullptr, nullptr, {}, {}, {}, {}, {}, 0, 0, 500},
        {"mnuDrainPath",
         -1,
         "frmCostPath",
         "Drainage Path Analysis",
         nullptr,
         {{"Frame3", "DEM Name:"}, {"Frame1", "Source Image Name:"}}},
        // File, Display and Help.
        {"mnuFileAtts", -1, "frmFileAtts", nullptr, nullptr, {}, {}, {}, {}, {}, 5805, 9480},
        {"mnuTextEdit", -1, "frmValue", nullptr, "", {}, {}, {}, {}, {}, 0, 0, kClientCentre},
        {"mnuEOL", -1, "frmDEMFormat", nullptr, nullptr, {}, {}, {}, {}, {}, 0, 0, 750},
        {"mnuArcBintoT",
         -1,
         "frmIE",
         nullptr,
         nullptr,
         {{"txtPattern", "*.hdr"}},
         {},
         {},
         {{"optArcBintoT", true}, {"optGtoT", false}},
         {},
         0,
         0,
         750},
        {"mnuIdrisiVecImport",
         -1,
         "frmIEVec",
         nullptr,
         nullptr,
         {},
         {},
         {},
         {{"optItoT", true}},
         {},
         0,
         0,
         750},
        {"mnuExBitmap", -1, "frmDisplay", "Export KUV Image as Bitmap", "1"},
        {"mnuComposition",
         -1,
         "frmNewImage",
         "Save Composition As",
         nullptr,
         {{"Frame2", "Composition File Name"}}},
        {"mnuPalette", -1, "frmPalette", nullptr, nullptr, {}, {}, {}, {}, {}, 4170, 7800},
        {"mnuContents", -1, "frmHelp", nullptr, nullptr, {}, {}, {}, {}, {}, 7470, 10575},
    };
}

class OpenerTest : public kuv::test::StandInShellTest {
  protected:
    // The base class goes first because the menus are built on the `main` it provides. The lambdas
    // capture `this` and read or change the fields when they are called, not when the hooks are
    // set up.
    void SetUp() override {
        StandInShellTest::SetUp();
        MenuHooks hooks;
        hooks.toolbarStrip = main->strip;
        hooks.scaleBarOff = [this] { ++scaleBarOffs; };
        hooks.gridOff = [this] { ++gridOffs; };
        hooks.imageWindowCount = [this] { return imageWindows; };
        menus = new MainMenus(&main->window, hooks);
    }
    // The settings query is set through a free function and so is not tied to this fixture;
    // without the reset, a query installed by one test would still decide settingsOpen() in the
    // next one.
    void TearDown() override {
        StandInShellTest::TearDown();
        setSettingsOpenQuery(nullptr);
    }

    // Chooses the item and then looks the form up by class, because the trigger itself hands none
    // back. The class passed must be the one the item opens, otherwise the lookup answers for an
    // unrelated form.
    FakeForm* open(const char* item, int index, const char* dialogClass) {
        menus->trigger(item, index);
        return lastForm(dialogClass);
    }

    MainMenus* menus = nullptr;
    // Raised only by the hooks, so the counters show that a menu item took the switch-off path
    // instead of opening its dialog.
    int scaleBarOffs = 0;
    int gridOffs = 0;
    int imageWindows = 0;
};

// Runs the whole table through one set of menus, without closing anything between rows. This also
// shows that presets reach the new instance while earlier dialogs of the same class, many of them
// frmDepit, are still open.
TEST_F(OpenerTest, EachItemOpensItsDialogWithItsPresetsAndPlacement) {
    for (const Case& c : cases()) {
        // All rows share one test, so the trace names the failing one, for example "mnuFlow(1)".
        SCOPED_TRACE(std::string(c.item) + "(" + std::to_string(c.index) + ")");
        // Earlier rows leave their dialogs open, so only the difference to this count tells
        // whether the row created one.
        const int before = formCount(c.dialogClass);
        // Items that image windows enable are enabled as they would be.
        QAction* action = menus->action(c.item, c.index);
        // The action is dereferenced next, so a wrong item name has to stop the test here.
        ASSERT_NE(action, nullptr);
        // Only rows the menu table itself declares disabled are switched on by hand. An item
        // declared enabled whose action is disabled anyway still fails the assertion below.
        if (!menus->row(c.item, c.index)->enabled) action->setEnabled(true);
        ASSERT_TRUE(action->isEnabled());
        FakeForm* f = open(c.item, c.index, c.dialogClass);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(formCount(c.dialogClass), before + 1);
        // Placement and outer size belong to the frame, while title, tag and controls are read
        // from the form inside it.
        QWidget* frame = frameOf(f);
        EXPECT_TRUE(frame->isVisible());
        // The null test is needed: comparing a std::string with a null char pointer is undefined.
        if (c.caption) {
            EXPECT_EQ(f->windowTitle().toStdString(), c.caption);
        }
        if (c.tag) {
            EXPECT_EQ(tag(f).toStdString(), c.tag);
        }
        for (auto [name, text] : c.texts) {
            QWidget* w = findControl(f, name);
            // textOf() would turn a missing control into an empty string; stopping here reports
            // the control's name instead.
            ASSERT_NE(w, nullptr) << name;
            EXPECT_EQ(textOf(w).toStdString(), text) << name;
        }
        for (auto [name, on] : c.visible) {
            ASSERT_NE(findControl(f, name), nullptr) << name;
            // isVisibleTo(f) looks at the hidden state of the control and of the parents between
            // it and the form, so it does not depend on whether the window is really on screen.
            EXPECT_EQ(findControl(f, name)->isVisibleTo(f), on) << name;
        }
        // isEnabled() also takes the parents into account: a control in a disabled frame reads as
        // disabled. The names in `enabled` and `tops` are dereferenced directly and must exist on
        // the form.
        for (auto [name, on] : c.enabled) EXPECT_EQ(findControl(f, name)->isEnabled(), on) << name;
        for (auto [name, on] : c.checked) EXPECT_EQ(isChecked(findControl(f, name)), on) << name;
        // Expected values are twips and widgets use pixels. At the 15 twips per pixel used in this
        // test, a top of 2040 is y 136.
        for (auto [name, t] : c.tops) EXPECT_EQ(findControl(f, name)->y(), twips(t)) << name;
        if (c.height) {
            EXPECT_EQ(frame->height(), twips(c.height));
        }
        if (c.width) {
            EXPECT_EQ(frame->width(), twips(c.width));
        }
        if (c.top == kNotPlaced) {
            // The dialog must not sit at the standard place. Only both coordinates together count,
            // since one of them may match by coincidence.
            EXPECT_FALSE(frame->x() == main->standardLeft(frame->width()) &&
                         frame->y() == twips(1000));
            // Equal cache keys mean that both icons refer to the same contents, so the dialog
            // carries the main window's icon.
            EXPECT_EQ(f->windowIcon().cacheKey(), main->window.windowIcon().cacheKey());
        } else if (c.top == kClientCentre) {
            // Repeats the centring in twips with float halves and drops the fraction only at the
            // end. With a client of 601 pixels and a frame of 400: 9015 / 2 - 6000 / 2 = 1507.5
            // twips, or 100.5 pixels, so y is 100. Truncation goes towards zero, so a frame taller
            // than the area by the same amount gives -100, not -101.
            const int client = main->area->viewport()->height() * 15;
            const float top = client / 2.0f - frame->height() * 15 / 2.0f;
            EXPECT_EQ(frame->y(), static_cast<int>(std::trunc(top / 15)));
            // Only the vertical position is centred this way; horizontally the usual rule holds.
            EXPECT_EQ(frame->x(), main->standardLeft(frame->width()));
        } else {
            EXPECT_EQ(frame->x(), main->standardLeft(frame->width()));
            EXPECT_EQ(frame->y(), twips(c.top));
        }
        // Options are selected through their click behaviour.
        for (const Preset& p : menus->row(c.item, c.index)->open.presets) {
            // The checked state alone cannot tell a click from a directly set value, hence the
            // look at the recorded clicks. Disabled controls are left out because Qt ignores
            // click() on a disabled button.
            if (p.op == PresetOp::Select && findControl(f, p.control)->isEnabled()) {
                EXPECT_TRUE(f->clicks.contains(QString::fromStdString(p.control))) << p.control;
            }
        }
    }
}

// Whether a dialog is new or shared depends on the menu item, not on its class: frmIE is opened
// both ways here, and the instances must not affect each other.
TEST_F(OpenerTest, NewInstancesAccumulateAndSharedOnesAreReused) {
    // Import "ArcView Binary" twice: two dialogs at the same place.
    FakeForm* a = open("mnuArcBintoT", -1, "frmIE");
    FakeForm* b = open("mnuArcBintoT", -1, "frmIE");
    ASSERT_NE(a, b);
    // New instances are not cascaded; the second one lands exactly on the first.
    EXPECT_EQ(frameOf(a)->pos(), frameOf(b)->pos());
    // Import "GRASS" twice: one shared dialog, independent of the new ones.
    FakeForm* s1 = open("mnuImGrass", -1, "frmIE");
    FakeForm* s2 = open("mnuImGrass", -1, "frmIE");
    EXPECT_EQ(s1, s2);
    // Two new dialogs from mnuArcBintoT and the single shared one from mnuImGrass.
    EXPECT_EQ(formCount("frmIE"), 3);
    // The GRASS presets went to the shared dialog only; the first new one still has its own
    // option.
    EXPECT_TRUE(isChecked(findControl(a, "optArcBintoT")));
    EXPECT_TRUE(isChecked(findControl(s1, "optGtoT")));

    // The same double choice for two more items: frmRemoveDeps is shared and stays at one,
    // frmBreaching is new each time and reaches two.
    open("mnuRemoveDeps", -1, "frmRemoveDeps");
    open("mnuRemoveDeps", -1, "frmRemoveDeps");
    EXPECT_EQ(formCount("frmRemoveDeps"), 1);
    open("mnuBreach", -1, "frmBreaching");
    open("mnuBreach", -1, "frmBreaching");
    EXPECT_EQ(formCount("frmBreaching"), 2);
}

// Reuse writes the new item's presets over the open dialog and places it again, but leaves alone
// what the presets do not mention.
TEST_F(OpenerTest, ChoosingASharedItemAgainRepresetsAndReplacesTheOpenDialog) {
    FakeForm* ie = open("mnuImIdrisi", 0, "frmIE");
    ASSERT_TRUE(isChecked(findControl(ie, "optIbinToT")));
    EXPECT_EQ(textOf(findControl(ie, "txtPattern")).toStdString(), "*.rst");
    // Text typed by the user in a control that mnuXYZ does not preset; it must survive the second
    // choice, while txtPattern changes from *.rst to *.dep.
    static_cast<QLineEdit*>(findControl(ie, "txtInput"))->setText("dem1");
    // Moves the frame off its place, so that finding it at the standard left and 750 twips later
    // proves it was placed again.
    frameOf(ie)->move(5, 5);

    // A different menu item, yet the same instance: items that share a dialog share it by class.
    EXPECT_EQ(open("mnuXYZ", -1, "frmIE"), ie);
    EXPECT_TRUE(isChecked(findControl(ie, "optXYZ")));
    EXPECT_FALSE(isChecked(findControl(ie, "optIbinToT")));
    EXPECT_EQ(textOf(findControl(ie, "txtPattern")).toStdString(), "*.dep");
    EXPECT_EQ(textOf(findControl(ie, "txtInput")).toStdString(), "dem1");
    EXPECT_EQ(frameOf(ie)->x(), main->standardLeft(frameOf(ie)->width()));
    EXPECT_EQ(frameOf(ie)->y(), twips(750));

    // Wetness Index, then Relative Stream Power: one dialog, only the second ticked.
    FakeForm* sta = open("mnuWI", 0, "frmSTA");
    EXPECT_EQ(open("mnuWI", 1, "frmSTA"), sta);
    EXPECT_FALSE(isChecked(findControl(sta, "checkWI")));
    EXPECT_TRUE(isChecked(findControl(sta, "checkRSP")));
    EXPECT_FALSE(isChecked(findControl(sta, "checkLS")));

    // Drainage Density under two menus brings up the same dialog.
    EXPECT_EQ(open("mnuDrain", -1, "frmDrain"), open("mnuDrainDen", -1, "frmDrain"));
    // Area: shared under GIS, a new one under Polygon Analysis.
    FakeForm* area = open("mnuArea", -1, "frmArea");
    FakeForm* polygonArea = open("mnuSubPA", 2, "frmArea");
    EXPECT_NE(area, polygonArea);
    // Triggered directly and then looked up with existingSharedDialog(), because a newer frmArea
    // from Polygon Analysis is open and a lookup by class alone could not tell the two apart. The
    // count of two shows that no third one was made.
    menus->trigger("mnuArea");
    EXPECT_EQ(existingSharedDialog("frmArea"), area);
    EXPECT_EQ(formCount("frmArea"), 2);
    // Filter: a new one under Image Processing, the shared one under GIS.
    FakeForm* f1 = open("mnuSubIP", 1, "frmFilter");
    FakeForm* f2 = open("mnuSubIP", 1, "frmFilter");
    FakeForm* shared = open("mnuFilter", -1, "frmFilter");
    EXPECT_NE(f1, f2);
    EXPECT_NE(shared, f2);
    EXPECT_EQ(open("mnuFilter", -1, "frmFilter"), shared);
}

// Both items use one shared frmDisplay, and the export item changes its title and tag. Closing
// must discard that instance, or the next Display Image would come up with the export's title and
// mode.
TEST_F(OpenerTest, AClosedSharedDialogComesBackWithItsDesignedValues) {
    open("mnuDisp", -1, "frmDisplay");
    FakeForm* d = open("mnuExBitmap", -1, "frmDisplay");
    EXPECT_EQ(d->windowTitle(), "Export KUV Image as Bitmap");
    EXPECT_EQ(tag(d), "1");
    frameOf(d)->close();
    // The count is read only after settle(), since closing need not destroy the form at once.
    kuv::test::settle();
    EXPECT_EQ(formCount("frmDisplay"), 0);
    FakeForm* again = open("mnuDisp", -1, "frmDisplay");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle(), "frmDisplay");
    EXPECT_EQ(tag(again), "");
}

// With the settings dialog open, choosing Display Image closes a display dialog that is already
// there and opens none.
TEST_F(OpenerTest, DisplayImageIsRefusedWhileTheSettingsDialogIsOpen) {
    FakeForm* display = open("mnuDisp", -1, "frmDisplay");
    ASSERT_NE(display, nullptr);
    open("mnuSysSettings", -1, "frmSysSettings");
    // No query has been installed yet, so this answer comes from the open frmSysSettings itself.
    ASSERT_TRUE(settingsOpen());

    menus->trigger("mnuDisp");
    kuv::test::settle();
    EXPECT_EQ(formCount("frmDisplay"), 0);  // the open one closed, none shown
    // Chosen again with no display dialog left: the refusal must hold from this state too, and not
    // turn into a toggle that closes one time and opens the next.
    menus->trigger("mnuDisp");
    kuv::test::settle();
    EXPECT_EQ(formCount("frmDisplay"), 0);
    // The bitmap export is not guarded.
    EXPECT_NE(open("mnuExBitmap", -1, "frmDisplay"), nullptr);

    // The shell's own flag, when it installs one, decides.
    setSettingsOpenQuery([] { return false; });
    EXPECT_NE(open("mnuDisp", -1, "frmDisplay"), nullptr);
}

// Choosing an item whose shared dialog is minimised takes two steps: the first choice only brings
// the window back, the second runs the full placing and presetting.
TEST_F(OpenerTest, AMinimisedSharedDialogIsOnlyRestored) {
    FakeForm* palette = open("mnuPalette", -1, "frmPalette");
    QWidget* frame = frameOf(palette);
    // Deliberately not what the item sets: mnuPalette makes the frame 7800 by 4170 twips, that is
    // 520 by 278 pixels, so any resizing during the restore would show up in the geometry.
    frame->resize(200, 150);
    frame->move(40, 30);
    // Recorded before minimising, as the geometry the restore has to bring back.
    const QRect normal = frame->geometry();
    frame->showMinimized();
    ASSERT_TRUE(frame->isMinimized());

    menus->trigger("mnuPalette");
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(frame->geometry(), normal);  // neither moved nor resized again

    // Choosing it once more places and prepares it as usual.
    menus->trigger("mnuPalette");
    // 7800 twips are 520 pixels, so the 200 set above is gone and the normal path has run.
    EXPECT_EQ(frame->width(), twips(7800));
    EXPECT_EQ(frame->x(), main->standardLeft(frame->width()));

    // After-placing presets are not applied to a restored dialog.
    FakeForm* display = open("mnuDisp", -1, "frmDisplay");
    frameOf(display)->showMinimized();
    // A different item than the one that opened the dialog. On a normal choice it would set the
    // export title and tag; on a minimised dialog it must leave both as they were.
    menus->trigger("mnuExBitmap");
    EXPECT_EQ(display->windowTitle(), "frmDisplay");
    EXPECT_EQ(tag(display), "");
}

// The tag is stored on each form. Were the mode kept once for the class, all three dialogs would
// report the last choice, "Depth In Sink".
TEST_F(OpenerTest, EachTerrainDialogKeepsItsOwnModeWord) {
    // Find Depressions, then Strahler Stream Order: the first dialog's OK
    // must still run depression finding.
    FakeForm* find = open("mnuFindDep", -1, "frmDepit");
    FakeForm* strahler = open("mnuStreamOrder", 0, "frmDepit");
    FakeForm* sink = open("mnuDepthInSink", -1, "frmDepit");
    EXPECT_EQ(tag(find), "Find depressions");
    EXPECT_EQ(tag(strahler), "stream order");
    EXPECT_EQ(tag(sink), "Depth In Sink");
}

// Both items place their dialog to the right of the frmCoord panel. They differ in sharing: two
// choices give two frmScale but one frmGrid. Once checked, either item calls its hook instead of
// opening anything.
TEST_F(OpenerTest, ScaleBarAndGridOpenBesideThePanelOrSwitchOff) {
    for (const char* item : {"mnuScalebar", "mnuGrid", "mnuImageAttributesVis"}) {
        // The fixture reports no image windows, so the items are enabled by hand, as in the table
        // test.
        menus->action(item)->setEnabled(true);
    }
    FakeForm* panel = open("mnuImageAttributesVis", -1, "frmCoord");
    ASSERT_NE(panel, nullptr);  // Image Attributes Visible loads and shows the panel
    QWidget* panelFrame = frameOf(panel);
    // The size is given in twips: 150 by 300 pixels. With the left edge moved to 10 below, the
    // panel's right edge is at pixel 160.
    setDialogSize(panel, 150 * 15, 300 * 15);
    panelFrame->move(10, 20);

    menus->trigger("mnuScalebar");
    menus->trigger("mnuScalebar");
    ASSERT_EQ(formCount("frmScale"), 2);
    for (FakeForm* s : forms("frmScale")) {
        // The dialog starts 100 twips beyond the panel's right edge and level with its top: (10 +
        // 150) * 15 + 100 = 2500 twips across and 20 pixels down. Both instances get the same
        // place.
        EXPECT_EQ(frameOf(s)->pos(), QPoint(twips((10 + 150) * 15 + 100), 20));
    }
    // Opening the dialog does not check the item, which is why the second choice above opened
    // another dialog instead of switching the scale bar off.
    EXPECT_FALSE(menus->action("mnuScalebar")->isChecked());

    menus->trigger("mnuGrid");
    menus->trigger("mnuGrid");
    EXPECT_EQ(formCount("frmGrid"), 1);
    EXPECT_EQ(frameOf(lastForm("frmGrid"))->pos(), QPoint(twips(160 * 15 + 100), 20));

    // Checked (by the dialogs' OK): the item switches the window's aid off.
    menus->action("mnuGrid")->setChecked(true);
    menus->trigger("mnuGrid");
    // Exactly one call after three choices: the two made while the item was unchecked did not
    // reach the hook. The unchanged form count below shows that switching off opens no dialog.
    EXPECT_EQ(gridOffs, 1);
    EXPECT_FALSE(menus->action("mnuGrid")->isChecked());
    EXPECT_EQ(formCount("frmGrid"), 1);
    menus->action("mnuScalebar")->setChecked(true);
    menus->trigger("mnuScalebar");
    EXPECT_EQ(scaleBarOffs, 1);
    EXPECT_EQ(formCount("frmScale"), 2);
}

}  // namespace
}  // namespace kuv::gui
