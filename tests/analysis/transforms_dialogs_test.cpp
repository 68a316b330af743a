// The transformation dialogs: design state, the option handlers, the key
// filter of the boundary boxes, Enter where it runs, the rule files through
// the file dialog, and a run from each dialog.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include "analysis/frmAggregation.h"
#include "analysis/frmComposite.h"
#include "analysis/frmFuzzy.h"
#include "analysis/frmFuzzyCombine.h"
#include "analysis/frmOverlay.h"
#include "analysis/frmReclass.h"
#include "analysis/frmResample.h"
#include "analysis/frmSubregion.h"
#include "analysis/frmTransform.h"
#include "analysis/register_analysis_dialogs.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

using gui::frmComposite;
using gui::frmFuzzy;
using gui::frmFuzzyCombine;
using gui::frmOverlay;
using gui::frmReclass;

// Drives each transformation dialog the way a user would: a menu command opens it, widgets are set
// and clicked, and the files and messages left behind are compared with worked values. The fixture
// supplies a temporary folder as the working directory, a recording host that collects messages
// and status events, and a small image named dem. Dialogs are held in QPointer, which becomes null
// when the dialog is deleted, so a null pointer after a run shows that it closed. This list names
// the dialog classes the fixture unregisters at the end.
const char* const kClasses[] = {"frmAggregation",  "frmComposite", "frmFuzzy",
                                "frmFuzzyCombine", "frmOverlay",   "frmReclass",
                                "frmResample",     "frmSubregion", "frmTransform"};

// Members are built in the order they are declared, so the folder and host exist before scope_
// takes the host, and they are destroyed after it. Keep scope_ below host.
class TransformDialogs : public ::testing::Test {
  protected:
    TransformDialogs() : scope_(host) {
        host.setWorkingDirectory(dir.path());
        gui::registerAnalysisDialogs(
            [](const std::string& c, std::function<QWidget*()> f) { gui::registerDialog(c, f); });
        // The cells are 1 and 5 in the first row, 10 and 15 in the second. The expected results
        // below are worked out from these four values.
        writeImageFile(dir / "dem.dep", 2, 2, {1, 5, 10, 15});
    }
    ~TransformDialogs() override {
        // An open file dialog is cancelled first, then the remaining windows are closed, and only
        // then are the classes unregistered. This body runs before the members are destroyed, so
        // the windows still have their host and folder while closing.
        if (gui::frmDialog* f = gui::frmDialog::current()) f->cancel();
        closeTopLevelWindows();
        for (const char* c : kClasses) gui::unregisterDialog(c);
    }
    // The dialog of the menu row `menu`, or of its `index`-th item.
    template <class D>
    D* open(const std::string& menu, int index = -1) {
        // Builds the command name: open("mnuFuzzy", 0) asks for "mnuFuzzy(0)", while the default
        // of -1 leaves the name without an index.
        return openCommand<D>(index < 0 ? menu : menu + "(" + std::to_string(index) + ")");
    }

    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
    ScopedKeepDialogsOpen keepOpenSetting_;
};

// Size in twips.
void expectSize(QWidget* d, int w, int h) {
    EXPECT_EQ(d->width(), gui::twips(w));
    EXPECT_EQ(d->height(), gui::twips(h));
}

