// The attributes panel's vector side on real image windows: the vector
// legend (entries, highlight, scroll), selecting and removing a layer by its
// entry, and the Vector Display Attributes dialog's edits, reorder and
// write-back into the window it was opened for.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "device_window_fixture.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "display/frmCoord.h"
#include "display/frmVecProperties.h"
#include "display/overlay_layers.h"
#include "display/vector_legend.h"
#include "settings/settings_file.h"
#include "vector/run_create_tin.h"
#include "vector/run_points.h"
#include "vector/tin_triangulation.h"
#include "window_fixture.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;
using test::Feature;

// Finds the dialogs by walking all widgets of the application. One that is already unloading can
// still be in that list, so it is skipped; otherwise a test could go on using a dialog it has just
// closed, or count it as open.
std::vector<frmVecProperties*> openDialogs() {
    std::vector<frmVecProperties*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<frmVecProperties*>(w); d && !d->unloading()) out.push_back(d);
    return out;
}

// Runs the attributes panel against real image windows. Tests add layers to a window's state, call
// chgPalette() to have them drawn, and then compare the panel's six legend entries, the window's
// lists and the dialogs. `redraws` goes up with each overlay redraw, so a test can tell a single
// write-back from none or several.
struct LegendTest : WindowFixture {
    int redraws = 0;

    // The base set-up and the panel connection come first, because the wrapper below keeps
    // whichever overlaysDrawn handler is installed by then and passes each call on to it. Without
    // the forwarding the redraws would be counted but the handler's own work would be lost.
    void SetUp() override {
        WindowFixture::SetUp();
        connectAttributesPanel();
        DisplayHooks& h = displayHooks();
        h.loadAttributesPanel = [] { frmCoord::loadPanel(); };
        // Every overlay redraw of a window with layers, counted.
        auto drawn = h.overlaysDrawn;
        h.overlaysDrawn = [this, drawn](frmPic& w) {
            ++redraws;
            drawn(w);
        };
        kuv::settings() = defaultSettings(prog.path());
        kuv::settings().displayLegend = true;
        test::writeTextFile(prog / "KUV_settings",
                            (prog / "palettes" / "high_relief.plt").string() +
                                "\r\n0\r\n80\r\n96\r\n" +
                                (prog / "palettes" / "blue_white_red.plt").string() + "\r\n");
    }
    // Dialogs left open by a test are unloaded before the base fixture takes its windows down. The
    // loop runs over the separate vector that openDialogs() returns, so unloading does not disturb
    // it.
    void TearDown() override {
        for (frmVecProperties* d : openDialogs()) d->unload();
        test::settle();
        WindowFixture::TearDown();
    }

    // Looks the panel up afresh on each call instead of keeping a pointer. Tests that depend on it
    // assert that it is not null first.
    frmCoord* panel() { return frmCoord::loaded(); }

    // Opens a window and calls gotFocus() by hand, so that the panel works on this window without
    // relying on the desktop to hand out focus. Returns null when the window did not open, which
    // callers assert.
    frmPic* show(DisplayRequest r) {
        frmPic* w = open(std::move(r));
        if (w) w->gotFocus();
        test::settle();
        return w;
    }

    // A small image and its window.
    frmPic* smallWindow() {
        image("dem", 20, 20);
        return show(request("dem"));
    }

    // A layer file of one kind over the small image's extent.
    fs::path layerFile(const fs::path& p, const std::string& kind) {
        // A kind other than the three below writes a file without features. The polygon repeats
        // its first point, 50,50, to close the ring.
        std::vector<Feature> f;
        if (kind == "point") f.push_back(Feature{1, {{100, 100}}});
        if (kind == "line") f.push_back(Feature{1, {{50, 50}, {500, 500}}});
        if (kind == "poly") f.push_back(Feature{1, {{50, 50}, {500, 50}, {500, 500}, {50, 50}}});
        // A layer may be placed in a folder that does not exist yet, such as prog/other.
        fs::create_directories(p.parent_path());
        test::writeLayer(p, f, 0, 2, 600, 600);
        return p;
    }

    // Layers appended as the overlay dialog appends them, then one redraw.
    void addLayers(frmPic* w, const std::vector<std::pair<fs::path, std::string>>& layers,
                   const std::string& pointSize = "1") {
        for (const auto& [path, kind] : layers) {
            layerFile(path, kind);
            // The values go in the order path, palette, line width, point size, fill. Only
            // polygons are filled, which the dialog tests rely on when they read the Fill box.
            appendLayer(w->state(),
                        {path.string(), (prog / "palettes" / "blue_white_red.plt").string(), "1",
                         pointSize, kind == "poly"});
        }
        // Called once after the loop, so any number of layers costs one redraw. The legend follows
        // from this redraw, not from appending.
        w->chgPalette();
        test::settle();
    }

    // `n` point layers named l0 .. l(n-1).
    void addPointLayers(frmPic* w, int n) {
        // The legend shows a file's name without folder and extension, so entry text "l4" tells
        // directly that layer 4 is on view, as long as nothing was removed before it.
        std::vector<std::pair<fs::path, std::string>> layers;
        for (int i = 0; i < n; ++i)
            layers.emplace_back(wd / ("l" + std::to_string(i) + ".vtr"), "point");
        addLayers(w, layers);
    }

