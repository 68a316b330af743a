// Strahler order, Shreve magnitude and link numbers of small stream images:
// the shared input frame, the worked network and its reports, confluences,
// gaps and pits, and oracles on random networks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "hydrology/stream_network_analysis.h"
#include "hydrology/stream_seeds.h"
#include "raster/d8_pointer.h"
#include "raster/message_texts.h"
#include "raster/neighbours.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// A north branch (column 4, rows 1-3) and a west branch (row 4, columns
// 1-3) meet at (4, 4); the trunk runs south to a pit at (4, 7). Every
// other cell stands at 100.
Rows workedDem() {
    // Rows are indexed [row][column] from 0, while the cells in the comments are written (column,
    // row) from 1: the confluence (4, 4) is d[3][3].
    Rows d(8, std::vector<float>(6, 100.0f));
    d[0][3] = 30;
    d[1][3] = 29;
    d[2][3] = 28;
    d[3][0] = 30;
    d[3][1] = 29;
    d[3][2] = 28;
    // Lower than the ends of both branches, which stand at 28. Each of them drops 8 straight into
    // this cell, steeper than the diagonal way to the 19 below it (9 / 1.414, about 6.4).
    d[3][3] = 20;
    d[4][3] = 19;
    d[5][3] = 18;
    // Its neighbours stand at 18 or 100, so it has nowhere lower to drain to and is the pit.
    d[6][3] = 10;
    return d;
}
Rows streamsOf(const Rows& dem, float below = 50.0f) {
    // Works on a copy and keeps the shape of the DEM. The comparison is strict: a cell at exactly
    // the limit is no stream cell.
    Rows s = dem;
    for (auto& row : s)
        for (float& v : row) v = v < below ? 1.0f : 0.0f;
    return s;
}

enum class Tool { Order, Magnitude, LinkIndex };
// The names serve as trace text and as the part of the expected status texts that differs between
// tools, so they must match what the tools report.
const char* nameOf(Tool t) {
    switch (t) {
        case Tool::Order:
            return "Stream order";
        case Tool::Magnitude:
            return "Stream magnitude";
        case Tool::LinkIndex:
            return "Stream link index number";
    }
    return "";
}

// Runs any of the three tools on files in the fixture's directory. writeDem is made public because
// the case tables call it from lambdas through a reference to this class, which protected access
// from a derived test class would not allow.
class StreamAnalysisFiles : public ConditioningFiles {
  public:
    using ConditioningFiles::writeDem;
    // Each run writes the same out.dep, so a test reads result() before it starts the next tool.
    // The link index tool takes no stats argument; the flag has no effect there.
    bool run(Tool tool, float streamValue = 1.0f, bool stats = false, const char* stream = "str",
             float factor = 1.0f) {
        fs::path out = dir / "out.dep";
        const fs::path dem = dir / "dem.dep", str = dir / (std::string(stream) + ".dep");
        switch (tool) {
            case Tool::Order:
                return streamOrder(dem, str, out, streamValue, stats, factor);
            case Tool::Magnitude:
                return streamMagnitude(dem, str, out, streamValue, stats, factor);
            case Tool::LinkIndex:
                return streamLinkIndex(dem, str, out, streamValue, factor);
        }
        return false;
    }
    void files(const Rows& dem, const Rows& streams, double cellSize = 1.0) {
        // Kept for result(), which needs the width to split the output into rows. Calling writeDem
        // directly leaves it unchanged.
        cols_ = static_cast<int>(dem[0].size());
        writeDem("dem", dem, cellSize);
        writeDem("str", streams, cellSize);
    }
    // The output image, as wide as the last DEM written.
    Rows result() const { return readRows("out", cols_); }
    std::vector<std::string> statusTexts() const {
        std::vector<std::string> t;
        for (const auto& e : host.statusEvents) t.push_back(e.text);
        return t;
    }

  private:
    int cols_ = 6;
};

