// The calculator window in the program's main window: opening from the menu
// and the toolbar, the keypad's insertion rule, Delete, Clear and the
// placeholder rule, Insert Image, lblHelp, and runs started by OK and Enter.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include "calculator/calc_function_list.h"
#include "calculator/frmCalc.h"
#include "conditioning/run_fill.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "settings/shared_flags.h"
#include "shell/frmKUV.h"
#include "shell/main_menus.h"
#include "shell/startup.h"
#include "shell/tool_opener.h"
#include "shell/toolbar.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmCalc;

// A recording host that runs a probe, once, when a run sets its status, to
// act on the window while the run is in progress.
class ProbeHost : public RecordingHost {
  public:
    void setStatus(const std::string& text) override {
        // The event is recorded before the probe runs. The exchange empties the field first, so a
        // second run started from within the probe sets its status without calling the probe
        // again. A probe that wants to see the next run too has to put itself back into the field.
        RecordingHost::setStatus(text);
        if (auto p = std::exchange(probe, nullptr)) p();
    }
    std::function<void()> probe;
};

fs::path programFolder() {
    // A variable that is set but empty counts as not set; the folder is then bin, next to the
    // folder of the test program.
    if (const char* folder = std::getenv("KUV_PROGRAM_FOLDER"); folder && *folder) return folder;
    return fs::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / "bin";
}

// Opens the real main window over two temporary folders: folder plays the program's own folder,
// dir is the working directory where images and scripts are read and written. Tests act on the
// widgets and then check the boxes, the files in dir and what the host recorded.
class CalcWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The toolbar files have to be in place before startUp is given this folder.
        fs::copy(programFolder() / "toolbar", folder / "toolbar", fs::copy_options::recursive);
        gui::startUp(window, host, {folder.path(), std::chrono::milliseconds(0)});
        host.setWorkingDirectory(dir.path());
        // Drops whatever startup recorded, so the tests count their own messages and status events
        // only.
        host.clear();
        window.activateWindow();
        // A widget has the focus only while its window is active, and many tests check hasFocus or
        // depend on the focus moving.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Three columns by two rows holding 1 to 6. The cell values expected in most tests below
        // follow from these six numbers.
        writeImageFile(dir / "a.dep", 3, 2, {1, 2, 3, 4, 5, 6}, 1.0);
    }
    void TearDown() override {
        window.close();
        settle();
        // The host is a member of the fixture and goes away with it, so the program must let go of
        // it here. The shell flags are shared by the whole process and are reset so that the next
        // test starts from their defaults.
        setHost(nullptr);
        shellFlags() = {};
    }

    // The calculator windows open in the main window.
    std::vector<frmCalc*> calculators() const {
        std::vector<frmCalc*> found;
        // The list comes in order of creation, so the newest calculator is the last one found.
        // Sub-windows of other kinds fail the cast and are passed over.
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
            if (auto* d = qobject_cast<frmCalc*>(sub->widget())) found.push_back(d);
        return found;
    }
    frmCalc* openFromMenu() {
        window.menus()->trigger("mnuRasterModeller");
        // Null when no calculator is open; callers check this before they use the window.
        return calculators().empty() ? nullptr : calculators().back();
    }
    void clickToolbar() {
        QTest::mouseClick(window.toolbar()->control("imgOverlay"), Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, 6));
    }

    TempDir folder;
    TempDir dir;
    ProbeHost host;
    // Declared after host, so it is destroyed first and the host outlives the window.
    gui::frmKUV window;
};

