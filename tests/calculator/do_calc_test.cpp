// The calculator run end to end, on small images in a scratch working directory.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>

#include "calc_fixture.h"
#include "calculator/do_calc.h"
#include "raster/file_steps.h"
#include "raster/scratch_files.h"
#include "support/child_process.h"
#include "support/failing_outputs.h"

namespace kuv {
namespace {

using Files = std::vector<std::string>;

// Runs the calculator on small image pairs and checks what a run leaves behind: the files in the
// folder, the cells and header of the output, the messages given to the host, and the text, focus
// and selection of the boxes. A test writes its inputs, calls run with an output name and an
// expression, then compares these with literal values. The host collects messages across runs, so
// the table loops that compare messages clear it before a row. Listing the whole folder, not just
// the output, is what catches a scratch file left over or an input lost.
class CalcRun : public test::CalcFiles {};

// The product has to bind before the sum: the first cell is 1+2*0.5=2 and the last is 6+3*10=36,
// where working from left to right would give 1.5 and 90. The header's min and max come from the
// results, 1 and 36, not from an input.
TEST_F(CalcRun, ComputesASumOfProductsIntoTheOutputPairAndNothingElse) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("b", {2, 2, 2, 3, 3, 3});
    writeSmall("c", {0.5f, 1, 2, -1, 0, 10});
    ASSERT_TRUE(run("out", "'a'+'b'*'c'"));
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts()[0];
    EXPECT_EQ(cells("out"), (std::vector<float>{2, 4, 7, 1, 5, 36}));
    EXPECT_EQ(headerLines("out"),
              (Files{"min:     1", "max:     36", "north:     2", "south:     0", "east:     3",
                     "west:     0", "cols:     3", "rows:     2", "data:     float"}));
    EXPECT_EQ(files(),
              (Files{"a.dep", "a.kuv", "b.dep", "b.kuv", "c.dep", "c.kuv", "out.dep", "out.kuv"}));
    EXPECT_EQ(ui.outputText(), "");
    EXPECT_EQ(ui.expressionText(), "'a'+'b'*'c'");
    // The status must be hidden again at the end, yet an event must have been recorded, so a run
    // that showed no status at all fails too.
    EXPECT_FALSE(host.statusVisible());
    ASSERT_FALSE(host.statusEvents.empty());
    EXPECT_EQ(host.statusEvents.front().text, "Running: Raster Modeller");
}

TEST_F(CalcRun, WritesTheWorkedExampleAndNothingElse) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("b", {10, 20, 30, 40, 50, 60});
    ASSERT_TRUE(run("sum", "'a'+'b'*2"));
    EXPECT_EQ(cells("sum"), (std::vector<float>{21, 42, 63, 84, 105, 126}));
    EXPECT_EQ(files(), (Files{"a.dep", "a.kuv", "b.dep", "b.kuv", "sum.dep", "sum.kuv"}));
    EXPECT_TRUE(host.messages.empty());
    // Two operations and the end test.
    EXPECT_EQ(state.componentCount, 6);
    // The inputs and the constant take places 1 to 3, and results are named by the place they
    // take: 'b'*2 becomes 'xTmp4', then 'a'+'xTmp4' becomes 'xTmp5'. The count above stands one
    // past this list.
    EXPECT_EQ(state.components, (Files{"'a'", "'b'", "2", "'xTmp4'", "'xTmp5'"}));
    // Grids held in memory for the intermediates must be released when the run ends, as the state
    // outlives it.
    EXPECT_TRUE(state.grids.empty());
}

struct RunRefusal {
    std::string output;
    std::string expression;
    std::string message;
    // True where the fault lies in the typing of the expression, so the cursor should go there;
    // false for faults of the output name or of the images.
    bool focusExpression;
};