    // Entry names shown (empty for a hidden entry), and the highlighted entry (1..6, 0 none).
    std::vector<std::string> shownEntries() {
        // Returns one string per entry, so the position in the result is the position on the
        // panel. isVisible() is true only if the parents are visible too, which means the panel
        // itself has to be showing.
        std::vector<std::string> out;
        for (VecLegendEntry* e : panel()->frameLeg)
            out.push_back(e->isVisible() ? e->label->text().toStdString() : "");
        return out;
    }
    // The number is a place on the panel, not a layer index. The layer is firstShown() + entry -
    // 1: with layer 3 at the top, entry 2 is layer 4. A selected layer that is scrolled out of
    // view gives 0.
    int highlighted() {
        for (int k = 0; k < 6; ++k)
            if (panel()->frameLeg[k]->highlighted()) return k + 1;
        return 0;
    }
    // Meant for tests with one dialog open. It returns null when there is none, so callers assert
    // the pointer before using it.
    frmVecProperties* openedDialog() {
        auto d = openDialogs();
        return d.empty() ? nullptr : d.back();
    }
};

// The user's path: the sample DEM with its points and their TIN, the legend
// shows both, a click selects the TIN, Remove Vector takes it off, and Vec.
// Attributes opens on what is left.
TEST_F(LegendTest, SelectRemoveAndOpenAttributesOnTheSampleDem) {
    const fs::path samples = KUV_TEST_SAMPLES;
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
        fs::copy_file(samples / f, wd / f, fs::copy_options::overwrite_existing);
    // Points of every 40th cell, from a copy keeping only those cells.
    fs::copy_file(wd / "sample_dem.dep", wd / "sparse.dep");
    // One float for each cell of 260 rows by 320 columns, stored row after row, so the cell at row
    // 40, column 80 is z[40 * 320 + 80] = z[12880].
    std::vector<float> z(320 * 260);
    {
        std::FILE* f = std::fopen((wd / "sample_dem.kuv").c_str(), "rb");
        // A short read stops the test here, before a partly filled grid is thinned out and written
        // on.
        ASSERT_EQ(std::fread(z.data(), 4, z.size(), f), z.size());
        std::fclose(f);
    }
    // Rows 0, 40 .. 240 and columns 0, 40 .. 280 survive, which is 7 by 8 or 56 cells; the rest
    // become 0. The grid keeps its size, so the copied .dep file still describes it.
    for (int r = 0; r < 260; ++r)
        for (int c = 0; c < 320; ++c)
            if (r % 40 != 0 || c % 40 != 0) z[r * 320 + c] = 0;
    {
        std::FILE* f = std::fopen((wd / "sparse.kuv").c_str(), "wb");
        std::fwrite(z.data(), 4, z.size(), f);
        std::fclose(f);
    }
    // The order matters: runPoints has to write points.vtr before createTIN can read it.
    PointsOptions o{"sparse", "points", "0"};
    ASSERT_TRUE(runPoints(o));
    fs::path outline = wd / "sample_tin.vtr";
    ASSERT_TRUE(createTIN(wd / "points.vtr", outline));

    frmPic* w = show(request("sample_dem", "grey", "300", "629.74"));
    ASSERT_TRUE(w && panel());
    EXPECT_EQ(shownEntries(), (std::vector<std::string>(6, "")));
    // A deep copy of the picture without overlays, taken before any layer is added. It is compared
    // at the end to show that the remaining layer is still drawn.
    const QImage plain = w->picture().copy();
    appendLayer(w->state(), {(wd / "sample_tin.vtr").string(),
                             (prog / "palettes" / "blue_white_red.plt").string(), "2", "1", true});
    appendLayer(w->state(), {(wd / "points.vtr").string(),
                             (prog / "palettes" / "blue_white_red.plt").string(), "1", "2", false});
    // Appending only changes the window's lists. This call draws the layers, after which the
    // legend shows them and highlights the first.
    w->chgPalette();
    test::settle();
    EXPECT_EQ(shownEntries(), (std::vector<std::string>{"sample_tin", "points", "", "", "", ""}));
    EXPECT_EQ(panel()->frameLeg[0]->symbol().kind, LegendSymbol::Kind::Poly);
    EXPECT_EQ(panel()->frameLeg[1]->symbol().kind, LegendSymbol::Kind::Point);
    EXPECT_EQ(highlighted(), 1);
    EXPECT_TRUE(panel()->cmdRemoveVec->isEnabled());
    EXPECT_TRUE(test::savePicture(panel(), "vector_legend_sample_dem"));

    // The points are selected and removed: only the TIN is drawn.
    panel()->legendClick(2);
    EXPECT_EQ(highlighted(), 2);
    // Entries count from 1 and layers from 0, so entry 2 with no scroll is layer 1.
    EXPECT_EQ(w->state().selectedLayer, 1);
    const int before = redraws;
    panel()->cmdRemoveVec->click();
    test::settle();
    EXPECT_EQ(redraws, before + 1);
    EXPECT_EQ(w->state().listVecOverlay,
              (std::vector<std::string>{(wd / "sample_tin.vtr").string()}));
    EXPECT_EQ(shownEntries(), (std::vector<std::string>{"sample_tin", "", "", "", "", ""}));
    // With the points gone the picture still differs from the bare image, so removing one layer
    // did not wipe the other.
    EXPECT_NE(w->picture(), plain);

    panel()->cmdVecProps->click();
    test::settle();
    frmVecProperties* d = openedDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle().toStdString(), frmVecProperties::kCaption);
    EXPECT_EQ(d->listVec->count(), 1);
    EXPECT_EQ(d->listVec->item(0)->text().toStdString(), "sample_tin");
    EXPECT_EQ(d->txtPalette->text().toStdString(), "blue_white_red");
    // Width 2 and the ticked Fill box are the values the TIN was appended with above, so the
    // dialog has read the layer that is left and not the removed points, which had width 1 and no
    // fill.
    EXPECT_EQ(d->cboLineWidth->currentText().toStdString(), "2");
    EXPECT_TRUE(d->chkFill->isChecked());
    EXPECT_FALSE(d->cmdApply->isEnabled());
    EXPECT_TRUE(test::savePicture(d, "vector_attributes_dialog"));
    EXPECT_TRUE(test::nothingClipped(d));
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

