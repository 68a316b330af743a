// The D8 run's passes over the cores, each against its plain rule bit for
// bit with 1, 2 and all threads: the D8 and Rho8 pointers by strips of rows,
// the passes before the walks and the start-cell counts of the area, the
// area conversion, the image read by strips, and whole runs of the tool with
// and without the pointer file (written while the area is made).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/flow_outputs.h"
#include "raster/d8_pointer.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

const int kThreadCounts[] = {1, 2, 0};

// Strips of a few cells, so that the small grids here are cut into many.
struct D8RunThreads : ::testing::Test {
    ScopedStripCells strips{7};
};

bool sameBits(const BorderedGrid& a, const BorderedGrid& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct Dem {
    std::string name;
    BorderedGrid grid;
};

// Random DEMs with ties, flats and pits, a drained DEM of long flow paths, a
// flat, cliffs with drops of thousands of metres and of millimetres, and
// grids of one row, one column and one cell.
std::vector<Dem> dems() {
    std::mt19937 gen(20261227);
    std::vector<Dem> out;
    {
        std::uniform_int_distribution<int> d(0, 3);
        std::vector<std::vector<float>> v(37, std::vector<float>(43));
        for (auto& row : v)
            for (float& z : row) z = static_cast<float>(d(gen));
        out.push_back({"random ties", test::gridFromRows(v)});
    }
    out.push_back({"random tilted", test::randomDem(gen, 50, 40, 0.5f)});
    out.push_back({"drained 300", bench::priorityFloodFill(bench::syntheticDem(300), true)});
    out.push_back({"flat", test::gridFromRows(
                               std::vector<std::vector<float>>(9, std::vector<float>(11, 3)))});
    out.push_back({"cliffs", test::cliffDem(gen, 30, 30)});
    out.push_back({"1 x 700", test::roughDem(700, 1, 5)});
    out.push_back({"650 x 1", test::roughDem(1, 650, 6)});
    out.push_back({"one cell", test::gridFromRows({{5.0f}})});
    return out;
}

// The pulls: D8AREA at every cell of code 0 in grid order, and the cells
// computed after each.
struct Pulled {
    BorderedGrid area;
    std::vector<std::int32_t> cellsDone;
    std::vector<float> progress;
};
Pulled pulls(const BorderedGrid& pointer) {
    RoutingContext ctx = routingContext(pointer.cols(), pointer.rows(), 1.0f);
    Pulled out{
        BorderedGrid(pointer.colLo(), pointer.colHi(), pointer.rowLo(), pointer.rowHi(), 0.0f),
        {},
        {}};
    for (int r = 1; r <= ctx.totalRow; ++r) {
        for (int c = 1; c <= ctx.totalCol; ++c)
            if (pointer(c, r) == 0.0f) {
                D8AREA(ctx, r, c, out.area, pointer);
                out.cellsDone.push_back(ctx.cellsDone);
            }
        out.progress.push_back(static_cast<float>(r) / static_cast<float>(ctx.totalRow));
    }
    return out;
}

PointerGrid asBytes(const BorderedGrid& p) {
    PointerGrid bytes(p.colLo(), p.colHi(), p.rowLo(), p.rowHi(), d8::Ring);
    for (int r = 1; r <= p.rows(); ++r)
        for (int c = 1; c <= p.cols(); ++c) bytes(c, r) = static_cast<std::uint8_t>(p(c, r));
    return bytes;
}

// The progress of a pointer sweep: after every row, the ring rows included.
std::vector<float> sweepProgress(int rows) {
    std::vector<float> v;
    for (int r = 0; r <= rows + 1; ++r)
        v.push_back(static_cast<float>(r) / static_cast<float>(rows));
    return v;
}

TEST_F(D8RunThreads, PointersByStripsAreThePlainRule) {
    for (const Dem& dem : dems()) {
        const BorderedGrid want = test::plainPointerD8(dem.grid, 10.0f);
        Grid<float> field(1, dem.grid.cols(), 1, dem.grid.rows());
        std::mt19937 gen(3);
        for (int r = 1; r <= dem.grid.rows(); ++r)
            for (int c = 1; c <= dem.grid.cols(); ++c)
                field(c, r) = static_cast<float>(gen() % 1000) / 1000.0f;
        BorderedGrid rho8One;
        for (int threads : kThreadCounts) {
            speed::ScopedThreadCount count(threads);
            const std::string what = dem.name + ", threads " + std::to_string(threads);
            std::vector<float> progress;
            RoutingContext ctx = routingContext(dem.grid.cols(), dem.grid.rows(), 10.0f);
            ctx.hooks.progress = [&](float f) { progress.push_back(f); };
            EXPECT_TRUE(sameBits(createPointerD8(ctx, dem.grid), want)) << what;
            EXPECT_EQ(progress, sweepProgress(dem.grid.rows())) << what;
            const PointerGrid bytes = createPointerD8Codes(ctx, dem.grid);
            EXPECT_EQ(std::memcmp(bytes.data(), asBytes(want).data(), bytes.size()), 0) << what;
            // Rho8 against its sweep on one thread, which is the plain row loop.
            const BorderedGrid rho8 = createPointerRho8(ctx, dem.grid, field);
            if (threads == 1) rho8One = rho8;
            EXPECT_TRUE(sameBits(rho8, rho8One)) << what;
            const PointerGrid rho8Bytes = createPointerRho8Codes(ctx, dem.grid, field);
            EXPECT_EQ(std::memcmp(rho8Bytes.data(), asBytes(rho8One).data(), rho8Bytes.size()), 0)
                << what;
        }
    }
}

// Speed mode's passes before the walks and its start-cell counts on the
// cores, with and without a hook that hears each count, in a grid of its
// own and in the DEM's grid handed over.
TEST_F(D8RunThreads, SpeedModeAreasAreThePulls) {
    for (const Dem& dem : dems()) {
        RoutingContext plain = routingContext(dem.grid.cols(), dem.grid.rows(), 1.0f);
        const BorderedGrid pointer = createPointerD8(plain, dem.grid);
        const Pulled want = pulls(pointer);
        const PointerGrid bytes = asBytes(pointer);
        for (int threads : kThreadCounts) {
            speed::ScopedThreadCount count(threads);
            for (bool hearCounts : {false, true})
                for (bool handOver : {false, true}) {
                    const std::string what = dem.name + ", threads " + std::to_string(threads) +
                                             (hearCounts ? ", counts heard" : "") +
                                             (handOver ? ", DEM's grid" : "");
                    RoutingContext ctx = routingContext(dem.grid.cols(), dem.grid.rows(), 1.0f);
                    ctx.optimizeForMemory = false;
                    std::vector<std::int32_t> heard;
                    std::vector<float> progress;
                    if (hearCounts)
                        ctx.hooks.startCellDone = [&](std::int32_t d, double) {
                            heard.push_back(d);
                        };
                    ctx.hooks.progress = [&](float f) { progress.push_back(f); };
                    BorderedGrid storage = dem.grid;
                    const BorderedGrid area =
                        handOver ? D8CA(ctx, bytes, std::move(storage)) : D8CA(ctx, bytes);
                    EXPECT_TRUE(sameBits(area, want.area)) << what;
                    EXPECT_EQ(ctx.cellsDone, want.cellsDone.empty() ? 0 : want.cellsDone.back())
                        << what;
                    if (hearCounts) {
                        EXPECT_EQ(heard, want.cellsDone) << what;
                    }
                    EXPECT_EQ(progress, want.progress) << what;
                }
        }
    }
}

// Pointer grids the walks cannot take (a code that is no move, a move onto
// the ring at each edge, a loop), on the cores: the pulls' areas.
TEST_F(D8RunThreads, GridsTheWalksCannotTakeAreThePulls) {
    struct Case {
        const char* name;
        int cols, rows, col, row;
        float code;
    };
    const Case cases[] = {
        {"code 3", 20, 15, 7, 9, 3.0f},
        {"north off the top", 20, 15, 4, 1, 128.0f},
        {"south off the bottom", 20, 15, 9, 15, 8.0f},
        {"west off the edge", 20, 15, 1, 6, 32.0f},
        {"east off the edge", 20, 15, 20, 11, 2.0f},
        {"east off a row", 40, 1, 40, 1, 2.0f},
        {"south off a column", 1, 30, 1, 30, 8.0f},
    };
    for (const Case& tc : cases) {
        // Every cell drains west into column 1, which drains to row 1's
        // cells of code 0 (north); then one cell is changed.
        BorderedGrid p = BorderedGrid::withRing(tc.cols, tc.rows, 32.0f);
        p.setRing(kPointerRing);
        for (int r = 1; r <= tc.rows; ++r) p(1, r) = r == 1 ? 0.0f : 128.0f;
        if (tc.rows == 1)
            for (int c = 1; c <= tc.cols; ++c) p(c, 1) = c == 1 ? 0.0f : 32.0f;
        p(tc.col, tc.row) = tc.code;
        const Pulled want = pulls(p);
        for (int threads : kThreadCounts) {
            speed::ScopedThreadCount count(threads);
            RoutingContext ctx = routingContext(tc.cols, tc.rows, 1.0f);
            ctx.optimizeForMemory = false;
            EXPECT_TRUE(sameBits(D8CA(ctx, asBytes(p)), want.area))
                << tc.name << ", threads " << threads;
        }
    }
}

TEST_F(D8RunThreads, AreaConversionIsTheCellRule) {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> d(0, 2000000);
    BorderedGrid counts = BorderedGrid::withRing(123, 97, 0.0f);
    for (int r = 1; r <= 97; ++r)
        for (int c = 1; c <= 123; ++c)
            counts(c, r) = static_cast<float>(d(gen) % 7 == 0 ? 0 : d(gen));
    for (AreaOutputType type :
         {AreaOutputType::SpecificArea, AreaOutputType::TotalArea, AreaOutputType::UpslopeElements})
        for (bool ln : {false, true}) {
            BorderedGrid want = counts;
            for (int r = 1; r <= 97; ++r)
                for (int c = 1; c <= 123; ++c)
                    want(c, r) = areaOutputValue(static_cast<double>(counts(c, r)), type, ln, 3.5f);
            for (int threads : kThreadCounts) {
                speed::ScopedThreadCount count(threads);
                RoutingContext ctx = routingContext(123, 97, 3.5f);
                ctx.outputType = type;
                ctx.lnOutput = ln;
                BorderedGrid got = counts;
                convertAreas(ctx, got);
                EXPECT_TRUE(sameBits(got, want))
                    << static_cast<int>(type) << " " << ln << " " << threads;
            }
        }
}

// An image of several strips (rows of 8 KiB, strips of at least 4 MiB):
// every cell is the file's value times the factor in single precision.
TEST_F(D8RunThreads, ImageReadByStripsIsTheFileTimesTheFactor) {
    RecordingHost h;
    ScopedHost scope(h);
    test::TempDir dir;
    const int cols = 2048, rows = 1300;
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> d(-500.0f, 9000.0f);
    std::vector<float> values(static_cast<std::size_t>(cols) * rows);
    for (float& v : values) v = d(gen);
    values[12345] = std::numeric_limits<float>::quiet_NaN();
    values[values.size() - 1] = std::numeric_limits<float>::infinity();
    test::writeImageFile(dir / "big.dep", cols, rows, values);
    for (double factor : {1.0, kFeet}) {
        for (int threads : kThreadCounts) {
            speed::ScopedThreadCount count(threads);
            BorderedGrid g = BorderedGrid::withRing(cols, rows);
            ASSERT_TRUE(readImage(dir / "big.dep", g, kRingValue, factor));
            bool same = true;
            for (int r = 1; r <= rows && same; ++r)
                for (int c = 1; c <= cols; ++c) {
                    const float v = values[static_cast<std::size_t>(r - 1) * cols + (c - 1)];
                    const float want =
                        factor == 1.0 ? v : static_cast<float>(static_cast<double>(v) * factor);
                    if (std::memcmp(&want, &g(c, r), sizeof want) != 0) {
                        same = false;
                        ADD_FAILURE() << "cell " << c << ", " << r << ", threads " << threads;
                        break;
                    }
                }
            EXPECT_EQ(g(0, 0), kRingValue);
            EXPECT_EQ(g(cols + 1, rows + 1), kRingValue);
        }
    }
    EXPECT_TRUE(h.messages.empty());
    // A data file one float short is refused whatever the threads.
    {
        std::ofstream cut(dataPathOf(dir / "big.dep"), std::ios::binary | std::ios::trunc);
        cut.write(reinterpret_cast<const char*>(values.data()),
                  static_cast<std::streamsize>((values.size() - 1) * sizeof(float)));
    }
    speed::ScopedThreadCount all(0);
    BorderedGrid g = BorderedGrid::withRing(cols, rows);
    EXPECT_FALSE(readImage(dir / "big.dep", g, kRingValue, 1.0));
    EXPECT_EQ(h.messages.size(), 1u);
}

// Whole runs on files: the area file is the plain rules' (the plain pointer,
// the pulls, the cell conversion), the pointer file the plain pointer's, and
// the files, messages, status texts and progress are the same with any
// number of threads.
TEST_F(D8RunThreads, WholeRunsWriteThePlainRulesFiles) {
    for (const Dem& dem : dems()) {
        const BorderedGrid pointer = test::plainPointerD8(dem.grid, 2.0f);
        const Pulled pulled = pulls(pointer);
        std::vector<float> wantArea, wantPointer;
        for (int r = 1; r <= dem.grid.rows(); ++r)
            for (int c = 1; c <= dem.grid.cols(); ++c) {
                wantArea.push_back(areaOutputValue(static_cast<double>(pulled.area(c, r)),
                                                   AreaOutputType::SpecificArea, false, 2.0f));
                wantPointer.push_back(pointer(c, r));
            }
        for (FlowAlgorithm alg : {FlowAlgorithm::D8, FlowAlgorithm::Rho8})
            for (bool pointerFile : {false, true}) {
                std::vector<float> firstArea, firstPointer, firstProgress;
                std::vector<std::string> firstTexts;
                std::string firstHeader;
                for (int threads : kThreadCounts) {
                    speed::ScopedThreadCount count(threads);
                    const std::string what = dem.name + " " + methodCode(alg) +
                                             (pointerFile ? ", pointer file" : "") + ", threads " +
                                             std::to_string(threads);
                    test::TempDir dir;
                    RecordingHost h;
                    ScopedHost scope(h);
                    h.setWorkingDirectory(dir.path());
                    h.seedRandom(17);
                    test::writeImageFile(dir / "dem.dep", dem.grid.cols(), dem.grid.rows(),
                                         test::interior(dem.grid), 2.0);
                    FlowRoutingOptions o;
                    o.demName = "dem";
                    o.algorithm = alg;
                    o.optimizeForMemory = false;
                    o.pointerFile = pointerFile;
                    ASSERT_TRUE(runFlowRouting(o)) << what;
                    EXPECT_TRUE(h.messages.empty()) << what;
                    const std::string areaName =
                        "dem" + areaSuffix(alg, AreaOutputType::SpecificArea, false);
                    const std::vector<float> area = test::readDataFile(dataPathOf(dir / areaName));
                    const std::vector<float> ptr =
                        pointerFile
                            ? test::readDataFile(dataPathOf(dir / ("dem" + pointerSuffix(alg))))
                            : std::vector<float>{};
                    const std::string header =
                        test::readTextFile(dir / areaName) +
                        (pointerFile ? test::readTextFile(dir / ("dem" + pointerSuffix(alg))) : "");
                    if (alg == FlowAlgorithm::D8) {
                        EXPECT_EQ(std::memcmp(area.data(), wantArea.data(), area.size() * 4), 0)
                            << what;
                        EXPECT_EQ(area.size(), wantArea.size()) << what;
                        if (pointerFile) {
                            EXPECT_EQ(ptr, wantPointer) << what;
                        }
                    }
                    if (threads == 1) {
                        firstArea = area;
                        firstPointer = ptr;
                        firstProgress = h.progressValues;
                        firstTexts = test::statusTexts(h);
                        firstHeader = header;
                    }
                    EXPECT_EQ(std::memcmp(area.data(), firstArea.data(), area.size() * 4), 0)
                        << what;
                    EXPECT_EQ(ptr, firstPointer) << what;
                    EXPECT_EQ(h.progressValues, firstProgress) << what;
                    EXPECT_EQ(test::statusTexts(h), firstTexts) << what;
                    EXPECT_EQ(header, firstHeader) << what;
                }
            }
    }
}

// A pointer file that cannot be written while the area is made: the run
// stops after the writer's message, and the host hears nothing of the area
// (its status texts and progress are dropped), as when the steps ran in turn.
TEST_F(D8RunThreads, AFailedPointerFileDropsWhatTheAreaTold) {
    for (int threads : kThreadCounts) {
        speed::ScopedThreadCount count(threads);
        test::TempDir dir;
        RecordingHost h;
        ScopedHost scope(h);
        const BorderedGrid dem = test::roughDem(30, 20, 4);
        test::writeImageFile(dir / "dem.dep", 30, 20, test::interior(dem), 1.0);
        // A folder where the pointer's data file would go.
        fs::create_directories(dir / "dem_D8_pntr.kuv");
        h.setWorkingDirectory(dir.path());
        FlowRoutingOptions o;
        o.demName = "dem";
        o.optimizeForMemory = false;
        o.pointerFile = true;
        EXPECT_FALSE(runFlowRouting(o));
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_NE(h.messages[0].text.find("could not be written"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "dem_D8_SCA.dep"));
        for (const std::string& t : test::statusTexts(h))
            EXPECT_EQ(t.find("Running: D8"), std::string::npos) << t;
        // The pointer's own progress: after each of its rows and ring rows.
        EXPECT_EQ(h.progressValues, sweepProgress(20)) << threads;
    }
}

}  // namespace
}  // namespace kuv
