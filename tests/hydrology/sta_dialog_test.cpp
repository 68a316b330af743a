// The secondary terrain attributes dialog: defaults, what the routing
// options show, the ADRA options dialog, refusals, runs kept open or
// closed, and its layout.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "host/recording_host.h"
#include "hydrology/frmADRA.h"
#include "hydrology/frmSTA.h"
#include "hydrology/register_hydrology_dialogs.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmADRA;
using gui::frmSTA;

// Each test gets its own directory with one small DEM and a host whose recorded messages it can
// inspect. Closing the windows is left to the destructor, so a test may stop at a failed ASSERT
// with dialogs still open.
class StaDialog : public ::testing::Test {
  protected:
    StaDialog() {
        rec.setWorkingDirectory(dir.path());
        // Four rows of 5, 4, 3, 2, 1: the surface falls by 1 from each column to the next.
        writeImageFile(dir / "dem.dep", 5, 4,
                       {5, 4, 3, 2, 1, 5, 4, 3, 2, 1, 5, 4, 3, 2, 1, 5, 4, 3, 2, 1}, 10.0);
    }
    ~StaDialog() override {
        // The ADRA dialog is one shared instance that would otherwise carry over into the next
        // test. A destructor body runs before the members are destroyed, so the windows go while
        // the host and the directory still exist.
        frmADRA::unloadShared();
        closeTopLevelWindows();
    }
    frmSTA* open() {
        // The tests never delete this pointer. After a successful run it may dangle, so a test
        // that looks at the dialog then holds a QPointer or sets keepDialogsOpen first.
        auto* d = new frmSTA;
        gui::placeStandard(d, frmSTA::kTop);
        gui::showChild(d);
        return d;
    }
    // Names of all files except the input pair. Comparing the whole set also catches a stray
    // output, and a set does not depend on the order in which the directory is read.
    std::set<std::string> outputs() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n != "dem.dep" && n != "dem.kuv") names.insert(n);
        }
        return names;
    }
    // isHidden reads the widget's own state, whereas isVisible would also be false whenever a
    // parent window is not on screen.
    static bool shown(const QWidget* w) { return !w->isHidden(); }

    TempDir dir;
    RecordingHost rec;
    // Must follow rec, which it refers to: members are built in this order and destroyed in
    // reverse, so the scope ends before the host does.
    ScopedHost scope{rec};
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(StaDialog, DesignDefaults) {
    frmSTA* d = open();
    EXPECT_EQ(d->windowTitle(), "Secondary Terrain Attributes");
    EXPECT_TRUE(d->optD8->isChecked());
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_TRUE(d->optSpeed->isChecked());
    EXPECT_FALSE(d->checkWI->isChecked() || d->checkRSP->isChecked() || d->checkLS->isChecked());
    EXPECT_EQ(d->txtRSP->text(), "1.0");
    EXPECT_EQ(d->txtMaxMu->text(), "6");
    EXPECT_EQ(d->txtCIT->text(), "100000");
    EXPECT_FALSE(shown(d->txtMaxMu) || shown(d->txtCIT) || shown(d->Label3) || shown(d->Label5));
    const SecondaryAttributesOptions o = d->options();
    EXPECT_EQ(o.algorithm, FlowAlgorithm::D8);
    EXPECT_FALSE(o.optimizeForMemory);
    // The bounds come out as 0 and 200 although the ADRA dialog has not been opened in this test.
    EXPECT_EQ(o.lowerBoundText, "0");
    EXPECT_EQ(o.upperBoundText, "200");
}