// These faults are found before anything is calculated, so both boxes must still hold what was
// typed and the user can correct it. An expression that fails later, during the rounds, has its
// output box emptied instead.
TEST_F(CalcRun, RefusesBeforeAnyRoundAndKeepsTheBoxes) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("b", {1, 2, 3, 4, 5, 6});
    writeImage("wide", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    // Same rows and columns as "a" but a cell size of 2, so only the resolution check can refuse
    // it.
    writeImage("coarse", 3, 2, {1, 2, 3, 4, 5, 6}, 2.0);
    const std::string outside =
        "The output image must be in the working directory or one of its folders.";
    // "sub/../../x" starts in a folder of the working directory but climbs out of it, so the path
    // must be resolved before it is judged. ")'a'+'b'(" has one bracket of each kind, so comparing
    // the counts of brackets is not enough; their order matters too.
    const std::vector<RunRefusal> table = {
        {"", "'a'+1", "Output file unspecified", false},
        {"   ", "'a'+1", "Output file unspecified", false},
        {"../x", "'a'+1", outside, false},
        {"sub/../../x", "'a'+1", outside, false},
        {"/tmp/x", "'a'+1", outside, false},
        {"out", "('a'+'b'", "Expected ).", true},
        {"out", "'a'+'b')", "Expected (.", true},
        {"out", ")'a'+'b'(", "Expected (.", true},
        {"out", "'a+'b'", "Expected '.", true},
        {"out", "IF('a')", "Expected ).", true},
        {"out", "'a'+'wide'", "Image rows, columns, or resolution do not match", false},
        {"out", "'a'+'coarse'", "Image rows, columns, or resolution do not match", false},
        {"out", "2+3", "No images have been specified.", false},
    };
    for (const auto& row : table) {
        host.clear();
        // A fresh set of boxes per row keeps the focus set by one row from satisfying the check of
        // the next.
        ui = HeadlessCalcUi();
        EXPECT_FALSE(run(row.output, row.expression)) << row.expression;
        EXPECT_EQ(host.messageTexts(), Files{row.message}) << row.output << " " << row.expression;
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(ui.outputText(), row.output);
        EXPECT_EQ(ui.expressionText(), row.expression);
        EXPECT_EQ(ui.hasFocus && ui.focused == CalcBox::Expression, row.focusExpression)
            << row.expression;
        EXPECT_FALSE(host.statusVisible());
    }
    EXPECT_EQ(files(), (Files{"a.dep", "a.kuv", "b.dep", "b.kuv", "coarse.dep", "coarse.kuv",
                              "wide.dep", "wide.kuv"}));
}

// The selection must cover the image's name within the text as the user typed it, even when the
// expression holds spaces or two-character operators that parsing could shift.
TEST_F(CalcRun, SelectsAMissingOrUnreadableImageAsTyped) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("short", {1, 2, 3, 4, 5, 6});
    // A 3 by 2 image of 4-byte floats needs 24 bytes; at 20 the last cell is missing while the
    // header still looks right.
    std::filesystem::resize_file(dir / "short.kuv", 20);
    test::writeTextFile(dir / "badhead.dep", "min: 0\r\nmax: 1\r\n");
    // The data has the full 24 bytes, so the refusal can only come from the header, which lacks
    // its rows, columns and edges.
    test::writeTextFile(dir / "badhead.kuv", std::string(24, '\0'));
    writeSmall("nodata", {1, 2, 3, 4, 5, 6});
    std::filesystem::remove(dir / "nodata.kuv");
    struct Case {
        std::string expression;
        std::string message;
        // Zero-based offset of the first character after the apostrophe. In "'a' <= 'my-missing'"
        // the opening apostrophe is at 7, so the selection starts at 8 and runs for the 10
        // characters of the name, apostrophes left out.
        int start;
        int length;
    };
    const std::vector<Case> table = {
        {"'nosuch'+1", "Image file does not exist.", 1, 6},
        {"'a'+'nosuch'", "Image file does not exist.", 5, 6},
        {"'a'<>1+'nosuch'", "Image file does not exist.", 8, 6},
        {"'a' <= 'my-missing'", "Image file does not exist.", 8, 10},
        {"'a'*'short'", "File not read.", 5, 5},
        {"'badhead'-'a'", "File not read.", 1, 7},
        {"[1]+'nodata'", "File not read.", 5, 6},
    };
    for (const auto& row : table) {
        host.clear();
        ui = HeadlessCalcUi();
        EXPECT_FALSE(run("out", row.expression));
        EXPECT_EQ(host.messageTexts(), Files{row.message}) << row.expression;
        EXPECT_EQ(ui.selectionStart, row.start) << row.expression;
        EXPECT_EQ(ui.selectionLength, row.length) << row.expression;
        EXPECT_TRUE(ui.hasFocus && ui.focused == CalcBox::Expression);
        EXPECT_EQ(ui.outputText(), "out");
        EXPECT_FALSE(host.statusVisible());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dep"));
}

