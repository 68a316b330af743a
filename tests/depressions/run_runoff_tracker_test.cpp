// The runoff tracker's run on files: the refusals in the order they are
// made (each before the dialog would hide, nothing written), the names, the
// series' lines, and the closing.

#include <gtest/gtest.h>

#include "conditioning/file_fixtures.h"
#include "depressions/run_runoff_tracker.h"

namespace kuv::test {
namespace {

// The twelve column names stand over thirteen values in each row, because Drains_to takes two of
// them: "1 -999 3" reads as the drains-to pair 1 and -999, then nested in 3. This string must stay
// defined above kBasin, which is built from it during static initialisation in the same order as
// the definitions.
const std::string kHeader =
    "Loop# Depression# Exterior/Interior Outlet_X Outlet_Y Outlet_Z Maximum_depth "
    "Depression_size Catchment_area Volume Drains_to Nested_in\r\n";
// 1 drains to 3, 2 is nested in 3, 3 leaves the DEM.
const std::string kBasin = kHeader +
                           "1 1 interior 2 2 10 1 4 10 10 3 3 N/A\r\n"
                           "1 2 interior 2 4 10 1 4 10 10 1 -999 3\r\n"
                           "2 3 interior 1 5 12 2 8 20 50 exterior exterior N/A\r\n";
// Each line is a time, a TAB and a depth, with no header, so the first line already holds data.
// The three steps give depths 1, 1 and 0.
const std::string kStorm = "0\t1\r\n1\t1\r\n2\t0\r\n";

// GoogleTest builds a new fixture object for each test, so a test may overwrite basin.dif or
// storm.txt without affecting the others.
class RunoffTrackerRun : public ConditioningFiles {
  protected:
    // Both files carry the extensions that run() may leave out: most tests pass just "basin" and
    // "storm" and rely on .dif and .txt being added.
    RunoffTrackerRun() {
        writeTextFile(dir / "basin.dif", kBasin);
        writeTextFile(dir / "storm.txt", kStorm);
    }
    // The three strings fill RunoffTrackerOptions by position, so swapping two of them would still
    // compile. The callback marks the moment the input is accepted, which is separate from the
    // returned result: a run can be accepted and still return false when the report cannot be
    // written.
    bool run(const std::string& info, const std::string& precip, const std::string& outlet) {
        RunoffTrackerOptions o{info, precip, outlet};
        // Some tests call run() several times, and a true left from an earlier call would hide a
        // callback that was not made.
        accepted = false;
        return runRunoffTracker(o, [this] { accepted = true; });
    }
    // Set only by the callback given to runRunoffTracker, and meaningful only for the latest
    // run().
    bool accepted = false;
};

TEST_F(RunoffTrackerRun, RefusesInTheOrderOfItsChecks) {
    // The input is the bare name "basin", but the messages quote the full path, so the expected
    // texts are built from it.
    const std::string difPath = (dir / "basin.dif").string();
    const std::string txtPath = (dir / "t.txt").string();
    // The rows below fill these members by position, and nearly all of them are strings, so a
    // misplaced value shows up as a failing case, not as a compile error.
    struct Case {
        const char* name;
        std::string info, precip, outlet;
        std::string difText, txtText;  // written as basin.dif / t.txt when not empty
        std::string title, text;
    };
    // Titles are compared exactly; these two differ only in the h of "has".
    const std::string lower = "An Error has Occurred", upper = "An Error Has Occurred";
    const std::vector<Case> cases = {
        {"empty outlet", "", "", "", "", "", lower, "Invalid outlet number."},
        {"letters", "basin", "storm", "x1", "", "", upper, "Outlet contains non-numeric values."},
        {"missing .dif", "nothere", "storm", "3", "", "", upper,
         "Depression info file or path does not exist."},
        {"missing series", "basin", "nothere", "3", "", "", upper,
         "Precipitation file or path does not exist."},
        {"a bad .dif line", "basin", "storm", "3", kHeader + "1 1 interior 2 2\r\n", "", upper,
         "Line 2 of " + difPath + " could not be read."},
        {"outlet 0", "basin", "storm", "0", "", "", upper,
         "There is no depression 0 in " + difPath + "."},
        {"outlet n + 1", "basin", "storm", "4", "", "", upper,
         "There is no depression 4 in " + difPath + "."},
        {"outlet 40000", "basin", "storm", "40000", "", "", upper,
         "There is no depression 40000 in " + difPath + "."},
        {"a nested outlet", "basin", "storm", "2", "", "", "An Error Has Occured",
         "Outlet is nested. Please chose a non-nested outlet."},
        {"a cycle", "basin", "storm", "1",
         kHeader +
             "1 1 interior 2 2 10 1 4 10 10 2 2 N/A\r\n1 2 interior 2 4 10 1 4 10 10 1 1 N/A\r\n",
         "", upper,
         "The drains-to links of depressions 1, 2 in " + difPath +
             " form a cycle, so their water would spill round it for ever."},
        {"a line without a TAB", "basin", "t", "3", "", "0\t1\r\n1 1\r\n", upper,
         "Line 2 of " + txtPath + " could not be read."},
        {"a letter", "basin", "t", "3", "", "0\t1\r\n\r\n1\t1x\r\n", upper,
         "Line 3 of " + txtPath + " could not be read."},
        {"one step", "basin", "t", "3", "", "0\t1\r\n", upper,
         "The precipitation file " + txtPath +
             " needs at least two time steps, the second later than the first."},
        {"equal first times", "basin", "t", "3", "", "1\t1\r\n1\t1\r\n", upper,
         "Line 2 of " + txtPath + " could not be read."},
        // Depths of water that falls are finite and 0 or more (a negative or
        // NaN depth would show as negative or NaN storage); the times follow
        // one another.
        {"a negative depth", "basin", "t", "3", "", "0\t1\r\n1\t-0.5\r\n", upper,
         "Line 2 of " + txtPath + " could not be read."},
        {"a NaN depth", "basin", "t", "3", "", "0\tnan\r\n1\t1\r\n", upper,
         "Line 1 of " + txtPath + " could not be read."},
        {"an infinite depth", "basin", "t", "3", "", "0\t1\r\n1\t1\r\n2\tinf\r\n", upper,
         "Line 3 of " + txtPath + " could not be read."},
        {"a NaN time", "basin", "t", "3", "", "0\t1\r\nNaN\t1\r\n", upper,
         "Line 2 of " + txtPath + " could not be read."},
        {"times out of order", "basin", "t", "3", "", "0\t1\r\n5\t1\r\n2\t1\r\n", upper,
         "Line 3 of " + txtPath + " could not be read."},
        {"a time repeated", "basin", "t", "3", "", "0\t1\r\n5\t1\r\n\r\n5\t0\r\n", upper,
         "Line 4 of " + txtPath + " could not be read."},
        // Links to depressions the .dif does not hold, and a NaN field.
        {"a link to depression 99", "basin", "storm", "3",
         kHeader + "1 1 interior 2 2 10 1 4 10 10 99 99 N/A\r\n", "", upper,
         "Line 2 of " + difPath + " could not be read."},
        {"a link to depression -7", "basin", "storm", "1",
         kHeader + "1 1 interior 2 2 10 1 4 10 10 exterior exterior N/A\r\n"
                   "1 2 interior 2 4 10 1 4 10 10 -7 exterior N/A\r\n",
         "", upper, "Line 3 of " + difPath + " could not be read."},
        {"a NaN volume", "basin", "storm", "1",
         kHeader + "1 1 interior 2 2 10 1 4 10 nan exterior exterior N/A\r\n", "", upper,
         "Line 2 of " + difPath + " could not be read."},
        // A negative volume or catchment area showed as "Dep Storage -5.00" and
        // a negative area connected; a nested depression draining into itself
        // passed the cycle check.
        {"a negative volume", "basin", "storm", "3",
         kHeader + "1 1 interior 2 2 10 1 4 10 -5 3 3 N/A\r\n"
                   "1 2 interior 2 4 10 1 4 10 10 1 -999 3\r\n"
                   "2 3 interior 1 5 12 2 8 20 50 exterior exterior N/A\r\n",
         "", upper, "Line 2 of " + difPath + " could not be read."},
        {"a negative catchment area", "basin", "storm", "3",
         kHeader + "1 1 interior 2 2 10 1 4 10 10 3 3 N/A\r\n"
                   "1 2 interior 2 4 10 1 4 10 10 1 -999 3\r\n"
                   "2 3 interior 1 5 12 2 8 -1000000 50 exterior exterior N/A\r\n",
         "", upper, "Line 4 of " + difPath + " could not be read."},
        {"a depression draining into itself", "basin", "storm", "3",
         kHeader + "1 1 interior 2 2 10 1 4 10 10 3 3 N/A\r\n"
                   "1 2 interior 2 4 10 1 4 10 10 1 2 3\r\n"
                   "2 3 interior 1 5 12 2 8 20 50 exterior exterior N/A\r\n",
         "", upper, "Line 3 of " + difPath + " could not be read."},
    };
    for (const Case& c : cases) {
        host.clear();
        // Restores the good basin.dif after a case that replaced it. The file t.txt needs no such
        // reset, since each case that names it also supplies its text.
        writeTextFile(dir / "basin.dif", c.difText.empty() ? kBasin : c.difText);
        if (!c.txtText.empty()) writeTextFile(dir / "t.txt", c.txtText);
        EXPECT_FALSE(run(c.info, c.precip, c.outlet)) << c.name;
        EXPECT_FALSE(accepted) << c.name;
        // A fatal check, because the lines below index messages[0]; a failure here ends the whole
        // test and leaves the remaining cases untried.
        ASSERT_EQ(host.messages.size(), 1u) << c.name;
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation) << c.name;
        EXPECT_EQ(host.messages[0].title, c.title) << c.name;
        EXPECT_EQ(host.messages[0].text, c.text) << c.name;
        EXPECT_FALSE(statusShown()) << c.name;
        // Nothing deletes a report between cases, so one written by mistake would fail the later
        // cases as well; the first name printed is the one to look at.
        EXPECT_FALSE(exists("basin_DRT.txt")) << c.name;
    }
}

TEST_F(RunoffTrackerRun, WritesTheReportBesideTheInformationFileAndCloses) {
    // Blank and whitespace-only lines are skipped, blanks around a value are ignored and exponents
    // are accepted: " 5E-1 " comes out as 0.5 in the report. The outlet " 3 " is padded for the
    // same reason.
    writeTextFile(dir / "storm.txt", "\r\n0\t1\r\n  \t \r\n1\t 5E-1 \r\n 2 \t0\r\n");
    ASSERT_TRUE(run("basin", "storm", " 3 "));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(host.messages.empty());
    const std::string report = readTextFile(dir / "basin_DRT.txt");
    // Only the table before the first blank line is compared whole. Depressions 1 and 3 catch 10 +
    // 20 = 30, so depth 1 gives 30 and depth 0.5 gives 15. Depression 1 is full at 10 after the
    // first step and passes its next 5 to depression 3, which then holds 20 + 10 + 5 = 35 of its
    // 50. Storage is thus 45 and Q stays 0.
    EXPECT_EQ(report.substr(0, report.find("\r\n\r\n")),
              "Time\tPpt\tQ\tQ w/o Deps\tEff CA\tDep Storage\r\n"
              "0\t1\t0.000\t30.000\t0.00\t30.00\r\n"
              "1\t0.5\t0.000\t15.000\t0.00\t45.00\r\n"
              "2\t0\t0.000\t0.000\t0.00\t45.00");
    // The 30 is 10 from depression 1 plus 20 from depression 3; the area of depression 2, nested
    // in 3, is not added again.
    EXPECT_NE(report.find("Total Area Connected To 3: 30\r\n"), std::string::npos);
    EXPECT_NE(report.find("Non-nested Depressions Connected To 3: 1\r\n"), std::string::npos);
    // The size is asserted first because the entries are then read by index. The order matters
    // too: running, result, then the clearing of the status.
    ASSERT_EQ(host.statusEvents.size(), 3u);
    EXPECT_EQ(host.statusEvents[0].text, "Running: DRT");
    EXPECT_EQ(host.statusEvents[1].text, "Results stored in file: basin_DRT.txt");
    EXPECT_EQ(host.statusEvents[2].kind, RecordingHost::StatusEvent::Clear);
    EXPECT_EQ(host.pauses, (std::vector<double>{3.0}));

    // A picked name with its extension names the same files.
    std::filesystem::remove(dir / "basin_DRT.txt");
    // The earlier report was removed just above, so finding one now proves that this run wrote it.
    ASSERT_TRUE(run("basin.dif", "storm.txt", "3"));
    EXPECT_TRUE(exists("basin_DRT.txt"));

    // A .dif in another folder gets its report beside it.
    std::filesystem::create_directory(dir / "far");
    writeTextFile(dir / "far" / "lake.dif", kBasin);
    // The bare "storm" is still found in dir, not beside lake.dif, so only the report follows the
    // folder of the information file.
    ASSERT_TRUE(run((dir / "far" / "lake.dif").string(), "storm", "1"));
    EXPECT_TRUE(std::filesystem::exists(dir / "far" / "lake_DRT.txt"));
}

TEST_F(RunoffTrackerRun, ASeriesNamedLikeTheReportIsRefusedAndKept) {
    // The report of basin.dif is basin_DRT.txt: the series would be lost.
    writeTextFile(dir / "basin_DRT.txt", kStorm);
    // The bare name, the name with its extension and the full path all lead to one file, so the
    // clash has to be found on the resolved path, not on the text as typed.
    for (const std::string& precip : {std::string("basin_DRT"), std::string("basin_DRT.txt"),
                                      (dir / "basin_DRT.txt").string()}) {
        host.clear();
        EXPECT_FALSE(run("basin", precip, "3")) << precip;
        EXPECT_FALSE(accepted);
        EXPECT_EQ(
            host.messageTexts(),
            std::vector<std::string>{"The precipitation file " + (dir / "basin_DRT.txt").string() +
                                     " has the name of the report written beside the "
                                     "depression info file; give the series another name."})
            << precip;
        // Existence would prove nothing here, since the series itself has the report's name; only
        // its unchanged content shows that it was not overwritten.
        EXPECT_EQ(readTextFile(dir / "basin_DRT.txt"), kStorm);
        EXPECT_FALSE(statusShown());
    }
}

TEST_F(RunoffTrackerRun, AReportThatCannotBeWrittenIsSaid) {
    // A directory holding the report's name makes opening that file for writing fail, without
    // relying on permissions.
    std::filesystem::create_directory(dir / "basin_DRT.txt");  // in the way
    EXPECT_FALSE(run("basin", "storm", "3"));
    // The input was good, so the callback has already run when the write fails; this sets the case
    // apart from the refusals, where it is not called.
    EXPECT_TRUE(accepted);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "The file " + (dir / "basin_DRT.txt").string() + " could not be written.");
    // The failure must leave no status on show, and the pause that follows a successful run is
    // skipped.
    EXPECT_FALSE(host.statusVisible());
    EXPECT_TRUE(host.pauses.empty());
}

}  // namespace
}  // namespace kuv::test