TEST_F(LegendTest, WithoutLayersTheEntriesHideAndTheCommandsRefuse) {
    frmPic* w = smallWindow();
    ASSERT_TRUE(w && panel());
    EXPECT_EQ(shownEntries(), (std::vector<std::string>(6, "")));
    EXPECT_FALSE(panel()->cmdRemoveVec->isEnabled());
    EXPECT_TRUE(panel()->cmdVecProps->isEnabled());
    EXPECT_FALSE(panel()->scrollLeg->isVisible());
    // The slot is called directly because click() does nothing on a disabled button. It adds no
    // message of its own: the single message counted below comes from the attributes button.
    panel()->cmdRemoveVecClick();
    panel()->cmdVecProps->click();
    test::settle();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, frmVecProperties::kNoLayers);
    EXPECT_EQ(rec.messages[0].title, "KUV");
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(openDialogs().empty());
    // A click on a hidden entry selects nothing.
    panel()->legendClick(1);
    // Had the click selected a layer, the remove button would have been enabled.
    EXPECT_FALSE(panel()->cmdRemoveVec->isEnabled());
}

TEST_F(LegendTest, EntriesOfEachKindAndTheirSymbols) {
    frmPic* w = smallWindow();
    addLayers(w, {{wd / "pts.vtr", "point"}, {wd / "lines.vtr", "line"}, {wd / "area.vtr", "poly"}},
              "2");
    EXPECT_EQ(shownEntries(), (std::vector<std::string>{"pts", "lines", "area", "", "", ""}));
    EXPECT_TRUE(test::savePicture(panel(), "vector_legend_kinds"));

    // Symbols read from the lists as a table: size and width.
    struct Case {
        const char* kind;
        const char* size;
        const char* width;
        const char* fill;
        const char* visible;
        LegendSymbol::Kind expect;
        double diameter;
        int pen;
        bool shown;
    };
    // The symbol's diameter is 4 times the point size: "2" gives 8 and "0.5" gives 2. Width text
    // that is not a number, such as "use values" or "wide", gives a pen of 1. A layer switched off
    // loses its symbol but keeps its entry, while the unknown kind "ring" loses both.
    const Case cases[] = {
        {"point", "2", "1", "false", "true", LegendSymbol::Kind::Point, 8, 1, true},
        {"point", "0.5", "3", "false", "true", LegendSymbol::Kind::Point, 2, 3, true},
        {"line", "1", "use values", "false", "true", LegendSymbol::Kind::Line, 4, 1, true},
        {"line", "1", "wide", "false", "true", LegendSymbol::Kind::Line, 4, 1, true},
        {"poly", "1", "2", "false", "true", LegendSymbol::Kind::Poly, 4, 2, true},
        {"poly", "1", "2", "true", "false", LegendSymbol::Kind::None, 4, 2, true},
        {"ring", "1", "1", "false", "true", LegendSymbol::Kind::None, 4, 1, false},
    };
    for (const Case& c : cases) {
        // A bare state without a window is enough here. appendLayer already made the visibility
        // entry, which is changed in place; names, colours and kinds are assigned as whole lists
        // because no redraw fills them.
        ImageWindowState st;
        appendLayer(st, {"/x/a.vtr", "/p.plt", c.width, c.size, std::string(c.fill) == "true"});
        st.listVisible[0] = c.visible;
        st.listLegName = {"a"};
        // "255" comes out as pure red, QColor(255, 0, 0), so the lowest byte of the packed number
        // is the red part.
        st.listLegClr = {"255"};
        st.listVecType = {c.kind};
        LegendSymbol s;
        // The call succeeds even for "ring": the return value tells whether the layer exists, and
        // an unknown kind is reported through the symbol's kind.
        ASSERT_TRUE(legendSymbolOf(st, 0, s)) << c.kind;
        EXPECT_EQ(s.kind, c.expect) << c.kind << " " << c.size;
        EXPECT_DOUBLE_EQ(s.diameter, c.diameter) << c.kind << " " << c.size;
        EXPECT_EQ(s.penWidth, c.pen) << c.kind << " " << c.width;
        EXPECT_EQ(legendEntryShown(st, 0, s), c.shown) << c.kind;
        if (c.expect != LegendSymbol::Kind::None) {
            EXPECT_EQ(s.colour, QColor(255, 0, 0));
        }
        // The state holds a single layer, so index 1 is past the end and is refused.
        EXPECT_FALSE(legendSymbolOf(st, 1, s));
    }

    // An unknown kind hides its entry while later ones still build.
    w->state().listVecType[1] = "ring";
    // Rebuilds the entries from the lists without a redraw, so the kind set by hand above is the
    // one they see.
    panel()->updateLeg();
    EXPECT_EQ(shownEntries(), (std::vector<std::string>{"pts", "", "area", "", "", ""}));
    // A hidden layer shows its name without a symbol.
    w->state().listVisible[0] = "false";
    w->chgPalette();
    test::settle();
    EXPECT_EQ(shownEntries()[0], "pts");
    EXPECT_EQ(panel()->frameLeg[0]->symbol().kind, LegendSymbol::Kind::None);
}

