// The toolbar: its row layout, the pictures across hover, press and release,
// the help texts, the grip, the measure toggle and the buttons' commands.
#include <gtest/gtest.h>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <memory>

#include "dialogs/app_context.h"
#include "menus_fixture.h"
#include "settings/shared_flags.h"
#include "shell/tool_opener.h"
#include "shell/toolbar.h"

namespace kuv::gui {
namespace {

using kuv::test::FakeForm;
using kuv::test::formCount;
using kuv::test::lastForm;
using kuv::test::StandInMainWindow;
using P = Toolbar::Picture;

// Both the fixture and the stand-alone test at the end take their pictures from here. The layout
// test samples pixels of one of them, so the folder has to be present beside the test program.
std::filesystem::path pictureFolder() {
    return kuv::test::programFolder() / "toolbar";
}

class ToolbarTest : public kuv::test::StandInShellTest {
  protected:
    // The base set-up has to run first, because the toolbar is built on main's strip and viewport.
    // The hooks capture this and read the members when called, so prints counts calls made later
    // and a test could change screenTwips after construction.
    void SetUp() override {
        StandInShellTest::SetUp();
        Toolbar::Hooks hooks;
        hooks.setHelpText = [this](const QString& t) { main->lblHelp->setText(t); };
        hooks.printImage = [this] { ++prints; };
        hooks.screenWidthTwips = [this] { return screenTwips; };
        bar = new Toolbar(main->strip, main->area->viewport(), pictureFolder(), hooks);
    }

