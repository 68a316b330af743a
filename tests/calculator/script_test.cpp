// Calculator scripts without a window: the parser, the stepper's bar and
// boxes, pausing, continuing, cancelling, and a long script.
#include <gtest/gtest.h>

#include <functional>

#include "calc_fixture.h"
#include "calculator/calc_script.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;
using Statements = std::vector<std::pair<std::string, std::string>>;

// Each test starts with one image, "a", holding the cells 1 to 6, so every expected output can be
// worked out by hand: 'a'+1 gives 2 to 7.
class Scripts : public test::CalcFiles {
  protected:
    void SetUp() override { writeSmall("a", {1, 2, 3, 4, 5, 6}); }
    // The name is used as given, extension included; nothing is added here, which lets a test
    // choose odd names such as "b.RCS".
    void script(const std::string& name, const std::string& text) {
        test::writeTextFile(dir / name, text);
    }
    // A reference into the shared state, not a copy: tests read the stepper's progress through it
    // and also write scriptRunning to cancel.
    CalcScript& loaded() { return state.script; }
};

TEST_F(Scripts, ReadsStatementsAndRefusesMalformedFiles) {
    const std::string problem = "There is a problem with the script";
    struct Case {
        std::string content;
        Statements statements;
        std::string message;
    };
    // An empty message marks a file that must be accepted. CRLF, a lone CR and LF all end a line,
    // a leading UTF-8 byte order mark is dropped, and blank lines are not counted. Only the first
    // = splits a statement, so x='a'=1 gives x and 'a'=1. One line without = refuses the whole
    // file, even after two good lines.
    const std::vector<Case> table = {
        {"x='a'+1\r\ny='a'*2\r\n", {{"x", "'a'+1"}, {"y", "'a'*2"}}, ""},
        {"x='a'+1\ry='a'*2", {{"x", "'a'+1"}, {"y", "'a'*2"}}, ""},
        {"x='a'+1\ny='a'*2\n", {{"x", "'a'+1"}, {"y", "'a'*2"}}, ""},
        {"\xEF\xBB\xBFx='a'+1\n", {{"x", "'a'+1"}}, ""},
        {"\n   \r\n  x  =  'a'+1  \n\n \ny='a'\n   \n", {{"x", "'a'+1"}, {"y", "'a'"}}, ""},
        {"x='a'=1\n", {{"x", "'a'=1"}}, ""},
        {"x='a'+1\ny='a'\nbroken\n", {}, problem},
        {"broken\nx='a'+1\n", {}, problem},
        {"", {}, problem},
        {"  \r\n\r\n", {}, problem},
    };
    for (const Case& c : table) {
        host.clear();
        script("s.rcs", c.content);
        // The script object is not reset between rows. The first refused row therefore follows an
        // accepted one, and its empty list also shows that a failed read discards the statements
        // held before.
        const bool ok = readCalcScript("s", loaded());
        EXPECT_EQ(ok, c.message.empty()) << c.content;
        EXPECT_EQ(loaded().scriptLines, c.statements) << c.content;
        EXPECT_EQ(host.messageTexts(), c.message.empty() ? Files{} : Files{c.message}) << c.content;
        EXPECT_EQ(loaded().scriptLineCount, static_cast<int>(c.statements.size()));
        EXPECT_EQ(loaded().scriptActive, ok);
        // After a good read the value is -1 with no statement started yet; a refused file leaves
        // 0.
        EXPECT_EQ(loaded().scriptRunning, ok ? -1 : 0);
        EXPECT_EQ(loaded().scriptLineIndex, 0);
    }
}

TEST_F(Scripts, ResolvesScriptNames) {
    fs::create_directory(dir / "sub");
    // A folder carrying the script extension: the name is found but cannot be read as a script, so
    // it gets the problem message and not the one for a missing file.
    fs::create_directory(dir / "folder.rcs");
    script("b.RCS", "x='a'\n");
    script("sub/c.rcs", "x='a'\n");
    script("plain.rcs", "x='a'\n");
    struct Case {
        std::string name;
        std::string message;
    };
    // A bare name is completed with .rcs, but "sub/c" is refused although sub/c.rcs exists: a name
    // with a folder part has to carry its extension.
    const std::vector<Case> table = {
        {"plain", ""},
        {"plain.rcs", ""},
        {"b.RCS", ""},
        {"sub/c.rcs", ""},
        {(dir / "sub" / "c.rcs").string(), ""},
        {"", "Please enter a script name."},
        {"   ", "Please enter a script name."},
        {"missing", "Script does not exist."},
        {"sub/c", "Script does not exist."},
        {"folder", "There is a problem with the script"},
    };
    for (const Case& c : table) {
        host.clear();
        EXPECT_EQ(readCalcScript(c.name, loaded()), c.message.empty()) << c.name;
        EXPECT_EQ(host.messageTexts(), c.message.empty() ? Files{} : Files{c.message}) << c.name;
        if (!c.message.empty()) {
            // The checks above do not stop the test when they fail, so this one must, or
            // messages[0] could index an empty list.
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        }
    }
}

