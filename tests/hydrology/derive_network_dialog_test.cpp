// The Derive Stream Network dialog: what its method options do to the other
// controls, the file dialog's answer, refusals, runs from OK and Enter, the
// registry and its layout in each mode.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/recording_host.h"
#include "hydrology/frmDN.h"
#include "hydrology/register_hydrology_dialogs.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmDN;

// Each test gets its own temporary folder with three small rasters, a recording host working in
// that folder, and no windows left over from the test before. A test opens the dialog with open(),
// drives its public controls as a user would, then checks the controls, the messages held in rec
// and the files written to dir. The member order matters: scope is built from rec, so rec must be
// declared first. The destructor body closes the windows while the host and folder still exist,
// since members are destroyed only after it.
class DeriveNetworkDialog : public ::testing::Test {
  protected:
    DeriveNetworkDialog() {
        // The tests type bare names such as "dem" and "net"; they resolve against this folder,
        // where the results are then looked up.
        rec.setWorkingDirectory(dir.path());
        // A valley down the middle column, its SCA growing downstream.
        writeImageFile(dir / "dem.dep", 3, 4, {9, 8, 9, 8, 7, 8, 7, 6, 7, 6, 5, 6});
        // Rows run from top to bottom, so the middle column reads 1, 2, 3, 4. A threshold of 3
        // therefore picks just the middle cells of the last two rows.
        writeImageFile(dir / "sca.dep", 3, 4, {1, 1, 1, 1, 2, 1, 1, 3, 1, 1, 4, 1});
        writeImageFile(dir / "slope.dep", 3, 4, std::vector<float>(12, 45.0f));
    }
    ~DeriveNetworkDialog() override { closeTopLevelWindows(); }
    frmDN* open() {
        auto* d = new frmDN;
        gui::placeStandard(d, 500);
        gui::showChild(d);
        return d;
    }
    // isHidden() looks at the widget's own flag, not at its ancestors. A control inside a hidden
    // frame still counts as shown here, while isVisible() would be false for it.
    static bool shown(const QWidget* w) { return !w->isHidden(); }
    static bool white(const QLineEdit* box) {
        return box->palette().color(QPalette::Base) == QColor(0xFF, 0xFF, 0xFF);
    }
    static bool grey(const QLineEdit* box) {
        return box->palette().color(QPalette::Base) == QColor(0xC0, 0xC0, 0xC0);
    }

    TempDir dir;
    StatusProbeHost rec;
    ScopedHost scope{rec};
    ScopedKeepDialogsOpen keepOpenSetting_;
};

// Maps a method to its radio button, so that tests can loop over methods rather than controls. A
// new enumerator needs a case here, or callers would click through the null pointer returned at
// the end.
QRadioButton* optionOf(frmDN* d, NetworkMethod m) {
    switch (m) {
        case NetworkMethod::OandM:
            return d->optOandM;
        case NetworkMethod::Montgomery:
            return d->optMontgomery;
        case NetworkMethod::PandD:
            return d->optPandD;
        case NetworkMethod::Douglas:
            return d->optD;
        case NetworkMethod::JandR:
            return d->optJandR;
    }
    return nullptr;
}

TEST_F(DeriveNetworkDialog, DesignDefaults) {
    frmDN* d = open();
    EXPECT_EQ(d->windowTitle(), "Derive Stream Network");
    EXPECT_TRUE(d->optOandM->isChecked());
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_TRUE(d->optNo->isChecked());
    EXPECT_EQ(d->txtMinLen->text(), "5");
    EXPECT_EQ(d->txtThreshold->text(), "100");
    EXPECT_EQ(d->txtAlpha->text(), "2.0");
    EXPECT_EQ(d->txtThreshold2->text(), "200");
    EXPECT_FALSE(d->txtSlope->isEnabled());
    EXPECT_TRUE(grey(d->txtSlope));
    EXPECT_FALSE(d->cmdOpenFile2->isEnabled());
    // The casts give the braced list a single element type; labels and line edits mixed would not
    // deduce one.
    for (QWidget* w : {static_cast<QWidget*>(d->Label2), static_cast<QWidget*>(d->txtAlpha),
                       static_cast<QWidget*>(d->Label3), static_cast<QWidget*>(d->txtThreshold2)})
        EXPECT_FALSE(shown(w)) << w->objectName().toStdString();
    EXPECT_EQ(d->Label10->text(), "Is SCA  Ln transformed?");
    for (QLineEdit* box : {d->txtMinLen, d->txtThreshold, d->txtAlpha, d->txtThreshold2})
        EXPECT_TRUE(box->alignment() & Qt::AlignRight);
}

