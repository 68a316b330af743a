// Walks the built menu bar and compares it with the menu tree: names,
// element indices, captions with their access keys, order, nesting,
// separators, shortcuts and the state at start.
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <sstream>

#include "menus_fixture.h"
#include "settings/shared_flags.h"
#include "shell/main_menus.h"

namespace kuv::gui {
namespace {

using kuv::test::StandInMainWindow;

// Two blanks per level; "name(index) "caption"" then the flags.
const char* const kExpectedTree = R"TREE(mnuFile(1) "&File" >
  mnuSetWD "&Set Working Directory"
  mnuSysSettings "&System Settings"
  mnuFileAtts "File &Attributes"
  mnuPrintImage "&Print Image"
  mnuBlankImage "&Create New Blank Image"
  mnuAsciiConvert "Convert KUV ASCII to  &Binary" hidden
  sep2 -
  mnuTextEdit "&Text Editor"
  mnuEOL "&Format New Line Characters"
  sepFile1 -
  mnuImEx "&Import/Export" >
    mnuIE1(0) "&Raster" >
      mnuIE2(0) "Import" >
        mnuImGrass "&GRASS ASCII File"
        mnuImIdrisi(0) "Idrisi Binary File"
        mnuImIdrisi(1) "&Idrisi ASCII File"
        mnuArcBintoT "ArcView &Binary Raster Format"
        mnuArcAsciitoT "&ArcView ASCII Raster Format"
        mnuSurferToKUV "S&urfer ASCII Grid"
        mnuSRTM "&SRTM Data"
        mnuBmpToKUV(2) "&Divice Independent Bitmap"
      mnuIE2(1) "Export" >
        mnuExGrass "&GRASS ASCII File"
        mnuExIdrisi(0) "Idrisi Binary File"
        mnuExIdrisi(1) "&Idrisi ASCII File"
        mnuTtoArcBin "ArcView &Binary Raster Format"
        mnuTtoArcAscii "ArcView &ASCII Raster File Format"
        mnuXYZ "&XYZ ASCII File"
        mnuExBitmap "Save Image as &Bitmap"
    mnuIE1(1) "&Vector" >
      mnuIE3(0) "&Import" >
        mnuImportGrassVec "&GRASS ASCII"
        mnuIdrisiVecImport "&Idrisi ASCII (*.vxp)"
        mnuXYZtoT "&XYZ"
      mnuIE3(1) "&Export" >
        mnuExportGrass "&GRASS ASCII"
        mnuIdrisiVecExport "&Idrisi ASCII (*.vxp)"
        mnuTtoXYZ "&XYZ"
  mnuExit "E&xit"
mnuDisplay "&Display" >
  mnuDisp "Display &Image" Ctrl+D
  mnuDisplayVec "Display &Vector File"
  mnuOverlayVec "&Overlay Vector File" hidden
  mnuCloseImage "&Close Image" disabled
  sep201 -
  mnuNewImage "Save as &New Image" disabled
  mnuComposition "Save as &KUV Composition File (.kvc)" disabled
  mnuClip "&Save Image to Clipboard" disabled
  mnuMetafile "Save as &Metafile (.wmf)" disabled
  sep4 -
  mnuPalette "&Palette Manager"
  seip44 -
  mnuScalebar "Display Scale &Bar" disabled checkable
  mnuGrid "Display &Grid" disabled checkable
  mnuImageAttributesVis "Image &Attributes Visible" disabled checkable
  mnuToolBar "&Toolbar Visible" checkable checked
mnuPreprocess "&Pre-processing" >
  mnuInterp(0) "&Interpolation" >
    mnuInterpMnu(0) "&Create TIN"
    mnuInterpMnu(1) "&Rasterize TIN"
  mnuDeps "Remove &Depressions" >
    mnuRemovePits "Fill Single-Pixel &Pits"
    mnuRemoveDeps "&Fill All Depressions"
    mnuSelectiveDepRemoval "Selective Depression Filling"
    mnuBreach "Breach All &Depression"
    mnuConstrainedBreaching "&Contstrained Breaching"
    mnuComboTrenchFill "&Impact Reduction Approach"
    mnuFlatDrain "&Enforce Flat Area Drainage"
    mnuRemovePeaks "Remo&ve Spikes"
    mnuBurnStreams "Burn in Streams"
  sep56 -
  mnuRound "&Round Values"
  mnuUpdate "&Change Pixel Values"
  sep5 -
  mnuAggregation "Pixel &Aggregation"
  mnuSubregion "Cr&op to Sub-region"
  sep88 -
  mnuDatum "Datum &Tranformation"
  mnuProjection "Coordinate S&ystem Transformations"
  mnuRectify "Rect&ification"
mnuIP "&Image Processing" >
  mnuSubIP(0) "R&otate and Reflect Image"
  mnuSubIP(1) "&Filter"
  mnuSubIP(2) "&Contrast Stretch"
  mnuSubIP(3) "R&esample"
  mnuComposite(0) "&RGB Colour Composite"
  mnuComposite(1) "&Split RGB Composite"
mnuStats "&Statistical Analysis" >
  mnuExtract "&Descriptive Statistics"
  mnuHistogram "Image &Histogram"
  mnuZScores "Convert to &Z-Scores"
  mnuKS "Compare S&tatistical Distributions"
  mnuCorrelation "&Image Correlation"
  mnuCrosstab "Cross Tabulation"
  mnuCentroid "&Mean Centre (Centroid)" hidden
  mnuRandom "Ge&nerate Random Field"
  mnuFuzzy(0) "&Fuzzy Membership"
  mnuFuzzy(1) "Fuzzy &Combination"
mnuGIS "&GIS Analysis" >
  mnuReclass "&Reclass"
  mnuOverlay "&Overlay"
  mnuGroup "&Clump (Group)"
  mnuSpread "S&pread (Distance)"
  mnuCostAnalysis "Cos&t Surface Analysis" >
    mnuCostAccum "&Cost Accumulation"
    mnuCostPath "Cost &Pathway Analysis"
  mnuBuffer "&Buffer"
  mnuArea "&Area"
  mnuFilter "&Filter"
  mnuRasterModeller "Ra&ster Calculator"
  sep80 -
  mnuPA "Polygon Analysis" >
    mnuSubPA(0) "Neighbour with longest shared boundary"
    mnuSubPA(1) "Perimeter"
    mnuSubPA(2) "Area"
  sep77 -
  mnuVecPoints "Convert to &Vector Points"
  mnuPolygon "Convert to Vector Poly&gon"
mnuAnalysis(2) "&Terrain Analysis" >
  mnuPTA "&Primary Terrain Attributes" >
    mnuPTA_submenu(0) "&Surface Derivatives" >
      mnuMaxDownSlope "&Maximum Downward Slope"
      mnuSlope(0) "&Slope"
      mnuSlope(1) "&Aspect"
      mnuSlope(2) "&Plan Curvature"
      mnuSlope(3) "Profile &Curvature"
      mnuSlope(4) "&Tangential Curvature"
    mnuPTA_submenu(1) "&Local Neighborhoods" >
      mnuHS "&Shaded Relief"
      mnuPFD "&Flow Direction"
      mnuDownslopeNeighbours(0) "&Number of Downslope Neighbours"
      mnuDownslopeNeighbours(1) "Number of &Upslope Neighbours"
      mnuNumOfInflowingPix "Number of &Inflowing Pixels"
      mnuMaxZdrop "&Maximum downslope elevation change"
      mnuAverageZdrop "&Average downslope elevation change"
      mnuElevPercentile "&Local Elevation Percentile"
      mnuDiffMean "&Difference From Mean Elevation"
      mnuStdDev "Standard De&viation of Elevation"
      mnuFindValleys "Find &Valley Bottom Pixels"
    mnuPTA_submenu(2) "&Extended Neighborhoods" >
      mnuFlow(0) "Ca&tchment Area"
      mnuFlow(1) "&Dispersal Area"
      mnuWatershed "&Watershed"
      mnuSep6 -
      mnuDistToOutlet "Downslope Flo&wpath Length"
      cmdUFPL "&Maximum Upslope Flowpath Length"
      mnuMinFlowpathLen "Minimum Upslope Flowpat&h Length"
      cmdMUFL "Mean &Upslope Flowpath Length"
      mnuUpslopeElev "Mean Upslope &Elevation"
      mnuMUS "Mean Upslope &Slope"
      mnuSep7 -
      mnuEdgeContamination "Ed&ge Contamination"
      mnuFlownet "Drainage &Network (vector)"
      sep47 -
      mnuViewshed "&Viewshed (line-of-sight)"
      mnuVisibility "Visibility &Index"
    mnuPTA_submenu(3) "&Relative Landscape Position" >
      mnuLandPos(0) "Elevation Above &Pit Cell"
      mnuLandPos(1) "Elevation &Relative to Peaks and Pits"
      mnuLandPos(2) "Elevation Relative to DEM &Min and Max"
      mnuLandPos(3) "Elevation Relative to &Watershed Min and Max"
      mnuLandPos(4) "Elevation Relative to Channel and &Divide"
      mnuLandPos(5) "&Elevation Above Target"
  mnuSta "&Compound Terrain Attributes" >
    mnuWI(0) "&Wetness Index"
    mnuWI(1) "&Relative Stream Power"
    mnuWI(2) "Sediment &Transport Capacity Index"
    mnuChemAcc "Mass &Accumulation"
    mnuNetworkIndex(0) "Network Index"
    mnuDSChange "Downslope Change in Attribute"
    mnuSep8 -
    mnuLC "&Landform Classification"
    mnuIlluminate "&Composite Relief Model"
  sep3 -
  mnuDep "&Depression Analysis" >
    mnuFindDep "&Find Depressions"
    mnuDepthInSink "Depth in Sin&k"
    mnuDepShape "Stochastic Shape &Analysis"
    mnuMAC "&Morphometrics and Connectivity"
    mnuDRT "&Simulate Discharge Patterns"
    mnuDDNM "Simulate &Drainage Patterns"
    mnuDepCont "Find Depressions in Contours"
  mnuSNA "Stream &Network Analysis" >
    mnuDeriveNetwork "&Derive Network"
    mnuStreamOrder(0) "&Strahler Stream Order"
    mnuStreamOrder(1) "Shreve Stream &Magnitude"
    mnuSc "&Channel Link Classification"
    mnuIndexNum(0) "Stream &Index Number"
    mnuIndexNum(1) "&Average Link Slope"
    mnuIndexNum(2) "&Link Length"
    mnuIndexNum(3) "Find Main Channel"
    mnuDrain "D&rainage Density"
    mnuStreamVec "Convert Streams to &Vector"
  mnuDrainPath "Drainage &Path Analysis"
  mnuMorphometry "&Basin Morphometry" >
    mnuShapeIndex "&Shape and Relief Indices"
    mnuDrainDen "&Drainage Density"
    mnuHyposometric "&Hypsometric Analysis"
  sep55 -
  mnuContour "Derive &Contours"
  mnuProfile "&Profile" disabled checkable
  mnuStreamProfile "&Flowpath and Stream Profile" disabled checkable
mnuWindow "&Window" >
  mnuKUVWindow(0) "&Tile Images"
  mnuKUVWindow(1) "&Cascade Images"
mnuHelp(3) "&Help" >
  mnuContents "&Contents"
  mnuAbout "&About"
)TREE";

// Writes a name as the tree shows it: mnuSlope with index 3 becomes "mnuSlope(3)". Items outside a
// numbered group must carry a negative index, because a missing property would read as 0 and add
// "(0)".
std::string label(const QObject* o) {
    std::string s = o->objectName().toStdString();
    const int index = o->property("index").toInt();
    if (index >= 0) s += "(" + std::to_string(index) + ")";
    return s;
}

// Goes depth first through a menu and writes one line per action in the layout of kExpectedTree.
// Changing the order of the flags or the blanks here means changing the expected text as well.
void walk(const QMenu* menu, int level, std::ostringstream& out) {
    for (const QAction* a : menu->actions()) {
        out << std::string(2 * level, ' ');
        // Separators are dealt with first and get just their bare name, such as "sep2 -", without
        // index, caption or flags.
        if (a->isSeparator()) {
            out << a->objectName().toStdString() << " -\n";
        } else if (a->menu()) {
            // A submenu's name and index come from the QMenu, but its caption and visibility come
            // from the action that opens it.
            out << label(a->menu()) << " \"" << a->text().toStdString() << "\"";
            if (!a->isVisible()) out << " hidden";
            out << " >\n";
            walk(a->menu(), level + 1, out);
        } else {
            out << label(a) << " \"" << a->text().toStdString() << "\"";
            if (!a->shortcut().isEmpty()) out << " " << a->shortcut().toString().toStdString();
            // A hidden item is always disabled as well.
            if (!a->isVisible()) out << " hidden";
            // "disabled" is left out for hidden items, since it would tell nothing more:
            // mnuOverlayVec ends in "hidden" alone.
            if (a->isVisible() && !a->isEnabled()) out << " disabled";
            // The two check flags are separate, so a checkable item that starts off, such as
            // mnuGrid, differs from mnuToolBar, which ends in "checkable checked".
            if (a->isCheckable()) out << " checkable";
            if (a->isChecked()) out << " checked";
            out << "\n";
        }
    }
}

// Top-level entries are written without flags, and their items start at level 1, two blanks in.
// Each action on the bar must carry a menu, as its menu is read without a test for null.
std::string tree(QMenuBar* bar) {
    std::ostringstream out;
    for (const QAction* a : bar->actions()) {
        out << label(a->menu()) << " \"" << a->text().toStdString() << "\" >\n";
        walk(a->menu(), 1, out);
    }
    return out.str();
}

// Fills the hooks for printing, clipboard, metafile and toolbar. Their functions can be empty
// because the tree test looks at the state of the items and triggers none of them; without hooks,
// items such as mnuPrintImage and mnuToolBar would start disabled.
MenuHooks allHooks(QWidget* strip) {
    MenuHooks h;
    h.printImage = [] {};
    h.copyToClipboard = [] {};
    h.saveMetafile = [] {};
    h.toolbarStrip = strip;
    return h;
}

// The dialog registry and the shell flags outlive a single test, so both are reset after each one,
// also when an ASSERT has ended it early.
class MenuTreeTest : public ::testing::Test {
  protected:
    void TearDown() override {
        kuv::test::unregisterFakeDialogs();
        kuv::shellFlags() = {};
    }
};

// With the fake dialogs and the hooks in place, an item still marked "disabled" in the tree is one
// that starts so for another reason than a missing dialog or hook.
TEST_F(MenuTreeTest, EveryMenuHasItsItemsInOrderWithCaptionsAndStartStates) {
    // The dialogs must be registered before the menus are built, because items whose dialog is
    // unknown come up disabled and would not match the tree.
    kuv::test::registerFakeDialogs();
    StandInMainWindow main;
    // Declared after the window, so the menus are destroyed first, while the window they were
    // built on still exists.
    MainMenus menus(&main.window, allHooks(main.strip));
    const std::string actual = tree(main.window.menuBar());

    // Line by line, so that a difference names its item.
    std::istringstream want(kExpectedTree), got(actual);
    std::string w, g;
    int line = 0;
    while (true) {
        // Both texts are read in each round, before either result is tested, to keep them in step.
        // When one ends first its string is left empty, so the other's surplus line fails the
        // comparison instead of going unnoticed.
        const bool moreWant = static_cast<bool>(std::getline(want, w));
        const bool moreGot = static_cast<bool>(std::getline(got, g));
        ++line;
        if (!moreWant && !moreGot) break;
        // Stops at the first difference: one inserted item would shift the lines after it and make
        // them fail too. Counting starts at 1 for the mnuFile line.
        ASSERT_EQ(g, w) << "line " << line;
    }
}

TEST_F(MenuTreeTest, ItemsOfDialogsNotBuiltAreShownDisabled) {
    StandInMainWindow main;
    // Neither dialogs nor hooks exist here, so what stays enabled must be work the main window can
    // do on its own.
    MainMenus menus(&main.window, MenuHooks{});
    // Dialog items and actions without hooks are disabled but visible.
    for (const char* name : {"mnuSetWD", "mnuImGrass", "mnuRemoveDeps", "mnuWatershed", "mnuAbout",
                             "mnuPrintImage", "mnuToolBar"}) {
        QAction* a = menus.action(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->isEnabled()) << name;
        EXPECT_TRUE(a->isVisible()) << name;
    }
    // The main window's own actions work without any dialog.
    for (const char* name : {"mnuExit"}) EXPECT_TRUE(menus.action(name)->isEnabled()) << name;
    EXPECT_TRUE(menus.action("mnuKUVWindow", 0)->isEnabled());
    EXPECT_TRUE(menus.action("mnuKUVWindow", 1)->isEnabled());

    // Registering a dialog later enables exactly the items that open it.
    registerDialog("frmSTA", [] { return new QWidget; });
    // The dialog arrived after the menus were built, so they are asked to look again at what can
    // be opened.
    menus.refreshAvailability();
    // One dialog class serves the three numbered items of mnuWI, while mnuChemAcc in the same
    // submenu needs a different one and must stay disabled.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(menus.action("mnuWI", i)->isEnabled());
    EXPECT_FALSE(menus.action("mnuChemAcc")->isEnabled());
    // Items other windows manage stay as designed.
    EXPECT_FALSE(menus.action("mnuProfile")->isEnabled());
    // Taken out again so that the menus built next find no dialogs, and mnuSetWD can owe its
    // enabled state to nothing but its command.
    unregisterDialog("frmSTA");

    // An item whose command the shell runs itself is enabled and runs it.
    MenuHooks hooks;
    int ran = 0;
    // The command counts in a local variable by reference; that variable is declared before the
    // menus that may call it and so outlives them.
    hooks.commands["mnuSetWD"] = [&ran] { ++ran; };
    // This second window takes over as the main window while the first still exists. At the end of
    // the test they go in reverse order, and each destructor clears the main window again.
    StandInMainWindow other;
    MainMenus withCommand(&other.window, hooks);
    ASSERT_TRUE(withCommand.action("mnuSetWD")->isEnabled());
    withCommand.trigger("mnuSetWD");
    EXPECT_EQ(ran, 1);
}

// menuItem is a free function that is given no menus object, so it has to reach the menus now in
// existence by itself. Comparing pointers shows that it returns the very action the menu bar
// holds, not a copy.
TEST_F(MenuTreeTest, MenuItemFindsItemsForTheWindowsThatManageThem) {
    StandInMainWindow main;
    MainMenus menus(&main.window, MenuHooks{});
    EXPECT_EQ(menuItem("mnuCloseImage"), menus.action("mnuCloseImage"));
    EXPECT_EQ(menuItem("mnuSlope", 3), menus.action("mnuSlope", 3));
    // The mnuSlope group has rows 0 to 4, so 7 lies outside it. Callers get null for a wrong index
    // just as for an unknown name.
    EXPECT_EQ(menuItem("mnuSlope", 7), nullptr);
    EXPECT_EQ(menuItem("mnuNoSuchItem"), nullptr);
    // A numbered group without a row for the index does nothing.
    menus.trigger("mnuSlope", 7);
}

}  // namespace
}  // namespace kuv::gui