TEST_F(CalcRun, WarnsOfEachKindOfCharacterInTheOutputName) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    const std::string warning = "Inappropriate character in file name. File name has been changed.";
    struct Case {
        std::string output;
        int warnings;
        std::string written;
    };
    // "f(x)" warns twice, for "(" and for ")", and each becomes an underscore. Outer spaces and
    // the extension are dropped without a warning, as they do not change the name the user meant.
    const std::vector<Case> table = {
        {"a-b", 1, "a_b"},         {"f(x)", 2, "f_x_"},
        {"p+q*r'", 3, "p_q_r_"},   {"  spaced.dep ", 0, "spaced"},
        {"upper.DEP", 0, "upper"},
    };
    for (const auto& row : table) {
        host.clear();
        ASSERT_TRUE(run(row.output, "'a'*2")) << row.output;
        // The parentheses build a list of that many copies of the warning; with 0 it is empty, so
        // the row also proves that no message was given.
        EXPECT_EQ(host.messageTexts(), Files(row.warnings, warning)) << row.output;
        for (const auto& m : host.messages) EXPECT_EQ(m.title, "Warning");
        // ".dep" in any letter case is written in lower case, so the data file
        // is always the stem with ".kuv".
        EXPECT_TRUE(std::filesystem::exists(dir / (row.written + ".dep"))) << row.output;
        EXPECT_TRUE(std::filesystem::exists(dir / (row.written + ".kuv"))) << row.output;
        EXPECT_EQ(cells(row.written), (std::vector<float>{2, 4, 6, 8, 10, 12}));
    }
}