// Runs all 25 ordered pairs, the same method twice included, because what a click leaves behind
// can depend on the method chosen before it.
TEST_F(DeriveNetworkDialog, EachMethodAfterEachOtherSetsTheControls) {
    using M = NetworkMethod;
    const M methods[] = {M::OandM, M::Montgomery, M::PandD, M::Douglas, M::JandR};
    auto valley = [](M m) { return m == M::PandD || m == M::Douglas || m == M::JandR; };
    for (M before : methods)
        for (M after : methods) {
            SCOPED_TRACE(std::string(methodWord(before)) + " then " + methodWord(after));
            frmDN* d = open();
            optionOf(d, before)->click();
            // Filled after the first click, so that whatever is gone later was cleared by the
            // second click alone. setText() also works on a disabled box.
            d->txtSCA->setText("area");
            d->txtSlope->setText("slope");
            // When before and after are equal the button is already checked: Qt then emits clicked
            // but not toggled. The SCA box must still be emptied, so the clearing cannot depend on
            // toggled alone.
            optionOf(d, after)->click();
            const bool threshold = !valley(after);
            const bool mont = after == M::Montgomery;
            EXPECT_EQ(shown(d->Frame3), threshold);
            EXPECT_EQ(d->txtSCA->text(), "");
            EXPECT_EQ(d->txtSCA->isEnabled(), threshold);
            EXPECT_TRUE(threshold ? white(d->txtSCA) : grey(d->txtSCA));
            EXPECT_EQ(d->cmdOpenFile->isEnabled(), threshold);
            // Montgomery is the one method that reads a slope here, so it alone keeps the text;
            // the SCA box is emptied whichever option is clicked.
            EXPECT_EQ(d->txtSlope->text(), mont ? "slope" : "");
            EXPECT_EQ(d->txtSlope->isEnabled(), mont);
            EXPECT_TRUE(mont ? white(d->txtSlope) : grey(d->txtSlope));
            EXPECT_EQ(d->cmdOpenFile2->isEnabled(), mont);
            EXPECT_EQ(shown(d->optYes), threshold);
            EXPECT_EQ(shown(d->optNo), threshold);
            // The valley methods leave the two option lines as they were.
            const M lines = valley(after) ? (valley(before) ? M::OandM : before) : after;
            // Montgomery then JandR gives lines == Montgomery: the threshold box stays hidden and
            // the alpha line keeps its shown flag, though Frame3 is hidden around them. PandD then
            // Douglas gives OandM, the state the dialog opens in.
            EXPECT_EQ(shown(d->txtThreshold), lines == M::OandM);
            for (QWidget* w :
                 {static_cast<QWidget*>(d->Label2), static_cast<QWidget*>(d->txtAlpha),
                  static_cast<QWidget*>(d->Label3), static_cast<QWidget*>(d->txtThreshold2)})
                EXPECT_EQ(shown(w), lines == M::Montgomery) << w->objectName().toStdString();
            // Never switched one by one: "SCA threshold:" stays beside the
            // hidden box in Montgomery mode.
            for (QWidget* w :
                 {static_cast<QWidget*>(d->Label7), static_cast<QWidget*>(d->txtMinLen),
                  static_cast<QWidget*>(d->Label9), static_cast<QWidget*>(d->Label10)})
                EXPECT_TRUE(shown(w)) << w->objectName().toStdString();
            // Label9's own flag was just found to be shown, so this difference comes from an
            // ancestor being hidden in the valley methods.
            EXPECT_EQ(d->Label9->isVisible(), threshold);
            EXPECT_EQ(d->options().method, after);
            // The next pair must start from a newly built dialog, or its first click would inherit
            // this pair's option lines.
            d->unload();
            settle();
        }
}