const Tool kTools[] = {Tool::Order, Tool::Magnitude, Tool::LinkIndex};

TEST_F(StreamAnalysisFiles, TheFrameRefusesBadInputsAlikeInEveryTool) {
    struct Case {
        const char* what;
        std::function<void(StreamAnalysisFiles&)> setUp;
        // Null means that the text is not compared; the number of messages, the title and the icon
        // still are.
        const char* message;
        bool preprocessingLeft;
    };
    const Case cases[] = {
        {"missing DEM", [](StreamAnalysisFiles& t) { t.writeDem("str", streamsOf(workedDem())); },
         kDemMissing, true},
        {"missing stream image", [](StreamAnalysisFiles& t) { t.writeDem("dem", workedDem()); },
         "Stream file does not exist.", true},
        {"stream image of other size",
         [](StreamAnalysisFiles& t) {
             t.writeDem("dem", workedDem());
             // Five columns against the six of the DEM, with the same eight rows.
             t.writeDem("str", Rows(8, std::vector<float>(5, 1.0f)));
         },
         "Rows and cols do not match.", true},
        {"DEM reaching the ring value",
         [](StreamAnalysisFiles& t) {
             Rows d = workedDem();
             // The value sits in the last corner, so one cell anywhere in the image is enough for
             // a refusal.
             d[7][5] = 999999.0f;
             t.files(d, streamsOf(workedDem()));
         },
         nullptr, true},
        {"DEM with a cell that is not finite",
         [](StreamAnalysisFiles& t) {
             Rows d = workedDem();
             d[2][3] = -std::numeric_limits<float>::infinity();
             t.files(d, streamsOf(workedDem()));
         },
         kRingReached, true},
        // A cell size of 0 wrote lengths of 0 and a report of them.
        {"cell size 0",
         [](StreamAnalysisFiles& t) { t.files(workedDem(), streamsOf(workedDem()), 0.0); },
         kBadCellSize, true},
    };
    for (const Tool tool : kTools) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(tool)) + ": " + c.what);
            // Files from the case before would otherwise supply the very input that the two
            // missing-file cases leave out.
            for (const auto& f : fs::directory_iterator(dir.path())) fs::remove(f.path());
            host.messages.clear();
            host.statusEvents.clear();
            c.setUp(*this);
            EXPECT_FALSE(run(tool));
            EXPECT_FALSE(exists("out.dep"));
            EXPECT_FALSE(exists("out.kuv"));
            ASSERT_EQ(host.messages.size(), 1u);
            if (c.message) {
                EXPECT_EQ(host.messages[0].text, c.message);
            }
            EXPECT_EQ(host.messages[0].title, std::string(kTitleError));
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
            // The last status text is still the pre-processing one, so the refusal came before any
            // later stage was announced.
            EXPECT_EQ(statusTexts().back(),
                      std::string("Running: ") + nameOf(tool) + " (pre-processing)");
        }
    }
}

TEST_F(StreamAnalysisFiles, AShortStreamDataFileFailsTheRead) {
    for (const Tool tool : kTools) {
        SCOPED_TRACE(nameOf(tool));
        host.messages.clear();
        files(workedDem(), streamsOf(workedDem()));
        // Six columns by eight rows of 4-byte floats take 192 bytes; 188 leaves the data one cell
        // short. The files are written anew for each tool, so every one of them meets the same
        // short file.
        fs::resize_file(dir / "str.kuv", 4 * 6 * 8 - 4);
        EXPECT_FALSE(run(tool));
        EXPECT_FALSE(exists("out.dep"));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, kFileNotRead);
    }
}