// The bar's value names a layer that has to be in view, not the first one shown. With seven layers
// it therefore runs from 0 to 6, although only two positions of the six entries exist.
TEST_F(LegendTest, SevenLayersScrollOnlyAsFarAsNeeded) {
    frmPic* w = smallWindow();
    addPointLayers(w, 7);
    ASSERT_TRUE(panel()->scrollLeg->isVisible());
    EXPECT_EQ(panel()->scrollLeg->minimum(), 0);
    EXPECT_EQ(panel()->scrollLeg->maximum(), 6);
    const std::vector<std::string> first6{"l0", "l1", "l2", "l3", "l4", "l5"};
    const std::vector<std::string> last6{"l1", "l2", "l3", "l4", "l5", "l6"};
    struct Step {
        int value;
        std::vector<std::string> shown;
        int first;
    };
    // The steps build on each other. Value 5 is already in view from 0, so nothing moves; 6 needs
    // first = 1; going back to 1 keeps first = 1, since layers 1 to 6 include it; only 0 moves the
    // view back.
    const Step steps[] = {
        {1, first6, 0}, {5, first6, 0}, {6, last6, 1}, {1, last6, 1}, {0, first6, 0}};
    for (const Step& s : steps) {
        panel()->scrollLeg->setValue(s.value);
        EXPECT_EQ(shownEntries(), s.shown) << s.value;
        EXPECT_EQ(panel()->firstShown(), s.first) << s.value;
    }
    // Six layers or fewer: no scroll bar, and a range past the end comes back.
    panel()->scrollLeg->setValue(6);
    // The last redraw left layer 0 selected, so this removes l0 and leaves l1 to l6. Six layers
    // fit, hence the first shown goes from 1 back to 0.
    panel()->cmdRemoveVecClick();
    test::settle();
    EXPECT_FALSE(panel()->scrollLeg->isVisible());
    EXPECT_EQ(panel()->firstShown(), 0);
    EXPECT_EQ(shownEntries(), last6);
}

TEST_F(LegendTest, AClickAfterAScrollSelectsHighlightsAndRemovesThatLayer) {
    frmPic* w = smallWindow();
    addPointLayers(w, 9);
    panel()->scrollLeg->setValue(8);
    // Nine layers and value 8 put layers 3 to 8 in the six entries.
    ASSERT_EQ(panel()->firstShown(), 3);
    panel()->legendClick(2);
    EXPECT_EQ(highlighted(), 2);
    // Entry 2 with layer 3 at the top is 3 + 2 - 1 = 4. The panel's own list follows to the same
    // row.
    EXPECT_EQ(w->state().selectedLayer, 4);
    EXPECT_EQ(panel()->listVec->currentRow(), 4);
    // A scroll keeps the highlight on the selected layer.
    panel()->scrollLeg->setValue(2);
    EXPECT_EQ(panel()->firstShown(), 2);
    // Layer 4 is still selected, but with layer 2 at the top it now sits in entry 4 - 2 + 1 = 3.
    EXPECT_EQ(highlighted(), 3);
    panel()->cmdRemoveVec->click();
    test::settle();
    std::vector<std::string> names = w->state().listLegName;
    EXPECT_EQ(names, (std::vector<std::string>{"l0", "l1", "l2", "l3", "l5", "l6", "l7", "l8"}));
    // The lists are parallel: one index means the same layer in each of them. Removing a layer has
    // to shorten them together, or later layers would take on another one's palette, colour or
    // kind.
    for (auto* list : {&w->state().listVecOverlay, &w->state().listPalette, &w->state().listLegClr,
                       &w->state().listVecType})
        EXPECT_EQ(list->size(), 8u);
    // The redraw selects and highlights layer 0.
    EXPECT_EQ(w->state().selectedLayer, 0);
    EXPECT_EQ(highlighted(), 0);  // layer 0 is out of view at first = 2
}

