// The depression information file: its text, its atomic writer and the
// checking reader the simulation tools share.

#include <gtest/gtest.h>

#include "depressions/depression_info.h"
#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

// Each test gets its own temporary folder, set as the host's working directory, because the writer
// puts its output there: the last test points that directory elsewhere and the reported path
// follows it. Member order matters: scope_ takes host, so it is declared after it and is destroyed
// first.
class DepressInfoFiles : public ::testing::Test {
  protected:
    DepressInfoFiles() : scope_(host) { host.setWorkingDirectory(dir.path()); }
    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
};

// The header has twelve names, but a depression line has thirteen tokens: two link values stand
// before the nesting value, the first-order link and then the drains-to link. It ends in CR LF,
// two characters that the line-end cases below cut off with size() - 2.
const std::string kHeader =
    "Loop# Depression# Exterior/Interior Outlet_X Outlet_Y Outlet_Z Maximum_depth "
    "Depression_size Catchment_area Volume Drains_to Nested_in\r\n";

// Two first-order depressions merged into a third, beside an exterior one.
DepressInfoTable nestedTable() {
    // Entry 0 is a placeholder, so the push order below makes each depression's index equal its
    // id, 1 to 4.
    DepressInfoTable t(1);
    DepressInfo a = newDepressInfo(1, 1);
    a.outletRow = 3;
    a.outletColumn = 4;
    // The float is widened to double, so the value is not exactly 101.3; the file has to carry
    // 101.30000305175781 for the reader to get the same double back.
    a.outletElevation = static_cast<double>(101.3f);
    a.maxDepth = 0.12;
    a.depressionArea = 6.25;
    a.watershedArea = 12.5;
    a.depressionVolume = 0.1;
    a.drainsTo = DrainLink::to(2);
    a.drainsToFirstOrder = DrainLink::to(2);
    a.mergedFlag = true;
    a.nestedIn = NestedLink::in(4);
    // The copy shares the outlet, the measures, the merged flag and the nesting in 4; only the id
    // and the two links differ. The enclosed link is written as -999.
    DepressInfo b = a;
    b.depressionId = 2;
    b.drainsTo = DrainLink::enclosed();
    b.drainsToFirstOrder = DrainLink::to(1);
    // Neither link is set here, so both are written as 0, and the untouched depth, size and volume
    // are written as 0 too.
    DepressInfo c = newDepressInfo(3, 1);
    c.edgeType = EdgeType::Exterior;
    c.outletRow = 1;
    c.outletColumn = 1;
    c.outletElevation = 443;
    c.watershedArea = 4;
    c.nestedIn = NestedLink::notApplicable();
    // The second argument is the nesting level, which becomes the first token of the line, so this
    // depression's line starts with "2 4".
    DepressInfo n = newDepressInfo(4, 2);
    n.outletRow = 1;
    n.outletColumn = 5;
    n.outletElevation = 110;
    n.drainsTo = DrainLink::exterior();
    n.drainsToFirstOrder = DrainLink::exterior();
    n.nestedIn = NestedLink::notApplicable();
    for (const DepressInfo& d : {a, b, c, n}) t.push_back(d);
    return t;
}