TEST_F(CalcRun, WritesIntoAFolderOfTheWorkingDirectoryWhoseNameIsLeftAlone) {
    // The folder's own name holds characters that would be replaced in an output name. Only the
    // typed part may be changed; altering the joined path would point to a folder that does not
    // exist.
    const std::filesystem::path wd = dir / "w(1)-x";
    std::filesystem::create_directories(wd / "sub");
    host.setWorkingDirectory(wd);
    writeImage("w(1)-x/a", 3, 2, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(run("sub/x", "'a'+1"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(files(), (Files{"w(1)-x", "w(1)-x/a.dep", "w(1)-x/a.kuv", "w(1)-x/sub",
                              "w(1)-x/sub/x.dep", "w(1)-x/sub/x.kuv"}));
    EXPECT_EQ(cells("w(1)-x/sub/x"), (std::vector<float>{2, 3, 4, 5, 6, 7}));

    // A folder that does not exist: the write fails and says so.
    host.clear();
    // A missing folder is not created on the user's behalf. The expression has no statement, so
    // the failure comes from writing the output itself.
    EXPECT_FALSE(run("nofolder/x", "'a'+1"));
    EXPECT_EQ(host.messageTexts(),
              Files{"The image " + (wd / "nofolder/x.dep").string() + " could not be written."});
}

TEST_F(CalcRun, AFailedHeaderRenameKeepsTheOldOutputByteForByte) {
    // IF's result grid is written as the output; ZSCORE's scratch pair is
    // renamed onto it. Either way, when the header's rename fails the old
    // pair is back as it was and no scratch file is left.
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("x", {9, 8, 7, 6, 5, 4});
    // Taken as bytes before the hook is set, so that a pair rewritten with equal cells but a
    // different header would still show.
    const auto oldPair = written("x");
    const Files before = files();
    // Returning false makes that step fail. The test on the file name lets other headers be
    // renamed as usual, so the failure strikes just when the output's header is put in place.
    seam::ScopedFileStepHook hook([](seam::FileStep step, const std::filesystem::path& target) {
        return !(step == seam::FileStep::RenameHeader && target.filename() == "x.dep");
    });
    for (const std::string expression : {"IF('a'>2,'a',0)", "ZSCORE('a')"}) {
        SCOPED_TRACE(expression);
        host.clear();
        EXPECT_FALSE(run("x", expression));
        EXPECT_EQ(host.messageTexts(),
                  Files{"The image " + (dir / "x.dep").string() + " could not be written."});
        EXPECT_EQ(written("x"), oldPair);
        EXPECT_EQ(files(), before);
    }
}

TEST_F(CalcRun, AKilledRunsScratchFilesGoWithTheNextRunAndNothingElse) {
    // A run killed before each of its steps of putting a file in place in
    // turn leaves scratch pairs ("xTmp<k>_…"), a table ("xTmpTable_…") and
    // their hidden and lock files; a killed write test leaves
    // "xTmpCheck_…". The next run removes them all and writes what a run
    // with nothing left over writes. A user's files of names like them, and
    // a scratch pair this process still holds, stay.
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("z", {1, 1, 2, 2, 3, 3});
    // Ordinary images whose names begin as scratch names do. The clean-up has to tell them apart
    // by more than the "xTmp" prefix, or it would delete a user's data.
    for (const char* user : {"xTmp1", "xTmp4_abc", "xTmpTable", "xTmp2_abc123"})
        writeSmall(user, {0, 0, 0, 0, 0, 0});
    test::writeTextFile(dir / "xTmpTable_abcdef.txt", "mine");
    for (const std::string expression :
         {"CLUMP('a'*1,true)+1", "EXTRACTSTATS('a','z',average,true,0)"}) {
        SCOPED_TRACE(expression);
        host.clear();
        ASSERT_TRUE(run("out", expression));
        // Recorded after a clean run, so it holds the inputs, the user's look-alike files and a
        // finished output. Each run after a kill must bring the folder back to exactly this.
        const auto expected = test::folderContents(dir.path());
        int kills = 0;
        // Kills the run before step 1, then step 2, and so on. The loop ends at the first step
        // number for which no kill takes place, so it adapts when the number of steps changes.
        for (int step = 1; test::killedBeforeStep(step, [&] { run("out", expression); }); ++step) {
            SCOPED_TRACE(step);
            ++kills;
            if (step == 1) {
                // The child dies while the probe is in scope, so its destructor does not run and
                // the file stays behind. Doing this in the first pass is enough to cover that kind
                // of leftover.
                test::inChild([&] {
                    const ScratchStem probe(dir.path(), "xTmpCheck", "");
                    test::writeTextFile(probe.path(), "");
                    test::killThisProcess();
                });
            }
            // Held by this living process while the next run cleans up, so it must survive
            // although its name has the scratch form. Being declared inside the loop, it is let go
            // before the next kill.
            const ScratchStem live(dir.path(), "xTmp3", ".dep");
            test::writeTextFile(live.path(), "held");
            host.clear();
            ASSERT_TRUE(run("out", expression));
            EXPECT_EQ(test::changedFiles(expected,
                                         test::folderContentsBesideHeld(dir.path(), live.path())),
                      std::vector<std::string>{});
        }
        // Without this floor the loop could end at once, with nothing killed, and the test would
        // pass having checked nothing.
        EXPECT_GE(kills, 3);
    }
}

TEST_F(CalcRun, AStatementWhoseScratchFolderCannotBeWrittenNamesTheFolder) {
    // The scratch pairs of statements go beside the output. A folder that
    // cannot take them is named, not a scratch name the user never typed.
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    test::writeTextFile(dir / "plain", "a file, not a folder");
    const Files before = files();
    // One folder does not exist and the other is a regular file; the user gets the same message
    // for both.
    for (const std::string folder : {"nofolder", "plain"}) {
        // The statement stands alone, over an intermediate, inside a sum and within another
        // statement. Each form must give exactly one message, so a nested failure may not be
        // reported again by the outer level.
        for (const std::string expression :
             {"ZSCORE('a')", "CLUMP('a'*1,true)", "'a'+CLUMP('a',false)", "ZSCORE(ZSCORE('a'))"}) {
            SCOPED_TRACE(folder + " " + expression);
            host.clear();
            EXPECT_FALSE(run(folder + "/x", expression));
            EXPECT_EQ(host.messageTexts(),
                      Files{"The folder " + (dir / folder).string() + " cannot be written."});
            EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
            EXPECT_EQ(files(), before);
        }
    }
    // An expression without a statement writes no scratch pair: the output's
    // own write fails and names the output.
    host.clear();
    EXPECT_FALSE(run("nofolder/x", "'a'*2"));
    EXPECT_EQ(host.messageTexts(),
              Files{"The image " + (dir / "nofolder/x.dep").string() + " could not be written."});
}

// Runs `check` as a user whom folder permissions bind: in this process when
// the tests do not run as the super-user, else in a child process under the
// user "nobody", after handing it `owned` (folders it is to own). The result
// is the check's; no value when there is no such user.
std::optional<bool> asUnprivilegedUser(const std::vector<std::filesystem::path>& owned,
                                       const std::function<bool()>& check) {
    // Permission bits do not stop the super-user from writing, so under that user the check would
    // see writes succeed that ought to fail.
    if (::geteuid() != 0) return check();
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return std::nullopt;
    for (const auto& folder : owned)
        if (::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return std::nullopt;
    // The child gets a copy of unflushed stdio buffers; without the flush here, pending output
    // would be printed by both processes.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        bool ok = false;
        try {
            // The group has to change first, since after setuid the process no longer has the
            // right to change it. If either call fails, the check is not run and the child reports
            // failure, rather than running with the super-user's rights.
            ok = ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0 && check();
        } catch (...) {
            ok = false;
        }
        // _exit skips destructors and exit handlers, so the child does not tear down the fixture
        // that the parent still uses. It does not flush stdio either, hence the flush first.
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return std::nullopt;
    // A child ended by a signal has no exit status of its own and counts as a failed check, not as
    // a missing user.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(CalcRun, AWorkingFolderThatCannotBeWrittenStopsNoStatementWritingIntoItsFolders) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    std::filesystem::create_directory(dir / "sub");
    // The working folder itself is read-only.
    namespace fs = std::filesystem;
    // Nobody may write here, but the execute bits remain, so "sub" and the input can still be
    // reached through the folder.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const auto check = [&] {
        bool ok = true;
        // Reports through stderr and a bool because the check may run in a child process, where a
        // failed EXPECT would be recorded in the child's memory and be lost to the parent.
        const auto expect = [&](bool condition, const std::string& what) {
            if (!condition) std::cerr << "failed: " << what << "\n";
            ok = ok && condition;
        };
        // Into a folder that can be written: the scratch pair goes there.
        host.clear();
        // ZSCORE needs a scratch pair. If that went to the working folder instead of beside the
        // output, this run would fail.
        expect(run("sub/x", "ZSCORE('a'*2)+1"), "the run into sub");
        expect(host.messages.empty(), "no message for the run into sub");
        expect(std::filesystem::exists(dir / "sub/x.kuv"), "sub/x written");
        // Into the working folder itself: its name, nothing else.
        host.clear();
        expect(!run("x", "ZSCORE('a')"), "the run into the working folder fails");
        const Files said = host.messageTexts();
        expect(said == Files{"The folder " + dir.path().string() + " cannot be written."},
               said.empty() ? "no message" : said[0]);
        return ok;
    };
    const std::optional<bool> result = asUnprivilegedUser({dir / "sub"}, check);
    // Restored before the skip or any assertion can leave the test, so that the folder's contents
    // can be removed again.
    fs::permissions(dir.path(), fs::perms::owner_all);
    if (!result) GTEST_SKIP() << "no user whom folder permissions bind";
    EXPECT_TRUE(*result);
    // The parent can read the child's results only from disk. No "x" and no scratch file may
    // appear in the working folder.
    EXPECT_EQ(files(), (Files{"a.dep", "a.kuv", "sub", "sub/x.dep", "sub/x.kuv"}));
}

// The input must be read in full before its pair is replaced. The header's minimum of 2 shows that
// the header was rewritten with the data and not kept from the input.
TEST_F(CalcRun, AnOutputMayReplaceItsInput) {
    writeSmall("dem", {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(run("dem", "'dem'*2"));
    EXPECT_EQ(cells("dem"), (std::vector<float>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(headerLines("dem")[0], "min:     2");
    EXPECT_EQ(files(), (Files{"dem.dep", "dem.kuv"}));
}

// With no operation there is no result to write, and brackets around the name do not count as one.
// The existing output must keep its nines, though the output box is emptied.
TEST_F(CalcRun, AnExpressionThatIsOnlyAnImageWritesNothingAndSaysSo) {
    writeSmall("dem", {1, 2, 3, 4, 5, 6});
    writeSmall("out", {9, 9, 9, 9, 9, 9});
    for (const std::string expression : {"'dem'", "('dem')", "(('dem'))"}) {
        host.clear();
        EXPECT_FALSE(run("out", expression));
        EXPECT_EQ(host.messageTexts(),
                  Files{"The expression holds no operation. No output image has been written."});
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(cells("out"), (std::vector<float>(6, 9)));
        EXPECT_EQ(ui.outputText(), "");
    }
}

TEST_F(CalcRun, EndsAtOnceOnAnOperationItCannotPerform) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    struct Case {
        std::string expression;
        Files messages;
    };
    // The messages are compared as a list, so their number and order matter: a misplaced minus
    // gives its own advice first and the general error second. An image directly before a bracket,
    // as in "'a'('a')", is taken for the name of a function.
    const std::vector<Case> table = {
        {"5/0+'a'", {"Division by zero."}},
        {"'a'+foo", {"Expected value or image in expression: foo"}},
        {"'a'-foo", {"Expected value or image in expression: foo"}},
        {"SQRT('a')", {"Unknown function or missing operator: SQRT("}},
        {"exp('a')", {"Unknown function or missing operator: exp("}},
        {"'a'('a')", {"Unknown function or missing operator: 'a'("}},
        {"'a'+", {"An error exists in the expression."}},
        {"'a'*-2",
         {"Improper negation. Please use brackets.", "An error exists in the expression."}},
        {"'a'^-1",
         {"Improper negation. Please use brackets.", "An error exists in the expression."}},
        // A statement with a component missing.
        {"CLUMP('a')+1",
         {"Wrong number of components in the 'CLUMP' statement. Please see syntax."}},
        {"^'a'", {"Expected value or image as exponent base"}},
        {"*'a'", {"Expected value or image in mulitplication"}},
        {"+'a'", {"Expected value or image in addition"}},
        {"/'a'", {"Expected value or image in division"}},
    };
    for (const auto& row : table) {
        host.clear();
        ui = HeadlessCalcUi();
        EXPECT_FALSE(run("out", row.expression)) << row.expression;
        EXPECT_EQ(host.messageTexts(), row.messages) << row.expression;
        // The expression stays in its box to be corrected while the output box is emptied, unlike
        // the refusals before the first round, which keep both.
        EXPECT_EQ(ui.expressionText(), row.expression);
        EXPECT_EQ(ui.outputText(), "");
        EXPECT_FALSE(host.statusVisible());
    }
    EXPECT_EQ(files(), (Files{"a.dep", "a.kuv"}));
}

TEST_F(CalcRun, CompletesNinetyNineRoundsAndFailsAtTheHundredth) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    std::string expression = "'a'";
    // 98 additions take 98 rounds and the end test takes one more, which makes 99. The first cell
    // becomes 1+98=99.
    for (int i = 0; i < 98; ++i) expression += "+1";
    ASSERT_TRUE(run("r98", expression));
    EXPECT_EQ(cells("r98"), (std::vector<float>{99, 100, 101, 102, 103, 104}));
    EXPECT_TRUE(host.messages.empty());

    // One more addition brings the count to 100 rounds, over the limit. The run then fails with
    // the general error, empties both boxes and writes no output.
    expression += "+1";
    EXPECT_FALSE(run("r99", expression));
    EXPECT_EQ(host.messageTexts(), Files{"An error exists in the expression."});
    EXPECT_EQ(ui.expressionText(), "");
    EXPECT_EQ(ui.outputText(), "");
    EXPECT_EQ(files(), (Files{"a.dep", "a.kuv", "r98.dep", "r98.kuv"}));
}

TEST_F(CalcRun, LeavesTheFolderAsItWasOnEveryFailure) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("out", {9, 9, 9, 9, 9, 9});
    std::filesystem::create_directory(dir / "blocked");
    writeSmall("blocked/old", {7, 7, 7, 7, 7, 7});
    std::filesystem::rename(dir / "blocked/old.kuv", dir / "blocked/keep.kuv");
    // A folder now stands where the data file of "blocked/old" has to go, and a file cannot be
    // renamed onto a folder. The header beside it is an ordinary file, so a run that replaced the
    // header alone would leave half a pair.
    std::filesystem::create_directory(dir / "blocked/old.kuv");
    const Files before = files();
    const std::vector<std::pair<std::string, std::string>> table = {
        {"out", "'a'/0+5/0"},           {"out", "'a'*'nosuch'"},  {"../x", "'a'*2"},
        {"/tmp/kuv_calc_out", "'a'*2"}, {"blocked/old", "'a'*2"}, {"out", "'a'+)("},
    };
    for (const auto& [output, expression] : table) {
        EXPECT_FALSE(run(output, expression)) << output << " " << expression;
        EXPECT_EQ(files(), before) << output << " " << expression;
        EXPECT_EQ(cells("out"), (std::vector<float>(6, 9)));
    }
    // This path lies outside the scratch directory, so the folder listing above cannot show
    // whether it was written.
    EXPECT_FALSE(std::filesystem::exists("/tmp/kuv_calc_out.dep"));
}

TEST_F(CalcRun, TakesNamesBetweenApostrophesLiterally) {
    // The calculator gives its own results names of this form, as the component list of the worked
    // example shows. The user's image must still be read from its pair: 'xTmp5'*2+'xTmp5' gives
    // 1*2+1=3 in the first cell.
    writeSmall("xTmp5", {1, 2, 3, 4, 5, 6});
    writeSmall("my-dem", {10, 10, 10, 10, 10, 10});
    writeSmall("x (1), y", {1, 1, 1, 1, 1, 1});
    test::TempDir elsewhere;
    test::writeImageFile(elsewhere / "far.dep", 3, 2, {5, 5, 5, 5, 5, 5});
    struct Case {
        std::string expression;
        std::vector<float> result;
    };
    // Hyphens, brackets, commas and spaces inside apostrophes are part of the name, not operators.
    // The extension may be typed or left out, and an input, unlike the output, may lie outside the
    // working directory.
    const std::vector<Case> table = {
        {"'xTmp5'*2+'xTmp5'", {3, 6, 9, 12, 15, 18}},
        {"'my-dem'-'xTmp5'", {9, 8, 7, 6, 5, 4}},
        {"'x (1), y'+'my-dem.dep'", {11, 11, 11, 11, 11, 11}},
        {"'" + (elsewhere / "far.dep").string() + "'*'xTmp5'", {5, 10, 15, 20, 25, 30}},
        {"'" + (elsewhere / "far").string() + "'-1", {4, 4, 4, 4, 4, 4}},
    };
    for (const auto& row : table) {
        host.clear();
        ASSERT_TRUE(run("res", row.expression)) << row.expression << host.messageTexts()[0];
        EXPECT_EQ(cells("res"), row.result) << row.expression;
    }
    EXPECT_EQ(cells("xTmp5"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(files(), (Files{"my-dem.dep", "my-dem.kuv", "res.dep", "res.kuv", "x (1), y.dep",
                              "x (1), y.kuv", "xTmp5.dep", "xTmp5.kuv"}));
}

TEST_F(CalcRun, TakesTheGeoreferenceOfTheLastImageNamed) {
    test::writeHeaderFile(dir / "p.dep", 3, 2, 2, 0, 3, 0);
    // Both images are 3 by 2 with cells of size 1, so they match although they lie far apart. That
    // makes it plain which of the two the output's edges come from.
    test::writeHeaderFile(dir / "q.dep", 3, 2, 1002, 1000, 654324.125, 654321.125);
    test::writeTextFile(dir / "p.kuv", std::string(24, '\0'));
    test::writeTextFile(dir / "q.kuv", std::string(24, '\0'));
    ASSERT_TRUE(run("g", "'p'+'q'+1"));
    const Files lines = headerLines("g");
    EXPECT_EQ(lines[2], "north:     1002");
    EXPECT_EQ(lines[3], "south:     1000");
    EXPECT_EQ(lines[4], "east:     654324.125");
    EXPECT_EQ(lines[5], "west:     654321.125");
}

TEST_F(CalcRun, TwoWindowsRunSideBySideAndARunningOneStartsNothing) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    // A second state with its own boxes plays the other window. Both runs must give their own
    // result, so nothing of the first may carry over into the second.
    CalcState other;
    HeadlessCalcUi otherUi("two", "'a'*3");
    ui = HeadlessCalcUi("one", "'a'*2");
    ASSERT_TRUE(doCalc(state, ui));
    ASSERT_TRUE(doCalc(other, otherUi));
    EXPECT_EQ(cells("one"), (std::vector<float>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(cells("two"), (std::vector<float>{3, 6, 9, 12, 15, 18}));

    host.clear();
    // Set by hand to imitate a run in progress. The call must return before it shows a status or
    // touches the output box, since the state belongs to the run already under way.
    state.running = true;
    ui = HeadlessCalcUi("three", "'a'*4");
    EXPECT_FALSE(doCalc(state, ui));
    EXPECT_TRUE(host.statusEvents.empty());
    EXPECT_EQ(ui.outputText(), "three");
    EXPECT_FALSE(std::filesystem::exists(dir / "three.dep"));
}

}  // namespace
}  // namespace kuv