TEST_F(CalcWindow, EachOpenerMakesANewWindowOfTheDesignedSizeAndPlace) {
    EXPECT_TRUE(window.menus()->action("mnuRasterModeller")->isEnabled());
    EXPECT_TRUE(window.toolbar()->control("imgOverlay")->isEnabled());
    // Menu, toolbar and menu again must give three separate windows; an opener that brought an
    // existing window to the front would leave fewer.
    openFromMenu();
    clickToolbar();
    openFromMenu();
    const std::vector<frmCalc*> opened = calculators();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_NE(opened[1], opened[2]);
    for (frmCalc* d : opened) {
        QWidget* frame = gui::frameOf(d);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(d->windowTitle(), "Raster Calculator");
        EXPECT_EQ(frame->size(), QSize(gui::twips(8910), gui::twips(6435)));
        // Centred across the main window and 1000 twips below the top. All three windows share
        // this place, so a new one is not shifted against those already open.
        EXPECT_EQ(frame->pos(), QPoint(window.width() / 2 - frame->width() / 2, gui::twips(1000)));
        EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
        // Equal cache keys mean that both icons share the same image data, which is a stricter
        // check than icons that merely look alike.
        EXPECT_EQ(d->windowIcon().cacheKey(), window.windowIcon().cacheKey());
        EXPECT_TRUE(d->txtOutput->text().isEmpty());
        EXPECT_TRUE(d->txtExpression->text().isEmpty());
        EXPECT_EQ(d->txtSyntax->toPlainText(), "Syntax:\n");
    }
    frmCalc* d = opened.back();
    EXPECT_TRUE(nothingClipped(d));

    // Every keypad and operator-pad button, the function list and the script
    // controls work.
    for (QPushButton* b :
         {d->cmd0,         d->cmdDec,          d->cmdPi,       d->cmdOpenBrack, d->cmdApost,
          d->cmdAdd,       d->cmdSubtract,     d->cmdMultiply, d->cmdDivide,    d->cmdXtoY,
          d->cmdSpc,       d->cmdRecip,        d->cmdRad,      d->cmdInsert,    d->cmdClear,
          d->cmdDel,       d->cmdOK,           d->cmdCancel,   d->cmdSqrt,      d->cmdAbs,
          d->cmdLog,       d->cmdLn,           d->cmdE,        d->cmdSine,      d->cmdCos,
          d->cmdTan,       d->cmdArcsin,       d->cmdArccos,   d->cmdArctan,    d->cmdMin,
          d->cmdMax,       d->cmdEqual,        d->cmdNotEqual, d->cmdLessThan,  d->cmdGreaterThan,
          d->cmdLessEqual, d->cmdGreaterEqual, d->cmdAND,      d->cmdNot,       d->cmdOr,
          d->cmdXor})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    for (QWidget* w :
         std::initializer_list<QWidget*>{d->listFunction, d->cmdFunction, d->txtScript,
                                         d->cmdScript, d->cmdCancelScript, d->cmdOpenFile}) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    struct Tip {
        QPushButton* button;
        const char* tooltip;
    };
    // The texts are compared letter for letter, so a change of wording in the window has to be
    // made here too. The last entry checks that a plain digit has no tooltip.
    for (const Tip& t :
         {Tip{d->cmdInsert, "Inserts an image name into the equation"},
          Tip{d->cmdClear, "Clear the equation"}, Tip{d->cmdDel, "Deliete last entry of equation"},
          Tip{d->cmdPi, "3.1416"}, Tip{d->cmdMultiply, "Multiply"}, Tip{d->cmdApost, "Negation"},
          Tip{d->cmdRad, "Convert To Radians"}, Tip{d->cmdGreaterEqual, "Greater Than/Equal To"},
          Tip{d->cmdXor, "Boolean Overlay XOR"}, Tip{d->cmd5, ""}})
        EXPECT_EQ(t.button->toolTip(), t.tooltip) << t.button->objectName().toStdString();

    // The boxes are filled so that the saved picture shows the window in use.
    d->txtOutput->setText("result");
    d->txtExpression->setText("'dem'*0.305+10");
    settle();
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmCalc"));
}

// The expression's text, caret and selection before a click.
struct BoxState {
    const char* text;
    int start;   // the caret, or the selection's start
    int length;  // the selection's length
};

void setBox(QLineEdit* box, const BoxState& s) {
    box->setFocus();
    // setText moves the caret to the end and drops the selection, so caret and selection have to
    // be set after it.
    box->setText(s.text);
    if (s.length > 0)
        box->setSelection(s.start, s.length);
    else
        box->setCursorPosition(s.start);
}

// Each row gives the box before the click, then the text and caret after it. The caret is the
// insertion point plus an offset that belongs to the button, which places it where typing should
// go on, for example between the brackets.
TEST_F(CalcWindow, KeypadButtonsInsertAtTheCaretAndPlaceItByTheirOffsets) {
    frmCalc* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    struct Case {
        QPushButton* button;
        BoxState before;
        const char* text;
        int caret;
    };
    // Brackets at 4 put the caret at 4+1 = 5, and rad() at 4 puts it at 4+4 = 8. Templates with
    // two arguments leave it before the comma: AND(,) at 2 gives 2+4 = 6. Pi has two forms:
    // 3.14159265 with the caret at the end of the text, and 3.1416 with the caret before other
    // text or with a selection to replace.
    const Case cases[] = {
        {d->cmd7, {"", 0, 0}, "7", 1},
        {d->cmdDec, {"2", 1, 0}, "2.", 2},
        {d->cmdMultiply, {"'a'2", 3, 0}, "'a'*2", 4},
        {d->cmdSubtract, {"'a'", 3, 0}, "'a'-", 4},
        {d->cmdXtoY, {"'a'", 0, 3}, "^", 1},
        {d->cmdSpc, {"'a'", 3, 0}, "'a'^2", 5},
        {d->cmdPi, {"2*", 2, 0}, "2*3.14159265", 12},
        {d->cmdPi, {"*2", 0, 0}, "3.1416*2", 6},
        {d->cmdPi, {"2*x", 2, 1}, "2*3.1416", 8},
        {d->cmdOpenBrack, {"'a'*", 4, 0}, "'a'*()", 5},
        {d->cmdOpenBrack, {"'a'+'b'", 4, 3}, "'a'+()", 5},
        {d->cmdApost, {"", 0, 0}, "(-)", 2},
        {d->cmdApost, {"'a'*", 0, 0}, "(-)'a'*", 2},
        {d->cmdRecip, {"2*", 2, 0}, "2*1/()", 5},
        {d->cmdRad, {"'a'*", 4, 0}, "'a'*rad()", 8},
        {d->cmdRad, {"*2", 0, 0}, "rad()*2", 4},
        // The function, comparison and Boolean buttons.
        {d->cmdMin, {"", 0, 0}, "min(,)", 4},
        {d->cmdAND, {"2+", 2, 0}, "2+AND(,)", 6},
        {d->cmdSine, {"", 0, 0}, "sin()", 4},
        {d->cmdLessEqual, {"'a'", 3, 0}, "'a'<=", 5},
    };
    for (const Case& c : cases) {
        const std::string label = c.button->objectName().toStdString() + " on " + c.before.text;
        setBox(d->txtExpression, c.before);
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(d->txtExpression->text(), c.text) << label;
        EXPECT_EQ(d->txtExpression->cursorPosition(), c.caret) << label;
        EXPECT_FALSE(d->txtExpression->hasSelectedText()) << label;
        // The click must hand the focus back to the expression box, or the next typed key would go
        // elsewhere.
        EXPECT_TRUE(d->txtExpression->hasFocus()) << label;
    }

    // A selection made before the focus went to the output box is what a
    // click replaces.
    setBox(d->txtExpression, {"'a'+'b'", 4, 3});
    // The expression box loses the focus here. That drops a selected placeholder, but 'b' is an
    // ordinary selection and must stay selected for the button to replace.
    d->txtOutput->setFocus();
    QTest::mouseClick(d->cmdOpenBrack, Qt::LeftButton);
    EXPECT_EQ(d->txtExpression->text(), "'a'+()");
    EXPECT_EQ(d->txtExpression->cursorPosition(), 5);
}