TEST_F(TransformDialogs, ReclassDesignOptionsAndRun) {
    ScopedMainWindow main;
    QPointer<frmReclass> d = open<frmReclass>("mnuReclass");
    ASSERT_TRUE(d);
    EXPECT_EQ(open<frmReclass>("mnuReclass"), d.data()) << "one shared instance";
    EXPECT_EQ(d->windowTitle(), "Reclass");
    expectSize(d, 6825, 4710);
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_EQ(d->Frame1->title(), "Image for Reclassification:");
    EXPECT_EQ(d->Frame4->title(), "Class Options:");
    EXPECT_TRUE(d->optUser->isChecked());
    EXPECT_TRUE(d->Text1->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(d->Text1->font().pointSizeF(), 9.75);
    EXPECT_TRUE(d->txtClassSize->alignment() & Qt::AlignRight);
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmReclass"));

    // The option table: which of the rule frame and the three boxes show.
    struct Row {
        QRadioButton* option;
        bool frame3, size, start, count;
    };
    // The row for optUser comes last on purpose: clicking through the table leaves it selected,
    // and the run below needs it for the typed rules.
    const Row rows[] = {{d->optAuto, false, true, true, false},
                        {d->optNumClass, false, false, false, true},
                        {d->optUser, true, false, false, false}};
    for (const Row& r : rows) {
        r.option->click();
        EXPECT_EQ(d->Frame3->isVisible(), r.frame3);
        EXPECT_EQ(d->txtClassSize->isVisible(), r.size);
        EXPECT_EQ(d->txtStartingValue->isVisible(), r.start);
        EXPECT_EQ(d->txtNumClass->isVisible(), r.count);
        EXPECT_TRUE(d->Label7->isVisible() && d->Label8->isVisible());
    }

    d->txtDEM->setText("dem");
    d->txtOutput->setText("out");
    d->Text1->setPlainText("0/1/6\n1/6/20");
    // The box separates its lines with a bare line feed, while the options carry a carriage return
    // and line feed.
    EXPECT_EQ(d->options().rulesText, "0/1/6\r\n1/6/20");
    QTest::keyClick(d->txtOutput, Qt::Key_Return);  // no Enter action
    // The boxes are already filled in, so a run started by the key would leave status events
    // behind.
    EXPECT_TRUE(host.statusEvents.empty());
    d->cmdClear->click();
    EXPECT_TRUE(d->Text1->toPlainText().isEmpty());
    d->Text1->setPlainText("0/1/6\n1/6/20");
    d->cmdOK->click();
    settle();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // The rule 0/1/6 turns 1 and 5 into 0, and 1/6/20 turns 10 and 15 into 1.
    EXPECT_EQ(readDataFile(dir / "out.kuv"), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_FALSE(d) << "the dialog closes after the run";
}

TEST_F(TransformDialogs, ReclassRuleFilesThroughTheFileDialog) {
    ScopedMainWindow main;
    QPointer<frmReclass> d = open<frmReclass>("mnuReclass");
    d->Text1->setPlainText("0/1/100\n1/100/200");
    // Save: "Save File" adds the filter's extension to a name without a
    // full stop and keeps a name with one.
    for (const char* typed : {"rules", "other.txt"}) {
        // The click returns while the file dialog is still open, which lets the test fetch it
        // through current() and fill it in.
        d->Command1->click();
        gui::frmDialog* f = gui::frmDialog::current();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Save File");
        // A window that is not active cannot hold the keyboard focus, so the focus is demanded
        // only where the platform activated the dialog.
        EXPECT_TRUE(f->txtFileName->hasFocus() || !f->isActiveWindow());
        f->txtFileName->setText(typed);
        f->doYourThing();
        settle();
    }
    // The saved text ends in a line end although the box's text has none; opening the file again
    // has to drop it.
    EXPECT_EQ(readTextFile(dir / "rules.rcl"), "0/1/100\r\n1/100/200\r\n");
    EXPECT_EQ(readTextFile(dir / "other.txt"), "0/1/100\r\n1/100/200\r\n");

    // Open: the file replaces the box's text, without a last line end.
    d->cmdClear->click();
    // The box was emptied just before, so the text checked afterwards can only have come from the
    // file.
    d->Command2->click();
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Open File");
    ASSERT_TRUE(f->selectFile("rules.rcl"));
    f->doYourThing();
    settle();
    EXPECT_EQ(d->Text1->toPlainText(), "0/1/100\n1/100/200");
    // A missing file leaves the box as it was.
    d->loadRules("missing.rcl");
    // Loading is called directly, without the file dialog, to reach the case of a name that does
    // not exist.
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Digitize file not found."});
    EXPECT_EQ(d->Text1->toPlainText(), "0/1/100\n1/100/200");
}

TEST_F(TransformDialogs, OverlayDesignAndRun) {
    ScopedMainWindow main;
    QPointer<frmOverlay> d = open<frmOverlay>("mnuOverlay");
    ASSERT_TRUE(d);
    EXPECT_EQ(open<frmOverlay>("mnuOverlay"), d.data());
    EXPECT_EQ(d->windowTitle(), "Overlay");
    expectSize(d, 4200, 5040);
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(500));
    EXPECT_EQ(d->cmdOpenFile2->title(), "Second Image:");
    EXPECT_TRUE(d->optAddition->isChecked());
    EXPECT_EQ(d->optFirstCoversSecond->text(), "First covers Second except where zero");
    EXPECT_EQ(d->cmdExit->text(), "Cancel");
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmOverlay"));
    d->txtDEM->setText("dem");
    // The same image serves as both inputs, so multiplication gives the squares 1, 25, 100 and
    // 225.
    d->txtDEM2->setText("dem");
    d->txtOutput->setText("sum");
    d->optMultiplication->click();
    d->cmdOK->click();
    settle();
    EXPECT_EQ(readDataFile(dir / "sum.kuv"), (std::vector<float>{1, 25, 100, 225}));
    EXPECT_FALSE(d);
}

TEST_F(TransformDialogs, FuzzyDiagramFramesAndLabelsFollowTheOptions) {
    ScopedMainWindow main;
    QPointer<frmFuzzy> d = open<frmFuzzy>("mnuFuzzy", 0);
    ASSERT_TRUE(d);
    // The second opening must give another object, unlike the Reclass and Overlay dialogs, which
    // return the one already open.
    EXPECT_NE(open<frmFuzzy>("mnuFuzzy", 0), d.data()) << "a new instance per opening";
    EXPECT_EQ(d->windowTitle(), "Fuzzy Membership");
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_TRUE(d->optBoth->isChecked() && d->optProb->isChecked());
    EXPECT_EQ(d->lblLB[0]->text(), "b1:");
    EXPECT_EQ(d->lblUB[1]->text(), "d2:");
    EXPECT_TRUE(d->txtUB[0]->alignment() & Qt::AlignRight);
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmFuzzy"));

    using Lines = std::vector<std::string>;
    const Lines common = {"Line1", "Line4", "Line5"};
    const Lines lower = {"Line2", "lineB1", "lineD1", "lineD1point", "lineD1pointstick"};
    const Lines upper = {"Line3", "lineB2", "lineD2", "lineD2point", "lineD2pointstick"};
    // The first list is taken by value, so `common` stays unchanged and can be used again for the
    // other rows.
    const auto join = [](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Row {
        QRadioButton* option;
        const char* picture;
        bool lowerShown, upperShown;
        Lines lines;
    };
    // The lists are compared as vectors, so their order counts: the common lines first, then the
    // lower ones, then the upper ones.
    const Row rows[] = {
        {d->optLower, "imgBottom", true, false, join(common, lower)},
        {d->optUpper, "imgUpper", false, true, join(common, upper)},
        {d->optBoth, "imgBoth", true, true, join(join(common, lower), upper)},
    };
    for (const Row& r : rows) {
        r.option->click();
        EXPECT_STREQ(d->Picture1->pictureName(), r.picture);
        EXPECT_EQ(d->frameLB->isVisible(), r.lowerShown);
        EXPECT_EQ(d->frameUB->isVisible(), r.upperShown);
        // The labels on the diagram must follow the same switch as the frames with the boxes: b1
        // and d1 with the lower side, b2 and d2 with the upper side.
        for (QLabel* l : {d->Picture1->lblB1, d->Picture1->lblD1})
            EXPECT_EQ(l->isVisible(), r.lowerShown) << r.picture;
        for (QLabel* l : {d->Picture1->lblB2, d->Picture1->lblD2})
            EXPECT_EQ(l->isVisible(), r.upperShown) << r.picture;
        EXPECT_EQ(d->Picture1->linesShown(), r.lines);
        savePicture(d->Picture1, std::string("frmFuzzy_") + r.picture);
    }
    // Switching the scale changes only the wording of the three axis labels checked here; going
    // back to optProb must restore the decimal forms.
    d->optPercent->click();
    EXPECT_EQ(d->Picture1->lbl0->text(), "0");
    EXPECT_EQ(d->Picture1->lbl50->text(), "50");
    EXPECT_EQ(d->Picture1->lbl100->text(), "100");
    d->optProb->click();
    EXPECT_EQ(d->Picture1->lbl0->text(), "0.0");
    EXPECT_EQ(d->Picture1->lbl50->text(), "0.5");
    EXPECT_EQ(d->Picture1->lbl100->text(), "1.0");
}

TEST_F(TransformDialogs, BoundaryBoxKeysAndEnter) {
    ScopedMainWindow main;
    QPointer<frmFuzzy> d = open<frmFuzzy>("mnuFuzzy", 0);
    QLineEdit* box = d->txtLB[0];
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool refused;
    };
    // Digits, minus and full stop pass from the main keys or the keypad, and so do editing keys.
    // Shift, Home and Left carry no text, so a filter that looked only at the typed character
    // would have to let an empty one through.
    const Key keys[] = {
        {Qt::Key_7, Qt::NoModifier, "7", false},
        {Qt::Key_3, Qt::KeypadModifier, "3", false},
        {Qt::Key_Minus, Qt::NoModifier, "-", false},
        {Qt::Key_Period, Qt::KeypadModifier, ".", false},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", false},
        {Qt::Key_Shift, Qt::ShiftModifier, "", false},
        {Qt::Key_Home, Qt::NoModifier, "", false},
        {Qt::Key_Left, Qt::NoModifier, "", false},
        {Qt::Key_A, Qt::NoModifier, "a", true},
        {Qt::Key_Comma, Qt::NoModifier, ",", true},
    };
    for (const Key& k : keys) {
        host.clear();
        // Each key starts from "12", so an accepted key leaves something in the box, even
        // Backspace, which leaves one character. An empty box therefore means that the filter
        // cleared it.
        box->setText("12");
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.text));
        // The event is delivered straight to the box and handled before the call returns, so the
        // messages can be checked at once.
        QApplication::sendEvent(box, &press);
        EXPECT_EQ(host.messages.size(), k.refused ? 1u : 0u) << k.text;
        if (k.refused) {
            EXPECT_EQ(host.messages[0].text, "Invalid value");
            EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
            EXPECT_TRUE(box->text().isEmpty()) << k.text;
        } else {
            EXPECT_FALSE(box->text().isEmpty()) << k.text;
        }
    }
    // A pasted text is checked when the tool runs; Enter in a boundary box
    // runs it.
    host.clear();
    // With only the lower side chosen, the run needs just the two lower boxes; the upper ones stay
    // unfilled.
    d->optLower->click();
    d->txtDEM->setText("dem");
    d->txtOutput->setText("g");
    // setText sends no key event, so the letters get past the key filter just as a paste would.
    d->txtLB[0]->setText("abc");
    d->txtLB[1]->setText("5");
    QTest::keyClick(d->txtLB[1], Qt::Key_Return);
    settle();
    // A refused run must leave the dialog open, because the next steps correct the value in the
    // same window.
    ASSERT_TRUE(d);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Invalid boundary condition."});
    host.clear();
    d->txtLB[0]->setText("10");
    // Key_Enter is the keypad's key and differs from Key_Return, so both have to be tried.
    QTest::keyClick(d->txtLB[1], Qt::Key_Enter, Qt::KeypadModifier);
    settle();
    EXPECT_TRUE(host.messages.empty());
    // With boundaries 10 and 5 the cells 5, 10 and 15 get 0.2, 0.5 and 1. The grade of cell 1 is
    // taken from fuzzyGrade, so for that cell the test shows agreement with the function rather
    // than an independent number.
    EXPECT_EQ(readDataFile(dir / "g.kuv"),
              (std::vector<float>{fuzzyGrade(1, FuzzyModel::Lower, 10, 5, 0, 0), 0.2f, 0.5f, 1}));
    EXPECT_FALSE(d);
    // Enter in the output box runs too.
    QPointer<frmFuzzy> e = open<frmFuzzy>("mnuFuzzy", 0);
    e->optLower->click();
    e->txtDEM->setText("dem");
    e->txtOutput->setText("g2");
    e->txtLB[0]->setText("10");
    e->txtLB[1]->setText("5");
    QTest::keyClick(e->txtOutput, Qt::Key_Return);
    settle();
    EXPECT_TRUE(exists(dir / "g2.dep"));
}