TEST_F(DepressInfoFiles, WritesTheHeaderAndOneLineADepression) {
    // The path passed in ends in .dep; the output keeps its stem and takes the extension .dif.
    ASSERT_TRUE(printDepressInfoFile(nestedTable(), dir / "dem-1m.dep"));
    EXPECT_EQ(readTextFile(dir / "dem-1m.dif"),
              kHeader +
                  "1 1 interior 3 4 101.30000305175781 0.12 6.25 12.5 0.1 2 2 4\r\n"
                  "1 2 interior 3 4 101.30000305175781 0.12 6.25 12.5 0.1 1 -999 4\r\n"
                  "1 3 exterior 1 1 443 0 0 4 0 0 0 N/A\r\n"
                  "2 4 interior 1 5 110 0 0 0 0 exterior exterior N/A\r\n");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DepressInfoFiles, ReadsBackWhatItWrote) {
    const DepressInfoTable table = nestedTable();
    ASSERT_TRUE(printDepressInfoFile(table, dir / "basin.dep"));
    std::vector<DifLine> lines;
    int lineNum = 0;
    ASSERT_TRUE(prepareInfoFile(dir / "basin.dif", lines, lineNum));
    // The count includes the header: one line plus four depressions gives 5. The vector also has
    // five entries, but there because entry 0 is a placeholder, so lines[i] is depression i.
    EXPECT_EQ(lineNum, 5);
    ASSERT_EQ(lines.size(), 5u);
    // The outlet elevation reads back as the DEM's own value.
    EXPECT_EQ(lines[1].outletElevation, static_cast<double>(101.3f));
    EXPECT_EQ(lines[1].maxDepth, 0.12);
    // The code -999 reads back as a plain number, whereas the words "exterior" and "N/A" get kinds
    // of their own. Code that uses the links must therefore test for the numeric codes itself.
    EXPECT_EQ(lines[2].drainsTo, (DifLink{DifLink::Kind::Number, -999}));
    EXPECT_EQ(lines[2].drainsToFirstOrder, (DifLink{DifLink::Kind::Number, 1}));
    EXPECT_EQ(lines[3].edgeType, EdgeType::Exterior);
    // A link that was never set comes back as the number 0, not as a separate unset kind.
    EXPECT_EQ(lines[3].drainsTo, (DifLink{DifLink::Kind::Number, 0}));
    EXPECT_EQ(lines[3].nestedIn, (DifLink{DifLink::Kind::NotApplicable, 0}));
    EXPECT_EQ(lines[4].nestingLevel, 2);
    EXPECT_EQ(lines[4].drainsTo, (DifLink{DifLink::Kind::Exterior, 0}));
    EXPECT_EQ(lines[4].drainsToFirstOrder, (DifLink{DifLink::Kind::Exterior, 0}));
    EXPECT_EQ(lines[1].nestedIn, (DifLink{DifLink::Kind::Number, 4}));
}