    QString help() const { return main->lblHelp->text(); }
    // A pointer event sent to a row control, position in pixels.
    void send(const char* control, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
              QPointF pos = {5, 5}) {
        // The assertion returns from this helper only, not from the calling test, which carries on
        // after a failure with an unknown name.
        QLabel* l = bar->control(control);
        ASSERT_NE(l, nullptr) << control;
        // The position may lie outside the label: sendEvent delivers straight to the widget
        // without hit testing. That is how a drag beyond the edge, such as x = -3 or y = 30, is
        // played. The held set follows Qt's convention: a press includes its own button, a release
        // no longer does, and a move has NoButton as its button.
        QMouseEvent e(type, pos, l->mapToGlobal(pos), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(l, &e);
    }
    void hover(const char* control) {
        send(control, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    }
    // For widgets that are not row controls, such as the strip's background and the client area.
    // The exact point does not matter to the callers, so it is fixed at (3, 3) with no button
    // held.
    void moveOver(QWidget* w) {
        QMouseEvent e(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // Sends press and release both at the default (5, 5), inside the control, so the pair counts
    // as a click. Neither a move nor a hover comes before it.
    void click(const char* control) {
        send(control, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(control, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    }
    // The hover buttons not showing their normal picture, in row order.
    std::string pictures() const {
        // Builds a space-separated list such as "imgWD:H imgSpread:P". Normal buttons are left
        // out, so an empty string means that no button is hovered or pressed. Walking
        // toolbarTable() gives the row order, and the expected strings must list their buttons in
        // that same order.
        std::string s;
        for (const ToolbarRow& r : toolbarTable()) {
            if (r.role != ToolbarRole::Button) continue;
            const P p = bar->picture(QString::fromStdString(r.name));
            if (p == P::Normal) continue;
            if (!s.empty()) s += ' ';
            s += r.name + (p == P::Hover ? ":H" : ":P");
        }
        return s;
    }

    Toolbar* bar = nullptr;
    int prints = 0;
    // At 15 twips to the pixel this is a screen 800 pixels wide. The grip tests' limits are worked
    // out from this number.
    int screenTwips = 12000;
};

TEST_F(ToolbarTest, RowIsLaidOutFromTheGripAtLeftFive) {
    // Left edges in twips. A button takes up 360, as from imgWD at 202 to imgFileAtt at 562; the
    // grip and each separator take up 197, as from imgSep1 at 2722 to imgReclass at 2919.
    const std::vector<std::pair<const char*, int>> lefts = {
        {"imgSlider", 5},   {"imgWD", 202},       {"imgFileAtt", 562},  {"imgText", 922},
        {"imgIE", 1282},    {"imgPalette", 1642}, {"imgPrint", 2002},   {"imgFileOpenButton", 2362},
        {"imgSep1", 2722},  {"imgReclass", 2919}, {"imgOverlay", 3279}, {"imgSpread", 3639},
        {"imgClump", 3999}, {"imgArea", 4359},    {"imgFilter", 4719},  {"imgSep2", 5079},
        {"imgSlope", 5276}, {"imgCA", 5636},      {"imgWtSd", 5996},    {"imgSTA", 6356},
        {"imgLC", 6716},    {"imgSO", 7076},      {"imgSep3", 7436},    {"imgDistance", 7633}};
    // Must stop the test on a mismatch, since the loop indexes the table with positions of this
    // list.
    ASSERT_EQ(toolbarTable().size(), lefts.size());
    for (size_t i = 0; i < lefts.size(); ++i) {
        auto [name, left] = lefts[i];
        EXPECT_EQ(toolbarTable()[i].name, name);
        EXPECT_FLOAT_EQ(bar->leftOf(name), static_cast<float>(left)) << name;
        QLabel* l = bar->control(name);
        // leftOf() keeps the exact twips as a float, while the label sits on whole pixels, so the
        // pixel position is compared with the converted value. The top edge of 45 twips is 3
        // pixels.
        EXPECT_EQ(l->x(), twips(left)) << name;
        EXPECT_EQ(l->y(), twips(45)) << name;
        EXPECT_EQ(l->height(), 22) << name;
    }
    // In pixels. A button's 24 equal the 360 twips between neighbouring buttons, and the grip's 13
    // equal 195 twips, whose half is the 97.5 in the drag tests.
    EXPECT_EQ(bar->control("imgWD")->width(), 24);
    EXPECT_EQ(bar->control("imgSep2")->width(), 12);
    EXPECT_EQ(bar->control("imgSlider")->width(), 13);
    // The pictures are the drawn ones, not blanks.
    EXPECT_FALSE(bar->control("imgWD")->pixmap().toImage().pixelColor(10, 10).alpha() == 0 &&
                 bar->control("imgWD")->pixmap().toImage().pixelColor(12, 12).alpha() == 0);
}

TEST_F(ToolbarTest, EachButtonShowsItsHelpTextAndTooltip) {
    // Control name, tooltip, help text. Both texts are compared exactly, so any change of wording
    // in the toolbar has to be repeated here.
    const std::vector<std::tuple<const char*, const char*, const char*>> rows = {
        {"imgWD", "Set Working Directory", "Set or change the working directory"},
        {"imgFileAtt", "File Attributes", "View file attributes"},
        {"imgText", "Text Editor", "Use the KUV ASCII text editor"},
        {"imgIE", "Import/Export Raster Files", "Import a raster/vector file to KUV format"},
        {"imgPalette", "Palette Manager", "Create a new colour palette"},
        {"imgPrint", "Print Image", "Print an image"},
        {"imgFileOpenButton", "Display Image", "Dispaly a raster image file"},
        {"imgReclass", "Reclass", "Reclass the values in an image"},
        {"imgOverlay", "Raster Calculator",
         "Use the raster calculator to perform complex image overlays"},
        {"imgSpread", "Spread", "Calculate the distance from seed points to all points in a grid"},
        {"imgClump", "Clump", "Group an image such that contiguous clumps have unique identifiers"},
        {"imgArea", "Area", "Calculate the area of groups in an image"},
        {"imgFilter", "Filter", "Filter an image using a roving kernel or window"},
        {"imgSlope", "Slope, Aspect, Shaded Relief, & Curvature",
         "Calculate common primary terrain attributes (e.g. slope, aspect, curvature)"},
        {"imgCA", "Catchment Area & Flow Direction", "Calculate upslope area or flow direction"},
        {"imgWtSd", "Watershed", "Segment the topography into watersheds or catchments"},
        {"imgSTA", "Wetness Index, Stream Power, & Sediment Transport Index",
         "Calculate common secondary terrain attributes (e.g. wetness index)"},
        {"imgLC", "", "Segment the topography into meaningful classes based on landforms"},
        {"imgSO", "Stream Order",
         "Assign links in a stream network their Horton/Strahler stream order value"},
        {"imgDistance", "Measure a Distance", "Measure a straight-line distance on an image"},
    };
    for (auto [name, tooltip, text] : rows) {
        // The label is not cleared between rows; each hover has to replace the text of the row
        // before it.
        hover(name);
        EXPECT_EQ(help().toStdString(), text) << name;
        EXPECT_EQ(bar->control(name)->toolTip().toStdString(), tooltip) << name;
        // The measure toggle shows its mode rather than the pointer, so a move does not give it
        // the hover picture.
        if (std::string(name) != "imgDistance") {
            EXPECT_EQ(bar->picture(name), P::Hover) << name;
        }
    }
}

// A step of a pointer sequence and what the buttons show after it.
struct Step {
    // For "strip" and "client" the type, buttons and position are ignored and a plain move is
    // sent, which is why those steps leave the position empty.
    const char* control;  // a row control, "strip" or "client"
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    QPointF pos;
    const char* pictures;  // the buttons not normal, as "imgWD:H imgSpread:P"
    // The text expected after the step. It stays as it was when the step does not set it: a press
    // or release alone leaves it unchanged, so a sequence that begins with a press expects an
    // empty text until the first move.
    const char* help;
};

TEST_F(ToolbarTest, PicturesAndHelpFollowThePointer) {
    const QEvent::Type M = QEvent::MouseMove, D = QEvent::MouseButtonPress,
                       U = QEvent::MouseButtonRelease;
    const Qt::MouseButton L = Qt::LeftButton, R = Qt::RightButton, none = Qt::NoButton;
    const char* area = "Calculate the area of groups in an image";
    const char* slope =
        "Calculate common primary terrain attributes (e.g. slope, aspect, curvature)";
    const char* reclass = "Reclass the values in an image";
    const char* wd = "Set or change the working directory";
    // Steps within a sequence build on each other, so their order matters. In the drag over the 24
    // by 22 pixel Reclass button, x = 0 counts as outside while y = 0 and the far corner (24, 22)
    // count as inside. Leaving with the left button held shows the normal picture and coming back
    // shows the pressed one. The release at (12, 30) still ends in the hover picture, although the
    // pointer is below the button.
    const std::vector<std::vector<Step>> sequences = {
        // Area, the strip's background, Slope: only Slope hovered.
        {{"imgArea", M, none, none, {5, 5}, "imgArea:H", area},
         {"strip", M, none, none, {}, "", area},
         {"imgSlope", M, none, none, {5, 5}, "imgSlope:H", slope}},
        // Separator and grip restore; only the empty client area clears the text.
        {{"imgWD", M, none, none, {5, 5}, "imgWD:H", wd},
         {"imgSep1", M, none, none, {5, 5}, "", wd},
         {"imgWD", M, none, none, {5, 5}, "imgWD:H", wd},
         {"imgSlider", M, none, none, {5, 5}, "", wd},
         {"imgArea", M, none, none, {5, 5}, "imgArea:H", area},
         {"imgDistance", M, none, none, {5, 5}, "", "Measure a straight-line distance on an image"},
         {"imgSlope", M, none, none, {5, 5}, "imgSlope:H", slope},
         {"client", M, none, none, {}, "", ""}},
        // Left press on Reclass, dragged off and back: X = 0 is outside, Y = 0 inside.
        {{"imgReclass", D, L, L, {5, 5}, "imgReclass:P", ""},
         {"imgReclass", M, none, L, {-3, 5}, "", reclass},
         {"imgReclass", M, none, L, {12, 11}, "imgReclass:P", reclass},
         {"imgReclass", M, none, L, {0, 11}, "", reclass},
         {"imgReclass", M, none, L, {12, 0}, "imgReclass:P", reclass},
         {"imgReclass", M, none, L, {24, 22}, "imgReclass:P", reclass},
         {"imgReclass", M, none, L, {12, 30}, "", reclass},
         {"imgReclass", U, L, none, {12, 30}, "imgReclass:H", reclass}},
        // Any button presses; a held right button keeps the picture; press and
        // release restore nothing else.
        {{"imgWD", D, R, R, {5, 5}, "imgWD:P", ""},
         {"imgWD", M, none, R, {40, 5}, "imgWD:P", wd},
         {"imgWD", U, R, none, {5, 5}, "imgWD:H", wd},
         {"imgSpread", D, R, R, {5, 5}, "imgWD:H imgSpread:P", wd},
         {"imgSpread", U, R, none, {5, 5}, "imgWD:H", wd}},
        // After release Spread, Clump, Area and Filter show normal, the rest hover.
        {{"imgClump", D, L, L, {30, 5}, "imgClump:P", ""},
         {"imgClump", U, L, none, {30, 5}, "", ""},
         {"imgFilter", D, L, L, {30, 5}, "imgFilter:P", ""},
         {"imgFilter", U, L, none, {30, 5}, "", ""},
         {"imgSO", D, L, L, {30, 5}, "imgSO:P", ""},
         {"imgSO", U, L, none, {30, 5}, "imgSO:H", ""}},
    };
    for (size_t s = 0; s < sequences.size(); ++s) {
        // Brings label and pictures back to the start. This matters because a press does not
        // restore the other buttons: the sequence that ends with imgWD hovered would otherwise
        // leave "imgWD:H" in the first result of the next one, which expects "imgClump:P" alone.
        main->lblHelp->clear();
        bar->clientAreaMouseMove();
        for (size_t k = 0; k < sequences[s].size(); ++k) {
            const Step& st = sequences[s][k];
            // Names the sequence and step in failure messages, both counted from 0, as the
            // expectations are shared by all steps.
            SCOPED_TRACE("sequence " + std::to_string(s) + " step " + std::to_string(k));
            if (std::string(st.control) == "strip") {
                moveOver(main->strip);
            } else if (std::string(st.control) == "client") {
                moveOver(main->area->viewport());
            } else {
                send(st.control, st.type, st.button, st.held, st.pos);
            }
            EXPECT_EQ(pictures(), st.pictures);
            EXPECT_EQ(help().toStdString(), st.help);
        }
    }
}

// Uses QTest's simulated pointer instead of send(), so the labels have to react to events that
// were not built by the fixture's own helpers.
TEST_F(ToolbarTest, RealPointerEventsHoverPressAndClick) {
    QLabel* reclass = bar->control("imgReclass");
    QTest::mouseMove(reclass, QPoint(8, 8));
    EXPECT_EQ(bar->picture("imgReclass"), P::Hover);
    EXPECT_EQ(help(), "Reclass the values in an image");
    QTest::mouseClick(reclass, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(bar->picture("imgReclass"), P::Hover);
    EXPECT_EQ(formCount("frmReclass"), 1);
    // Released outside the button: no click.
    QTest::mousePress(reclass, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // The label is 22 pixels high, so y = 40 is below it. The press alone must not open anything.
    QTest::mouseRelease(reclass, Qt::LeftButton, Qt::NoModifier, QPoint(8, 40));
    EXPECT_EQ(formCount("frmReclass"), 1);
    // A right click presses but runs nothing.
    QTest::mouseClick(bar->control("imgText"), Qt::RightButton, Qt::NoModifier, QPoint(8, 8));
    // frmValue opens a new form for every left click, so a count of 0 shows that the right click
    // ran no command.
    EXPECT_EQ(formCount("frmValue"), 0);
}

TEST_F(ToolbarTest, GripDragsTheRowWithinTheScreen) {
    // Pressed left, the grip's centre follows the pointer.
    send("imgSlider", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {40, 5});  // X = 600
    // New left = old left + X - half the grip's width. 40 pixels are 600 twips, so 5 + 600 - 97.5
    // = 507.5. The other controls keep their distance from the grip: imgWD started at 202, which
    // is 197 to its right, and moves to 704.5.
    EXPECT_FLOAT_EQ(bar->leftOf("imgSlider"), 5 + 600 - 97.5f);
    EXPECT_FLOAT_EQ(bar->leftOf("imgWD"), 507.5f + 197);
    EXPECT_FLOAT_EQ(bar->leftOf("imgSep1"), 507.5f + 2717);
    EXPECT_FLOAT_EQ(bar->leftOf("imgDistance"), 507.5f + 7628);
    // The exact left is 8135.5 twips; the dropped half twip does not matter, since both values
    // fall within pixel 542.
    EXPECT_EQ(bar->control("imgDistance")->x(), twips(8135));
    EXPECT_EQ(bar->control("imgDistance")->y(), twips(45));

    // A move that would put the grip left of 0 is ignored as a whole.
    send("imgSlider", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {-40, 5});
    EXPECT_FLOAT_EQ(bar->leftOf("imgSlider"), 507.5f);
    EXPECT_FLOAT_EQ(bar->leftOf("imgWD"), 507.5f + 197);
}

TEST_F(ToolbarTest, GripRejectsMovesPastTheScreenAndChords) {
    send("imgSlider", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {40, 5});  // to 507.5
    // 507.5 + X - 97.5 + 7690 < 12000 needs X < 3900.
    send("imgSlider", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {260, 5});  // X = 3900
    EXPECT_FLOAT_EQ(bar->leftOf("imgSlider"), 507.5f);
    // One pixel less gives X = 3885 and a grip at 4295. The row then ends at 11985, inside the
    // screen, and the move is taken.
    send("imgSlider", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {259, 5});  // X = 3885
    EXPECT_FLOAT_EQ(bar->leftOf("imgSlider"), 507.5f + 3885 - 97.5f);
    // Left and right held: no drag. No button: no drag, but the buttons restore.
    const float left = bar->leftOf("imgSlider");
    // If this were taken as a drag, X = 30 would shift the grip left by 67.5 twips to 4227.5, well
    // inside the screen. An unchanged position therefore comes from the held buttons and not from
    // the range check.
    send("imgSlider", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, {2, 5});
    // Gives the next move a hovered button to restore, so that the Normal picture checked at the
    // end proves something.
    hover("imgWD");
    send("imgSlider", QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {2, 5});
    EXPECT_FLOAT_EQ(bar->leftOf("imgSlider"), left);
    EXPECT_EQ(bar->picture("imgWD"), P::Normal);
}

TEST_F(ToolbarTest, MeasureToggleSwitchesDistanceMode) {
    EXPECT_FALSE(kuv::shellFlags().distanceMode);
    EXPECT_FALSE(bar->distancePictureOn());
    // One click flips the shared flag and the picture together, and the next click flips both
    // back. The two are checked separately because the flag can also be changed elsewhere, as the
    // last step does.
    click("imgDistance");
    EXPECT_TRUE(kuv::shellFlags().distanceMode);
    EXPECT_TRUE(bar->distancePictureOn());
    hover("imgDistance");  // its picture does not change on a move
    EXPECT_TRUE(bar->distancePictureOn());
    click("imgDistance");
    EXPECT_FALSE(kuv::shellFlags().distanceMode);
    EXPECT_FALSE(bar->distancePictureOn());
    // The client area's handler shows the picture of the mode.
    kuv::shellFlags().distanceMode = true;
    moveOver(main->area->viewport());
    EXPECT_TRUE(bar->distancePictureOn());
}

TEST_F(ToolbarTest, ButtonsOpenTheirDialogs) {
    // Each click on the text button opens another form, unlike Reclass below, where the second
    // click reuses the one already there.
    for (int i = 0; i < 3; ++i) click("imgText");
    EXPECT_EQ(formCount("frmValue"), 3);
    click("imgReclass");
    click("imgReclass");
    ASSERT_EQ(formCount("frmReclass"), 1);
    QWidget* reclass = frameOf(lastForm("frmReclass"));
    // The left edge depends on the dialog's width through standardLeft(), while the top is a fixed
    // number of twips that differs between dialogs: 1000 here, 750 and 500 for the next two.
    EXPECT_EQ(reclass->pos(), QPoint(main->standardLeft(reclass->width()), twips(1000)));

    click("imgCA");
    EXPECT_EQ(frameOf(lastForm("frmCatchmentArea"))->y(), twips(750));
    click("imgWtSd");
    EXPECT_EQ(frameOf(lastForm("frmWatershed"))->y(), twips(500));
    click("imgFileAtt");
    // These dialogs are given a size as well: 9480 by 5805 twips is 632 by 387 pixels, and 8910 by
    // 6435 below is 594 by 429.
    EXPECT_EQ(frameOf(lastForm("frmFileAtts"))->size(), QSize(twips(9480), twips(5805)));
    click("imgOverlay");
    EXPECT_EQ(frameOf(lastForm("frmCalc"))->size(), QSize(twips(8910), twips(6435)));
    click("imgPrint");
    // Printing goes through the printImage hook and not through a dialog, so the fixture's counter
    // is checked instead of a form count.
    EXPECT_EQ(prints, 1);

    // Wetness index ticked, stream power cleared, sediment transport as the user left it.
    click("imgSTA");
    FakeForm* sta = lastForm("frmSTA");
    // Puts the first two presets into the opposite state, with stream power on and wetness index
    // off, so the second click has to set them actively. Sediment transport is ticked to show that
    // a user's choice survives.
    static_cast<QCheckBox*>(findControl(sta, "checkRSP"))->setChecked(true);
    static_cast<QCheckBox*>(findControl(sta, "checkLS"))->setChecked(true);
    static_cast<QCheckBox*>(findControl(sta, "checkWI"))->setChecked(false);
    click("imgSTA");
    // The same form must come back, as the boxes changed above belong to it.
    EXPECT_EQ(lastForm("frmSTA"), sta);
    EXPECT_TRUE(static_cast<QCheckBox*>(findControl(sta, "checkWI"))->isChecked());
    EXPECT_FALSE(static_cast<QCheckBox*>(findControl(sta, "checkRSP"))->isChecked());
    EXPECT_TRUE(static_cast<QCheckBox*>(findControl(sta, "checkLS"))->isChecked());
}

TEST_F(ToolbarTest, TheThreeTerrainButtonsPresetTheirDialogs) {
    click("imgClump");
    // The three buttons share the form name frmDepit, but each click makes its own form.
    // lastForm() therefore has to be read after each click, and the tag tells which use the form
    // was set up for.
    FakeForm* clump = lastForm("frmDepit");
    EXPECT_EQ(tag(clump), "group");
    EXPECT_EQ(clump->windowTitle(), "Clump");
    EXPECT_EQ(static_cast<QGroupBox*>(findControl(clump, "Frame1"))->title(), "Input Image:");
    // isVisibleTo() asks whether the control would show if the form did, so the result does not
    // depend on the form being on screen.
    EXPECT_TRUE(findControl(clump, "chkDiag")->isVisibleTo(clump));
    EXPECT_FALSE(findControl(clump, "Frame3")->isVisibleTo(clump));
    EXPECT_EQ(frameOf(clump)->height(), twips(3375));
    EXPECT_EQ(findControl(clump, "cmdOK")->y(), twips(2320));

    click("imgLC");
    FakeForm* lc = lastForm("frmDepit");
    EXPECT_EQ(tag(lc), "landClass");
    EXPECT_EQ(static_cast<QGroupBox*>(findControl(lc, "Frame1"))->title(), "Input DEM:");
    EXPECT_TRUE(findControl(lc, "Frame3")->isEnabled());
    EXPECT_EQ(frameOf(lc)->height(), twips(3975));
    EXPECT_EQ(findControl(lc, "cmdExit")->y(), twips(3140));

    click("imgSO");
    FakeForm* so = lastForm("frmDepit");
    EXPECT_EQ(tag(so), "stream order");
    EXPECT_EQ(so->windowTitle(), "Strahler Stream Order");
    EXPECT_TRUE(findControl(so, "frameMask")->isVisibleTo(so));
    EXPECT_FALSE(findControl(so, "optYes")->isVisibleTo(so));
    EXPECT_EQ(static_cast<QLabel*>(findControl(so, "Label2"))->text(), "Stream File Name:");
    EXPECT_EQ(frameOf(so)->height(), twips(kuv::test::kDepitHeight));
    EXPECT_EQ(formCount("frmDepit"), 3);
}

TEST_F(ToolbarTest, DisplayAndPaletteButtonsHandleSettingsAndMinimisedDialogs) {
    click("imgFileOpenButton");
    ASSERT_EQ(formCount("frmDisplay"), 1);
    // With the settings dialog showing, the same button takes another path: the open frmDisplay
    // goes away and no new one takes its place. The count is read after settle(), so pending
    // events have been handled.
    showDialog(sharedDialog("frmSysSettings"));
    click("imgFileOpenButton");
    kuv::test::settle();
    EXPECT_EQ(formCount("frmDisplay"), 0);

    click("imgPalette");
    QWidget* palette = frameOf(lastForm("frmPalette"));
    // A position of its own choosing, so that a click which placed the dialog afresh would be
    // noticed. The click has to restore the same window where the user left it.
    palette->move(20, 20);
    palette->showMinimized();
    click("imgPalette");
    EXPECT_FALSE(palette->isMinimized());
    EXPECT_EQ(palette->pos(), QPoint(20, 20));
}

// A plain TEST without the fixture, so the fixture's dialogs are not registered. A button is
// enabled here only if it has a command from the shell or, like the measure toggle, needs no
// dialog.
TEST(ToolbarWithoutDialogs, ButtonsOfUnbuiltDialogsAreDisabledButStillExplainThemselves) {
    StandInMainWindow main;
    Toolbar::Hooks hooks;
    hooks.setHelpText = [&main](const QString& t) { main.lblHelp->setText(t); };
    int setWD = 0;
    // A command keyed by control name takes the place of a dialog. It has to be in the hooks
    // before the toolbar is built from them.
    hooks.commands["imgWD"] = [&setWD] { ++setWD; };
    auto* bar = new Toolbar(main.strip, main.area->viewport(), pictureFolder(), hooks);

    QLabel* reclass = bar->control("imgReclass");
    EXPECT_FALSE(reclass->isEnabled());
    EXPECT_FALSE(bar->control("imgPrint")->isEnabled());  // no print hook
    EXPECT_TRUE(bar->control("imgDistance")->isEnabled());
    // A move to where the pointer already is sends nothing, and an earlier
    // test may have left it at (8, 8): step through another point first.
    QTest::mouseMove(reclass, QPoint(2, 2));
    QTest::mouseMove(reclass, QPoint(8, 8));
    EXPECT_EQ(main.lblHelp->text(), "Reclass the values in an image");
    // The move sets the help text even on a disabled button, but the picture must not react.
    EXPECT_EQ(bar->picture("imgReclass"), P::Normal);
    // Called directly, so the toolbar's own check for an unavailable button is tested and not just
    // Qt's handling of events for disabled widgets.
    bar->buttonMouseDown("imgReclass");
    EXPECT_EQ(bar->picture("imgReclass"), P::Normal);
    bar->buttonClick("imgReclass");
    EXPECT_EQ(kuv::test::formCount("frmReclass"), 0);

    // A command the shell runs itself enables its button.
    ASSERT_TRUE(bar->control("imgWD")->isEnabled());
    QTest::mouseClick(bar->control("imgWD"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(setWD, 1);

    // Registered later, a dialog's button comes alive.
    registerDialog("frmReclass", [] { return new QWidget; });
    // Registering a dialog does not reach the toolbar by itself; the enabled states are worked out
    // again when this is called.
    bar->refreshAvailability();
    EXPECT_TRUE(reclass->isEnabled());
    // The registration is not tied to this test's objects, so it is taken back to keep later tests
    // from finding the dialog.
    unregisterDialog("frmReclass");
}

}  // namespace
}  // namespace kuv::gui
