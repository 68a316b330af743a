#include "shell/menu_tables.h"

#include <QWidget>

namespace kuv::gui {

std::string MenuRow::key() const {
    return index < 0 ? name : name + "(" + std::to_string(index) + ")";
}

namespace {

using namespace preset;
using Presets = std::vector<Preset>;

constexpr Instance kNew = Instance::New;
constexpr Instance kShared = Instance::Shared;

Presets operator+(Presets a, const Presets& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- Openers ----

OpenCommand opens(const char* dialogClass, Instance instance, Presets presets = {},
                  int topTwips = 1000) {
    OpenCommand s;
    s.dialogClass = dialogClass;
    s.instance = instance;
    s.presets = std::move(presets);
    s.top = topTwips;
    return s;
}

OpenCommand placedAs(OpenCommand s, Placement placement) {
    s.placement = placement;
    return s;
}

OpenCommand guarded(OpenCommand s) {
    s.settingsGuard = true;
    return s;
}

// ---- Rows ----

MenuRow row(int level, RowKind kind, const char* name, int index, const char* caption) {
    MenuRow r;
    r.level = level;
    r.kind = kind;
    r.name = name;
    r.index = index;
    r.caption = caption;
    return r;
}

MenuRow sub(int level, const char* name, int index, const char* caption) {
    return row(level, RowKind::Submenu, name, index, caption);
}

MenuRow sep(int level, const char* name) {
    return row(level, RowKind::Separator, name, -1, "-");
}

MenuRow item(int level, const char* name, int index, const char* caption, OpenCommand command) {
    MenuRow r = row(level, RowKind::Item, name, index, caption);
    r.action = MenuAction::OpenDialog;
    r.open = std::move(command);
    return r;
}

MenuRow act(int level, const char* name, int index, const char* caption, MenuAction action) {
    MenuRow r = row(level, RowKind::Item, name, index, caption);
    r.action = action;
    return r;
}

// An item that is never shown and does nothing.
MenuRow inert(int level, const char* name, const char* caption) {
    MenuRow r = row(level, RowKind::Item, name, -1, caption);
    r.visible = false;
    return r;
}

MenuRow hidden(MenuRow r) {
    r.visible = false;
    return r;
}

MenuRow disabled(MenuRow r) {
    r.enabled = false;
    return r;
}

MenuRow checkable(MenuRow r, bool checked) {
    r.checkable = true;
    r.checked = checked;
    return r;
}

MenuRow withShortcut(MenuRow r, const char* keys) {
    r.shortcut = keys;
    return r;
}

MenuRow repainting(MenuRow r, const char* button) {
    r.repaintsButton = button;
    return r;
}

// ---- Presets of the generic terrain-attribute dialog frmDepit ----

// Units frame hidden, the dialog shortened to the two file frames.
Presets shortLayout() {
    return {hide("Frame3"), height(2975), top("cmdOK", 2040), top("cmdExit", 2040)};
}

// Units frame shown and enabled below the file frames.
Presets unitsLayout() {
    return {show("Frame3"), enable("Frame3"), height(3975), top("cmdOK", 3140),
            top("cmdExit", 3140)};
}

// The options frame in the units frame's place, without the Yes/No choice.
Presets optionsLayout() {
    return {hide("Frame3"), show("frameMask"), hide("optYes"), hide("optNo")};
}

// The clump dialog: "Include diagonals" where the units frame would be.
Presets clumpLayout() {
    return {hide("Frame3"), show("chkDiag"), height(3375), top("cmdOK", 2320),
            top("cmdExit", 2320)};
}

Presets outputFileName() {
    return {text("Frame2", "Output File Name:")};
}

// A frmDepit mode of the Terrain Analysis menu: mode word, layout, caption
// and the output frame's caption.
Presets depit(const char* mode, const char* dialogCaption, Presets layoutPresets) {
    return Presets{tag(mode)} + layoutPresets + Presets{caption(dialogCaption)} + outputFileName();
}

OpenCommand depitDialog(Presets presets) {
    return opens("frmDepit", kNew, std::move(presets));
}

Presets clumpPresets() {
    return Presets{tag("group"), caption("Clump"), text("Frame1", "Input Image:")} +
           outputFileName() + clumpLayout();
}

Presets landformPresets() {
    return Presets{tag("landClass"), caption("Landform Classification")} + outputFileName() +
           unitsLayout();
}

Presets streamOrderPresets(const char* mode, const char* dialogCaption) {
    return Presets{tag(mode)} + optionsLayout() +
           Presets{text("Label2", "Stream File Name:"), text("Label1", "Value of Streams:"),
                   caption(dialogCaption)} +
           outputFileName();
}

Presets linkAttributePresets(const char* mode, const char* dialogCaption) {
    return Presets{tag(mode)} + optionsLayout() +
           Presets{text("Label2", "Stream link index image:"), text("Label1", "Background Value"),
                   text("chkStats", "Generate text output?"), show("chkStats"),
                   caption(dialogCaption)} +
           outputFileName();
}

// ---- Frequent openers ----

OpenCommand rasterImportExport(Instance instance, const char* option) {
    return opens("frmIE", instance, {select(option)}, 750);
}

OpenCommand vectorImportExport(Instance instance, const char* option) {
    return opens("frmIEVec", instance, {select(option)}, 750);
}

OpenCommand textEditor() {
    return placedAs(opens("frmValue", kNew, {afterShow(tag(""))}), Placement::ClientCentre);
}

OpenCommand fileAttributes() {
    return opens("frmFileAtts", kNew, {width(9480), height(5805)});
}

OpenCommand paletteManager() {
    return opens("frmPalette", kShared, {width(7800), height(4170)});
}

OpenCommand displayImage() {
    return guarded(opens("frmDisplay", kShared));
}

OpenCommand rasterCalculator() {
    return opens("frmCalc", kNew, {width(8910), height(6435)});
}

OpenCommand costAccumulation() {
    return opens(
        "frmSpread", kNew,
        {afterPlace(caption("Cost Accumulation")), afterPlace(select("optNoniso")),
         afterPlace(deselect("optIso")), afterPlace(hide("optIso")), afterPlace(hide("optNoniso")),
         afterPlace(copyTop("txtFriction", "optNoniso")),
         afterPlace(copyTop("cmdOpen2", "optNoniso")), afterPlace(text("Frame1", "Source Image:")),
         afterPlace(hide("Label1")), afterPlace(text("Frame3", "Cost Surface Image")),
         afterPlace(copyHeight("Frame3", "Frame1")), afterPlace(swapTops("Frame3", "Frame2")),
         afterPlace(top("cmdOK", 2640)), afterPlace(top("cmdExit", 2640)),
         afterPlace(height(3565))});
}

OpenCommand landscape(const char* mode, const char* dialogCaption, Presets layoutPresets) {
    return opens("frmLandscapePosition", kNew,
                 layoutPresets + Presets{tag(mode), caption(dialogCaption)});
}

// ---- The menus ----

TopMenu fileMenu() {
    TopMenu m{"mnuFile", 1, "&File", {}};
    m.rows = {
        item(0, "mnuSetWD", -1, "&Set Working Directory", opens("frmSetWD", kShared)),
        item(0, "mnuSysSettings", -1, "&System Settings", opens("frmSysSettings", kShared)),
        item(0, "mnuFileAtts", -1, "File &Attributes", fileAttributes()),
        act(0, "mnuPrintImage", -1, "&Print Image", MenuAction::PrintImage),
        item(0, "mnuBlankImage", -1, "&Create New Blank Image", opens("frmBlankImage", kNew)),
        inert(0, "mnuAsciiConvert", "Convert KUV ASCII to  &Binary"),
        sep(0, "sep2"),
        item(0, "mnuTextEdit", -1, "&Text Editor", textEditor()),
        item(0, "mnuEOL", -1, "&Format New Line Characters",
             opens("frmDEMFormat", kShared, {}, 750)),
        sep(0, "sepFile1"),
        sub(0, "mnuImEx", -1, "&Import/Export"),
        sub(1, "mnuIE1", 0, "&Raster"),
        sub(2, "mnuIE2", 0, "Import"),
        item(3, "mnuImGrass", -1, "&GRASS ASCII File", rasterImportExport(kShared, "optGtoT")),
        item(3, "mnuImIdrisi", 0, "Idrisi Binary File", rasterImportExport(kShared, "optIbinToT")),
        item(3, "mnuImIdrisi", 1, "&Idrisi ASCII File", rasterImportExport(kShared, "optItoT")),
        item(3, "mnuArcBintoT", -1, "ArcView &Binary Raster Format",
             rasterImportExport(kNew, "optArcBintoT")),
        item(3, "mnuArcAsciitoT", -1, "&ArcView ASCII Raster Format",
             rasterImportExport(kNew, "optArcAsciiToT")),
        item(3, "mnuSurferToKUV", -1, "S&urfer ASCII Grid",
             rasterImportExport(kNew, "optSurfToKUV")),
        item(3, "mnuSRTM", -1, "&SRTM Data", opens("frmImportSRTM", kNew)),
        item(3, "mnuBmpToKUV", 2, "&Divice Independent Bitmap",
             rasterImportExport(kShared, "optBMPtoKUV")),
        sub(2, "mnuIE2", 1, "Export"),
        item(3, "mnuExGrass", -1, "&GRASS ASCII File", rasterImportExport(kShared, "optTtoG")),
        item(3, "mnuExIdrisi", 0, "Idrisi Binary File", rasterImportExport(kShared, "optTtoIbin")),
        item(3, "mnuExIdrisi", 1, "&Idrisi ASCII File", rasterImportExport(kShared, "optTtoI")),
        item(3, "mnuTtoArcBin", -1, "ArcView &Binary Raster Format",
             rasterImportExport(kNew, "optTtoArcBin")),
        item(3, "mnuTtoArcAscii", -1, "ArcView &ASCII Raster File Format",
             rasterImportExport(kNew, "optTtoArcAscii")),
        item(3, "mnuXYZ", -1, "&XYZ ASCII File", rasterImportExport(kShared, "optXYZ")),
        item(3, "mnuExBitmap", -1, "Save Image as &Bitmap",
             opens("frmDisplay", kShared,
                   {afterShow(caption("Export KUV Image as Bitmap")), afterShow(tag("1"))})),
        sub(1, "mnuIE1", 1, "&Vector"),
        sub(2, "mnuIE3", 0, "&Import"),
        item(3, "mnuImportGrassVec", -1, "&GRASS ASCII", vectorImportExport(kShared, "optGtoT")),
        item(3, "mnuIdrisiVecImport", -1, "&Idrisi ASCII (*.vxp)",
             vectorImportExport(kNew, "optItoT")),
        item(3, "mnuXYZtoT", -1, "&XYZ", vectorImportExport(kShared, "optXYZtoT")),
        sub(2, "mnuIE3", 1, "&Export"),
        item(3, "mnuExportGrass", -1, "&GRASS ASCII", vectorImportExport(kShared, "optTtoG")),
        item(3, "mnuIdrisiVecExport", -1, "&Idrisi ASCII (*.vxp)",
             vectorImportExport(kNew, "optTtoI")),
        item(3, "mnuTtoXYZ", -1, "&XYZ", vectorImportExport(kShared, "optTtoXYZ")),
        act(0, "mnuExit", -1, "E&xit", MenuAction::Exit),
    };
    return m;
}

TopMenu displayMenu() {
    TopMenu m{"mnuDisplay", -1, "&Display", {}};
    MenuRow scaleBar = act(0, "mnuScalebar", -1, "Display Scale &Bar", MenuAction::ScaleBar);
    scaleBar.open = placedAs(opens("frmScale", kNew), Placement::BesidePanel);
    MenuRow grid = act(0, "mnuGrid", -1, "Display &Grid", MenuAction::Grid);
    grid.open = placedAs(opens("frmGrid", kShared), Placement::BesidePanel);
    MenuRow attributes = act(0, "mnuImageAttributesVis", -1, "Image &Attributes Visible",
                             MenuAction::AttributesVisible);
    attributes.open = opens("frmCoord", kShared);
    m.rows = {
        withShortcut(item(0, "mnuDisp", -1, "Display &Image", displayImage()), "Ctrl+D"),
        item(0, "mnuDisplayVec", -1, "Display &Vector File", opens("frmDisplayVec", kShared)),
        disabled(hidden(item(
            0, "mnuOverlayVec", -1, "&Overlay Vector File",
            opens("frmDisplayVec", kShared, {afterPlace(caption("Choose a file to overlay"))})))),
        disabled(act(0, "mnuCloseImage", -1, "&Close Image", MenuAction::CloseImage)),
        sep(0, "sep201"),
        disabled(item(0, "mnuNewImage", -1, "Save as &New Image", opens("frmNewImage", kShared))),
        disabled(item(0, "mnuComposition", -1, "Save as &KUV Composition File (.kvc)",
                      opens("frmNewImage", kNew,
                            {afterPlace(caption("Save Composition As")),
                             afterPlace(text("Frame2", "Composition File Name"))}))),
        disabled(act(0, "mnuClip", -1, "&Save Image to Clipboard", MenuAction::Clipboard)),
        disabled(act(0, "mnuMetafile", -1, "Save as &Metafile (.wmf)", MenuAction::Metafile)),
        sep(0, "sep4"),
        item(0, "mnuPalette", -1, "&Palette Manager", paletteManager()),
        sep(0, "seip44"),
        disabled(checkable(scaleBar, false)),
        disabled(checkable(grid, false)),
        disabled(checkable(attributes, false)),
        checkable(act(0, "mnuToolBar", -1, "&Toolbar Visible", MenuAction::ToolbarVisible), true),
    };
    return m;
}

Presets depitShortDesigned(const char* mode, const char* dialogCaption, const char* frame1,
                           bool outputCaption) {
    Presets p{tag(mode)};
    p = p + shortLayout();
    if (dialogCaption) p.push_back(caption(dialogCaption));
    if (frame1) p.push_back(text("Frame1", frame1));
    if (outputCaption) p = p + outputFileName();
    return p;
}

TopMenu preprocessingMenu() {
    TopMenu m{"mnuPreprocess", -1, "&Pre-processing", {}};
    Presets removePeaks = shortLayout() + Presets{caption("Remove Single-Pixel Peaks"),
                                                  afterShow(tag("remove peaks"))};
    m.rows = {
        sub(0, "mnuInterp", 0, "&Interpolation"),
        item(1, "mnuInterpMnu", 0, "&Create TIN",
             depitDialog(
                 depitShortDesigned("Create TIN", "Create TIN", "Input Vector File Name:", true))),
        item(1, "mnuInterpMnu", 1, "&Rasterize TIN", opens("frmTIN2Grid", kNew)),
        sub(0, "mnuDeps", -1, "Remove &Depressions"),
        item(1, "mnuRemovePits", -1, "Fill Single-Pixel &Pits",
             depitDialog(depitShortDesigned("Depit DEM", nullptr, nullptr, false))),
        item(1, "mnuRemoveDeps", -1, "&Fill All Depressions", opens("frmRemoveDeps", kShared)),
        item(1, "mnuSelectiveDepRemoval", -1, "Selective Depression Filling",
             opens("frmSelectiveDepRemoval", kNew)),
        item(1, "mnuBreach", -1, "Breach All &Depression", opens("frmBreaching", kNew)),
        item(1, "mnuConstrainedBreaching", -1, "&Contstrained Breaching",
             opens("frmConstrainedBreaching", kNew)),
        item(1, "mnuComboTrenchFill", -1, "&Impact Reduction Approach",
             opens("frmComboTrenchFill", kNew)),
        item(1, "mnuFlatDrain", -1, "&Enforce Flat Area Drainage", opens("frmEnforceFlats", kNew)),
        item(1, "mnuRemovePeaks", -1, "Remo&ve Spikes", depitDialog(removePeaks)),
        item(1, "mnuBurnStreams", -1, "Burn in Streams", opens("frmBurnStreams", kNew)),
        sep(0, "sep56"),
        item(0, "mnuRound", -1, "&Round Values",
             depitDialog(depitShortDesigned("Round Values", "Round Values", nullptr, true))),
        item(0, "mnuUpdate", -1, "&Change Pixel Values",
             placedAs(opens("frmDataGrid", kNew, {icon()}), Placement::None)),
        sep(0, "sep5"),
        item(0, "mnuAggregation", -1, "Pixel &Aggregation", opens("frmAggregation", kNew)),
        item(0, "mnuSubregion", -1, "Cr&op to Sub-region", opens("frmSubregion", kNew)),
        sep(0, "sep88"),
        item(0, "mnuDatum", -1, "Datum &Tranformation", opens("frmDatum", kNew)),
        item(0, "mnuProjection", -1, "Coordinate S&ystem Transformations",
             opens("frmProjection", kNew)),
        item(0, "mnuRectify", -1, "Rect&ification", opens("frmRectify", kNew)),
    };
    return m;
}

TopMenu imageProcessingMenu() {
    TopMenu m{"mnuIP", -1, "&Image Processing", {}};
    m.rows = {
        item(0, "mnuSubIP", 0, "R&otate and Reflect Image", opens("frmTransform", kNew)),
        item(0, "mnuSubIP", 1, "&Filter", opens("frmFilter", kNew)),
        item(0, "mnuSubIP", 2, "&Contrast Stretch", opens("frmStretch", kNew)),
        item(0, "mnuSubIP", 3, "R&esample", opens("frmResample", kNew)),
        item(0, "mnuComposite", 0, "&RGB Colour Composite", opens("frmComposite", kNew)),
        item(0, "mnuComposite", 1, "&Split RGB Composite",
             depitDialog(depitShortDesigned("Split RGB", "Split RGB Colour Composite",
                                            "Input Image:", false))),
    };
    return m;
}

TopMenu statisticsMenu() {
    TopMenu m{"mnuStats", -1, "&Statistical Analysis", {}};
    m.rows = {
        item(0, "mnuExtract", -1, "&Descriptive Statistics", opens("frmExtract", kShared)),
        item(0, "mnuHistogram", -1, "Image &Histogram", opens("frmHistogram", kNew)),
        item(0, "mnuZScores", -1, "Convert to &Z-Scores",
             depitDialog(depitShortDesigned("Convert to Z-Scores", "Convert to Z-Scores",
                                            "Input Image Name:", true))),
        item(0, "mnuKS", -1, "Compare S&tatistical Distributions", opens("frmKS", kNew)),
        item(0, "mnuCorrelation", -1, "&Image Correlation", opens("frmCorrelation", kNew)),
        item(0, "mnuCrosstab", -1, "Cross Tabulation", opens("frmCrosstab", kNew)),
        inert(0, "mnuCentroid", "&Mean Centre (Centroid)"),
        item(0, "mnuRandom", -1, "Ge&nerate Random Field", opens("frmRandom", kNew)),
        item(0, "mnuFuzzy", 0, "&Fuzzy Membership", opens("frmFuzzy", kNew)),
        item(0, "mnuFuzzy", 1, "Fuzzy &Combination", opens("frmFuzzyCombine", kNew)),
    };
    return m;
}

TopMenu gisMenu() {
    TopMenu m{"mnuGIS", -1, "&GIS Analysis", {}};
    m.rows = {
        item(0, "mnuReclass", -1, "&Reclass", opens("frmReclass", kShared)),
        item(0, "mnuOverlay", -1, "&Overlay", opens("frmOverlay", kShared, {}, 500)),
        item(0, "mnuGroup", -1, "&Clump (Group)", depitDialog(clumpPresets())),
        item(0, "mnuSpread", -1, "S&pread (Distance)", opens("frmSpread", kNew)),
        sub(0, "mnuCostAnalysis", -1, "Cos&t Surface Analysis"),
        item(1, "mnuCostAccum", -1, "&Cost Accumulation", costAccumulation()),
        item(1, "mnuCostPath", -1, "Cost &Pathway Analysis", opens("frmCostPath", kNew)),
        item(0, "mnuBuffer", -1, "&Buffer", opens("frmBuffer", kNew)),
        item(0, "mnuArea", -1, "&Area", opens("frmArea", kShared)),
        item(0, "mnuFilter", -1, "&Filter", opens("frmFilter", kShared)),
        item(0, "mnuRasterModeller", -1, "Ra&ster Calculator", rasterCalculator()),
        sep(0, "sep80"),
        sub(0, "mnuPA", -1, "Polygon Analysis"),
        item(1, "mnuSubPA", 0, "Neighbour with longest shared boundary",
             opens("frmPatternAnalysis", kNew, {select("optDominantNeighbour")})),
        item(1, "mnuSubPA", 1, "Perimeter",
             opens("frmPatternAnalysis", kNew, {select("optPerimeter")})),
        item(1, "mnuSubPA", 2, "Area", opens("frmArea", kNew)),
        sep(0, "sep77"),
        item(0, "mnuVecPoints", -1, "Convert to &Vector Points", opens("frmPoints", kNew)),
        item(0, "mnuPolygon", -1, "Convert to Vector Poly&gon", opens("frmPolygon", kNew)),
    };
    return m;
}

TopMenu terrainMenu() {
    TopMenu m{"mnuAnalysis", 2, "&Terrain Analysis", {}};
    const Presets s = shortLayout();
    auto shortDepit = [&](const char* mode, const char* dialogCaption) {
        return depitDialog(depit(mode, dialogCaption, s));
    };
    auto flat = [](Instance instance, const char* option) {
        return opens("frmFlat", instance, {select(option)});
    };
    Presets distanceToOutlet =
        Presets{tag("Distance to Outlet"), layout(depitUnitsAndOptionsLayout),
                text("Label1", "Background/stream Value:"),
                text("Label2", "Use basin/stream mask?"), caption("Distance to Outlet/Stream")} +
        outputFileName();
    Presets aboveTarget = Presets{tag("Elevation Above Target"),
                                  layout(depitUnitsAndOptionsLayout),
                                  hide("optYes"),
                                  hide("optNo"),
                                  text("Label1", "Target Value:"),
                                  text("Label2", "Target Image Name:"),
                                  caption("Elevation Above Target")} +
                          outputFileName();
    Presets visibility = Presets{tag("Visibility Index"), layout(depitVisibilityLayout),
                                 caption("Visibility Index")} +
                         outputFileName();
    Presets meanUpslopeSlope =
        Presets{tag("mean upslope slope"), enable("Frame3"), caption("Mean Upslope Slope")} +
        outputFileName();
    Presets findDepressions =
        Presets{tag("Find depressions")} + s +
        Presets{caption("Find Depressions"), text("Frame1", "Input DEM Name:")} + outputFileName();
    Presets depthInSink = Presets{tag("Depth In Sink")} + s +
                          Presets{caption("Depth In Sink"), text("Frame1", "Input DEM Name:")} +
                          outputFileName();
    const Presets compacted{layout(landscapeCompactedLayout)};

    MenuRow profile = checkable(act(0, "mnuProfile", -1, "&Profile", MenuAction::Profile), false);
    MenuRow streamProfile = checkable(
        act(0, "mnuStreamProfile", -1, "&Flowpath and Stream Profile", MenuAction::StreamProfile),
        false);

    m.rows = {
        sub(0, "mnuPTA", -1, "&Primary Terrain Attributes"),
        sub(1, "mnuPTA_submenu", 0, "&Surface Derivatives"),
        item(2, "mnuMaxDownSlope", -1, "&Maximum Downward Slope",
             shortDepit("maximum downward slope", "maximum downslope slope")),
        item(2, "mnuSlope", 0, "&Slope", flat(kNew, "optSlope")),
        item(2, "mnuSlope", 1, "&Aspect", flat(kNew, "optAspect")),
        item(2, "mnuSlope", 2, "&Plan Curvature", flat(kNew, "optPlanCurv")),
        item(2, "mnuSlope", 3, "Profile &Curvature", flat(kNew, "optProfileCurv")),
        item(2, "mnuSlope", 4, "&Tangential Curvature", flat(kNew, "optTangentialCurv")),
        sub(1, "mnuPTA_submenu", 1, "&Local Neighborhoods"),
        item(2, "mnuHS", -1, "&Shaded Relief", flat(kShared, "optShadedRelief")),
        item(2, "mnuPFD", -1, "&Flow Direction",
             opens("frmCatchmentArea", kNew,
                   {afterShow(check("checkCA", false)), afterShow(check("checkPointer", true))},
                   750)),
        item(2, "mnuDownslopeNeighbours", 0, "&Number of Downslope Neighbours",
             shortDepit("Number of downslope neighbours", "Number of downslope neighbours")),
        item(2, "mnuDownslopeNeighbours", 1, "Number of &Upslope Neighbours",
             shortDepit("Number of upslope neighbours", "Number of upslope neighbours")),
        item(2, "mnuNumOfInflowingPix", -1, "Number of &Inflowing Pixels",
             shortDepit("Number of Inflowing Pixels", "Number of Inflowing Pixels")),
        item(
            2, "mnuMaxZdrop", -1, "&Maximum downslope elevation change",
            shortDepit("Maximum Downslope Elevation Change", "Maximum Downslope Elevation Change")),
        item(
            2, "mnuAverageZdrop", -1, "&Average downslope elevation change",
            shortDepit("Average Downslope Elevation Change", "Average Downslope Elevation Change")),
        item(2, "mnuElevPercentile", -1, "&Local Elevation Percentile",
             opens("frmFilter", kNew, Presets{select("optPercentile")} + outputFileName())),
        item(
            2, "mnuDiffMean", -1, "&Difference From Mean Elevation",
            shortDepit("difference from mean elevation", "Diff. from Mean Elevation (5x5 kernel)")),
        item(2, "mnuStdDev", -1, "Standard De&viation of Elevation",
             shortDepit("standard deviation of elevation", "Std. Dev. of Elevation (5x5 kernel)")),
        item(2, "mnuFindValleys", -1, "Find &Valley Bottom Pixels",
             shortDepit("Find Valley Pixels", "Find Valley Pixels")),
        sub(1, "mnuPTA_submenu", 2, "&Extended Neighborhoods"),
        item(2, "mnuFlow", 0, "Ca&tchment Area", opens("frmCatchmentArea", kNew, {}, 750)),
        item(2, "mnuFlow", 1, "&Dispersal Area",
             opens("frmCatchmentArea", kNew,
                   {afterShow(check("chkDA", true)), afterShow(check("checkCA", false))}, 750)),
        item(2, "mnuWatershed", -1, "&Watershed", opens("frmWatershed", kShared, {}, 500)),
        sep(2, "mnuSep6"),
        item(2, "mnuDistToOutlet", -1, "Downslope Flo&wpath Length", depitDialog(distanceToOutlet)),
        item(2, "cmdUFPL", -1, "&Maximum Upslope Flowpath Length",
             shortDepit("flow path length", "Maximum Upslope Flowpath Length")),
        item(2, "mnuMinFlowpathLen", -1, "Minimum Upslope Flowpat&h Length",
             shortDepit("minimum flowpath length", "Minimum Upslope Flowpath Length")),
        item(2, "cmdMUFL", -1, "Mean &Upslope Flowpath Length",
             shortDepit("mean upslope flowpath length", "Mean Upslope Flowpath Length")),
        item(2, "mnuUpslopeElev", -1, "Mean Upslope &Elevation",
             shortDepit("mean upslope elevation", "Mean Upslope Elevation")),
        item(2, "mnuMUS", -1, "Mean Upslope &Slope", depitDialog(meanUpslopeSlope)),
        sep(2, "mnuSep7"),
        item(2, "mnuEdgeContamination", -1, "Ed&ge Contamination",
             shortDepit("Edge Contamination", "Edge Contamination")),
        item(2, "mnuFlownet", -1, "Drainage &Network (vector)",
             shortDepit("local drainage direction network", "Local Drainage Direction Network")),
        sep(2, "sep47"),
        item(2, "mnuViewshed", -1, "&Viewshed (line-of-sight)", opens("frmViewshed", kNew)),
        item(2, "mnuVisibility", -1, "Visibility &Index", depitDialog(visibility)),
        sub(1, "mnuPTA_submenu", 3, "&Relative Landscape Position"),
        item(2, "mnuLandPos", 0, "Elevation Above &Pit Cell",
             landscape("elevation above pit", "Elevation Above Pit Cell", compacted)),
        item(2, "mnuLandPos", 1, "Elevation &Relative to Peaks and Pits",
             landscape("elevation relative to pits and peaks",
                       "Elevation Relative to Pits and Peaks", compacted)),
        item(2, "mnuLandPos", 2, "Elevation Relative to DEM &Min and Max",
             landscape("elevation relative to DEM min and max",
                       "Elevation Relative to DEM min and max", compacted)),
        item(2, "mnuLandPos", 3, "Elevation Relative to &Watershed Min and Max",
             landscape("elevation relative to watershed min and max",
                       "Elevation Relative to Watershed min and max", {show("Frame3")})),
        item(2, "mnuLandPos", 4, "Elevation Relative to Channel and &Divide",
             landscape("elevation relative to channel and divide",
                       "Elevation Relative to Channel and Divide",
                       {show("Frame3"), text("Frame3", "Input Channel Image:")})),
        item(2, "mnuLandPos", 5, "&Elevation Above Target", depitDialog(aboveTarget)),

        sub(0, "mnuSta", -1, "&Compound Terrain Attributes"),
        item(1, "mnuWI", 0, "&Wetness Index",
             opens("frmSTA", kShared,
                   {afterShow(check("checkWI", true)), afterShow(check("checkRSP", false)),
                    afterShow(check("checkLS", false))})),
        item(1, "mnuWI", 1, "&Relative Stream Power",
             opens("frmSTA", kShared,
                   {afterShow(check("checkRSP", true)), afterShow(check("checkWI", false)),
                    afterShow(check("checkLS", false))})),
        item(1, "mnuWI", 2, "Sediment &Transport Capacity Index",
             opens("frmSTA", kShared,
                   {afterShow(check("checkLS", true)), afterShow(check("checkWI", false)),
                    afterShow(check("checkRSP", false))})),
        item(1, "mnuChemAcc", -1, "Mass &Accumulation", opens("frmChemAccum", kNew)),
        item(1, "mnuNetworkIndex", 0, "Network Index", opens("frmNetworkIndex", kNew)),
        item(1, "mnuDSChange", -1, "Downslope Change in Attribute",
             opens("frmDownslopeChange", kNew)),
        sep(1, "mnuSep8"),
        repainting(item(1, "mnuLC", -1, "&Landform Classification",
                        depitDialog(depit("landClass", "Landform Classification", unitsLayout()))),
                   "imgLC"),
        item(1, "mnuIlluminate", -1, "&Composite Relief Model",
             depitDialog(depit("composite relief model", "Composite Relief Model", unitsLayout()))),
        sep(0, "sep3"),
        sub(0, "mnuDep", -1, "&Depression Analysis"),
        item(1, "mnuFindDep", -1, "&Find Depressions", depitDialog(findDepressions)),
        item(1, "mnuDepthInSink", -1, "Depth in Sin&k", depitDialog(depthInSink)),
        item(1, "mnuDepShape", -1, "Stochastic Shape &Analysis", opens("frmDepShape", kNew)),
        item(1, "mnuMAC", -1, "&Morphometrics and Connectivity", opens("Velm", kShared)),
        // Built and tested, so shown (its row was designed hidden).
        item(1, "mnuDRT", -1, "&Simulate Discharge Patterns", opens("frmDRT", kShared)),
        // Built and tested, so shown (its row was designed hidden).
        item(1, "mnuDDNM", -1, "Simulate &Drainage Patterns", opens("frmDDNM", kShared)),
        item(1, "mnuDepCont", -1, "Find Depressions in Contours",
             opens("frmContourDepressions", kNew)),
        sub(0, "mnuSNA", -1, "Stream &Network Analysis"),
        item(1, "mnuDeriveNetwork", -1, "&Derive Network", opens("frmDN", kShared, {}, 500)),
        item(1, "mnuStreamOrder", 0, "&Strahler Stream Order",
             depitDialog(streamOrderPresets("stream order", "Strahler Stream Order"))),
        item(1, "mnuStreamOrder", 1, "Shreve Stream &Magnitude",
             depitDialog(streamOrderPresets("stream mag", "Shreve Stream Magnitude"))),
        item(1, "mnuSc", -1, "&Channel Link Classification",
             depitDialog(
                 streamOrderPresets("Channel Link Classification", "Stream Classification"))),
        item(1, "mnuIndexNum", 0, "Stream &Index Number",
             depitDialog(streamOrderPresets("Stream Link Index", "Stream Link Index") +
                         Presets{hide("chkStats")})),
        item(1, "mnuIndexNum", 1, "&Average Link Slope",
             depitDialog(linkAttributePresets("Average Channel Slope", "Average Channel Slope"))),
        item(1, "mnuIndexNum", 2, "&Link Length",
             depitDialog(linkAttributePresets("Channel Length", "Channel Length"))),
        item(1, "mnuIndexNum", 3, "Find Main Channel", opens("frmMainChannel", kNew)),
        item(1, "mnuDrain", -1, "D&rainage Density", opens("frmDrain", kShared)),
        item(1, "mnuStreamVec", -1, "Convert Streams to &Vector",
             opens("frmStreamVec", kShared, {}, 500)),
        item(0, "mnuDrainPath", -1, "Drainage &Path Analysis",
             opens("frmCostPath", kNew,
                   {caption("Drainage Path Analysis"), text("Frame3", "DEM Name:"),
                    text("Frame1", "Source Image Name:")})),
        sub(0, "mnuMorphometry", -1, "&Basin Morphometry"),
        item(1, "mnuShapeIndex", -1, "&Shape and Relief Indices", opens("frmMetrics", kShared)),
        item(1, "mnuDrainDen", -1, "&Drainage Density", opens("frmDrain", kShared)),
        item(1, "mnuHyposometric", -1, "&Hypsometric Analysis", opens("frmHyposometric", kShared)),
        sep(0, "sep55"),
        item(0, "mnuContour", -1, "Derive &Contours", opens("frmContour", kShared)),
        disabled(profile),
        disabled(streamProfile),
    };
    return m;
}

TopMenu windowMenu() {
    TopMenu m{"mnuWindow", -1, "&Window", {}};
    m.rows = {
        act(0, "mnuKUVWindow", 0, "&Tile Images", MenuAction::Tile),
        act(0, "mnuKUVWindow", 1, "&Cascade Images", MenuAction::Cascade),
    };
    return m;
}

TopMenu helpMenu() {
    TopMenu m{"mnuHelp", 3, "&Help", {}};
    m.rows = {
        item(0, "mnuContents", -1, "&Contents",
             opens("frmHelp", kShared, {width(10575), height(7470)})),
        item(0, "mnuAbout", -1, "&About", opens("frmAbout", kShared)),
    };
    return m;
}

// ---- Toolbar ----

ToolbarRow control(const char* name, int index, ToolbarRole role, int width, const char* picture) {
    ToolbarRow r;
    r.name = name;
    r.index = index;
    r.role = role;
    r.width = width;
    r.picture = picture;
    return r;
}

ToolbarRow button(const char* name, int index, const char* picture, const char* tooltip,
                  const char* help, OpenCommand command) {
    ToolbarRow r = control(name, index, ToolbarRole::Button, 360, picture);
    r.tooltip = tooltip;
    r.help = help;
    r.command = ToolbarCommand::OpenDialog;
    r.open = std::move(command);
    return r;
}

ToolbarRow releasingNormal(ToolbarRow r) {
    r.releaseShowsNormal = true;
    return r;
}

ToolbarRow noRepaint(ToolbarRow r) {
    r.repaintsOnClick = false;
    return r;
}

std::vector<ToolbarRow> makeToolbar() {
    ToolbarRow print = control("imgPrint", -1, ToolbarRole::Button, 360, "print");
    print.tooltip = "Print Image";
    print.help = "Print an image";
    print.command = ToolbarCommand::PrintImage;

    ToolbarRow distance = control("imgDistance", 0, ToolbarRole::MeasureToggle, 360, "distance");
    distance.tooltip = "Measure a Distance";
    distance.help = "Measure a straight-line distance on an image";
    distance.command = ToolbarCommand::ToggleDistance;

    return {
        control("imgSlider", -1, ToolbarRole::Grip, 195, "grip"),
        button("imgWD", 0, "wd", "Set Working Directory", "Set or change the working directory",
               opens("frmSetWD", kShared)),
        noRepaint(button("imgFileAtt", 0, "fileatt", "File Attributes", "View file attributes",
                         fileAttributes())),
        button("imgText", -1, "text", "Text Editor", "Use the KUV ASCII text editor", textEditor()),
        button("imgIE", -1, "ie", "Import/Export Raster Files",
               "Import a raster/vector file to KUV format", opens("frmIE", kShared, {}, 750)),
        button("imgPalette", -1, "palette", "Palette Manager", "Create a new colour palette",
               paletteManager()),
        noRepaint(print),
        button("imgFileOpenButton", 0, "display", "Display Image", "Dispaly a raster image file",
               displayImage()),
        control("imgSep1", -1, ToolbarRole::Separator, 180, "sep"),
        button("imgReclass", -1, "reclass", "Reclass", "Reclass the values in an image",
               opens("frmReclass", kShared)),
        button("imgOverlay", -1, "calc", "Raster Calculator",
               "Use the raster calculator to perform complex image overlays", rasterCalculator()),
        releasingNormal(button("imgSpread", -1, "spread", "Spread",
                               "Calculate the distance from seed points to all points in a grid",
                               opens("frmSpread", kNew))),
        releasingNormal(button("imgClump", -1, "clump", "Clump",
                               "Group an image such that contiguous clumps have unique identifiers",
                               depitDialog(clumpPresets()))),
        releasingNormal(button("imgArea", -1, "area", "Area",
                               "Calculate the area of groups in an image",
                               opens("frmArea", kShared))),
        releasingNormal(button("imgFilter", -1, "filter", "Filter",
                               "Filter an image using a roving kernel or window",
                               opens("frmFilter", kShared))),
        control("imgSep2", -1, ToolbarRole::Separator, 180, "sep"),
        button("imgSlope", -1, "slope", "Slope, Aspect, Shaded Relief, & Curvature",
               "Calculate common primary terrain attributes (e.g. slope, aspect, curvature)",
               opens("frmFlat", kNew, {select("optSlope")})),
        button("imgCA", -1, "ca", "Catchment Area & Flow Direction",
               "Calculate upslope area or flow direction",
               opens("frmCatchmentArea", kNew, {}, 750)),
        button("imgWtSd", -1, "watershed", "Watershed",
               "Segment the topography into watersheds or catchments",
               opens("frmWatershed", kShared, {}, 500)),
        button("imgSTA", -1, "sta", "Wetness Index, Stream Power, & Sediment Transport Index",
               "Calculate common secondary terrain attributes (e.g. wetness index)",
               opens("frmSTA", kShared, {check("checkWI", true), check("checkRSP", false)})),
        button("imgLC", 0, "landform", "",
               "Segment the topography into meaningful classes based on landforms",
               depitDialog(landformPresets())),
        button("imgSO", 0, "streamorder", "Stream Order",
               "Assign links in a stream network their Horton/Strahler stream order value",
               depitDialog(Presets{tag("stream order"), caption("Strahler Stream Order")} +
                           outputFileName() + optionsLayout() +
                           Presets{text("Label2", "Stream File Name:"),
                                   text("Label1", "Value of Streams:")})),
        control("imgSep3", -1, ToolbarRole::Separator, 180, "sep"),
        distance,
    };
}

}  // namespace

const std::vector<TopMenu>& menuTables() {
    static const std::vector<TopMenu> tables = {
        fileMenu(),       displayMenu(), preprocessingMenu(), imageProcessingMenu(),
        statisticsMenu(), gisMenu(),     terrainMenu(),       windowMenu(),
        helpMenu(),
    };
    return tables;
}

const std::vector<ToolbarRow>& toolbarTable() {
    static const std::vector<ToolbarRow> table = makeToolbar();
    return table;
}

// ---- Computed layouts ----

void depitUnitsAndOptionsLayout(QWidget* dialog) {
    QWidget* frame2 = findControl(dialog, "Frame2");
    QWidget* frame3 = findControl(dialog, "Frame3");
    QWidget* mask = findControl(dialog, "frameMask");
    QWidget* ok = findControl(dialog, "cmdOK");
    QWidget* exit = findControl(dialog, "cmdExit");
    QWidget* stats = findControl(dialog, "chkStats");
    if (!frame2 || !frame3 || !mask || !ok || !exit || !stats) return;
    // The designed gap between the output frame and the units frame.
    const int gap = topOf(frame3) - (topOf(frame2) + heightOf(frame2));
    frame3->setVisible(true);
    frame3->setEnabled(true);
    mask->setVisible(true);
    setTopOf(mask, topOf(frame3) + heightOf(frame3) + gap);
    const int buttons = topOf(mask) + heightOf(mask) + gap;
    setTopOf(ok, buttons);
    setTopOf(exit, buttons);
    stats->setVisible(false);
    setDialogSize(dialog, dialogWidth(dialog), dialogHeight(dialog) + heightOf(frame3));
}

void depitVisibilityLayout(QWidget* dialog) {
    QWidget* frame3 = findControl(dialog, "Frame3");
    QWidget* mask = findControl(dialog, "frameMask");
    QWidget* label1 = findControl(dialog, "Label1");
    QWidget* value = findControl(dialog, "txtStreamValue");
    QWidget* optNo = findControl(dialog, "optNo");
    QWidget* ok = findControl(dialog, "cmdOK");
    QWidget* exit = findControl(dialog, "cmdExit");
    if (!frame3 || !mask || !label1 || !value || !optNo || !ok || !exit) return;
    frame3->setVisible(false);
    frame3->setEnabled(true);
    for (const char* name : {"chkStats", "Label2", "optYes", "optNo", "txtMask", "cmdOpen2"}) {
        if (QWidget* c = findControl(dialog, name)) c->setVisible(false);
    }
    mask->setVisible(true);
    setHeightOf(mask, 735);
    applyPreset(dialog, preset::text("Label1", "Observer's height (m):"));
    applyPreset(dialog, preset::text("txtStreamValue", "1.75"));
    label1->setVisible(true);
    value->setVisible(true);
    setWidthOf(value, 475);
    setTopOf(label1, topOf(optNo));
    setTopOf(value, topOf(optNo));
    setTopOf(ok, 2810);
    setTopOf(exit, 2810);
    setDialogSize(dialog, dialogWidth(dialog), 2810 + heightOf(frame3));
}

void landscapeCompactedLayout(QWidget* dialog) {
    QWidget* frame2 = findControl(dialog, "Frame2");
    QWidget* frame3 = findControl(dialog, "Frame3");
    QWidget* ok = findControl(dialog, "cmdOK");
    QWidget* exit = findControl(dialog, "cmdExit");
    if (!frame2 || !frame3 || !ok || !exit) return;
    setTopOf(frame2, topOf(frame3));
    // Kept in twips, so that the shortening is exact whatever the pixel grid.
    const int okTop = topOf(frame3) + heightOf(frame3) + 100;
    setTopOf(ok, okTop);
    const int d = topOf(exit) - okTop;
    setTopOf(exit, okTop);
    setDialogSize(dialog, dialogWidth(dialog), dialogHeight(dialog) - d);
}

}  // namespace kuv::gui