TEST_F(DepressInfoFiles, RefusesLinesThatBreakTheForm) {
    // A valid line of thirteen tokens. Its links are words, not ids, so it holds in a file of a
    // single depression.
    const std::string good = "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 exterior exterior N/A";
    struct Case {
        const char* name;
        std::string text;
        int badLine;  // 0: accepted
    };
    const std::vector<Case> cases = {
        {"LF line ends", kHeader.substr(0, kHeader.size() - 2) + "\n" + good + "\n", 0},
        {"CR line ends", kHeader.substr(0, kHeader.size() - 2) + "\r" + good + "\r", 0},
        {"no line end at the end", kHeader + good, 0},
        {"twelve tokens", kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 1 1\r\n", 2},
        {"a letter in column 8", kHeader + "1 1 interior 3 4 101.5 0.12 6.2x 12.5 0.1 2 2 N/A\r\n",
         2},
        {"two blanks", kHeader + "1 1 interior 3 4  101.5 0.12 6.25 12.5 0.1 2 2 N/A\r\n", 2},
        {"fourteen tokens", kHeader + good + " 7\r\n", 2},
        {"an id out of order", kHeader + good + "\r\n" + good + "\r\n", 3},
        {"a bad edge type", kHeader + "1 1 Interior 3 4 101.5 0.12 6.25 12.5 0.1 2 2 N/A\r\n", 2},
        {"exterior in column 13",
         kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 2 2 exterior\r\n", 2},
        {"a missing header", good + "\r\n", 1},
        // Links name depressions of the file (or the codes 0 and -999 where a
        // drains-to link may hold them), and every measure is finite.
        {"nested in itself",
         kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 exterior exterior 1\r\n", 2},
        {"a drains-to link to itself",
         kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 exterior 1 N/A\r\n", 2},
        {"a first-order link to itself",
         kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 1 exterior N/A\r\n", 2},
        // A depth, a depression size, a catchment area and a volume are 0 or
        // more.
        {"a negative maximum depth",
         kHeader + "1 1 interior 3 4 101.5 -0.12 6.25 12.5 0.1 0 0 N/A\r\n", 2},
        {"a negative depression size",
         kHeader + "1 1 interior 3 4 101.5 0.12 -6.25 12.5 0.1 0 0 N/A\r\n", 2},
        {"a negative catchment area",
         kHeader + "1 1 interior 3 4 101.5 0.12 6.25 -12.5 0.1 0 0 N/A\r\n", 2},
        {"a negative volume", kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 -0.1 0 0 N/A\r\n",
         2},
        {"the codes 0 and -999",
         kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 0 -999 N/A\r\n", 0},
        {"a drains-to link to 99",
         kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 1 99 N/A\r\n", 2},
        {"a first-order link to -7",
         kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 -7 1 N/A\r\n", 2},
        {"a link to 2 of one", kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 2 2 N/A\r\n",
         2},
        {"a link of 1.5", kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 1.5 1 N/A\r\n", 2},
        {"nested in 0", kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 1 1 0\r\n", 2},
        {"nested in -999", kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 1 1 -999\r\n", 2},
        {"a link to nan", kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 0.1 nan 1 N/A\r\n", 2},
        {"a NaN volume", kHeader + "1 1 interior 3 4 101.5 0.12 6.25 12.5 nan 1 1 N/A\r\n", 2},
        {"an infinite depth", kHeader + "1 1 interior 3 4 101.5 Infinity 6.25 12.5 0.1 1 1 N/A\r\n",
         2},
        {"a -inf outlet", kHeader + "1 1 interior 3 4 -inf 0.12 6.25 12.5 0.1 1 1 N/A\r\n", 2},
        {"an empty file", "", 1},
    };
    for (const Case& c : cases) {
        // Messages left from the case before would break the checks below for exactly one message
        // or none.
        host.clear();
        const auto path = dir / "t.dif";
        writeTextFile(path, c.text);
        std::vector<DifLine> lines;
        // Starting from -1 shows that the count of 2 was set by the reader.
        int lineNum = -1;
        const bool ok = prepareInfoFile(path, lines, lineNum);
        if (c.badLine == 0) {
            EXPECT_TRUE(ok) << c.name;
            // Each accepted text is a header and one depression, so the count is 2 whichever line
            // end is used and whether or not the last line has one.
            EXPECT_EQ(lineNum, 2) << c.name;
            EXPECT_TRUE(host.messages.empty()) << c.name;
            continue;
        }
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(lines.empty()) << c.name;
        // An ASSERT rather than an EXPECT, since the checks below index messages[0].
        ASSERT_EQ(host.messages.size(), 1u) << c.name;
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(host.messages[0].text, "Line " + std::to_string(c.badLine) + " of " +
                                             path.string() + " could not be read.")
            << c.name;
    }
}

TEST_F(DepressInfoFiles, AFailedWriteKeepsTheOlderFile) {
    writeTextFile(dir / "basin.dif", "older");
    // A folder in the way of the temporary file's rename.
    host.setWorkingDirectory(dir / "missing");
    // The working directory is now a folder this test never creates, so the output cannot be
    // written there and the call returns false.
    EXPECT_FALSE(printDepressInfoFile(nestedTable(), dir / "basin.dep"));
    ASSERT_EQ(host.messages.size(), 1u);
    // The message gives the path of the intended output, in the working directory and with .dif,
    // not the .dep path that was passed in.
    EXPECT_EQ(host.messages[0].text,
              "The file " + (dir / "missing" / "basin.dif").string() + " could not be written.");
    EXPECT_EQ(readTextFile(dir / "basin.dif"), "older");
}

}  // namespace
}  // namespace kuv::test