TEST_F(Scripts, RunsStatementsInOrderWithTheBarAtEachStep) {
    // The blank lines must not count towards the bar's total of 3. Each statement reads what
    // earlier ones wrote, so the order matters: the first cell goes 1, 2, 4, then 4-1=3, and the
    // last goes 6, 7, 14, then 14-6=8.
    script("three.rcs", "\none = 'a'+1\n\ntwo='one'*2\n  \nthree='two'-'a'\n\n");
    ui.setExpressionText("typed");
    ASSERT_TRUE(runCalcScript(state, ui, "three"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(ui.progressSteps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_FALSE(ui.progressVisible);
    EXPECT_EQ(ui.expressionText(), "");
    EXPECT_EQ(ui.outputText(), "");
    EXPECT_EQ(cells("three"), (std::vector<float>{3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(loaded().scriptActive);
    EXPECT_EQ(loaded().scriptRunning, 0);
    EXPECT_TRUE(loaded().scriptLines.empty());
    // The full folder listing also catches any extra file left behind by the run.
    EXPECT_EQ(files(), (Files{"a.dep", "a.kuv", "one.dep", "one.kuv", "three.dep", "three.kuv",
                              "three.rcs", "two.dep", "two.kuv"}));
}

TEST_F(Scripts, PauseAtAStatementThatWritesNothingAndContinueAfterTheNextRun) {
    struct Case {
        std::string third;  // the expression of statement 3 of 5
        Files messages;
    };
    const std::vector<Case> table = {
        {"'missing'+1", {"Image file does not exist."}},  // refused by an input check
        {"5/0+'a'", {"Division by zero."}},               // fails in its rounds
        {"'a'", {"The expression holds no operation. No output image has been written."}},
    };
    for (const Case& c : table) {
        host.clear();
        ui = HeadlessCalcUi();
        // The previous row ended by writing all five outputs. Without this removal the checks that
        // o3 and o4 are absent would find those old files.
        for (const char* name : {"o1", "o2", "o3", "o4", "o5"}) {
            fs::remove(dir / (std::string(name) + ".dep"));
            fs::remove(dir / (std::string(name) + ".kuv"));
        }
        script("five.rcs", "o1='a'+1\no2='a'+2\no3=" + c.third + "\no4='a'+4\no5='a'+5\n");
        // Pausing still counts as a successful start, so the result is true although statement 3
        // wrote nothing.
        ASSERT_TRUE(runCalcScript(state, ui, "five"));
        EXPECT_EQ(host.messageTexts(), c.messages) << c.third;
        EXPECT_TRUE(fs::exists(dir / "o2.dep"));
        EXPECT_FALSE(fs::exists(dir / "o3.dep")) << c.third;
        EXPECT_FALSE(fs::exists(dir / "o4.dep")) << c.third;
        // Paused at statement 3, the bar at its place.
        EXPECT_TRUE(loaded().scriptActive);
        EXPECT_EQ(loaded().scriptRunning, -1);
        // The index counts statements already started. At 3 it is the number of the paused
        // statement and also the zero-based place of statement 4, where continuing picks up.
        EXPECT_EQ(loaded().scriptLineIndex, 3);
        EXPECT_TRUE(ui.progressVisible);
        EXPECT_EQ(ui.progressSteps.back(), (std::pair<int, int>{3, 5}));
        EXPECT_EQ(ui.expressionText(), "");

        // A corrected statement and OK: it runs, then statements 4 and 5.
        ui.setOutputText("o3");
        ui.setExpressionText("'a'+3");
        // This single call runs the typed expression in place of statement 3 and then the rest of
        // the script; o5, with first cell 1+5=6, proves it went to the end.
        EXPECT_TRUE(calcAndHandBack(state, ui));
        EXPECT_EQ(cells("o3"), (std::vector<float>{4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(cells("o5"), (std::vector<float>{6, 7, 8, 9, 10, 11}));
        EXPECT_FALSE(loaded().scriptActive);
        EXPECT_FALSE(ui.progressVisible);
    }

    // Cancel Script while paused: the next run that writes drops the script.
    host.clear();
    ui = HeadlessCalcUi();
    script("five.rcs", "p1='a'+1\np2='nosuch'\np3='a'+3\n");
    ASSERT_TRUE(runCalcScript(state, ui, "five"));
    EXPECT_TRUE(loaded().scriptActive);
    // Clearing this value is the whole cancel request. The typed run below still completes and
    // writes its image, but p3 is not run after it.
    loaded().scriptRunning = 0;
    ui.setOutputText("typed");
    ui.setExpressionText("'a'*10");
    EXPECT_TRUE(calcAndHandBack(state, ui));
    EXPECT_TRUE(fs::exists(dir / "typed.dep"));
    EXPECT_FALSE(fs::exists(dir / "p3.dep"));
    EXPECT_FALSE(loaded().scriptActive);
    EXPECT_FALSE(ui.progressVisible);
}

// A refused output name pauses the script just as a failing expression does: the index stays at 2
// and "last" is not run.
TEST_F(Scripts, CheckOutputNamesAsTypedOnes) {
    script("out.rcs", "inside='a'+1\n../outside='a'+2\nlast='a'+3\n");
    ASSERT_TRUE(runCalcScript(state, ui, "out"));
    EXPECT_EQ(host.messageTexts(),
              Files{"The output image must be in the working directory or one of its folders."});
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "outside.dep"));
    EXPECT_FALSE(fs::exists(dir / "last.dep"));
    EXPECT_EQ(loaded().scriptLineIndex, 2);
    EXPECT_TRUE(loaded().scriptActive);
}

// A window stand-in that presses Cancel Script when statement `at` starts.
class CancellingUi : public HeadlessCalcUi {
  public:
    // The script is held by reference, so it must outlive this window.
    CancellingUi(CalcScript& script, std::string at) : script_(script), at_(std::move(at)) {}
    // This relies on the stepper putting a statement's output name in the box before running it.
    // The base call comes first, so the box is filled before the cancel lands.
    void setOutputText(const std::string& text) override {
        HeadlessCalcUi::setOutputText(text);
        if (text == at_) script_.scriptRunning = 0;
    }

  private:
    CalcScript& script_;
    std::string at_;
};

TEST_F(Scripts, CancelDuringAStatementEndsTheScriptAfterIt) {
    script("five.rcs", "o1='a'+1\no2='a'+2\no3='a'+3\no4='a'+4\no5='a'+5\n");
    CancellingUi cancelling(state.script, "o2");
    ASSERT_TRUE(runCalcScript(state, cancelling, "five"));
    EXPECT_TRUE(fs::exists(dir / "o1.dep"));
    // The statement under way when the cancel arrives is finished and written; only those after it
    // are skipped.
    EXPECT_TRUE(fs::exists(dir / "o2.dep"));
    EXPECT_FALSE(fs::exists(dir / "o3.dep"));
    EXPECT_FALSE(fs::exists(dir / "o5.dep"));
    EXPECT_FALSE(cancelling.progressVisible);
    EXPECT_FALSE(loaded().scriptActive);
    EXPECT_TRUE(loaded().scriptLines.empty());
    EXPECT_EQ(cancelling.expressionText(), "");
}

// Every statement reads "a" and overwrites "out", so the result stays at 2 to 7 however many run,
// and one output pair remains. A stepper that nested a call for each statement would go ten
// thousand deep here.
TEST_F(Scripts, RunsTenThousandStatementsOneAfterAnother) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "out='a'+1\r\n";
    script("long.rcs", text);
    ASSERT_TRUE(runCalcScript(state, ui, "long"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(ui.progressSteps.size(), 10000u);
    EXPECT_EQ(ui.progressSteps.back(), (std::pair<int, int>{10000, 10000}));
    EXPECT_FALSE(ui.progressVisible);
    EXPECT_EQ(cells("out"), (std::vector<float>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(files(), (Files{"a.dep", "a.kuv", "long.rcs", "out.dep", "out.kuv"}));
}

}  // namespace
}  // namespace kuv