TEST_F(TransformDialogs, FuzzyCombinationCountAndRun) {
    ScopedMainWindow main;
    QPointer<frmFuzzyCombine> d = open<frmFuzzyCombine>("mnuFuzzy", 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Fuzzy Combination");
    EXPECT_EQ(d->txtNumFiles->text(), "2");
    EXPECT_FALSE(d->txtNumFiles->isEnabled());
    EXPECT_TRUE(d->txtNumFiles->alignment() & Qt::AlignRight);
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmFuzzyCombine"));
    // The bar runs against the count: its maximum stands for 2 and its minimum for 32765. Stepping
    // up from the maximum therefore changes nothing, and stepping down raises the count to 3.
    d->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the lower arrow
    EXPECT_EQ(d->count(), 2) << "never below 2";
    d->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepSub);  // the upper arrow
    EXPECT_EQ(d->txtNumFiles->text(), "3");
    d->VScroll1->setValue(d->VScroll1->minimum());
    EXPECT_EQ(d->count(), 32765);
    // Returns the count to 2, which matches the two images f1 and f2 written next.
    d->VScroll1->setValue(d->VScroll1->maximum());
    EXPECT_EQ(d->count(), 2);
    writeImageFile(dir / "f1.dep", 1, 1, {0.2f});
    writeImageFile(dir / "f2.dep", 1, 1, {0.7f});
    d->txtPrefix->setText("f");
    QTest::keyClick(d->txtPrefix, Qt::Key_Return);  // no Enter action
    EXPECT_TRUE(host.statusEvents.empty());
    d->cmdOK->click();
    settle();
    // The result is the number of the image with the larger grade: 0.7 in f2 beats 0.2 in f1, so
    // the cell holds 2.
    EXPECT_EQ(readDataFile(dir / "f assigned value.kuv"), (std::vector<float>{2}));
    EXPECT_FALSE(d);
}

