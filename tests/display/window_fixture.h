/*
 * Puts each window test in an environment of its own. SetUp points the host at two temporary
 * folders and swaps the global display hooks for lambdas that read or count in the fixture's
 * members, so a test steers the windows by changing settings or contrast and checks them through
 * the counters. The helpers write an image, build a request for it and open the window; TearDown
 * closes what is left and puts the old hooks back.
 */
#pragma once
// A program folder with palettes, a working directory with images, a
// recording host and counting display hooks, for the image-window tests.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include "display/display_hooks.h"
#include "display/frmDisplay.h"
#include "display/frmPic.h"
#include "display/hillshade.h"
#include "display_fixture.h"
#include "host/recording_host.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::gui {

struct WindowFixture : ::testing::Test {
    test::TempDir prog, wd;
    RecordingHost rec;
    // Must follow rec: it is built from rec and has to be destroyed before it.
    ScopedHost scope{rec};
    DisplayHooks saved;
    DisplaySettings settings;
    int menusOn = 0, menusOff = 0, panelLoads = 0, panelUnloads = 0;
    std::string contrast = "30";

    void SetUp() override {
        rec.setProgramFolder(prog.path());
        rec.setWorkingDirectory(wd.path());
        test::writePalettes(prog.path());
        settings.imagePalettePath = prog.path() / "palettes" / "high_relief.plt";
        // A copy, taken before the hooks are changed through the reference below.
        saved = displayHooks();
        DisplayHooks& h = displayHooks();
        // Read at every call, so a test may alter settings after SetUp.
        h.settings = [this] { return settings; };
        h.imageMenus = [this](bool on) { ++(on ? menusOn : menusOff); };
        h.loadAttributesPanel = [this] { ++panelLoads; };
        h.unloadAttributesPanel = [this] { ++panelUnloads; };
        h.hillshadeContrast = [this] { return contrast; };
        // A main window of 1200 × 900 pixels with a 60-pixel toolbar and a
        // 30-pixel status bar.
        h.viewArea = [] { return ViewArea{1200 * 15.0, 900 * 15.0, 60 * 15.0, 30 * 15.0, 0.0}; };
    }

    // The hooks go back last: closing windows may still call them, and left in place they would
    // point to a destroyed fixture.
    void TearDown() override {
        closeAll();
        if (frmDisplay* d = frmDisplay::loaded()) d->unload();
        test::settle();
        displayHooks() = saved;
    }

    static void closeAll() {
        // Works on a copy, since closing may change the list; a QPointer turns null if its window
        // is deleted meanwhile.
        std::vector<QPointer<frmPic>> open = ImageWindows::all();
        for (auto& w : open)
            if (w) w->close();
        test::settle();
    }

    // An image in the working directory.
    std::filesystem::path image(const std::string& name, int cols, int rows,
                                std::vector<float> values = {}) {
        // No values given means generated terrain.
        if (values.empty()) values = test::terrain(cols, rows);
        auto header = wd / (name + ".dep");
        test::writeImageFile(header, cols, rows, values, 30.0);
        return header;
    }

    DisplayRequest request(const std::string& name, const std::string& palette = "grey",
                           const std::string& min = "0", const std::string& max = "1000") {
        DisplayRequest r;
        r.txtDEM = name;
        r.txtPalette = palette;
        r.txtMin = min;
        r.txtMax = max;
        return r;
    }

    // A request to display the composition file `name`.
    DisplayRequest compositionRequest(const std::string& name) {
        DisplayRequest r;
        r.optComposition = true;
        r.txtDEM = name;
        return r;
    }

    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value; after
    // a failure the result may be null.
    frmPic* open(DisplayRequest r) {
        frmPic* w = nullptr;
        LoadResult res = frmPic::display(r, &w);
        EXPECT_EQ(res, LoadResult::Shown) << ::testing::PrintToString(rec.messageTexts());
        return w;
    }
};

}  // namespace kuv::gui
