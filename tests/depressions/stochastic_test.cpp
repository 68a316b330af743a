// Stochastic depression analysis: the error table and its draw, the
// Gaussian error filter against a plain transcription, the realization
// fill's cases, and the run procedure on small DEMs with a seeded host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "depressions/error_filter.h"
#include "depressions/error_table.h"
#include "depressions/realization_fill.h"
#include "depressions/run_stochastic.h"
#include "host/recording_host.h"
#include "support/test_support.h"
#include "support/working_folder.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

TEST(NormalErrorTable, TheTableForAnRmseOfOne) {
    const NormalErrorTable t = normalErrorTable(1.0f);
    EXPECT_EQ(t.x[1], -4.0f);
    EXPECT_NEAR(t.x[2] - t.x[1], 0.016032f, 1e-6);
    EXPECT_EQ(t.p[1], 0.00003f);
    EXPECT_EQ(t.p[500], static_cast<float>(0.99994 + 0.00003));
    EXPECT_EQ(t.first[1], 1);
    EXPECT_EQ(t.last[10], 500);
    // The draw: the row before the first row of the band with p >= u,
    // which a scan from row 1 finds too.
    for (std::uint32_t k = 0; k < (1u << 24); k += 4099) {
        const float r = static_cast<float>(k) / 16777216.0f;
        const double u = 0.00003 + 0.99994 * static_cast<double>(r);
        int j = 1;
        while (static_cast<double>(t.p[j]) < u) ++j;
        ASSERT_EQ(drawNormalError(t, r), t.x[j - 1]) << r;
    }
}

// The filter as written: weights, mirror and the window sum cell by cell.
BorderedGrid plainFilter(int h, const BorderedGrid& image, int cols, int rows) {
    const double sigma = h / 4.0;
    std::vector<float> kernel;
    float total = 0.0f;
    for (int i = -h; i <= h; ++i)
        for (int j = -h; j <= h; ++j) {
            const double d = std::sqrt(static_cast<double>(i * i + j * j));
            kernel.push_back(static_cast<float>(std::exp(-(d * d) / ((2 * sigma) * (2 * sigma))) /
                                                std::sqrt((2 * 3.141592654) * (sigma * sigma))));
            total += kernel.back();
        }
    const auto mirrored = [&](int c, int r) {
        if (c < 0) c = -c;
        if (c > cols - 1) c = 2 * (cols - 1) - c;
        if (r < 0) r = -r;
        if (r > rows - 1) r = 2 * (rows - 1) - r;
        return image(c, r);
    };
    BorderedGrid out(0, cols - 1, 0, rows - 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            float s = 0.0f;
            std::size_t k = 0;
            for (int i = -h; i <= h; ++i)
                for (int j = -h; j <= h; ++j) {
                    const float w = kernel[k++] / total;
                    const float term = mirrored(c + i, r + j) * w;
                    s = s + term;
                }
            out(c, r) = s;
        }
    return out;
}

TEST(GaussianFilter, TheWindowSumsFollowThePlainRuleBitForBit) {
    std::mt19937 gen(8);
    for (int h : {2, 4, 7}) {
        StochasticState state;
        state.numCols = 23;
        state.numRows = 11;
        BorderedGrid image = stochasticFrame(state);
        for (std::size_t i = 0; i < image.size(); ++i) image.data()[i] = uniformSingle(gen) * 100;
        const BorderedGrid before = image;
        BorderedGrid out(0, 22, 0, 10);
        gaussianFilter(static_cast<std::uint8_t>(h), out, image, state);
        const BorderedGrid plain = plainFilter(h, image, 23, 11);
        float lo = plain(0, 0), hi = lo;
        for (int r = 0; r < 11; ++r)
            for (int c = 0; c < 23; ++c) {
                ASSERT_EQ(out(c, r), plain(c, r)) << h << " " << c << "," << r;
                lo = std::min(lo, plain(c, r));
                hi = std::max(hi, plain(c, r));
            }
        EXPECT_EQ(state.filterMin, lo);
        EXPECT_EQ(state.filterMax, hi);
        EXPECT_TRUE(std::equal(image.data(), image.data() + image.size(), before.data()));
    }
}