TEST_F(TransformDialogs, CompositeSaturationControlsAndRun) {
    ScopedMainWindow main;
    QPointer<frmComposite> d = open<frmComposite>("mnuComposite", 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "RGB Colour Composite");
    expectSize(d, 8040, 3960);
    EXPECT_TRUE(d->optLinearSat->isChecked());
    EXPECT_EQ(d->txtSaturation->text(), "1");
    EXPECT_FALSE(d->chkZero->isChecked());
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmComposite"));
    // optLinearSat is already selected at the start, so it comes last; its controls are first seen
    // to disappear and then to come back.
    const struct {
        QRadioButton* option;
        bool shown;
    } rows[] = {{d->optLinear, false}, {d->optNoStretch, false}, {d->optLinearSat, true}};
    for (const auto& r : rows) {
        r.option->click();
        EXPECT_EQ(d->lblSaturation->isVisible(), r.shown);
        EXPECT_EQ(d->txtSaturation->isVisible(), r.shown);
        EXPECT_EQ(d->chkZero->isVisible(), r.shown);
    }
    // A missing band: the focus goes to its box and the dialog stays.
    d->txtRed->setText("dem");
    // Only the green band is missing, so the focus check shows that the box at fault is picked out
    // rather than simply the first one.
    d->txtGreen->setText("missing");
    d->txtBlue->setText("dem");
    d->txtOutput->setText("comp");
    d->optNoStretch->click();
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"File does not exist."});
    EXPECT_TRUE(d->txtGreen->hasFocus() || !d->isActiveWindow());
    host.clear();
    d->txtGreen->setText("dem");
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    settle();
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"comp must be displayed using the 'RGB' palette."});
    // Each cell is the sum of the band values times 1, 256 and 65536. With dem in all three bands
    // a value v becomes 65793 * v, for example 5 gives 328965. These whole numbers lie below 2^24,
    // so float holds them exactly.
    EXPECT_EQ(readDataFile(dir / "comp.kuv"),
              (std::vector<float>{1 + 256 + 65536, 5 * 65793, 10 * 65793, 15 * 65793}));
    EXPECT_FALSE(d);
}