// Covers a layer outside the working folder and one with an upper-case extension. Removal must
// find both by what the window holds, whatever the legend shows for them.
TEST_F(LegendTest, RemovingLayersWhereverTheyLieAndTheLast) {
    frmPic* w = smallWindow();
    const fs::path elsewhere = prog / "other" / "far.vtr";
    const fs::path odd = wd / "odd.VTR";
    addLayers(w, {{elsewhere, "line"}, {odd, "point"}});
    // The panel's list shows the visibility as "yes" and then the full path for a file outside the
    // working folder.
    EXPECT_EQ(panel()->listVec->item(0)->text().toStdString(), "yes | " + elsewhere.string());
    panel()->legendClick(2);
    panel()->cmdRemoveVec->click();
    test::settle();
    EXPECT_EQ(w->state().listVecOverlay, (std::vector<std::string>{elsewhere.string()}));
    panel()->legendClick(1);
    panel()->cmdRemoveVec->click();
    test::settle();
    EXPECT_TRUE(w->state().listVecOverlay.empty());
    // An empty layer list still has one row, which holds a placeholder text. Code that counts rows
    // must not take it for a layer.
    EXPECT_EQ(panel()->listVec->count(), 1);
    EXPECT_EQ(panel()->listVec->item(0)->text().toStdString(), kNoLayersItem);
    EXPECT_EQ(shownEntries(), (std::vector<std::string>(6, "")));
    EXPECT_FALSE(panel()->cmdRemoveVec->isEnabled());
    // Removing takes a layer off the window only; the files stay on disk.
    EXPECT_TRUE(fs::exists(elsewhere) && fs::exists(odd));
}

TEST_F(LegendTest, ThreeHundredLayers) {
    frmPic* w = smallWindow();
    addPointLayers(w, 300);
    panel()->scrollLeg->setValue(299);
    // Value 299 puts layers 294 to 299 in view, so entry 6 is the last layer. Once it is removed,
    // 299 remain and the first shown drops to 299 - 6 = 293, which keeps all six entries filled.
    EXPECT_EQ(panel()->firstShown(), 294);
    panel()->legendClick(6);
    EXPECT_EQ(w->state().selectedLayer, 299);
    panel()->cmdRemoveVec->click();
    test::settle();
    EXPECT_EQ(layerCount(w->state()), 299u);
    EXPECT_EQ(w->state().listLegName.back(), "l298");
    EXPECT_EQ(panel()->firstShown(), 293);
}

// Picks `name` in the open file dialog, in `folder` when one is given.
void pick(const std::string& name, const fs::path& folder = {}) {
    // A failed assertion in here leaves only this helper, as it returns void; the calling test
    // records the failure and runs on.
    frmDialog* d = frmDialog::current();
    ASSERT_TRUE(d);
    if (!folder.empty()) {
        ASSERT_TRUE(d->changeFolder(folder.string()));
    }
    ASSERT_TRUE(d->selectFile(name)) << name;
    d->cmdOK->click();
    test::settle();
}

// Sends real key events, so the box reacts as it does to a user. Keys replace the selection or go
// in at the cursor, which is why callers select the old text first.
void typeInto(QWidget* box, const QString& text) {
    box->setFocus();
    QTest::keyClicks(box, text);
}

void pressEnter(QWidget* box) {
    QTest::keyClick(box, Qt::Key_Return);
}