TEST(GaussianFilter, ASingleOneGivesTheNormalisedWindow) {
    const std::pair<int, float> centres[] = {{2, 0.3183f}, {4, 0.0798f}, {7, 0.0261f}};
    for (const auto& [h, centre] : centres) {
        StochasticState state;
        state.numCols = state.numRows = 2 * h + 3;
        BorderedGrid image = stochasticFrame(state);
        image(h + 1, h + 1) = 1.0f;
        BorderedGrid out(0, state.numCols - 1, 0, state.numRows - 1);
        gaussianFilter(static_cast<std::uint8_t>(h), out, image, state);
        EXPECT_NEAR(out(h + 1, h + 1), centre, 5e-5) << h;
        if (h == 2) {
            EXPECT_NEAR(out(h + 2, h + 1), 0.1171f, 5e-5);
            EXPECT_NEAR(out(h + 2, h + 2), 0.0431f, 5e-5);
        }
    }
    // A constant field stays constant.
    StochasticState state;
    state.numCols = state.numRows = 9;
    BorderedGrid image = stochasticFrame(state, 3.0f);
    BorderedGrid out(0, 8, 0, 8);
    gaussianFilter(2, out, image, state);
    EXPECT_NEAR(state.filterMax, 3.0f, 1e-5);
    EXPECT_NEAR(state.filterMin, 3.0f, 1e-5);
}

StochasticState stateFor(const std::vector<std::vector<float>>& rows, BorderedGrid& z,
                         float headerMax = 50.0f) {
    StochasticState s;
    s.numRows = static_cast<int>(rows.size());
    s.numCols = static_cast<int>(rows[0].size());
    s.headerMax = headerMax;
    z = stochasticFrame(s, 999999.0f);
    s.maskGrid = stochasticFrame(s);
    for (int r = 0; r < s.numRows; ++r)
        for (int c = 0; c < s.numCols; ++c) {
            z(c, r) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            s.maskGrid(c, r) = 1.0f;
        }
    return s;
}

TEST(RealizationFill, APitTakesItsOutletsLevel) {
    BorderedGrid z;
    StochasticState s = stateFor({{5, 5, 5, 5}, {5, 1, 4, 5}, {5, 5, 3, 5}}, z);
    s.includeFlats = false;
    fillRealization(z, s);
    // The 3 is on the edge: the 4 drains over it, and the pit takes the
    // level of its lowest neighbour, the 3.
    EXPECT_EQ(s.waterSurface(1, 1), 3.0f);
    EXPECT_EQ(s.waterSurface(2, 1), 4.0f);
    EXPECT_EQ(s.waterSurface(2, 2), 3.0f);
    s.includeFlats = true;
    fillRealization(z, s);
    EXPECT_EQ(s.waterSurface(1, 1), 3.0f + 0.00001f);
    EXPECT_EQ(s.waterSurface(2, 1), 4.0f);
    // A mask 0 on the pit makes it an outlet.
    s.maskGrid(1, 1) = 0.0f;
    s.includeFlats = false;
    fillRealization(z, s);
    EXPECT_EQ(s.waterSurface(1, 1), 1.0f);
}

TEST(RealizationFill, ACellJustAboveItsOutletIsNotLoweredBelowItself) {
    // The centre stands 0.000005 above the edge cell it drains to, less
    // than the increment 0.00001.
    BorderedGrid z;
    StochasticState s = stateFor({{9, 9, 9}, {9, 2.000005f, 2}, {9, 9, 9}}, z);
    s.includeFlats = false;
    fillRealization(z, s);
    EXPECT_EQ(s.waterSurface(1, 1), z(1, 1));
    s.includeFlats = true;
    fillRealization(z, s);
    EXPECT_GT(s.waterSurface(1, 1), z(1, 1));
}