TEST_F(StaDialog, OptionClicksShowTheBoxesTheirRoutingReads) {
    ScopedMainWindow main;
    frmSTA* d = open();
    // One click and the state expected after it. The three flags stand for the p box, the CIT box
    // and the ADRA dialog; pText is compared even while the p box is hidden.
    struct Case {
        QRadioButton* option;
        FlowAlgorithm algorithm;
        bool p, cit, adra;
        const char* pText;
    };
    // FD8-Quinn sets p to 3; FD8 and FRho8 after it keep the 3.
    const Case cases[] = {
        {d->optFD8, FlowAlgorithm::FD8, true, false, false, "6"},
        {d->optFD8Quinn, FlowAlgorithm::FD8Quinn, true, true, false, "3"},
        {d->optFD8, FlowAlgorithm::FD8, true, false, false, "3"},
        {d->optFRho8, FlowAlgorithm::FRho8, true, false, false, "3"},
        {d->optADRA, FlowAlgorithm::ADRA, false, false, true, "3"},
        {d->optRho8, FlowAlgorithm::Rho8, false, false, false, "3"},
        {d->optADRA, FlowAlgorithm::ADRA, false, false, true, "3"},
        {d->optDinf, FlowAlgorithm::DInfinity, false, false, false, "3"},
        {d->optD8, FlowAlgorithm::D8, false, false, false, "3"},
    };
    // All clicks go to the same dialog, so the order of the table matters: the p text starts at 6,
    // turns to 3 at the second click and has to stay 3. ADRA comes twice to show that its dialog
    // opens again after another option has closed it.
    for (const Case& c : cases) {
        const std::string name = c.option->objectName().toStdString();
        c.option->click();
        EXPECT_EQ(d->options().algorithm, c.algorithm) << name;
        EXPECT_EQ(shown(d->txtMaxMu), c.p) << name;
        EXPECT_EQ(shown(d->Label5), c.p) << name;
        EXPECT_EQ(shown(d->txtCIT), c.cit) << name;
        EXPECT_EQ(shown(d->Label3), c.cit) << name;
        EXPECT_EQ(frmADRA::shared() != nullptr, c.adra) << name;
        if (c.adra) {
            EXPECT_TRUE(frmADRA::shared()->isVisible());
            EXPECT_EQ(gui::frameOf(frmADRA::shared())->y(), gui::twips(1000));
        }
        EXPECT_EQ(d->txtMaxMu->text().toStdString(), c.pText) << name;
    }
}

TEST_F(StaDialog, AnAdraRunReadsItsOptionsAndClosesThem) {
    ScopedMainWindow main;
    frmSTA* d = open();
    // Without this the successful run below would close the dialog, and the last check could not
    // look at it.
    settings().keepDialogsOpen = true;
    d->optADRA->click();
    // Fetched after the click, because the shared instance exists only while ADRA is the chosen
    // option.
    frmADRA* a = frmADRA::shared();
    ASSERT_NE(a, nullptr);
    a->txtUB->setText("x");
    d->txtDEM->setText("dem");
    d->checkWI->setChecked(true);
    d->cmdOK->click();
    EXPECT_EQ(rec.messageTexts(),
              (std::vector<std::string>{"The transition boundaries must be numbers."}));
    EXPECT_NE(frmADRA::shared(), nullptr);  // a refused run leaves it
    // The pointer is still good here because the refused run left the ADRA dialog alone. After the
    // next run only shared() is asked, not this pointer.
    a->txtUB->setText("200");
    rec.messages.clear();
    d->cmdOK->click();
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(frmADRA::shared(), nullptr);
    // Only the ticked attribute is written, as a header and data pair named after the DEM.
    EXPECT_EQ(outputs(), (std::set<std::string>{"dem_WI.dep", "dem_WI.kuv"}));
    EXPECT_TRUE(d->isVisible());
}

TEST_F(StaDialog, RefusalsLeaveTheDialogOpenWithItsEntries) {
    struct Case {
        const char* name;
        // Applied on top of entries that are otherwise valid, so each case has a single reason to
        // be refused.
        std::function<void(frmSTA*)> set;
        std::string title;
        std::string text;
    };
    const Case cases[] = {
        {"no name", [](frmSTA* d) { d->txtDEM->setText(""); }, kTitleErrorLowerHas,
         "It is necessary to enter a DEM name."},
        {"missing", [](frmSTA* d) { d->txtDEM->setText("gone"); }, kTitleError, kDemMissing},
        {"rsp", [](frmSTA* d) { d->txtRSP->setText(""); }, kTitleErrorLowerHas,
         "The RSP exponent must be a number."},
        {"p",
         [](frmSTA* d) {
             // The p box belongs to FRho8 but not to the default D8, so the option is chosen
             // before the bad text is typed. The CIT case picks FD8-Quinn for the same reason.
             d->optFRho8->click();
             d->txtMaxMu->setText("big");
         },
         kTitleErrorLowerHas, "The p value must be a number."},
        {"cit",
         [](frmSTA* d) {
             d->optFD8Quinn->click();
             d->txtCIT->setText("-");
         },
         kTitleErrorLowerHas, "The CIT value must be a number."},
    };
    for (const Case& c : cases) {
        frmSTA* d = open();
        d->txtDEM->setText("dem");
        d->checkRSP->setChecked(true);
        c.set(d);
        // Taken after the case's own change, since two of the cases alter the DEM name itself.
        const QString typed = d->txtDEM->text();
        rec.messages.clear();
        d->cmdOK->click();
        // An ASSERT, because the checks below index the first message.
        ASSERT_EQ(rec.messages.size(), 1u) << c.name;
        EXPECT_EQ(rec.messages[0].title, c.title) << c.name;
        EXPECT_EQ(rec.messages[0].text, c.text) << c.name;
        EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation) << c.name;
        EXPECT_TRUE(d->isVisible()) << c.name;
        EXPECT_EQ(d->txtDEM->text(), typed) << c.name;
        gui::closeChild(d);
        settle();
    }
    EXPECT_TRUE(outputs().empty());
}