TEST_F(CalcWindow, DeleteClearAndThePlaceholderRule) {
    frmCalc* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    struct Case {
        QPushButton* button;
        BoxState before;
        const char* text;
        int caret;
    };
    // At the end of the text Delete takes the character before the caret, so 5 becomes 4.
    // Elsewhere it takes the one after it and the caret stays: abc at 1 becomes ac. With a
    // selection just the selected characters go, even when it reaches the end: abcd from 2 becomes
    // ab and loses nothing more. An empty box stays empty.
    const Case cases[] = {
        {d->cmdDel, {"'a'*2", 5, 0}, "'a'*", 4}, {d->cmdDel, {"abc", 1, 0}, "ac", 1},
        {d->cmdDel, {"abc", 0, 0}, "bc", 0},     {d->cmdDel, {"abcd", 1, 2}, "ad", 1},
        {d->cmdDel, {"abcd", 2, 2}, "ab", 2},    {d->cmdDel, {"", 0, 0}, "", 0},
        {d->cmdClear, {"'a'*2", 2, 0}, "", 0},   {d->cmdClear, {"'a'*2", 1, 2}, "", 0},
    };
    for (const Case& c : cases) {
        const std::string label = c.button->objectName().toStdString() + " on " + c.before.text;
        setBox(d->txtExpression, c.before);
        // With the focus moved away first, the last check of the loop shows that the button itself
        // brings it back.
        d->txtOutput->setFocus();
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(d->txtExpression->text(), c.text) << label;
        EXPECT_EQ(d->txtExpression->cursorPosition(), c.caret) << label;
        EXPECT_TRUE(d->txtExpression->hasFocus()) << label;
    }

    // The placeholder, selected at a key press: every occurrence goes, the
    // caret stands one before the end, and the key then takes effect.
    const QString placeholder = frmCalc::kPlaceholder;
    const QString reclass = "RECLASS('a'," + placeholder + ")";
    struct Rule {
        QString text;
        int start, length;
        bool byKey;  // a key press, else the focus leaving the box
        QString after;
        int caret;
    };
    // RECLASS('a', has 12 characters, so the placeholder starts at 12. Once it is gone 13
    // characters remain, the caret stands at 12, and a typed x moves it to 13. With two
    // placeholders both go although one is selected. When nothing remains, the caret stops at 0
    // and not at -1. The last row selects 6 characters of the placeholder, which is not the whole
    // of it, so the rule does not apply.
    const Rule rules[] = {
        {reclass, 12, static_cast<int>(placeholder.size()), true, "RECLASS('a',x)", 13},
        {reclass, 12, static_cast<int>(placeholder.size()), false, "RECLASS('a',)", 12},
        {placeholder + "+" + placeholder, 0, static_cast<int>(placeholder.size()), false, "+", 0},
        {placeholder, 0, static_cast<int>(placeholder.size()), false, "", 0},
        {placeholder, 0, static_cast<int>(placeholder.size()), true, "x", 1},
        // Any other selection: the key replaces it as usual.
        {reclass, 12, 6, true, "RECLASS('a',xvalue1,from,to,value2,...)", 13},
    };
    for (const Rule& r : rules) {
        const std::string label = r.text.toStdString() + (r.byKey ? " key" : " focus");
        // The box must have the focus before the text and selection are set, since in the rows
        // without a key it is the loss of focus that sets off the rule.
        d->txtExpression->setFocus();
        d->txtExpression->setText(r.text);
        d->txtExpression->setSelection(r.start, r.length);
        if (r.byKey) {
            QTest::keyClick(d->txtExpression, Qt::Key_X);
        } else {
            d->txtOutput->setFocus();
        }
        EXPECT_EQ(d->txtExpression->text(), r.after) << label;
        EXPECT_EQ(d->txtExpression->cursorPosition(), r.caret) << label;
    }
}