// Opens on layer 1 and changes each of its attributes through the controls. The window must stay
// as it was until OK, when the edits arrive together.
TEST_F(LegendTest, TheDialogOpensOnTheSelectedLayerAndEditsItsCopy) {
    frmPic* w = smallWindow();
    addLayers(w, {{wd / "a.vtr", "point"}, {wd / "b.vtr", "line"}, {wd / "c.vtr", "poly"}});
    w->state().listVisible[2] = "false";
    w->chgPalette();
    test::settle();
    // A double click on entry 2 selects layer 1 and opens the dialog on it.
    panel()->legendDoubleClick(2);
    test::settle();
    frmVecProperties* d = openedDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->selectedLayer(), 1);
    EXPECT_EQ(d->txtLeg->text(), "b");
    EXPECT_FALSE(d->cmdApply->isEnabled());
    EXPECT_EQ(highlighted(), 2);

    // Each edit goes into the working copy only, and enables Apply.
    struct Edit {
        const char* what;
        std::function<void()> act;
        std::function<std::string()> entry;
        std::string expect;
    };
    // The edits run in order on layer 1 and their effects add up, so the checks after OK see them
    // all at once. A bare palette name such as "qual" is stored as the full path in the palettes
    // folder with .plt added.
    const Edit edits[] = {
        {"visible", [&] { d->chkVisible->click(); },
         [&] { return d->workingCopy().listVisible[1]; }, "false"},
        {"fill", [&] { d->chkFill->click(); }, [&] { return d->workingCopy().listFill[1]; },
         "true"},
        {"width picked", [&] { d->cboLineWidth->setCurrentIndex(4); },
         [&] { return d->workingCopy().listLineWidth[1]; }, "4"},
        {"width typed",
         [&] {
             d->cboLineWidth->lineEdit()->selectAll();
             typeInto(d->cboLineWidth->lineEdit(), "use values");
         },
         [&] { return d->workingCopy().listLineWidth[1]; }, "use values"},
        {"size typed",
         [&] {
             d->cboPointSize->lineEdit()->selectAll();
             typeInto(d->cboPointSize->lineEdit(), "7");
         },
         [&] { return d->workingCopy().listPointSize[1]; }, "7"},
        {"palette typed",
         [&] {
             d->txtPalette->selectAll();
             typeInto(d->txtPalette, "qual");
         },
         [&] { return d->workingCopy().listPalette[1]; },
         (prog / "palettes" / "qual.plt").string()},
        {"legend typed",
         [&] {
             d->txtLeg->selectAll();
             typeInto(d->txtLeg, "Streams");
         },
         [&] { return d->workingCopy().listLegName[1]; }, "Streams"},
    };
    // A full copy of the state, so that the comparison after the edits does not depend on the
    // window.
    const ImageWindowState before = w->state();
    for (const Edit& e : edits) {
        // Apply is switched off by hand before each edit. Otherwise the first edit would leave it
        // on and the later ones would pass without enabling anything.
        d->cmdApply->setEnabled(false);
        e.act();
        EXPECT_EQ(e.entry(), e.expect) << e.what;
        EXPECT_TRUE(d->changed() && d->cmdApply->isEnabled()) << e.what;
    }
    EXPECT_EQ(w->state().listLegName, before.listLegName);
    EXPECT_EQ(w->state().listVisible, before.listVisible);

    // OK writes all back with one redraw; the window draws the new attributes.
    const int redrawsBefore = redraws;
    d->cmdOK->click();
    test::settle();
    EXPECT_EQ(redraws, redrawsBefore + 1);
    EXPECT_EQ(w->state().listLegName, (std::vector<std::string>{"a", "Streams", "c"}));
    // The false for "c" was set before the dialog opened and the one for "b" is the edit, so the
    // write-back keeps layers that were not touched.
    EXPECT_EQ(w->state().listVisible, (std::vector<std::string>{"true", "false", "false"}));
    EXPECT_EQ(w->state().listFill[1], "true");
    EXPECT_EQ(w->state().listLineWidth[1], "use values");
    EXPECT_EQ(w->state().listPointSize[1], "7");
    EXPECT_EQ(w->state().listPalette[1], (prog / "palettes" / "qual.plt").string());
    EXPECT_TRUE(openDialogs().empty());
    // The redraw selects layer 0 again, which moves the highlight from entry 2 to entry 1.
    EXPECT_EQ(highlighted(), 1);
}

TEST_F(LegendTest, WriteBackTriggers) {
    frmPic* w = smallWindow();
    addLayers(w, {{wd / "a.vtr", "point"}, {wd / "b.vtr", "point"}});
    // `writes` is the number of redraws expected from the action, `applyAfter` the state of the
    // Apply button afterwards, and `open` whether the dialog stays.
    struct Trigger {
        const char* what;
        std::function<void(frmVecProperties*)> act;
        int writes;
        bool applyAfter;
        bool open;
    };
    const Trigger triggers[] = {
        {"Apply", [](frmVecProperties* d) { d->cmdApply->click(); }, 1, false, true},
        {"OK", [](frmVecProperties* d) { d->cmdOK->click(); }, 1, false, false},
        {"Enter in the legend name", [](frmVecProperties* d) { pressEnter(d->txtLeg); }, 1, false,
         true},
        {"Enter in the palette", [](frmVecProperties* d) { pressEnter(d->txtPalette); }, 1, true,
         true},
        {"Cancel", [](frmVecProperties* d) { d->cmdCancel->click(); }, 0, false, false},
    };
    for (const Trigger& t : triggers) {
        panel()->cmdVecProps->click();
        test::settle();
        frmVecProperties* d = openedDialog();
        ASSERT_TRUE(d) << t.what;
        // The trigger's own description is typed as the legend name. It differs for each trigger,
        // so a name left by an earlier one cannot pass for this one's write.
        d->txtLeg->selectAll();
        typeInto(d->txtLeg, t.what);
        // Taken after the typing, so that only redraws caused by the trigger are counted.
        const int before = redraws;
        t.act(d);
        test::settle();
        EXPECT_EQ(redraws - before, t.writes) << t.what;
        EXPECT_EQ(w->state().listLegName[0] == t.what, t.writes == 1) << t.what;
        // Dialogs that stay open are cancelled, so the next round finds exactly its own dialog.
        if (t.open) {
            EXPECT_EQ(d->cmdApply->isEnabled(), t.applyAfter) << t.what;
            d->cmdCancel->click();
            test::settle();
        }
        EXPECT_TRUE(openDialogs().empty()) << t.what;
    }
    // OK without a change writes nothing.
    panel()->cmdVecProps->click();
    test::settle();
    const int before = redraws;
    openedDialog()->cmdOK->click();
    test::settle();
    EXPECT_EQ(redraws, before);
}

