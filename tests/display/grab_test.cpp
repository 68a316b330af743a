// Pictures of image windows and the Display Image dialog, saved to
// /tmp/kuv_display_grabs for a look (the checks are only that they render).

#include <QDir>

#include "window_fixture.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

struct Grab : WindowFixture {
    QString folder = "/tmp/kuv_display_grabs";
    void SetUp() override {
        WindowFixture::SetUp();
        QDir().mkpath(folder);
        image("sample", 240, 180);
    }
    void save(QWidget* w, const std::string& name) {
        QImage img = w->grab().toImage();
        EXPECT_FALSE(img.isNull());
        img.save(folder + "/" + QString::fromStdString(name) + ".png");
    }
};

TEST_F(Grab, SampleDemWithEachPalette) {
    for (const char* palette : {"high_relief", "atlas_relief", "earthtones", "quant", "light quant",
                                "grey", "blueyellow", "blue_white_red", "qual", "bw"}) {
        DisplayRequest r = request("sample", palette, "300", "800");
        if (std::string(palette) == "qual" || std::string(palette) == "bw") r.checkScale = 0;
        frmPic* w = open(r);
        ASSERT_NE(w, nullptr);
        save(w, std::string("palette_") + palette);
        w->close();
        flush();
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
    save(d, "display_dialog");
    d->chkBatch->setChecked(true);
    d->optOther->click();
    save(d, "display_dialog_batch");
}

}  // namespace
}  // namespace kuv::gui