TEST(RealizationFill, SkippingUnchangedCellsGivesThePlainScansResult) {
    std::mt19937 gen(17);
    for (int round = 0; round < 12; ++round) {
        const int cols = 20 + round * 3, rows = 15 + round * 2;
        StochasticState s;
        s.numCols = cols;
        s.numRows = rows;
        s.headerMax = round % 3 == 0 ? 1500.0f : 50.0f;
        s.includeFlats = round % 2 == 0;
        BorderedGrid z = stochasticFrame(s, 999999.0f);
        s.maskGrid = stochasticFrame(s);
        std::uniform_int_distribution<int> level(0, 6);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Quantised noise: pits, flats and ties.
                z(c, r) = static_cast<float>(level(gen)) * (round % 4 == 1 ? 0.00001f : 0.5f);
                s.maskGrid(c, r) = (round % 5 == 2 && (c * 7 + r * 3) % 29 == 0) ? 0.0f : 1.0f;
            }
        fillRealization(z, s, false);
        const BorderedGrid plain = s.waterSurface;
        fillRealization(z, s, true);
        ASSERT_TRUE(std::equal(plain.data(), plain.data() + plain.size(), s.waterSurface.data()))
            << "round " << round;
    }
}

// The scans that pass over rows and columns without changed cells against
// the plain scans, on shapes where the marks run out early or never: a row,
// a column, a grid all flat, depressions nested ten deep, a noisy terrain
// with a mask of outlets, with and without the flat increments.
TEST(RealizationFill, PassingOverUnchangedRowsAndColumnsGivesThePlainScansResult) {
    struct Shape {
        const char* name;
        int cols, rows;
        std::function<float(int, int)> z;
    };
    std::mt19937 gen(20102);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> rough(90 * 70);
    for (float& v : rough) v = noise(gen);
    const std::vector<Shape> shapes = {
        {"one row", 40, 1, [](int c, int) { return static_cast<float>((c * 7) % 5); }},
        {"one column", 1, 40, [](int, int r) { return static_cast<float>((r * 3) % 4); }},
        {"a 2 x N strip", 37, 2, [](int c, int r) { return static_cast<float>((c + r) % 3); }},
        {"all flat", 33, 27, [](int, int) { return 5.0f; }},
        // Ten rims, each 1 lower than the one outside it, with a pit
        // inside each ring: depressions nested ten deep.
        {"nested ten deep", 43, 43,
         [](int c, int r) {
             const int ring = std::max(std::abs(c - 21), std::abs(r - 21));
             const float rim = ring % 2 == 0 ? 20.0f - ring / 2 : 0.0f;
             return ring % 2 == 0 ? rim : 20.0f - ring / 2 - 11.0f;
         }},
        {"noisy slope", 90, 70,
         [&rough](int c, int r) {
             return 0.05f * static_cast<float>(c + 2 * r) +
                    rough[static_cast<std::size_t>(r * 90 + c)];
         }},
        {"long corridor", 1700, 3,
         [](int c, int r) { return r == 1 ? 10.0f + 0.5f * static_cast<float>(c % 900) : 900.0f; }},
    };
    for (const Shape& sh : shapes)
        for (int variant = 0; variant < 4; ++variant) {
            StochasticState s;
            s.numCols = sh.cols;
            s.numRows = sh.rows;
            s.headerMax = variant % 2 == 0 ? 50.0f : 1500.0f;
            s.includeFlats = variant < 2;
            BorderedGrid z = stochasticFrame(s, 999999.0f);
            s.maskGrid = stochasticFrame(s);
            for (int r = 0; r < sh.rows; ++r)
                for (int c = 0; c < sh.cols; ++c) {
                    z(c, r) = sh.z(c, r);
                    s.maskGrid(c, r) = (variant == 3 && (c * 5 + r * 11) % 37 == 0) ? 0.0f : 1.0f;
                }
            fillRealization(z, s, false);
            const BorderedGrid plain = s.waterSurface;
            fillRealization(z, s, true);
            ASSERT_TRUE(
                std::equal(plain.data(), plain.data() + plain.size(), s.waterSurface.data()))
                << sh.name << ", variant " << variant;
        }
}

TEST(RealizationFill, ALongRampEndsOnTheGround) {
    // A ramp of 2,000 cells rising from the west edge in a corridor.
    std::vector<std::vector<float>> rows(3, std::vector<float>(2002, 9000.0f));
    for (int c = 0; c < 2002; ++c) rows[1][static_cast<std::size_t>(c)] = 10.0f + c;
    BorderedGrid z;
    StochasticState s = stateFor(rows, z, 9000.0f);
    fillRealization(z, s);
    for (int c = 0; c < 2002; ++c) ASSERT_EQ(s.waterSurface(c, 1), z(c, 1)) << c;
}