TEST_F(DeriveNetworkDialog, TheFileAnswerGoesIntoTheBoxThatAsked) {
    frmDN* d = open();
    d->optMontgomery->click();
    d->txtDEM->setText("keep");
    d->cmdOpenFile->click();  // SCA
    EXPECT_EQ(d->fileButton, "1");
    EXPECT_EQ(d->fileTarget, "SCA");
    // Fetched again after each request, as the earlier file dialog has already been answered.
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pattern(), "*.dep");
    ASSERT_TRUE(f->selectFile("sca.dep"));
    f->doYourThing();
    settle();
    // A file in the working folder comes back without its folder and extension: "sca.dep" becomes
    // "sca".
    EXPECT_EQ(d->txtSCA->text(), "sca");
    EXPECT_EQ(d->txtDEM->text(), "keep");
    EXPECT_EQ(d->txtSlope->text(), "");

    // A double click in the slope box; a file from another folder comes
    // back as its full path.
    fs::create_directories(dir / "other");
    writeImageFile(dir / "other" / "far.dep", 2, 1, {2, 1});
    QTest::mouseDClick(d->txtSlope, Qt::LeftButton);
    EXPECT_EQ(d->fileTarget, "Slope");
    f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->changeFolder((dir / "other").string()));
    ASSERT_TRUE(f->selectFile("far.dep"));
    f->doYourThing();
    settle();
    EXPECT_EQ(d->txtSlope->text().toStdString(), (dir / "other" / "far.dep").string());
    EXPECT_EQ(d->txtSCA->text(), "sca");

    // A cancelled request changes nothing.
    d->cmdOpenFile3->click();
    EXPECT_EQ(d->fileTarget, "DEM");
    f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    f->cancel();
    settle();
    EXPECT_EQ(d->txtDEM->text(), "keep");
    EXPECT_EQ(d->txtSCA->text(), "sca");
}

TEST_F(DeriveNetworkDialog, ARefusedRunLeavesTheDialogAsItWas) {
    ScopedMainWindow main;
    QPointer<frmDN> d = open();
    d->txtDEM->setText("dem");
    d->txtSCA->setText("sca");
    d->txtOutput->setText("net");
    d->txtThreshold->setText("lots");
    d->cmdOK->click();
    settle();
    // QPointer turns null when the dialog is deleted, so this must hold before d is used below.
    ASSERT_FALSE(d.isNull());
    EXPECT_TRUE(gui::frameOf(d)->isVisible());
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"The threshold must be a number."});
    EXPECT_EQ(rec.messages[0].title, kTitleErrorLowerHas);
    EXPECT_EQ(d->txtThreshold->text(), "lots");
    EXPECT_FALSE(fs::exists(dir / "net.dep"));
}

TEST_F(DeriveNetworkDialog, EnterInTheOutputBoxRunsOnceAndClosesTheDialog) {
    ScopedMainWindow main;
    QPointer<frmDN> d = open();
    d->txtDEM->setText("dem");
    d->txtSCA->setText("sca");
    d->txtOutput->setText("net");
    d->txtThreshold->setText("3");
    d->txtMinLen->setText("0");
    int probes = 0;
    // Called from within the run, so the checks see the dialog while it is busy. A nested run that
    // reached the host again would raise probes above 1.
    rec.probe = [&] {
        ++probes;
        EXPECT_FALSE(gui::frameOf(d)->isVisible());
        EXPECT_FALSE(d->cmdOK->isEnabled());
        // Neither OK nor Enter starts a second run.
        d->doYourThing();
        QTest::keyClick(d->txtOutput, Qt::Key_Return);
    };
    // Enter elsewhere does nothing.
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    EXPECT_EQ(probes, 0);
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    // Checked before settle(): the run finishes inside the key press and is not queued for later.
    EXPECT_EQ(probes, 1);
    // front() is evaluated only if the expectation fails, which means the list is not empty.
    EXPECT_TRUE(rec.messages.empty()) << rec.messageTexts().front();
    // With threshold 3 the cells of SCA 3 and 4, at indexes 7 and 10, become 1; a cell equal to
    // the threshold counts.
    EXPECT_EQ(readDataFile(dir / "net.kuv"),
              (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}));
    settle();
    EXPECT_TRUE(d.isNull());
}