TEST_F(CalcWindow, TheHelpLabelSpeaksWhileTheExpressionBoxHasTheFocus) {
    frmCalc* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    d->txtExpression->setFocus();
    EXPECT_EQ(window.lblHelp()->text(), frmCalc::kExpressionHelp);
    d->txtOutput->setFocus();
    EXPECT_EQ(window.lblHelp()->text(), "");
    // The keypad button returns the focus to the expression box, and the help text comes back with
    // it.
    QTest::mouseClick(d->cmd5, Qt::LeftButton);
    EXPECT_EQ(window.lblHelp()->text(), frmCalc::kExpressionHelp);
}

TEST_F(CalcWindow, InsertImageGoesIntoTheAskingWindowOnly) {
    frmCalc* a = openFromMenu();
    frmCalc* b = openFromMenu();
    ASSERT_TRUE(a && b && a != b);
    // The caret is put before *2, so the name must arrive there and not at the end. Its quotes are
    // added by the insertion: 'a' is three characters and moves the caret to 3.
    setBox(a->txtExpression, {"*2", 0, 0});
    a->cmdInsert->click();
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pattern(), "*.dep");
    EXPECT_EQ(f->caption(), "Open File");
    ASSERT_TRUE(f->selectFile("a.dep"));
    f->doYourThing();
    settle();
    EXPECT_EQ(a->txtExpression->text(), "'a'*2");
    EXPECT_EQ(a->txtExpression->cursorPosition(), 3);
    // The second window is the newer one, yet the name goes to the window whose button was
    // clicked.
    EXPECT_EQ(b->txtExpression->text(), "");

    // From another folder: the full path with its extension, which runs.
    fs::create_directories(dir / "other");
    writeImageFile(dir / "other" / "far.dep", 3, 2, {6, 5, 4, 3, 2, 1}, 1.0);
    setBox(b->txtExpression, {"", 0, 0});
    b->cmdInsert->click();
    f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->changeFolder((dir / "other").string()));
    ASSERT_TRUE(f->selectFile("far.dep"));
    f->doYourThing();
    settle();
    const std::string path = (dir / "other" / "far.dep").string();
    EXPECT_EQ(b->txtExpression->text().toStdString(), "'" + path + "'");
    EXPECT_EQ(a->txtExpression->text(), "'a'*2");
    // The far image holds 6 down to 1 and a holds 1 up to 6, so each cell adds up to 7. A file
    // read from the wrong place, or a read twice, would not give this.
    b->txtExpression->setText(b->txtExpression->text() + "+'a'");
    b->txtOutput->setText("sum");
    b->cmdOK->click();
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    EXPECT_EQ(readDataFile(dir / "sum.kuv"), std::vector<float>({7, 7, 7, 7, 7, 7}));

    // A cancelled request inserts nothing.
    a->cmdInsert->click();
    f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    // A cancelled dialog must leave the text from the first insertion as it was.
    f->cancel();
    settle();
    EXPECT_EQ(a->txtExpression->text(), "'a'*2");
}

TEST_F(CalcWindow, OkAndEnterInEitherBoxRunTheExpression) {
    // Unlike the tool dialogs, the window stays open after a run.
    settings().keepDialogsOpen = false;
    frmCalc* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    struct Entry {
        const char* name;
        std::function<void()> start;
    };
    // Return is the key of the main keyboard and Enter that of the number pad; both must start a
    // run, as must the OK button.
    const Entry entries[] = {
        {"OK", [d] { QTest::mouseClick(d->cmdOK, Qt::LeftButton); }},
        {"Enter in the output box", [d] { QTest::keyClick(d->txtOutput, Qt::Key_Return); }},
        {"Enter in the expression box", [d] { QTest::keyClick(d->txtExpression, Qt::Key_Enter); }},
    };
    int n = 0;
    for (const Entry& e : entries) {
        // A new name for each entry, so the file left by the previous run cannot make a run that
        // wrote nothing pass.
        const std::string output = "twice" + std::to_string(++n);
        host.clear();
        d->txtOutput->setText(QString::fromStdString(output));
        d->txtExpression->setText("'a'*2");
        d->txtOutput->setFocus();
        e.start();
        EXPECT_TRUE(host.messages.empty()) << e.name << ": " << host.messageTexts().front();
        EXPECT_EQ(readDataFile(dir / (output + ".kuv")), std::vector<float>({2, 4, 6, 8, 10, 12}))
            << e.name;
        EXPECT_TRUE(fs::exists(dir / (output + ".dep"))) << e.name;
        // The window stays open for the next expression.
        EXPECT_TRUE(d->isVisible()) << e.name;
        // After a run that wrote its image the output name is cleared, while the expression stays
        // for a further run.
        EXPECT_EQ(d->txtOutput->text(), "") << e.name;
        EXPECT_EQ(d->txtExpression->text(), "'a'*2") << e.name;
        EXPECT_FALSE(host.statusVisible()) << e.name;
        EXPECT_TRUE(d->cmdOK->isEnabled()) << e.name;
    }

    // A refusal selects the missing image's name and gives the box the focus.
    host.clear();
    d->txtOutput->setText("x");
    d->txtExpression->setText("'a'+'gone'");
    d->txtOutput->setFocus();
    d->cmdOK->click();
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>({"Image file does not exist."}));
    // The selection leaves out the quotes, so typing replaces the bare name. The output name is
    // kept after a refusal, unlike after a run that succeeded.
    EXPECT_EQ(d->txtExpression->selectedText(), "gone");
    EXPECT_TRUE(d->txtExpression->hasFocus());
    EXPECT_EQ(d->txtOutput->text(), "x");
}