class Stochastic : public ::testing::Test {
  protected:
    Stochastic() {
        host.setWorkingDirectory(dir.path());
        host.seedRandom(42);
        // A bowl of 12 × 10 cells, deepest in its middle.
        std::vector<float> v;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 12; ++c)
                v.push_back(static_cast<float>(std::abs(c - 6) + std::abs(r - 5)));
        writeImageFile(dir / "dem.dep", 12, 10, v);
        std::vector<float> slope;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 12; ++c) slope.push_back(static_cast<float>(100 * c));
        writeImageFile(dir / "slope.dep", 12, 10, slope);
    }
    StochasticOptions ready() {
        StochasticOptions o;
        o.demName = "dem";
        o.outputName = "prob";
        o.realizationsText = "5";
        return o;
    }
    std::vector<float> image(const std::string& name) { return readDataFile(dir / name); }
    TempDir dir;
    RecordingHost host;
    ScopedHost scope{host};
};

TEST_F(Stochastic, ProbabilitiesAreMultiplesOfOneOverNAndTheEdgeIsZero) {
    for (const char* degree : {"none", "low"}) {
        StochasticOptions o = ready();
        o.degree = degree;
        o.useThreshold = false;
        ASSERT_TRUE(runStochasticAnalysis(o)) << ::testing::PrintToString(host.messageTexts());
        EXPECT_TRUE(host.growingReports.empty());
        const std::vector<float> p = image("prob.kuv");
        ASSERT_EQ(p.size(), 120u);
        bool some = false;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 12; ++c) {
                const float v = p[static_cast<std::size_t>(r * 12 + c)];
                if (r == 0 || r == 9 || c == 0 || c == 11) {
                    EXPECT_EQ(v, 0.0f);
                }
                EXPECT_EQ(std::nearbyint(v * 5.0f), v * 5.0f) << v;
                some = some || v > 0.0f;
            }
        EXPECT_TRUE(some) << degree;
        // Five realizations: the progress reached 1 at the fifth.
        EXPECT_NE(std::find(host.progressValues.begin(), host.progressValues.end(), 1.0f),
                  host.progressValues.end());
        host.clear();
    }
}

TEST_F(Stochastic, TheReportGrowsAndTheFirstDifferenceIsOne) {
    StochasticOptions o = ready();
    o.thresholdText = "-1";
    o.demName = "dem";
    ASSERT_TRUE(runStochasticAnalysis(o));
    ASSERT_EQ(host.growingReports.size(), 1u);
    const auto& rep = host.growingReports[0];
    EXPECT_EQ(rep.title, "Stochastic Depression Analysis Results");
    EXPECT_EQ(rep.size.widthTwips, 7275);
    const std::string head =
        "DEM Name: dem\r\nError mean value: 0\r\nError standard deviation: 1\r\n"
        "Degree of autocorrelation: low\r\nConvergence summary\r\nRealization\tNum Cells\tRMSD\r\n";
    EXPECT_EQ(rep.text.substr(0, head.size()), head);
    const std::string rest = rep.text.substr(head.size());
    EXPECT_EQ(rest.substr(0, 3), "1\t\t");
    EXPECT_NE(rest.find("\t\t1.00000\r\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("\r\n\r\nStochastic analysis stopped after: 5 realizations\r\n"
                        "Root-mean-sqare-difference between realizations: "),
              std::string::npos)
        << rest;
    EXPECT_NE(rest.find(" min\r\n"), std::string::npos);
    EXPECT_NE(rest.find("Completion Time: 0.0"), std::string::npos) << rest;
}