TEST_F(LegendTest, ReorderAtBothEnds) {
    frmPic* w = smallWindow();
    addLayers(w, {{wd / "a.vtr", "point"}, {wd / "b.vtr", "line"}, {wd / "c.vtr", "poly"}});
    panel()->cmdVecProps->click();
    test::settle();
    frmVecProperties* d = openedDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cmdUp->toolTip(), "Down One");
    EXPECT_EQ(d->cmdDown->toolTip(), "Up One");
    const auto names = [d] {
        std::vector<std::string> out;
        for (int i = 0; i < d->listVec->count(); ++i)
            out.push_back(d->listVec->item(i)->text().toStdString());
        return out;
    };
    // Up on the first layer moves nothing but counts as a change.
    d->cmdUp->click();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(d->cmdApply->isEnabled());
    // Layer "a" is still selected and moves from row 0 to row 1, and the selection moves with it.
    // The second of the next two clicks finds it already at the end, so the order stays b, c, a
    // and the selection stays at 2.
    d->cmdDown->click();
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(d->selectedLayer(), 1);
    d->cmdDown->click();
    d->cmdDown->click();
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(d->selectedLayer(), 2);
    // Kinds have moved along with the names: "a" was the point layer and is last in both lists.
    EXPECT_EQ(d->workingCopy().listVecType, (std::vector<std::string>{"line", "poly", "point"}));
    // The window keeps its order until the write-back.
    EXPECT_EQ(w->state().listLegName, (std::vector<std::string>{"a", "b", "c"}));
    d->cmdApply->click();
    test::settle();
    EXPECT_EQ(w->state().listLegName, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(w->state().listVecOverlay[2], (wd / "a.vtr").string());
    EXPECT_EQ(w->state().listVecType, (std::vector<std::string>{"line", "poly", "point"}));
    // The triangle turns blue while pressed.
    const auto hasBlue = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QColor(img.pixel(x, y)) == QColor(0, 0, 255)) return true;
        return false;
    };
    EXPECT_FALSE(hasBlue(d->cmdUp->grab().toImage()));
    // The button is held down while it is drawn and the picture is saved, and only then released.
    QTest::mousePress(d->cmdUp, Qt::LeftButton);
    EXPECT_TRUE(hasBlue(d->cmdUp->grab().toImage()));
    EXPECT_TRUE(test::savePicture(d, "vector_attributes_reordered"));
    QTest::mouseRelease(d->cmdUp, Qt::LeftButton);
}

TEST_F(LegendTest, SelectingALayerWhoseSwitchesDifferEnablesApply) {
    frmPic* w = smallWindow();
    addLayers(w, {{wd / "a.vtr", "point"}, {wd / "b.vtr", "point"}, {wd / "c.vtr", "poly"}});
    w->state().listVisible[2] = "false";
    panel()->cmdVecProps->click();
    test::settle();
    frmVecProperties* d = openedDialog();
    ASSERT_TRUE(d);
    // Layer 1 has the same switches as layer 0, visible and not filled, so moving to it leaves
    // both check boxes alone and Apply stays off.
    d->listVec->setCurrentRow(1);
    EXPECT_FALSE(d->cmdApply->isEnabled());
    // A pick in the dialog selects the layer for the panel too.
    EXPECT_EQ(w->state().selectedLayer, 1);
    EXPECT_EQ(highlighted(), 2);
    // Layer 2 is hidden and filled. Moving to it changes both check boxes, and that alone enables
    // Apply without an edit by the user.
    d->listVec->setCurrentRow(2);
    EXPECT_TRUE(d->cmdApply->isEnabled());
    EXPECT_FALSE(d->chkVisible->isChecked());
    EXPECT_TRUE(d->chkFill->isChecked());
}

TEST_F(LegendTest, NamesShownForLayersAndPalettes) {
    struct Case {
        std::string path;
        std::string layerName;
        std::string paletteName;
    };
    // A layer directly in the working folder loses folder and extension, while one in a subfolder
    // or elsewhere keeps its full path. A palette loses its folder in each case here. The
    // one-letter extension of "a.v" is not cut off.
    const Case cases[] = {
        {(wd / "roads.vtr").string(), "roads", "roads"},
        {(wd / "sub" / "roads.vtr").string(), (wd / "sub" / "roads.vtr").string(), "roads"},
        {(wd / "odd.shp").string(), "odd", "odd"},
        {(wd / "a.v").string(), "a.v", "a.v"},
        {"/elsewhere/x.vtr", "/elsewhere/x.vtr", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layerDisplayName(c.path), c.layerName) << c.path;
        EXPECT_EQ(paletteShownName(c.path), c.paletteName) << c.path;
    }
    // The way back from the text box to the stored entry: a bare name gets the palettes folder and
    // .plt, a full path is kept as typed.
    EXPECT_EQ(paletteEntryFromText("qual"), (prog / "palettes" / "qual.plt").string());
    EXPECT_EQ(paletteEntryFromText("/some/where/mine.plt"), "/some/where/mine.plt");
}

