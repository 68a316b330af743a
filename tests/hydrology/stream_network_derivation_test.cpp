// The five network derivations on small image files: thresholds, the
// slope-area rule, the valley-cell windows, sizes that do not match, DEMs at
// the ring value and reads that fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "hydrology/stream_network_derivation.h"
#include "raster/message_texts.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// A DEM that falls south along column 2 (the valley) and has its outlet at
// the south edge; the sides fall towards the valley.
const Rows kValleyDem = {
    {9, 8, 9},
    {8, 7, 8},
    {7, 6, 7},
    {6, 5, 6},
};

// The fixture writes the input grids into the temporary directory under fixed names, runs one
// derivation on them and hands back its result. Tests then read "net" back with readRows and
// compare it with a grid written row by row, north first. Because the names are fixed, a second
// run in the same test overwrites the inputs and the output of the first. Messages and status
// texts pile up in host until host.clear() is called.
class StreamNetworkFiles : public ConditioningFiles {
  protected:
    fs::path out(const std::string& name = "net") { return dir / (name + ".dep"); }
    // Each call writes both inputs again, so a test can run it several times with other grids. The
    // result is the derivation's own return value; the network itself has to be read from "net".
    bool oandm(const Rows& sca, float threshold, float minLength, bool ln = false,
               const Rows& dem = kValleyDem) {
        writeDem("dem", dem);
        writeDem("sca", sca);
        fs::path o = out();
        return deriveNetOandM(dir / "dem.dep", dir / "sca.dep", o, 1.0f, threshold, minLength, ln);
    }
    // The channel rule compares v = SCA * tan(slope)^alpha with the threshold, the slope in
    // degrees. minLength stands last here so that most tests can leave it out, but the derivation
    // takes it before ln; keep the two orders apart when adding arguments.
    bool montgomery(const Rows& sca, const Rows& slope, float threshold, float alpha,
                    bool ln = false, const Rows& dem = kValleyDem, float minLength = 0.0f) {
        writeDem("dem", dem);
        writeDem("sca", sca);
        writeDem("slope", slope);
        fs::path o = out();
        return deriveNetMontgomery(dir / "dem.dep", dir / "sca.dep", dir / "slope.dep", o, 1.0f,
                                   threshold, alpha, minLength, ln);
    }
    // Every status event is listed, and clearing the status shows up as an empty text. That is why
    // the expected lists below end in "".
    std::vector<std::string> statusTexts() const {
        std::vector<std::string> t;
        for (const auto& e : host.statusEvents) t.push_back(e.text);
        return t;
    }
};

// The arguments are columns first, while Rows is indexed row first: filled(3, 4, 7) gives four
// rows of three cells.
Rows filled(int cols, int rows, float v) {
    return Rows(static_cast<std::size_t>(rows),
                std::vector<float>(static_cast<std::size_t>(cols), v));
}