TEST_F(TransformDialogs, GeometryDialogsDesignEnterAndRuns) {
    ScopedMainWindow main;
    // A uniform image makes the aggregation easy to predict, and cells replaced by the resampling
    // stand out against the 3s.
    writeImageFile(dir / "big.dep", 4, 4, std::vector<float>(16, 3.0f));

    QPointer<gui::frmTransform> t = open<gui::frmTransform>("mnuSubIP", 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->windowTitle(), "Rotate and Reflect Image");
    expectSize(t, 4320, 4500);
    EXPECT_EQ(gui::frameOf(t)->y(), gui::twips(1000));
    EXPECT_TRUE(t->opt90CW->isChecked());
    EXPECT_EQ(t->frameMask->title(), "Options:");
    EXPECT_TRUE(nothingClipped(t));
    EXPECT_TRUE(savePicture(t, "frmTransform"));
    t->txtDEM->setText("dem");
    t->txtOutput->setText("rot");
    t->opt180->click();
    QTest::keyClick(t->txtOutput, Qt::Key_Return);
    settle();
    // A half turn reverses the order of the cells: 1, 5, 10, 15 becomes 15, 10, 5, 1.
    EXPECT_EQ(readDataFile(dir / "rot.kuv"), (std::vector<float>{15, 10, 5, 1}));
    EXPECT_FALSE(t);

    QPointer<gui::frmSubregion> s = open<gui::frmSubregion>("mnuSubregion");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), "Crop to a Sub-region");
    EXPECT_FALSE(s->Label2->isVisible());
    EXPECT_FALSE(s->optYes->isVisible());
    EXPECT_TRUE(nothingClipped(s));
    EXPECT_TRUE(savePicture(s, "frmSubregion"));
    s->txtDEM->setText("big");
    s->txtMask->setText("dem");
    s->txtOutput->setText("crop");
    // Events of the rotation run are dropped first, so the next check sees only what the key press
    // caused.
    host.clear();
    QTest::keyClick(s->txtOutput, Qt::Key_Return);  // no key runs it
    EXPECT_TRUE(host.statusEvents.empty());
    s->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // The region comes from dem, which is 2 by 2, so four cells remain. They would all be 3, which
    // is why only the size is checked.
    EXPECT_EQ(readDataFile(dir / "crop.kuv").size(), 4u);
    EXPECT_FALSE(s);

    QPointer<gui::frmAggregation> a = open<gui::frmAggregation>("mnuAggregation");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->windowTitle(), "Pixel Aggregation");
    EXPECT_EQ(a->txtAggFactor->text(), "2");
    EXPECT_TRUE(a->txtAggFactor->alignment() & Qt::AlignRight);
    EXPECT_TRUE(a->optAggregation->isChecked());
    EXPECT_TRUE(nothingClipped(a));
    EXPECT_TRUE(savePicture(a, "frmAggregation"));
    a->txtDEM->setText("big");
    a->txtOutput->setText("agg");
    QTest::keyClick(a->txtAggFactor, Qt::Key_Return);
    settle();
    // A factor of 2 reduces the 4 by 4 image to 2 by 2, and blocks of equal cells keep the value
    // 3.
    EXPECT_EQ(readDataFile(dir / "agg.kuv"), (std::vector<float>{3, 3, 3, 3}));
    EXPECT_FALSE(a);

    QPointer<gui::frmResample> r = open<gui::frmResample>("mnuSubIP", 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->windowTitle(), "Resample");
    expectSize(r, 4335, 4020);
    EXPECT_TRUE(r->optNN->isChecked());
    EXPECT_TRUE(nothingClipped(r));
    EXPECT_TRUE(savePicture(r, "frmResample"));
    r->txtSource->setText("missing");
    r->txtDestination->setText("big");
    r->cmdOK->click();
    settle();
    ASSERT_TRUE(r);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"File does not exist."});
    // The name that failed is removed from its box, and the dialog stays open for another one.
    EXPECT_TRUE(r->txtSource->text().isEmpty());
    host.clear();
    r->txtSource->setText("dem");
    QTest::keyClick(r->txtDestination, Qt::Key_Return);
    settle();
    EXPECT_TRUE(host.messages.empty());
    // The result is written into the destination itself. The dem values fill the first two columns
    // of the last two rows, and the cells it does not cover keep their 3. This must stay the last
    // use of big, since its content has changed.
    EXPECT_EQ(readDataFile(dir / "big.kuv"),
              (std::vector<float>{3, 3, 3, 3, 3, 3, 3, 3, 1, 5, 3, 3, 10, 15, 3, 3}))
        << "the DEM covers the south-western quarter";
    EXPECT_FALSE(r);
}

}  // namespace
}  // namespace kuv::test