TEST_F(CalcWindow, TheFunctionAndOperatorPadsBuildExpressionsThatRun) {
    frmCalc* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    // The keys go in at the caret where the last button left it, so these steps also test the
    // caret offsets of the buttons.
    auto type = [d](const char* text) { QTest::keyClicks(d->txtExpression, text); };
    auto click = [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); };

    // AND('a'>2,'a'<=5): the template, its first argument, past the comma, the second.
    d->txtOutput->setText("mask");
    d->txtExpression->setFocus();
    click(d->cmdAND);
    type("'a'");
    click(d->cmdGreaterThan);
    click(d->cmd2);
    // The caret stands before the comma after the first argument; one step to the right puts it
    // into the second.
    QTest::keyClick(d->txtExpression, Qt::Key_Right);
    type("'a'");
    click(d->cmdLessEqual);
    click(d->cmd5);
    EXPECT_EQ(d->txtExpression->text(), "AND('a'>2,'a'<=5)");
    click(d->cmdOK);
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // Above 2 are the cells 3 to 6, and up to 5 the cells 1 to 5. Both hold for 3, 4 and 5, which
    // give 1; the others give 0.
    EXPECT_EQ(readDataFile(dir / "mask.kuv"), std::vector<float>({0, 0, 1, 1, 1, 0}));

    // sqrt(abs('a'-4)).
    click(d->cmdClear);
    d->txtOutput->setText("root");
    click(d->cmdSqrt);
    // sqrt() leaves the caret between its brackets, so abs() lands inside it and the text that
    // follows lands inside both.
    click(d->cmdAbs);
    type("'a'");
    click(d->cmdSubtract);
    click(d->cmd4);
    EXPECT_EQ(d->txtExpression->text(), "sqrt(abs('a'-4))");
    click(d->cmdOK);
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // The distances from 4 are 3, 2, 1, 0, 1 and 2. The roots are taken as doubles and then cut to
    // float, because the cells are compared as floats for exact equality.
    EXPECT_EQ(
        readDataFile(dir / "root.kuv"),
        std::vector<float>({static_cast<float>(std::sqrt(3.0)), static_cast<float>(std::sqrt(2.0)),
                            1, 0, 1, static_cast<float>(std::sqrt(2.0))}));

    // A range refusal ends the run; the window stays open with its expression.
    click(d->cmdClear);
    d->txtOutput->setText("angle");
    click(d->cmdArcsin);
    type("'a'");
    click(d->cmdOK);
    // Five of the six cells, 2 to 6, lie above 1 and so outside the range of an arc sine, yet
    // there is one message. The messages were not cleared in this test, so the count covers the
    // two earlier runs too.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Value detected outside the defined range for Arc Sine.");
    EXPECT_EQ(host.messages[0].title, "An Error Has occurred");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtExpression->text(), "arcsin('a')");
    EXPECT_FALSE(fs::exists(dir / "angle.dep"));
    EXPECT_TRUE(d->cmdOK->isEnabled());
}