TEST_F(LegendTest, PalettesPickedInAndOutsideThePaletteFolder) {
    test::TempDir other;
    frmPic* w = smallWindow();
    addLayers(w, {{wd / "a.vtr", "point"}});
    fs::copy_file(prog / "palettes" / "qual.plt", other / "mine.plt");
    panel()->cmdVecProps->click();
    test::settle();
    frmVecProperties* d = openedDialog();
    ASSERT_TRUE(d);
    d->cmdPalette->click();
    test::settle();
    // Apply is enabled as soon as the file dialog is up, before a palette has been picked.
    EXPECT_TRUE(d->cmdApply->isEnabled());
    pick("grey.plt");
    EXPECT_EQ(d->txtPalette->text(), "grey");
    EXPECT_EQ(d->workingCopy().listPalette[0], (prog / "palettes" / "grey.plt").string());
    d->cmdPalette->click();
    test::settle();
    pick("mine.plt", other.path());
    // For a palette from another folder the box shows the whole path without its extension, while
    // the working copy keeps the full file name.
    EXPECT_EQ(d->txtPalette->text().toStdString(), (other / "mine").string());
    EXPECT_EQ(d->workingCopy().listPalette[0], (other / "mine.plt").string());
    // Cancelled: the copy stays, Apply is enabled.
    d->cmdApply->click();
    test::settle();
    // Apply has just written the copy back, so the button being enabled after the cancel comes
    // from opening the file dialog again.
    d->cmdPalette->click();
    test::settle();
    ASSERT_TRUE(frmDialog::current());
    frmDialog::current()->close();
    test::settle();
    EXPECT_TRUE(d->cmdApply->isEnabled());
    EXPECT_EQ(d->workingCopy().listPalette[0], (other / "mine.plt").string());
    EXPECT_EQ(w->state().listPalette[0], (other / "mine.plt").string());
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

// Each click opens another dialog with its own working copy of the same window's layers. The test
// goes through what happens when those copies grow out of date.
TEST_F(LegendTest, TwoDialogsAndWriteBacksAfterTheWindowChanged) {
    frmPic* w = smallWindow();
    addLayers(w, {{wd / "a.vtr", "point"}, {wd / "b.vtr", "point"}});
    panel()->cmdVecProps->click();
    panel()->cmdVecProps->click();
    test::settle();
    std::vector<frmVecProperties*> two = openDialogs();
    ASSERT_EQ(two.size(), 2u);
    two[0]->txtLeg->setText("first");
    pressEnter(two[0]->txtLeg);
    // This copy was taken before "first" was written, and it is still accepted. A changed legend
    // name does not count as changed layers, and the later write wins.
    two[1]->txtLeg->setText("second");
    pressEnter(two[1]->txtLeg);
    test::settle();
    EXPECT_EQ(w->state().listLegName[0], "second");

    // Another window became active: the write-back still goes to its own.
    image("dem2", 20, 20);
    frmPic* w2 = show(request("dem2"));
    ASSERT_TRUE(w2 && ImageWindows::active() == w2);
    // The dialog remembers the window it was opened for, so the write must not follow the active
    // window, which has no layers at all.
    two[0]->txtLeg->selectAll();
    typeInto(two[0]->txtLeg, "own");
    two[0]->cmdApply->click();
    test::settle();
    EXPECT_EQ(w->state().listLegName[0], "own");
    EXPECT_TRUE(w2->state().listLegName.empty());
    EXPECT_TRUE(rec.messages.empty());

    // The window's layers changed, then the window closed: nothing is written.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run on the same window one after another, so the changes pile up until the window
    // is gone. The dialog outlives its window and has to refuse the write with a message instead
    // of reaching for it.
    const Case cases[] = {
        {"a path replaced", [&] { w->state().listVecOverlay[1] = (wd / "other.vtr").string(); }},
        {"a layer removed", [&] { removeLayer(w->state(), 1); }},
        {"the window closed", [&] { w->close(); }},
    };
    for (const Case& c : cases) {
        rec.messages.clear();
        c.change();
        test::settle();
        // Counted after the change has settled, so a redraw that the change itself causes is not
        // taken for a write-back.
        const int before = redraws;
        two[1]->txtLeg->selectAll();
        // Typing is an edit, which enables Apply; a click on a disabled button would test nothing.
        typeInto(two[1]->txtLeg, "late");
        two[1]->cmdApply->click();
        test::settle();
        EXPECT_EQ(redraws, before) << c.what;
        ASSERT_EQ(rec.messages.size(), 1u) << c.what;
        EXPECT_EQ(rec.messages[0].text, frmVecProperties::kLayersChanged);
        EXPECT_EQ(rec.messages[0].title, "KUV");
        EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
    }
}

TEST_F(LegendTest, HelpTextsOfTheVectorControls) {
    std::string help;
    // Replaces the handler for help texts, so the text a control sends lands in `help` instead of
    // the usual place.
    displayHooks().helpText = [&help](const std::string& t) { help = t; };
    frmPic* w = smallWindow();
    addLayers(w, {{wd / "a.vtr", "point"}});
    struct Case {
        QWidget* control;
        const char* text;
    };
    const Case cases[] = {
        {panel()->cmdOverlayVec, "Overlay a vector coverage on a displayed image"},
        {panel()->cmdRemoveVec, "Remove the active overlayed vector file"},
        {panel()->cmdVecProps, "View the display attributes of all overlayed vector files"},
        {panel()->frameLeg[0]->label,
         "Double-click to view the display attributes of all overlayed vector files"},
    };
    for (const Case& c : cases) {
        // Emptied first, so the text left by the previous control cannot make this one pass.
        help.clear();
        // A made-up mouse move just inside the control, with no button held. sendEvent delivers it
        // before returning, so the text can be checked at once, and the real pointer plays no
        // part.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), c.control->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(c.control, &move);
        EXPECT_EQ(help, c.text);
    }
}

}  // namespace
}  // namespace kuv::gui