TEST_F(Stochastic, ThresholdsEndTheLoop) {
    // A threshold of 1 ends after the first realization; a DEM without
    // depressions ends there too, with an image of zeros.
    StochasticOptions o = ready();
    o.thresholdText = "1";
    ASSERT_TRUE(runStochasticAnalysis(o));
    EXPECT_NE(host.growingReports.at(0).text.find("stopped after: 1 realizations"),
              std::string::npos);
    host.clear();
    o = ready();
    o.demName = "slope";
    o.degree = "none";
    o.rmseText = "0.001";
    o.includeFlats = false;
    ASSERT_TRUE(runStochasticAnalysis(o));
    EXPECT_NE(host.growingReports.at(0).text.find("1\t\t0\t\t0.00000\r\n"), std::string::npos)
        << host.growingReports.at(0).text;
    EXPECT_EQ(image("prob.kuv"), std::vector<float>(120, 0.0f));
}

TEST_F(Stochastic, TheDepthImageIsNamedFromTheOutput) {
    StochasticOptions o = ready();
    o.depthInSink = true;
    o.useThreshold = false;
    o.outputName = "prob.dep";
    ASSERT_TRUE(runStochasticAnalysis(o));
    EXPECT_TRUE(fs::exists(dir / "prob_depth_in_dep.dep"));
    EXPECT_EQ(depthImagePath("/x/out.DEP"), fs::path("/x/out_depth_in_dep.dep"));
    EXPECT_EQ(depthImagePath("/x/out"), fs::path("/x/out_depth_in_dep.dep"));
}

// A pair made elsewhere, dem.DEP over dem.kuv, and an output named like it:
// the first image replaces the pair (and dem.DEP with it), and the depth
// image still has its template, read before the first write.
TEST_F(Stochastic, AnOutputNamedLikeTheDemKeepsTheTemplateForTheDepthImage) {
    fs::rename(dir / "dem.dep", dir / "dem.DEP");
    const std::string demHeader = test::readTextFile(dir / "dem.DEP");
    StochasticOptions o = ready();
    o.demName = "dem.DEP";
    o.outputName = "dem";
    o.depthInSink = true;
    o.useThreshold = false;
    ASSERT_TRUE(runStochasticAnalysis(o)) << ::testing::PrintToString(host.messageTexts());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(fs::exists(dir / "dem.DEP"));
    const auto lines3to8 = [](const std::string& header) {
        const std::size_t first = header.find("north:");
        return header.substr(first, header.find("data type:") - first);
    };
    EXPECT_EQ(lines3to8(test::readTextFile(dir / "dem.dep")), lines3to8(demHeader));
    EXPECT_EQ(lines3to8(test::readTextFile(dir / "dem_depth_in_dep.dep")), lines3to8(demHeader));
    EXPECT_EQ(image("dem.kuv").size(), 120u);
    EXPECT_EQ(image("dem_depth_in_dep.kuv").size(), 120u);
}

// The DEM's header rewritten during the realizations (a row fewer, another
// north) leaves both images with the header the DEM was read with.
TEST_F(Stochastic, BothImagesTakeTheHeaderTheDemWasReadWith) {
    StochasticOptions o = ready();
    o.depthInSink = true;
    o.useThreshold = false;
    const test::HeaderChangedMidRun change(host, dir / "dem.dep");
    ASSERT_TRUE(runStochasticAnalysis(o)) << ::testing::PrintToString(host.messageTexts());
    EXPECT_TRUE(change.done());
    EXPECT_EQ(test::linesThreeToEight(dir / "prob.dep"), change.linesBefore());
    EXPECT_EQ(test::linesThreeToEight(dir / "prob_depth_in_dep.dep"), change.linesBefore());
}

TEST_F(Stochastic, ADepthImageThatCannotBeWrittenIsRefusedBeforeTheRun) {
    fs::create_directory(dir / "prob_depth_in_dep.kuv");
    StochasticOptions o = ready();
    o.depthInSink = true;
    bool accepted = false;
    EXPECT_FALSE(runStochasticAnalysis(o, [&] { accepted = true; }));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"The image " + (dir / "prob_depth_in_dep.dep").string() +
                                       " could not be written."});
    EXPECT_FALSE(fs::exists(dir / "prob.dep"));
}

TEST_F(Stochastic, ASeededRunRepeatsBitForBit) {
    StochasticOptions o = ready();
    o.useThreshold = false;
    ASSERT_TRUE(runStochasticAnalysis(o));
    const std::vector<float> first = image("prob.kuv");
    host.seedRandom(42);
    ASSERT_TRUE(runStochasticAnalysis(o));
    EXPECT_EQ(image("prob.kuv"), first);
}

