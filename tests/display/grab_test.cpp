// Pictures of image windows and the Display Image dialog, kept in the build
// tree for a look: an image window shows the terrain (many colours, not a
// blank or one-colour area) and the dialog shows its controls whole.

#include <set>

#include "window_fixture.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

struct Grab : WindowFixture {
    void SetUp() override {
        WindowFixture::SetUp();
        image("sample", 240, 180);
    }
    // An image window's picture, which must show the terrain in at least
    // `least` colours (a two-colour palette unscaled may show one).
    void save(QWidget* w, const std::string& name, std::size_t least = 3) {
        const QImage img = w->grab().toImage();
        ASSERT_FALSE(img.isNull()) << name;
        std::set<QRgb> found;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) found.insert(img.pixel(x, y));
        EXPECT_GE(found.size(), least) << name;
        EXPECT_TRUE(img.save(QString::fromStdString(
            (test::pictureFolder() / ("display_" + name + ".png")).string())))
            << name;
    }
    // A dialog's picture, with nothing clipped.
    void saveDialog(QWidget* w, const std::string& name) {
        EXPECT_TRUE(test::nothingClipped(w)) << name;
        EXPECT_TRUE(test::savePicture(w, "display_" + name)) << name;
    }
};

TEST_F(Grab, SampleDemWithEachPalette) {
    for (const char* palette : {"high_relief", "atlas_relief", "earthtones", "quant", "light quant",
                                "grey", "blueyellow", "blue_white_red", "qual", "bw"}) {
        DisplayRequest r = request("sample", palette, "300", "800");
        if (std::string(palette) == "qual" || std::string(palette) == "bw") r.checkScale = 0;
        frmPic* w = open(r);
        ASSERT_NE(w, nullptr);
        save(w, std::string("palette_") + palette, std::string(palette) == "bw" ? 1 : 3);
        w->close();
        test::settle();
    }
}

TEST_F(Grab, SampleDemHillshadedAndEqualised) {
    frmPic* w = open(request("sample", "high_relief", "300", "800"));
    ASSERT_NE(w, nullptr);
    // What the attributes panel does when a hillshade base is chosen.
    w->state().chkHS = 1;
    w->state().shpZoomTag = (wd / "sample.dep").string();
    w->calcHillshade();
    w->chgPalette();
    EXPECT_TRUE(rec.messages.empty());
    save(w, "hillshade_high_relief");
    w->state().chkEqualize = 1;
    w->chgPalette();
    save(w, "hillshade_equalised");
    w->state().chkHS = 0;
    w->chgPalette();
    save(w, "equalised");
    // A zoomed view, navigated.
    w->state().zoomed = true;
    w->state().chkEqualize = 0;
    w->state().chkHS = 1;
    w->state().setView({40, 119, 20, 79});
    w->chgPalette();
    w->navRight();
    save(w, "zoomed_hillshade");
}

TEST_F(Grab, DisplayImageDialog) {
    frmDisplay* d = frmDisplay::instance();
    d->show();
    saveDialog(d, "dialog");
    d->chkBatch->setChecked(true);
    d->optOther->click();
    saveDialog(d, "dialog_batch");
}

}  // namespace
}  // namespace kuv::gui