TEST_F(StreamNetworkFiles, OandMMarksCellsReachingTheThreshold) {
    // Column 2 holds 5, 6, 7 and 9, and the largest value beside it is 2. With a threshold of 5
    // the top cell sits exactly on the limit, so the test also fixes that reaching the threshold
    // is enough.
    const Rows sca = {{1, 5, 1}, {1, 6, 2}, {1, 7, 1}, {2, 9, 1}};
    ASSERT_TRUE(oandm(sca, 5.0f, 0.0f));
    EXPECT_EQ(readRows("net", 3), (Rows{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
    // The plain network: no erase texts; the status is cleared at the end.
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{"Running: Derive stream network)", ""}));
    EXPECT_FALSE(host.statusVisible());
    const auto lines = headerLines("net");
    // An assertion rather than an expectation, since lines[8] is read below and a shorter header
    // would be read past its end.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "min:     0");
    EXPECT_EQ(lines[1], "max:     1");
    EXPECT_EQ(lines[8], "data type:\tfloat");
}

TEST_F(StreamNetworkFiles, OandMErasesShortStreamsOnlyWithAPositiveMinimum) {
    // A side stream of one cell joins the valley at row 2.
    const Rows sca = {{0, 9, 0}, {9, 9, 0}, {0, 9, 0}, {0, 9, 0}};
    const Rows dem = {{9, 8, 9}, {7.5f, 7, 8}, {7, 6, 7}, {6, 5, 6}};
    // The expected grid is given in SCA values and turned into 0 and 1 in the loop. Minimums of 0
    // and -3 must skip the erasing passes altogether. A minimum of 1 runs them but keeps the
    // one-cell side stream; a minimum of 2 removes it and leaves the longer valley whole.
    struct Case {
        float minLength;
        Rows expected;
        bool eraseTexts;
    } cases[] = {
        {0.0f, sca, false},
        {-3.0f, sca, false},
        {1.0f, sca, true},
        {2.0f, {{0, 9, 0}, {0, 9, 0}, {0, 9, 0}, {0, 9, 0}}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.minLength);
        // Status events add up over runs. Without clearing them, a case that erases would leave
        // its pass text behind and a later case that must not erase would seem to have done so.
        host.clear();
        ASSERT_TRUE(oandm(sca, 1.0f, k.minLength, false, dem));
        Rows expected = k.expected;
        // With a threshold of 1 the SCA values of 9 become 1 and the zeros stay 0, which is how
        // the network file stores them.
        for (auto& row : expected)
            for (float& v : row) v = v > 0 ? 1.0f : 0.0f;
        EXPECT_EQ(readRows("net", 3), expected);
        const auto texts = statusTexts();
        const bool erased = std::find(texts.begin(), texts.end(),
                                      "Running: Erase short streams (Pass 1 of 2)") != texts.end();
        EXPECT_EQ(erased, k.eraseTexts);
    }
}

TEST_F(StreamNetworkFiles, OandMHonoursLnAnswer) {
    // ln values: 1.6 stands for about 4.95, 1.61 for about 5.002.
    const Rows sca = {{1.6f, 1.61f, 0}, {0, 1.61f, 0}, {0, 1.61f, 0}, {0, 1.61f, 0}};
    // With ln set, the threshold is compared with e to the power of the cell: 1.6 stays below 5
    // and 1.61 passes it. The zeros stand for an SCA of 1 and stay unmarked too.
    ASSERT_TRUE(oandm(sca, 5.0f, 0.0f, true));
    EXPECT_EQ(readRows("net", 3), (Rows{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
    // The same grid without ln is compared as it stands. The cell of 1.6 now equals the threshold,
    // both being the same float, and joins the network.
    ASSERT_TRUE(oandm(sca, 1.6f, 0.0f, false));
    EXPECT_EQ(readRows("net", 3), (Rows{{1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
}

// Every case names an existing image, "old", as its output. It is filled with sevens first, so a
// run that touched its output before refusing would be noticed.
TEST_F(StreamNetworkFiles, RefusalsWriteNothing) {
    writeDem("old", filled(3, 4, 7));
    // The slope grid stays empty in the O'Callaghan and Mark cases, which take none. The two ring
    // cases cover both a DEM value of exactly 999999 and one above it, 1e7, the latter in the last
    // cell of the grid.
    struct Case {
        const char* what;
        Rows dem, sca, slope;
        bool montgomery;
        const char* message;
    } cases[] = {
        {"O'Callaghan and Mark, DEM of other size",
         filled(3, 3, 1),
         filled(3, 4, 1),
         {},
         false,
         "Rows and cols do not match."},
        {"Montgomery, DEM of other size", filled(4, 4, 1), filled(3, 4, 1), filled(3, 4, 1), true,
         "Rows and cols do not match."},
        {"Montgomery, slope of other size", kValleyDem, filled(3, 4, 1), filled(2, 4, 1), true,
         "Rows and cols do not match."},
        {"O'Callaghan and Mark, DEM at the ring",
         {{1, 2, 999999}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
         filled(3, 4, 1),
         {},
         false,
         kRingReached},
        {"Montgomery, DEM at the ring",
         {{1, 2, 3}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1e7f}},
         filled(3, 4, 1),
         filled(3, 4, 1),
         true,
         kRingReached},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case must give exactly one message, so those of the case before have to go.
        host.clear();
        writeDem("dem", k.dem);
        writeDem("sca", k.sca);
        // An O'Callaghan and Mark case has no slope rows to write.
        if (k.montgomery) writeDem("slope", k.slope);
        fs::path o = dir / "old.dep";
        const bool ok =
            k.montgomery ? deriveNetMontgomery(dir / "dem.dep", dir / "sca.dep", dir / "slope.dep",
                                               o, 1.0f, 1.0f, 1.0f, 0.0f, false)
                         : deriveNetOandM(dir / "dem.dep", dir / "sca.dep", o, 1.0f, 1.0f, 0.0f);
        EXPECT_FALSE(ok);
        // Stops the test here if there is no message, because messages[0] is read next.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, k.message);
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        // The sevens are still there, so the refusal left the earlier image untouched.
        EXPECT_EQ(readRows("old", 3), filled(3, 4, 7));
    }
}

TEST_F(StreamNetworkFiles, FailedReadsWriteNothing) {
    writeDem("dem", kValleyDem);
    writeDem("broken", kValleyDem);
    // Only the data file is removed. The header "broken.dep" stays, so the file seems to exist and
    // the failure comes when its cells are read.
    fs::remove(dir / "broken.kuv");
    using Run = bool (*)(const fs::path&, fs::path&);
    // These three derivations take nothing but a DEM and an output path, so one function pointer
    // type fits them all and one loop can run them.
    const std::pair<const char*, Run> valley[] = {
        {"Peuker and Douglas", deriveNetPandD},
        {"Douglas", deriveNetDouglas},
        {"Johnston and Rosenfeld", deriveNetJandR},
    };
    for (const auto& [what, run] : valley) {
        SCOPED_TRACE(what);
        host.clear();
        // Run takes the output path by non-const reference, so a named variable is needed; the
        // temporary that out() returns would not bind to it.
        fs::path o = out();
        EXPECT_FALSE(run(dir / "broken.dep", o));
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>{kFileNotRead});
        EXPECT_FALSE(exists("net.dep"));
    }
    // Drops the last valley method's message, so that the list checked below holds only those of
    // the next two runs.
    host.clear();
    fs::path o = out();
    // Here the DEM can be read and the second input, the SCA, cannot. In the Montgomery call after
    // it the DEM serves as SCA as well, and only the slope, the last input, fails.
    EXPECT_FALSE(deriveNetOandM(dir / "dem.dep", dir / "broken.dep", o, 1, 1, 0));
    EXPECT_FALSE(deriveNetMontgomery(dir / "dem.dep", dir / "dem.dep", dir / "broken.dep", o, 1, 1,
                                     1, 0, false));
    // One message for each failed run: a failed read is reported once and ends the run.
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kFileNotRead, kFileNotRead}));
    EXPECT_FALSE(exists("net.dep"));
}

TEST_F(StreamNetworkFiles, MontgomeryChannelsRunDownTheWholePath) {
    // Only the head at (2, 1) reaches the threshold; its path runs down the
    // valley to the outlet; nothing upstream or beside it is marked.
    const Rows sca = {{1, 100, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    const Rows slope = filled(3, 4, 45);
    // With alpha 0 the slope term is 1, so v at the head is 100 * 1, exactly the threshold. The
    // other cells have v = 1 and can be marked only as part of a path.
    ASSERT_TRUE(montgomery(sca, slope, 100.0f, 0.0f));
    EXPECT_EQ(readRows("net", 3), (Rows{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{"Running: Derive stream network", ""}));

    const Rows midSca = {{1, 1, 1}, {1, 1, 1}, {1, 50, 1}, {1, 1, 1}};
    // The channel now starts halfway down: v at (2, 3) is 50 * tan(45°) = 50, above 40. Rows 1 and
    // 2 lie upstream of it and stay 0.
    ASSERT_TRUE(montgomery(midSca, slope, 40.0f, 1.0f));
    EXPECT_EQ(readRows("net", 3), (Rows{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}}));
}

TEST_F(StreamNetworkFiles, MontgomerySlopeAreaValues) {
    // The tested cell is the south-west corner, which no other cell drains
    // into; every other cell has an SCA that starts no channel at these
    // thresholds, or only channels whose paths miss the corner.
    const double t90 = std::tan(90 * 0.017453277777777776);
    // The factor is slightly smaller than pi / 180, so 90 degrees ends about 1.3e-6 short of a
    // right angle and the tangent is finite, about 753,700. The "90 degrees" case below relies on
    // this with its threshold of 753000.
    ASSERT_GT(t90, 753000.0);
    ASSERT_LT(t90, 754500.0);
    // The table probes v = SCA * tan(slope)^alpha at its limits. A slope of -10 has a negative
    // tangent: alpha 0.5 gives no number, which starts no channel even at -1e30, while alpha 2
    // gives about 0.031 * 1000 = 31, above 1. Slope 0 with alpha -1 would be a division by zero
    // and must start none. An ln SCA of 200 is too large for a float, yet must start one.
    struct Case {
        const char* what;
        float sca, slope, alpha, threshold;
        bool ln;
        bool starts;
    } cases[] = {
        {"v equal to the threshold", 4, 45, 0, 4, false, true},
        {"v just below the threshold", 4, 45, 0, 4.0001f, false, false},
        {"slope 0, alpha above 0: v = 0", 1000, 0, 1, 0.001f, false, false},
        {"slope 0, alpha above 0, threshold 0", 1000, 0, 1, 0, false, true},
        {"alpha 0 with slope 0: 0^0 = 1", 7, 0, 0, 7, false, true},
        {"an ln SCA of 0 stands for 1", 0, 45, 1, 0.9999f, true, true},
        {"an ln SCA of 0 stands for 1, not more", 0, 45, 1, 1.01f, true, false},
        {"90 degrees", 1, 90, 1, 753000, false, true},
        {"negative slope, fractional alpha", 1000, -10, 0.5f, -1e30f, false, false},
        {"negative slope, whole alpha", 1000, -10, 2, 1, false, true},
        {"slope 0, negative alpha", 1000, 0, -1, -1e30f, false, false},
        {"an SCA overflowing to infinity", 200, 45, 1, 1e30f, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const float rest = k.ln ? -50.0f : 0.0f;  // never starts a channel
        // The corner is the only cell that changes from case to case: sca[3][0] and slope[3][0]
        // are the fourth row and first column.
        Rows sca = filled(3, 4, rest);
        sca[3][0] = k.sca;
        Rows slope = filled(3, 4, 45);
        slope[3][0] = k.slope;
        ASSERT_TRUE(montgomery(sca, slope, k.threshold, k.alpha, k.ln));
        const Rows got = readRows("net", 3);
        // Only the corner is compared. At a threshold of 0 the cells with an SCA of 0 reach it as
        // well and can start channels of their own.
        EXPECT_EQ(got[3][0], k.starts ? 1.0f : 0.0f);
    }
}

TEST_F(StreamNetworkFiles, ExtentComesFromTheDem) {
    writeDem("dem", kValleyDem);
    // The same size with another extent.
    writeImageFile(dir / "sca.dep", 3, 4, std::vector<float>(12, 9.0f), 10.0);
    fs::path o = out();
    ASSERT_TRUE(deriveNetOandM(dir / "dem.dep", dir / "sca.dep", o, 1.0f, 1.0f, 0.0f));
    const auto netLines = headerLines("net");
    const auto demLines = headerLines("dem");
    for (int i = 2; i < 8; ++i) EXPECT_EQ(netLines[i], demLines[i]);
}

TEST_F(StreamNetworkFiles, ValleyMethods) {
    using Run = bool (*)(const fs::path&, fs::path&);
    // Douglas and Johnston and Rosenfeld need a cell strictly lower than both cells of an opposite
    // pair, so equal heights mark nothing. In the edge and diagonal grid, (1, 2) = 1 lies below 5
    // and 5 to its north and south. (3, 3) = 5 has a lower cell to its east and to its south, but
    // 9 to its north-east and south-west, so Douglas alone marks it.
    struct Case {
        const char* what;
        Run run;
        Rows dem, expected;
    } cases[] = {
        {"Peuker and Douglas, all equal",
         deriveNetPandD,
         filled(4, 3, 5),
         {{0, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
        {"Douglas, all equal", deriveNetDouglas, filled(4, 3, 5), filled(4, 3, 0)},
        {"Johnston and Rosenfeld, all equal", deriveNetJandR, filled(4, 3, 5), filled(4, 3, 0)},
        {"Peuker and Douglas, inner pit",
         deriveNetPandD,
         {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}},
         {{0, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
        {"Douglas, inner pit",
         deriveNetDouglas,
         {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}},
         {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"Johnston and Rosenfeld, inner pit",
         deriveNetJandR,
         {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}},
         {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        // A V valley falling north to south in column 3.
        // Peuker and Douglas keeps the southern row: no window reaches below it.
        {"Peuker and Douglas, V valley",
         deriveNetPandD,
         {{9, 8, 7, 8, 9}, {8, 7, 6, 7, 8}, {7, 6, 5, 6, 7}, {6, 5, 4, 5, 6}},
         {{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {1, 1, 1, 1, 1}}},
        {"Douglas, V valley",
         deriveNetDouglas,
         {{9, 8, 7, 8, 9}, {8, 7, 6, 7, 8}, {7, 6, 5, 6, 7}, {6, 5, 4, 5, 6}},
         {{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}}},
        {"Johnston and Rosenfeld, V valley",
         deriveNetJandR,
         {{9, 8, 7, 8, 9}, {8, 7, 6, 7, 8}, {7, 6, 5, 6, 7}, {6, 5, 4, 5, 6}},
         {{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}}},
        // Edges: a first-column cell qualifies only along north-south, a
        // corner never; a diagonal line counts for Douglas only.
        {"Douglas, edge and diagonal",
         deriveNetDouglas,
         {{5, 9, 9, 1}, {1, 5, 9, 9}, {5, 9, 5, 1}, {9, 9, 1, 1}},
         {{0, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}},
        {"Johnston and Rosenfeld, edge and diagonal",
         deriveNetJandR,
         {{5, 9, 9, 1}, {1, 5, 9, 9}, {5, 9, 5, 1}, {9, 9, 1, 1}},
         {{0, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        host.clear();
        writeDem("dem", k.dem);
        fs::path o = out();
        ASSERT_TRUE(k.run(dir / "dem.dep", o));
        const int cols = static_cast<int>(k.dem[0].size());
        EXPECT_EQ(readRows("net", cols), k.expected);
        // The whole list is compared: both texts must come once, in this order, and the status
        // must be cleared at the end.
        EXPECT_EQ(statusTexts(),
                  (std::vector<std::string>{"Running: Derive stream network (pre-processing)",
                                            "Running: Derive stream network", ""}));
        // Elevations in feet give the same network.
        Rows feet = k.dem;
        // Multiplying by one positive factor keeps the order of the heights in these grids, and
        // equal cells stay equal.
        for (auto& row : feet)
            for (float& v : row) v = v * 3.2808f;
        writeDem("feet", feet);
        fs::path of = out("netFeet");
        ASSERT_TRUE(k.run(dir / "feet.dep", of));
        EXPECT_EQ(readRows("netFeet", cols), k.expected);
    }
}

}  // namespace
}  // namespace kuv::test