TEST_F(DeriveNetworkDialog, KeptOpenEveryMethodRunsFromOk) {
    settings().keepDialogsOpen = true;
    QPointer<frmDN> d = open();
    const std::pair<QRadioButton*, const char*> runs[] = {{d->optOandM, "oandm"},
                                                          {d->optMontgomery, "mont"},
                                                          {d->optPandD, "pandd"},
                                                          {d->optD, "douglas"},
                                                          {d->optJandR, "jandr"}};
    for (const auto& [option, name] : runs) {
        SCOPED_TRACE(name);
        // Must come before the boxes are filled, because choosing a method clears the SCA box and,
        // except for Montgomery, the slope box.
        option->click();
        d->txtDEM->setText("dem");
        d->txtSCA->setText("sca");
        d->txtSlope->setText("slope");
        // One output name per method, so a file left by an earlier pass cannot satisfy the check
        // below.
        d->txtOutput->setText(name);
        d->cmdOK->click();
        settle();
        ASSERT_FALSE(d.isNull());
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(rec.messages.empty()) << rec.messageTexts().front();
        EXPECT_TRUE(fs::exists(dir / (std::string(name) + ".dep")));
    }
}

TEST_F(DeriveNetworkDialog, TheRegistryGetsTheSharedDialog) {
    std::map<std::string, std::function<QWidget*()>> registry;
    gui::registerHydrologyDialogs([&](const std::string& name, std::function<QWidget*()> factory) {
        registry[name] = std::move(factory);
    });
    ASSERT_EQ(registry.count("frmDN"), 1u);
    QWidget* w = registry["frmDN"]();
    ASSERT_NE(qobject_cast<frmDN*>(w), nullptr);
    // The factory only builds the dialog; showing it is left to the caller.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->objectName(), "frmDN");
    gui::closeChild(w);
}

TEST_F(DeriveNetworkDialog, LayoutFitsTheFormInEveryMode) {
    ScopedMainWindow main;
    frmDN* d = open();
    QWidget* frame = gui::frameOf(d);
    EXPECT_EQ(frame->width(), gui::twips(7830));
    EXPECT_EQ(frame->height(), gui::twips(4290));
    EXPECT_EQ(frame->y(), gui::twips(500));
    // Three modes stand for five: PandD, Douglas and JandR set the controls alike.
    const std::pair<QRadioButton*, const char*> modes[] = {{d->optOandM, "frmDN_OandM"},
                                                           {d->optMontgomery, "frmDN_Montgomery"},
                                                           {d->optPandD, "frmDN_PandD"}};
    for (const auto& [option, picture] : modes) {
        SCOPED_TRACE(picture);
        option->click();
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (!w->parentWidget() || w->isHidden()) continue;
            // rect() starts at (0, 0) and geometry() is given in the parent's coordinates, so the
            // two compare directly.
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                << w->objectName().toStdString();
        }
        for (QWidget* parent : {static_cast<QWidget*>(d), static_cast<QWidget*>(d->Frame2),
                                static_cast<QWidget*>(d->Frame3), static_cast<QWidget*>(d->Frame4),
                                static_cast<QWidget*>(d->Frame5)}) {
            // Direct children share one coordinate system. Deeper descendants would be measured
            // from other origins, and would naturally lie over their own parents.
            const auto kids = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (int i = 0; i < kids.size(); ++i)
                for (int j = i + 1; j < kids.size(); ++j)
                    if (!kids[i]->isHidden() && !kids[j]->isHidden()) {
                        // Touching edges pass: a control at x 0 of width 10 covers 0 to 9 and does
                        // not intersect one starting at 10.
                        EXPECT_FALSE(kids[i]->geometry().intersects(kids[j]->geometry()))
                            << kids[i]->objectName().toStdString() << "/"
                            << kids[j]->objectName().toStdString();
                    }
        }
        EXPECT_TRUE(nothingClipped(d));
        EXPECT_TRUE(savePicture(d, picture));
    }
}

}  // namespace
}  // namespace kuv::test