TEST_F(StaDialog, ARunClosesTheDialogAndEnterRunsToo) {
    // A QPointer turns null when its object is deleted, which tells a closed and deleted dialog
    // from one that is merely hidden.
    QPointer<frmSTA> d = open();
    d->txtDEM->setText("dem");
    d->checkLS->setChecked(true);
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(outputs(), (std::set<std::string>{"dem_LS.dep", "dem_LS.kuv"}));

    // Set only now, so the first half runs with the setting off and the second half with it on.
    settings().keepDialogsOpen = true;
    frmSTA* kept = open();
    // A full path with its extension works as well as the bare name used above, and the outputs
    // still land beside the DEM.
    kept->txtDEM->setText(QString::fromStdString((dir / "dem.dep").string()));
    kept->checkWI->setChecked(true);
    // Raises the signal directly, as the Enter key would in this box, without depending on
    // keyboard focus.
    emit kept->txtDEM->returnPressed();
    EXPECT_TRUE(kept->isVisible());
    EXPECT_TRUE(kept->checkWI->isChecked());
    EXPECT_EQ(outputs(),
              (std::set<std::string>{"dem_LS.dep", "dem_LS.kuv", "dem_WI.dep", "dem_WI.kuv"}));
    // Nothing ticked: a run that writes nothing.
    kept->checkWI->setChecked(false);
    kept->cmdOK->click();
    EXPECT_TRUE(kept->isVisible());
    // Still the four files of the two earlier runs.
    EXPECT_EQ(outputs().size(), 4u);
}

TEST_F(StaDialog, AFailedRunShowsTheDialogAgain) {
    // Replaces the fixture's DEM with one that holds the ring value 999999, so the entries are
    // valid and the run itself fails. The keep-open setting is not touched, so the dialog stays
    // because of the failure.
    writeImageFile(dir / "dem.dep", 2, 1, {1, 999999}, 10.0);
    frmSTA* d = open();
    d->txtDEM->setText("dem");
    d->checkWI->setChecked(true);
    d->cmdOK->click();
    settle();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{kRingReached}));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtDEM->text(), "dem");
}

TEST_F(StaDialog, TheRegistryGetsTheDialog) {
    std::map<std::string, std::function<QWidget*()>> registry;
    gui::registerHydrologyDialogs([&](const std::string& name, std::function<QWidget*()> factory) {
        registry[name] = std::move(factory);
    });
    ASSERT_EQ(registry.count("frmSTA"), 1u);
    QWidget* w = registry["frmSTA"]();
    // The cast gives null for a null pointer as well as for another class, so the lines below can
    // use w.
    ASSERT_NE(qobject_cast<frmSTA*>(w), nullptr);
    EXPECT_EQ(w->objectName(), "frmSTA");
    gui::closeChild(w);
}

TEST_F(StaDialog, LayoutFitsTheForm) {
    ScopedMainWindow main;
    frmSTA* d = open();
    d->optFD8Quinn->click();  // p and CIT shown
    for (QWidget* w : d->findChildren<QWidget*>()) {
        if (!w->parentWidget() || w->isHidden()) continue;
        // The search is recursive and also returns widgets that Qt creates internally, so only the
        // kinds placed on the form are checked.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w) ||
            qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) ||
            qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
            // Both rectangles are in the parent's coordinates, so a control that sticks out on any
            // side fails.
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                << w->objectName().toStdString();
        }
    }
    for (QWidget* p : d->findChildren<QGroupBox*>()) {
        const auto kids = p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Starting j at i + 1 compares each pair of siblings once and never a control with itself.
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                if (kids[i]->isHidden() || kids[j]->isHidden()) continue;
                const std::string pair =
                    kids[i]->objectName().toStdString() + "/" + kids[j]->objectName().toStdString();
                // The one pair allowed to overlap. The names are joined in child order, so this
                // matches with Label3 before txtCIT.
                if (pair == "Label3/txtCIT") continue;
                EXPECT_FALSE(kids[i]->geometry().intersects(kids[j]->geometry())) << pair;
            }
    }
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmSTA"));
}

}  // namespace
}  // namespace kuv::test