TEST_F(CalcWindow, DuringARunOkAndEnterStartNothingAndCancelWaitsForTheEnd) {
    // A QPointer turns null when its window is deleted, so the test can see the closing without
    // touching a deleted object.
    QPointer<frmCalc> d = openFromMenu();
    ASSERT_NE(d, nullptr);
    frmCalc* other = openFromMenu();
    other->txtOutput->setText("third");
    other->txtExpression->setText("'a'*3");
    d->txtOutput->setText("twice");
    d->txtExpression->setText("'a'*2");
    bool probed = false;
    // Called from setStatus in the middle of the first run. The host has emptied its probe by
    // then, so the run of the other window started below does not enter this function again.
    host.probe = [&] {
        probed = true;
        EXPECT_TRUE(d->running());
        EXPECT_FALSE(d->cmdOK->isEnabled());
        EXPECT_FALSE(d->doCalc());
        QTest::keyClick(d->txtOutput, Qt::Key_Return);
        QTest::keyClick(d->txtExpression, Qt::Key_Return);
        // Cancel and the closing of the frame are both asked for during the run. The window must
        // take note of them and stay until the end, since the run is still using it.
        d->cmdCancel->click();
        gui::closeChild(d);
        settle();
        ASSERT_TRUE(d);
        // The window is not even hidden while its run goes on.
        EXPECT_TRUE(gui::frameOf(d)->isVisible());
        // Another window runs meanwhile with its own state.
        EXPECT_TRUE(other->doCalc());
    };
    // click() returns when the run is over, so the files and events can be checked straight away.
    d->cmdOK->click();
    EXPECT_TRUE(probed);
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // One running status for each of the two windows: the refused starts by doCalc and by the two
    // Return keys must not have set one.
    int runs = 0;
    for (const auto& e : host.statusEvents)
        runs += e.kind == RecordingHost::StatusEvent::Set && e.text == "Running: Raster Modeller";
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(readDataFile(dir / "twice.kuv"), std::vector<float>({2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(readDataFile(dir / "third.kuv"), std::vector<float>({3, 6, 9, 12, 15, 18}));
    // The Cancel given during the run closes the window once it has ended.
    settle();
    EXPECT_FALSE(d);
    // The window that is left is the other one, which was not asked to close.
    EXPECT_EQ(calculators().size(), 1u);
}

TEST_F(CalcWindow, CancelClosesTheWindowAndItsState) {
    QPointer<frmCalc> d = openFromMenu();
    ASSERT_NE(d, nullptr);
    d->txtExpression->setText("'a'*2");
    d->cmdCancel->click();
    settle();
    // Closing deletes the window instead of hiding it, so a newly opened one starts with empty
    // boxes.
    EXPECT_FALSE(d);
    EXPECT_TRUE(calculators().empty());
    frmCalc* fresh = openFromMenu();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->txtExpression->text(), "");
}

QListWidgetItem* functionItem(frmCalc* d, const std::string& name) {
    // The whole name must match; null is returned when no entry has it.
    const auto found = d->listFunction->findItems(QString::fromStdString(name), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

void clickFunction(frmCalc* d, const std::string& name, bool twice = false) {
    QListWidgetItem* item = functionItem(d, name);
    // A failed ASSERT leaves this helper only, and the calling test goes on, so the name is
    // streamed to tell which click failed.
    ASSERT_NE(item, nullptr) << name;
    // The item has to be scrolled into view first, as its rectangle may otherwise lie outside the
    // visible part of the list. The clicks go to the viewport, the widget that receives the mouse
    // in a scrolling list.
    d->listFunction->scrollToItem(item);
    const QPoint at = d->listFunction->visualItemRect(item).center();
    QTest::mouseClick(d->listFunction->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (twice) QTest::mouseDClick(d->listFunction->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QString helpShown(const std::string& name) {
    // The help texts break lines with a carriage return and a line feed, but toPlainText gives a
    // line feed alone. The name must be one from the function table, as the entry is used
    // directly.
    return QString::fromStdString(calcFunction(name)->help).replace("\r\n", "\n");
}

TEST_F(CalcWindow, TheFunctionListShowsHelpAndInsertsTemplates) {
    frmCalc* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    // An ASSERT, because item(i) is null past the end of the list and the loop below uses it
    // without a check.
    ASSERT_EQ(d->listFunction->count(), 29);
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(d->listFunction->item(i)->text().toStdString(), calcFunctions()[i].name);

    // With no name selected nothing is inserted and the focus stays.
    d->txtOutput->setFocus();
    d->cmdFunction->click();
    EXPECT_EQ(d->txtExpression->text(), "");
    EXPECT_EQ(d->txtSyntax->toPlainText(), "Syntax:\n");

    clickFunction(d, "Aspect");
    EXPECT_EQ(d->txtSyntax->toPlainText(), helpShown("Aspect"));
    clickFunction(d, "Shaded Relief");
    EXPECT_EQ(d->txtSyntax->toPlainText(), helpShown("Shaded Relief"));
    // Two single clicks have changed the help twice and must not have touched the expression.
    EXPECT_EQ(d->txtExpression->text(), "");

    // A double click shows the help and inserts the template at the caret.
    clickFunction(d, "Contributing Area", true);
    EXPECT_EQ(d->txtSyntax->toPlainText(), helpShown("Contributing Area"));
    EXPECT_EQ(d->txtExpression->text(), "CONTAREA(,,,,,)");
    // CONTAREA( is 9 characters long, so the caret stands at the first argument.
    EXPECT_EQ(d->txtExpression->cursorPosition(), 9);
    EXPECT_TRUE(d->txtExpression->hasFocus());

    // The button replaces a selection.
    d->txtExpression->setText("1+'x'*2");
    // Selects 'x'. The click on the list then takes the focus away, and the selection must survive
    // that for the button to replace it. The caret ends at 2 plus the 10 characters of WATERSHED(,
    // which is 12.
    d->txtExpression->setSelection(2, 3);
    clickFunction(d, "Watershed");
    d->cmdFunction->click();
    EXPECT_EQ(d->txtExpression->text(), "1+WATERSHED(,,)*2");
    EXPECT_EQ(d->txtExpression->cursorPosition(), 12);
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmCalc_function_help"));
}

TEST_F(CalcWindow, FillDepressionsFromTheListGivesTheFillToolsImage) {
    fs::copy(fs::path(KUV_SAMPLES_DIR) / "sample_dem.dep", dir / "sample_dem.dep");
    fs::copy(fs::path(KUV_SAMPLES_DIR) / "sample_dem.kuv", dir / "sample_dem.kuv");
    // The fill tool runs first on the same image and gives the result that the calculator has to
    // match.
    FillOptions tool;
    tool.demName = "sample_dem";
    tool.outputName = "by_tool";
    tool.fixFlats = true;
    ASSERT_TRUE(runFill(tool));
    // Messages from the tool's run are dropped, so the check below concerns the calculator.
    host.clear();

    frmCalc* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    d->txtOutput->setText("by_calc");
    clickFunction(d, "Fill Depressions", true);
    QTest::keyClicks(d->txtExpression, "'sample_dem'");
    // Each step to the right passes the comma behind the argument just typed.
    QTest::keyClick(d->txtExpression, Qt::Key_Right);
    QTest::keyClicks(d->txtExpression, "1");
    QTest::keyClick(d->txtExpression, Qt::Key_Right);
    QTest::keyClicks(d->txtExpression, "true");
    EXPECT_EQ(d->txtExpression->text(), "DEPFILL('sample_dem',1,true)");
    d->cmdOK->click();
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    EXPECT_EQ(readDataFile(dir / "by_calc.kuv"), readDataFile(dir / "by_tool.kuv"));
    // The header must match as text, not only the cells.
    EXPECT_EQ(readTextFile(dir / "by_calc.dep"), readTextFile(dir / "by_tool.dep"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison. The
    // exact list also shows that the calculator left no working files behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.dep", "a.kuv", "by_calc.dep", "by_calc.kuv",
                                               "by_tool.dep", "by_tool.kuv", "sample_dem.dep",
                                               "sample_dem.kuv"}));
}

TEST_F(CalcWindow, TheScriptBoxAsksForAScriptForThisWindow) {
    writeTextFile(dir / "steps.rcs", "x='a'+1\r\n");
    frmCalc* d = openFromMenu();
    frmCalc* other = openFromMenu();
    ASSERT_TRUE(d && other);
    d->cmdOpenFile->click();
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pattern(), "*.rcs");
    EXPECT_EQ(f->caption(), "Open Raster Calculator Script");
    ASSERT_TRUE(f->selectFile("steps.rcs"));
    f->doYourThing();
    settle();
    // The box gets the name without its folder and extension, and in the asking window alone.
    EXPECT_EQ(d->txtScript->text(), "steps");
    EXPECT_EQ(other->txtScript->text(), "");

    // A double click in the box asks too.
    QTest::mouseDClick(other->txtScript, Qt::LeftButton);
    f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caption(), "Open Raster Calculator Script");
    f->cancel();
    settle();
}

TEST_F(CalcWindow, AScriptRunsWithItsBarAndStopsOnCancelScript) {
    writeTextFile(dir / "five.rcs", "o1='a'+1\r\no2='a'+2\r\no3='a'+3\r\no4='a'+4\r\no5='a'+5\r\n");
    // The blank line is no statement and must not count: the bar moves in thirds, not quarters.
    // Later statements read the images written by earlier ones, so t3 is ('a'+1)*2-1, from 3 to
    // 13.
    writeTextFile(dir / "three.rcs", "t1='a'+1\r\n\r\nt2='t1'*2\r\nt3='t2'-1\r\n");
    QPointer<frmCalc> d = openFromMenu();
    ASSERT_NE(d, nullptr);
    clickFunction(d, "Fill Depressions");

    // Three statements: the bar at a third, two thirds and full, the run
    // controls disabled throughout and Cancel Script live.
    d->txtScript->setText("three");
    std::vector<int> widths;
    // Runs once for each statement, at the moment its run sets the status. By then the bar already
    // counts the current statement, so the third one sees it full.
    std::function<void()> probe = [&] {
        EXPECT_FALSE(d->cmdOK->isEnabled());
        EXPECT_FALSE(d->cmdScript->isEnabled());
        EXPECT_FALSE(d->cmdOpenFile->isEnabled());
        EXPECT_TRUE(d->cmdCancelScript->isEnabled());
        EXPECT_FALSE(d->runScript());
        EXPECT_FALSE(d->doCalc());
        EXPECT_TRUE(d->shpScriptProgress->isVisible());
        widths.push_back(d->shpScriptProgress->width());
        if (widths.size() == 2) {
            EXPECT_TRUE(savePicture(gui::frameOf(d), "frmCalc_script"));
        }
        // The host empties its field before each call, so the probe has to be set again to see the
        // next statement.
        host.probe = probe;
    };
    host.probe = probe;
    d->cmdScript->click();
    // The click only starts the script, which goes on from the event loop. QTRY_VERIFY handles
    // events while it waits; a plain check here would fail.
    EXPECT_TRUE(d->scriptBusy());
    QTRY_VERIFY(!d->scriptBusy());
    // The probe refers to local variables of this test, so it is taken out before anything later
    // can call it.
    host.probe = nullptr;
    const int full = d->picScriptProgress->width();
    // Whole-number division in the same order as the expected widths: full*2/3 may differ by a
    // pixel from twice full/3.
    EXPECT_EQ(widths, (std::vector<int>{full / 3, full * 2 / 3, full}));
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    EXPECT_EQ(readDataFile(dir / "t3.kuv"), std::vector<float>({3, 5, 7, 9, 11, 13}));
    EXPECT_FALSE(d->shpScriptProgress->isVisible());
    EXPECT_EQ(d->txtExpression->text(), "");
    EXPECT_TRUE(d->cmdOK->isEnabled());
    EXPECT_TRUE(d->cmdScript->isEnabled());
    EXPECT_TRUE(d->cmdOpenFile->isEnabled());

    // Cancel Script during statement 2 of 5: statements 3 to 5 do not run.
    d->txtScript->setText("five");
    int started = 0;
    probe = [&] {
        // Cancel Script does not break off the statement in progress: o2 is still written, and the
        // script ends before o3.
        if (++started == 2) d->cmdCancelScript->click();
        host.probe = probe;
    };
    host.probe = probe;
    d->cmdScript->click();
    QTRY_VERIFY(!d->scriptBusy());
    host.probe = nullptr;
    EXPECT_EQ(started, 2);
    EXPECT_TRUE(fs::exists(dir / "o2.dep"));
    EXPECT_FALSE(fs::exists(dir / "o3.dep"));
    EXPECT_FALSE(d->shpScriptProgress->isVisible());
    EXPECT_TRUE(d->cmdOK->isEnabled());
}

TEST_F(CalcWindow, AScriptPausedAtAStatementGoesOnAfterTheNextRunThatWrites) {
    writeTextFile(dir / "five.rcs",
                  "o1='a'+1\r\no2='a'+2\r\no3='nosuch'+3\r\no4='a'+4\r\no5='a'+5\r\n");
    frmCalc* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    d->txtScript->setText("five");
    d->cmdScript->click();
    QTRY_VERIFY(!d->scriptBusy());
    // The third statement names an image that does not exist. It gives one message and stops the
    // script there, with o2 written and o4 not begun.
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Image file does not exist."});
    EXPECT_TRUE(fs::exists(dir / "o2.dep"));
    EXPECT_FALSE(fs::exists(dir / "o4.dep"));
    // Paused: the bar at 3 of 5, the boxes as the statement left them, the
    // run controls live again.
    EXPECT_TRUE(d->shpScriptProgress->isVisible());
    EXPECT_EQ(d->shpScriptProgress->width(), d->picScriptProgress->width() * 3 / 5);
    // The output name of the failed statement stays in its box, so a new expression is all that is
    // needed to finish that step by hand.
    EXPECT_EQ(d->txtOutput->text(), "o3");
    EXPECT_EQ(d->txtExpression->text(), "");
    EXPECT_TRUE(d->cmdOK->isEnabled());
    EXPECT_TRUE(d->cmdScript->isEnabled());

    d->txtExpression->setText("'a'+3");
    // This run writes o3, and that sets the script going again at the fourth statement. Without it
    // o5 would not exist; its cells are 1+5 to 6+5.
    d->cmdOK->click();
    QTRY_VERIFY(!d->scriptBusy());
    EXPECT_EQ(readDataFile(dir / "o3.kuv"), std::vector<float>({4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(readDataFile(dir / "o5.kuv"), std::vector<float>({6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(d->shpScriptProgress->isVisible());
    // Still the one message from the pause: neither the repaired statement nor the rest of the
    // script added another.
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(CalcWindow, InputGivenDuringAStatementIsSeenBeforeTheNext) {
    writeTextFile(dir / "five.rcs", "o1='a'+1\r\no2='a'+2\r\no3='a'+3\r\no4='a'+4\r\no5='a'+5\r\n");
    QPointer<frmCalc> d = openFromMenu();
    ASSERT_NE(d, nullptr);
    d->txtScript->setText("five");

    // A click on Cancel Script queued while statement 2 runs.
    int started = 0;
    std::function<void()> probe = [&] {
        if (++started == 2) {
            const QPoint at = d->cmdCancelScript->rect().center();
            const QPoint global = d->cmdCancelScript->mapToGlobal(at);
            // Posted and not sent, so the click waits in the queue while the statement runs. It
            // takes effect only if the script lets events through before the next statement. A
            // button needs both press and release within its area to count as clicked, and Qt
            // deletes the posted events.
            QCoreApplication::postEvent(d->cmdCancelScript,
                                        new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(d->cmdCancelScript,
                                        new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, {}));
        }
        host.probe = probe;
    };
    host.probe = probe;
    d->cmdScript->click();
    QTRY_VERIFY(!d->scriptBusy());
    EXPECT_EQ(started, 2);
    EXPECT_FALSE(fs::exists(dir / "o3.dep"));

    // Closing the window during a statement: the script stops after it and
    // the window closes then.
    started = 0;
    probe = [&] {
        if (++started == 2) {
            gui::closeChild(d);
            // The window must outlive the statement that is using it, so the request to close is
            // kept for later.
            EXPECT_TRUE(d);
        }
        host.probe = probe;
    };
    host.probe = probe;
    d->cmdScript->click();
    // Waits for the window itself to go; asking scriptBusy() here would use a window that may
    // already be deleted.
    QTRY_VERIFY(!d);
    host.probe = nullptr;
    // The third statement did not start, so closing stops a script at the same point as Cancel
    // Script does.
    EXPECT_EQ(started, 2);
    EXPECT_TRUE(calculators().empty());
}

}  // namespace
}  // namespace kuv::test