TEST_F(Stochastic, AMaskOfZerosGivesZerosAndAnotherSizeIsRefused) {
    writeImageFile(dir / "zeros.dep", 12, 10, std::vector<float>(120, 0.0f));
    writeImageFile(dir / "small.dep", 3, 3, std::vector<float>(9, 1.0f));
    StochasticOptions o = ready();
    o.maskName = "zeros";
    o.useThreshold = false;
    ASSERT_TRUE(runStochasticAnalysis(o));
    EXPECT_EQ(image("prob.kuv"), std::vector<float>(120, 0.0f));
}

TEST_F(Stochastic, EntriesAreRefusedBeforeAnythingIsWritten) {
    writeImageFile(dir / "small.dep", 3, 3, std::vector<float>(9, 1.0f));
    writeTextFile(dir / "prob.dep", "kept");
    struct Case {
        void (*spoil)(StochasticOptions&);
        const char* message;
    };
    const Case cases[] = {
        {[](StochasticOptions& o) { o.demName = "none"; }, "DEM file does not exist."},
        {[](StochasticOptions& o) { o.maskName = "none"; }, "Mask file does not exist."},
        {[](StochasticOptions& o) { o.outputName = " "; },
         "It is necessary to enter a DEM or Output name."},
        {[](StochasticOptions& o) { o.thresholdText = "x"; },
         "Inappropriate maximum difference stopping condition."},
        {[](StochasticOptions& o) { o.rmseText = "0"; },
         "Inappropriate root-mean-square error value."},
        {[](StochasticOptions& o) { o.rmseText = "a"; },
         "Inappropriate root-mean-square error value."},
        // Numbers a box never means, and an error spread below 0 or one whose
        // table (4 times the spread) leaves single precision.
        {[](StochasticOptions& o) { o.thresholdText = "nan"; },
         "Inappropriate maximum difference stopping condition."},
        {[](StochasticOptions& o) { o.thresholdText = "inf"; },
         "Inappropriate maximum difference stopping condition."},
        {[](StochasticOptions& o) { o.thresholdText = "1e39"; },
         "Inappropriate maximum difference stopping condition."},
        {[](StochasticOptions& o) { o.rmseText = "-1"; },
         "Inappropriate root-mean-square error value."},
        {[](StochasticOptions& o) { o.rmseText = "nan"; },
         "Inappropriate root-mean-square error value."},
        {[](StochasticOptions& o) { o.rmseText = "infinity"; },
         "Inappropriate root-mean-square error value."},
        {[](StochasticOptions& o) { o.rmseText = "1e38"; },
         "Inappropriate root-mean-square error value."},
        {[](StochasticOptions& o) { o.realizationsText = "0"; },
         "Inappropriate maximum number of realizations."},
        {[](StochasticOptions& o) { o.realizationsText = "40000"; },
         "Inappropriate maximum number of realizations."},
        {[](StochasticOptions& o) { o.realizationsText = "many"; },
         "Inappropriate maximum number of realizations."},
        {[](StochasticOptions& o) { o.maskName = "small"; },
         "Mask file has different dimensions than DEM."},
        {[](StochasticOptions& o) {
             o.demName = "small";
             o.degree = "medium";
         },
         "The DEM must have more than 4 rows and columns for this degree of spatial "
         "autocorrelation."},
    };
    for (const Case& c : cases) {
        StochasticOptions o = ready();
        c.spoil(o);
        bool accepted = false;
        EXPECT_FALSE(runStochasticAnalysis(o, [&] { accepted = true; })) << c.message;
        EXPECT_FALSE(accepted);
        ASSERT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(readTextFile(dir / "prob.dep"), "kept");
        EXPECT_TRUE(host.statusEvents.empty());
        host.clear();
    }
    // A threshold box that is not used is not read.
    StochasticOptions o = ready();
    o.thresholdText = "nan";
    o.useThreshold = false;
    EXPECT_TRUE(runStochasticAnalysis(o));
}

}  // namespace
}  // namespace kuv::test