TEST_F(StreamAnalysisFiles, OnlyInnerCellsEqualToTheStreamValueAreStreamCells) {
    // A value one unit in the last place away, and the ring value itself,
    // mark no stream cell: every tool writes an all-zero image.
    const float near1 = std::nextafter(1.0f, 2.0f);
    for (const Tool tool : kTools) {
        for (const float value : {near1, 999999.0f}) {
            SCOPED_TRACE(std::string(nameOf(tool)) + " " + std::to_string(value));
            files(workedDem(), streamsOf(workedDem()));
            // A stream value that matches no cell is not refused: the run succeeds, writes its
            // image and shows no message.
            ASSERT_TRUE(run(tool, value));
            for (const auto& row : result())
                for (const float v : row) EXPECT_EQ(v, 0.0f);
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

TEST_F(StreamAnalysisFiles, TheWorkedNetworkInEveryTool) {
    const Rows s = streamsOf(workedDem());
    files(workedDem(), s, 10.0);
    struct Case {
        Tool tool;
        float branch, westBranch, trunk;
    };
    // The link numbers show the order of the walk: north branch 1, trunk 2, west branch 3. The
    // trunk is numbered before the west branch, although that branch begins further left in the
    // same row.
    for (const Case& c : {Case{Tool::Order, 1, 1, 2}, Case{Tool::Magnitude, 1, 1, 2},
                          Case{Tool::LinkIndex, 1, 3, 2}}) {
        SCOPED_TRACE(nameOf(c.tool));
        ASSERT_TRUE(run(c.tool));
        Rows want(8, std::vector<float>(6, 0.0f));
        for (int r = 0; r < 3; ++r) want[r][3] = c.branch;
        for (int col = 0; col < 3; ++col) want[3][col] = c.westBranch;
        // Starts at row index 3, so the confluence cell itself carries the value of the trunk and
        // not of a branch.
        for (int r = 3; r < 7; ++r) want[r][3] = c.trunk;
        EXPECT_EQ(result(), want);
        const auto lines = headerLines("out");
        ASSERT_GE(lines.size(), 9u);
        // The highest value in the image: three links for the link index, 2 at the trunk for order
        // and magnitude.
        EXPECT_EQ(lines[1], "max:\t" + std::string(c.tool == Tool::LinkIndex ? "3" : "2"));
        EXPECT_EQ(lines[8], "data type:\tfloat");
    }
    // No run above asked for statistics, so none may have produced a report.
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(StreamAnalysisFiles, TheWorkedReportsAsExactText) {
    files(workedDem(), streamsOf(workedDem()), 10.0);
    const std::string top =
        "Network Statistics\r\n\r\nOrder\tNum of Channels\tTot Channel Len\t"
        "Avg Channel Len";
    ASSERT_TRUE(run(Tool::Order, 1.0f, true));
    ASSERT_TRUE(run(Tool::Magnitude, 1.0f, true));
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(host.reports[0].title, "dem.dep");
    // With cells of 10, each branch has three steps of 10, so two channels give 60.0 in total and
    // 30.0 on average. The trunk has three steps of 10 and 14.1 for the pit cell, 44.1 together.
    // The ratios divide a class by the next one: 2 / 1 = 2.000 and 30 / 44.14 = 0.680. The last
    // order has no next one and shows No Data.
    EXPECT_EQ(host.reports[0].text, top +
                                        "\tBifurcation Ratio\tLength Ratio\r\n"
                                        "1\t2\t\t60.0\t\t30.0\t\t2.000\t\t0.680\r\n"
                                        "2\t1\t\t44.1\t\t44.1\t\tNo Data\t\tNo Data\r\n");
    EXPECT_EQ(host.reports[1].title, "dem.dep");
    // The same counts and lengths as for order, since both tools give 1 to the branches and 2 to
    // the trunk, but without the two ratio columns.
    EXPECT_EQ(host.reports[1].text, top + "\r\n1\t2\t\t60.0\t\t30.0\r\n2\t1\t\t44.1\t\t44.1\r\n");
    const auto st = statusTexts();
    EXPECT_NE(std::find(st.begin(), st.end(), "Running: Stream order (calculating stats)"),
              st.end());
    EXPECT_NE(std::find(st.begin(), st.end(), "Running: Stream magnitude (writing file)"),
              st.end());
}

TEST_F(StreamAnalysisFiles, StrahlerTributariesAndSingleOrderNetworks) {
    const std::string top =
        "Network Statistics\r\n\r\nOrder\tNum of Channels\tTot Channel Len\t"
        "Avg Channel Len\tBifurcation Ratio\tLength Ratio\r\n";
    // An order-1 tributary of one cell joins the order-2 trunk from the
    // east: the trunk stays 2 and gains no channel.
    Rows dem = workedDem();
    // Cell (5, 5) at 25 drains west into the 19 of the trunk: a drop of 6, against 7 / 1.414,
    // about 4.9, on the diagonal to the 18.
    dem[4][4] = 25;
    files(dem, streamsOf(dem), 10.0);
    ASSERT_TRUE(run(Tool::Order, 1.0f, true));
    for (int r = 3; r < 7; ++r) EXPECT_EQ(result()[r][3], 2.0f) << r;
    EXPECT_EQ(result()[4][4], 1.0f);
    // Without the west branch the network has one order: no ratios.
    Rows s = streamsOf(workedDem());
    // Only the stream image changes. The DEM still has the valley, but its cells no longer count
    // as inflow.
    for (int c = 0; c < 3; ++c) s[3][c] = 0.0f;
    files(workedDem(), s, 10.0);
    ASSERT_TRUE(run(Tool::Order, 1.0f, true));
    ASSERT_EQ(host.reports.size(), 2u);
    // The extra cell adds one channel and a length of 10 to order 1: 70 / 3 = 23.3, with ratios 3
    // / 1 = 3.000 and 23.33 / 44.14 = 0.529.
    EXPECT_EQ(host.reports[0].text, top +
                                        "1\t3\t\t70.0\t\t23.3\t\t3.000\t\t0.529\r\n"
                                        "2\t1\t\t44.1\t\t44.1\t\tNo Data\t\tNo Data\r\n");
    // The north branch and the former trunk now form one channel: 30 + 44.1 = 74.1.
    EXPECT_EQ(host.reports[1].text, top + "1\t1\t\t74.1\t\t74.1\t\tNo Data\t\tNo Data\r\n");
}

TEST(NetworkStatisticsText, EmptyClassesAndEmptyTables) {
    const std::string top =
        "Network Statistics\r\n\r\nOrder\tNum of Channels\tTot Channel Len\t"
        "Avg Channel Len";
    EXPECT_EQ(networkStatisticsText({}, true), top + "\tBifurcation Ratio\tLength Ratio\r\n");
    EXPECT_EQ(networkStatisticsText({}, false), top + "\r\n");
    // A magnitude that no link has is listed with zeros.
    const std::vector<ClassStatistics> t = {{3, 30}, {0, 0}, {1, 14.142f}};
    EXPECT_EQ(networkStatisticsText(t, false),
              top + "\r\n1\t3\t\t30.0\t\t10.0\r\n2\t0\t\t0.0\t\t0.0\r\n3\t1\t\t14.1\t\t14.1\r\n");
}

// Three channels from the north-west, north and north-east meet at (3, 3)
// and run south to the edge.
Rows threeInOneDem() {
    // The arms stay apart until (3, 3). The three cells at 30 in the second row are level, so none
    // drains into another, and the top of the north arm falls 10 straight down against 10 / 1.414,
    // about 7.1, towards its diagonal neighbours.
    Rows d(6, std::vector<float>(5, 100.0f));
    d[0][0] = 40;
    d[1][1] = 30;  // NW arm: (1,1) -> (2,2) -> (3,3)
    d[0][2] = 40;
    d[1][2] = 30;  // N arm
    d[0][4] = 40;
    d[1][3] = 30;  // NE arm
    d[2][2] = 20;
    d[3][2] = 19;
    d[4][2] = 18;
    d[5][2] = 17;
    return d;
}

TEST_F(StreamAnalysisFiles, ThreeChannelsIntoOneCell) {
    const Rows dem = threeInOneDem();
    files(dem, streamsOf(dem));
    ASSERT_TRUE(run(Tool::Order, 1.0f, true));
    // Three inflows of order 1 raise the order by one step only, not by one for each extra inflow.
    // Magnitude adds them up instead, so it is 3 from the confluence to the edge.
    EXPECT_EQ(result()[3][2], 2.0f);
    ASSERT_TRUE(run(Tool::Magnitude, 1.0f, true));
    EXPECT_EQ(result()[2][2], 3.0f);
    EXPECT_EQ(result()[5][2], 3.0f);
    ASSERT_TRUE(run(Tool::LinkIndex));
    std::set<float> numbers;
    for (const auto& row : result())
        for (const float v : row)
            if (v != 0.0f) numbers.insert(v);
    // Three arms and one trunk. Only the set of numbers is checked here, not which link has which.
    EXPECT_EQ(numbers, (std::set<float>{1, 2, 3, 4}));
    ASSERT_EQ(host.reports.size(), 2u);
    // Strahler: three order-1 streams give one order-2 stream.
    EXPECT_NE(host.reports[0].text.find("\r\n1\t3\t\t"), std::string::npos);
    EXPECT_NE(host.reports[0].text.find("\r\n2\t1\t\t"), std::string::npos);
    // Shreve: magnitude 2 is listed empty, magnitude 3 has one link.
    EXPECT_NE(host.reports[1].text.find("\r\n2\t0\t\t0.0\t\t0.0\r\n3\t1\t\t"), std::string::npos);
}

TEST_F(StreamAnalysisFiles, GapsAndFlatsCutChannels) {
    // A straight channel down column 2 with a gap at row 3 and a flat
    // (code 0) at row 5: each piece starts again at 1 and is a link of its
    // own.
    Rows dem(8, std::vector<float>(3, 100.0f));
    // The fifth cell has the same height as the sixth and no lower neighbour, so it gets no
    // direction and ends its piece. The sixth still drains to 39 and begins a new one.
    const float col[8] = {50, 49, 48, 47, 40, 40, 39, 38};
    for (int r = 0; r < 8; ++r) dem[r][1] = col[r];
    // The limit is 60 because the top cell stands at exactly 50, which the default limit would
    // leave out.
    Rows s = streamsOf(dem, 60.0f);
    s[2][1] = 0.0f;
    files(dem, s);
    // Reads the output file at each call, so it shows the tool that ran last.
    const auto column = [&] {
        std::vector<float> got;
        for (const auto& row : result()) got.push_back(row[1]);
        return got;
    };
    for (const Tool t : {Tool::Order, Tool::Magnitude}) {
        ASSERT_TRUE(run(t));
        EXPECT_EQ(column(), (std::vector<float>{1, 1, 0, 1, 1, 1, 1, 1})) << nameOf(t);
    }
    ASSERT_TRUE(run(Tool::LinkIndex));
    // Two cells, the gap, two cells up to the flat, then three: numbers 1, 2 and 3 from top to
    // bottom.
    EXPECT_EQ(column(), (std::vector<float>{1, 1, 0, 2, 2, 3, 3, 3}));
}

// Plain Strahler order and Shreve magnitude in topological order (highest
// cells first), from the same pointer grid.
struct Oracle {
    Rows order, magnitude;
};
Oracle oracleOf(const BorderedGrid& dem, const Rows& streams) {
    const int rows = static_cast<int>(streams.size()), cols = static_cast<int>(streams[0].size());
    // The grids here are addressed (column, row) from 1 with a ring at 0 and at cols + 1 and rows
    // + 1, whereas Rows starts at 0 with the row first. Hence the - 1 wherever streams or the
    // results are indexed.
    PointerGrid p;
    p.allocate(0, cols + 1, 0, rows + 1, 0);
    calcD8Pointer(dem, "dem.dep", p, 0, rows + 1, 0, cols + 1, 1.0f);
    std::vector<std::pair<int, int>> cells;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (streams[r - 1][c - 1] == 1.0f) cells.emplace_back(c, r);
    // D8 flow leads to a lower cell, so from high to low every inflow of a cell has its final
    // values before the cell is reached. Cells of equal height do not drain into each other, so
    // their relative order has no effect.
    std::stable_sort(cells.begin(), cells.end(), [&](auto a, auto b) {
        return dem(a.first, a.second) > dem(b.first, b.second);
    });
    Oracle o{Rows(rows, std::vector<float>(cols, 0.0f)),
             Rows(rows, std::vector<float>(cols, 0.0f))};
    for (const auto& [c, r] : cells) {
        float m = 0, sum = 0;
        int n = 0, inflows = 0;
        for (int k = 0; k < 8; ++k) {
            const int nc = c + d8::dc[k], nr = r + d8::dr[k];
            // The ring has a pointer but no entry in streams, so its cells must be skipped before
            // the lookup below.
            if (nc < 1 || nc > cols || nr < 1 || nr > rows) continue;
            // Counts a neighbour only if it is a stream cell and its pointer is the one that leads
            // from direction k back into this cell.
            if (streams[nr - 1][nc - 1] != 1.0f || p(nc, nr) != d8::inflowCode[k]) continue;
            ++inflows;
            const float v = o.order[nr - 1][nc - 1];
            // m is the highest inflow order so far and n the number of inflows that have it.
            // Orders are at least 1, so the first inflow replaces the starting 0. Inflows of 1, 1
            // and 2 end with m = 2, n = 1 and give 2; inflows of 2, 1 and 2 end with n = 2 and
            // give 3.
            if (v > m) {
                m = v;
                n = 1;
            } else if (v == m) {
                ++n;
            }
            sum += o.magnitude[nr - 1][nc - 1];
        }
        // A cell without inflow is a source: both results are 1, not the 0 that m and sum still
        // hold.
        o.order[r - 1][c - 1] = inflows == 0 ? 1.0f : (n >= 2 ? m + 1 : m);
        o.magnitude[r - 1][c - 1] = inflows == 0 ? 1.0f : sum;
    }
    return o;
}

TEST_F(StreamAnalysisFiles, RandomNetworksMatchTheOraclesAndAgreeAcrossTools) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const int cols = 6;
        const BorderedGrid dem = roughDem(cols, 9, seed);
        std::mt19937 gen(seed);
        std::bernoulli_distribution on(0.7);
        // Taken for its shape only; the loop below overwrites each value. The oracle works from
        // the same rows as the tools, so the test does not depend on which cells the generator
        // picks.
        Rows s = rowsOf(dem);
        for (auto& row : s)
            for (float& v : row) v = on(gen) ? 1.0f : 0.0f;
        files(rowsOf(dem), s);
        const Oracle want = oracleOf(dem, s);
        ASSERT_TRUE(run(Tool::Order));
        const Rows order = result();
        EXPECT_EQ(order, want.order);
        ASSERT_TRUE(run(Tool::Magnitude));
        const Rows mag = result();
        EXPECT_EQ(mag, want.magnitude);
        ASSERT_TRUE(run(Tool::LinkIndex));
        const Rows link = result();
        // Order and magnitude are constant within each link; numbers run
        // 1..links without gaps.
        std::map<float, std::pair<float, float>> perLink;
        for (std::size_t r = 0; r < s.size(); ++r)
            for (int c = 0; c < cols; ++c) {
                if (s[r][c] != 1.0f) {
                    EXPECT_EQ(link[r][c], 0.0f);
                    continue;
                }
                ASSERT_GE(link[r][c], 1.0f);
                // Inserts only for a new number; otherwise it returns the stored pair, and the
                // cell has to agree with it.
                const auto [it, fresh] = perLink.try_emplace(link[r][c], order[r][c], mag[r][c]);
                if (!fresh) {
                    EXPECT_EQ(it->second.first, order[r][c]);
                    EXPECT_EQ(it->second.second, mag[r][c]);
                }
            }
        // The links are the source nodes and the link nodes of the
        // classification; exterior-link cells have magnitude 1, interior ones
        // more.
        fs::path classOut = dir / "cls.dep";
        ASSERT_TRUE(streamLinkClass(dir / "dem.dep", dir / "str.dep", classOut, 1.0f, false, 1.0f));
        const Rows cls = readRows("cls", cols);
        // Counts the cells of classes 3 and 4, the source and link nodes. Every link begins at one
        // such cell, so the count must equal the number of links that the index tool gave out.
        int nodes = 0;
        for (std::size_t r = 0; r < s.size(); ++r)
            for (int c = 0; c < cols; ++c) {
                if (cls[r][c] == 3.0f || cls[r][c] == 4.0f) ++nodes;
                if (cls[r][c] == 1.0f) {
                    EXPECT_EQ(mag[r][c], 1.0f);
                }
                if (cls[r][c] == 2.0f) {
                    EXPECT_GT(mag[r][c], 1.0f);
                }
            }
        EXPECT_EQ(perLink.size(), static_cast<std::size_t>(nodes));
        // A random image could hold no stream cell, and an empty map has no first or last entry to
        // read.
        if (!perLink.empty()) {
            EXPECT_EQ(perLink.begin()->first, 1.0f);
            // The map is sorted by number. With whole numbers, a first key of 1 and a last key
            // equal to the number of keys leave no room for a gap.
            EXPECT_EQ(perLink.rbegin()->first, static_cast<float>(perLink.size()));
        }
    }
}

// The watershed seeds' Strahler order and Shreve magnitude walk the same
// network: on every stream cell they equal the analysis tools' values. Off
// the network the seeds also label the cell a stream ends in (the seed of
// its watershed), which the tools leave 0.
TEST_F(StreamAnalysisFiles, TheWatershedSeedsOrderAndMagnitudeMatchTheToolsOnStreamCells) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const int cols = 7, rows = 9;
        const BorderedGrid dem = roughDem(cols, rows, seed);
        // The offset and the lower share of stream cells give other networks than the test above,
        // with more gaps in them.
        std::mt19937 gen(seed + 100);
        std::bernoulli_distribution on(0.6);
        Rows s = rowsOf(dem);
        for (auto& row : s)
            for (float& v : row) v = on(gen) ? 1.0f : 0.0f;
        files(rowsOf(dem), s);
        ASSERT_TRUE(run(Tool::Order));
        const Rows order = result();
        ASSERT_TRUE(run(Tool::Magnitude));
        const Rows mag = result();

        PointerGrid p;
        p.allocate(0, cols + 1, 0, rows + 1, 0);
        calcD8Pointer(dem, "dem.dep", p, 0, rows + 1, 0, cols + 1, 1.0f);
        // Both grids start as the stream image and are overwritten in place with the labels. Each
        // function needs its own copy, since the first result is no longer a stream image.
        BorderedGrid seedOrder = gridFromRows(s), seedMag = gridFromRows(s);
        strahlerOrder(p, seedOrder);
        shreveMagnitude(p, seedMag);
        const Rows so = rowsOf(seedOrder), sm = rowsOf(seedMag);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                if (s[r][c] != 1.0f) {
                    // Off the network only the tool's own 0 is checked; the seed grids are left
                    // out of the comparison there.
                    EXPECT_EQ(order[r][c], 0.0f);
                    continue;
                }
                EXPECT_EQ(so[r][c], order[r][c]) << c + 1 << "," << r + 1;
                EXPECT_EQ(sm[r][c], mag[r][c]) << c + 1 << "," << r + 1;
            }
    }
}

}  // namespace
}  // namespace kuv::test
