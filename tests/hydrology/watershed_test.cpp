// Watershed delineation: seed labelling, the seed mapping and list lines,
// the stream seeds (links, orders, magnitudes, heads), hillslope grouping
// against the pair-list version, the run from files and the calculator's
// seed-image procedure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "hydrology/dig_file.h"
#include "hydrology/hillslope_groups.h"
#include "hydrology/run_watershed.h"
#include "hydrology/run_watershed_from_seeds.h"
#include "hydrology/stream_seeds.h"
#include "hydrology/watershed_labelling.h"
#include "raster/d8_pointer.h"
#include "raster/message_texts.h"
#include "raster/neighbours.h"
#include "support/grid_builders.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<float>>;

// A pointer grid whose data rows, north first, hold the given codes; 99 on
// the ring.
PointerGrid pointerFromRows(const std::vector<std::vector<int>>& rows) {
    // The first row sets the width, so there must be at least one row and all rows must be as
    // long. Cell (x, y) counts from 1 because index 0 and the index past the end belong to the
    // ring. In these codes 2 points east, 4 south-east, 8 south, 16 south-west, 32 west and 128
    // north; 0 points nowhere.
    const int r = static_cast<int>(rows.size()), c = static_cast<int>(rows[0].size());
    PointerGrid p = PointerGrid::withRing(c, r, d8::Ring);
    for (int y = 1; y <= r; ++y)
        for (int x = 1; x <= c; ++x) p(x, y) = static_cast<std::uint8_t>(rows[y - 1][x - 1]);
    return p;
}

// The fixture gives each test a directory and a host of its own. Members are destroyed in reverse
// order, so scope goes before the recorder it refers to; keep it declared last.
class Watershed : public ::testing::Test {
  protected:
    // Lets plain names such as "dem" in the options lead to files in the temporary directory.
    Watershed() { rec.setWorkingDirectory(dir.path()); }
    TempDir dir;
    RecordingHost rec;
    ScopedHost scope{rec};
};

// ------------------------------------------------------------- labelling

struct LabelCase {
    const char* name;
    // Pointer codes of the interior, north row first.
    std::vector<std::vector<int>> codes;
    Rows seeds;
    // The value on the seed grid's ring. The labelling must leave it alone, whether it is 0 or
    // kDemRing.
    float ring;
    Rows expected;
};

TEST_F(Watershed, LabelWatershedsTable) {
    // In the second case the seeds 5 and 7 lie in columns 2 and 4 of a row flowing east. Column 1
    // meets 5 first; column 3 lies below 5 and meets 7, so the result is 5 5 7 7 0. In the -99
    // case column 2 and column 1 above it end as 0, while column 3 still reaches the seed 3. In
    // the last case both cells point east and the path runs off the grid.
    const LabelCase cases[] = {
        {"a seed labels the cells above it, not those below",
         {{2, 2, 2, 0}},
         {{0, 5, 0, 0}},
         0,
         {{5, 5, 0, 0}}},
        {"a seed downstream of another takes the cells between",
         {{2, 2, 2, 2, 0}},
         {{0, 5, 0, 7, 0}},
         0,
         {{5, 5, 7, 7, 0}}},
        {"an undrained pit that is no seed gives 0",
         {{2, 0, 32}, {1, 8, 128}},
         {{0, 0, 0}, {0, 0, 0}},
         0,
         {{0, 0, 0}, {0, 0, 0}}},
        {"-99 in a seed image ends as 0 with its cells",
         {{2, 2, 2, 0}},
         {{0, -99, 0, 3}},
         kDemRing,
         {{0, 0, 3, 3}}},
        {"negative and fractional seeds are copied",
         {{2, 2, 0}, {128, 128, 128}},
         {{0, -2.5f, 0}, {0, 0, 0}},
         0,
         {{-2.5f, -2.5f, 0}, {-2.5f, -2.5f, 0}}},
        {"a path that leaves the interior takes 0 and the ring is kept",
         {{2, 2}},
         {{0, 0}},
         kDemRing,
         {{0, 0}}},
    };
    for (const LabelCase& t : cases) {
        const PointerGrid p = pointerFromRows(t.codes);
        // The labelling writes its result over the seeds, so each case builds a fresh grid.
        BorderedGrid s = gridFromRows(t.seeds, t.ring);
        labelWatersheds(p, s, hostStatusHooks());
        EXPECT_EQ(rowsOf(s), t.expected) << t.name;
        // The ring cells west and east of the first row stand for the whole ring.
        EXPECT_EQ(s(0, 1), t.ring) << t.name;
        EXPECT_EQ(s(s.cols() + 1, 1), t.ring) << t.name;
    }
    const std::vector<std::string> passes = {"Running: Watershed (Pass 1 of 3)",
                                             "Running: Watershed (Pass 2 of 3)",
                                             "Running: Watershed (Pass 3 of 3)"};
    // Events pile up over all cases. The first three texts that were set belong to the first case,
    // and they must name the passes in order.
    std::vector<std::string> seen;
    for (const auto& e : rec.statusEvents)
        if (e.kind == RecordingHost::StatusEvent::Set && seen.size() < 3) seen.push_back(e.text);
    EXPECT_EQ(seen, passes);
}

// Every cell takes the first seed on its D8 path: the labelling against a
// plain walk from every cell on random DEMs with random seeds.
TEST_F(Watershed, LabelWatershedsMatchesAWalkFromEveryCell) {
    // A fixed start value gives the same sequence on each run, so a failing trial can be repeated.
    std::mt19937 gen(17);
    for (int trial = 0; trial < 20; ++trial) {
        // The widths run from 5 to 11 and the heights from 4 to 8. They repeat after 7 and 5
        // trials, so all twenty sizes differ.
        const int cols = 5 + trial % 7, rows = 4 + trial % 5;
        BorderedGrid dem = randomDem(gen, cols, rows, 1.0f);
        PointerGrid p = PointerGrid::withRing(cols, rows);
        calcD8Pointer(dem, "", p, 0, rows + 1, 0, cols + 1, 1.0f);
        BorderedGrid seeds = BorderedGrid::withRing(cols, rows);
        // About one cell in seven becomes a seed. Its label, column * 100 + row, is never 0 and is
        // unique because there are fewer than 100 rows, so a wrong seed cannot pass for the right
        // one.
        std::uniform_int_distribution<int> pick(0, 6);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                if (pick(gen) == 0) seeds(c, r) = static_cast<float>(c * 100 + r);
        // Starts as a copy, because a seed cell keeps its own label even when another seed lies
        // downstream.
        BorderedGrid expected = seeds;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (seeds(c, r) != 0) continue;
                int x = c, y = r;
                float label = 0;
                // The walk steps before it looks, as the start cell is already known to be no
                // seed. It ends at the first seed, or where the code names no direction, and then
                // the label stays 0.
                while (true) {
                    const int k = directionOfCode(p(x, y));
                    if (k < 0) break;
                    x += d8::dc[k];
                    y += d8::dr[k];
                    if (seeds(x, y) != 0) {
                        label = seeds(x, y);
                        break;
                    }
                }
                expected(c, r) = label;
            }
        // Overwrites the seeds, so the walks above had to be finished first.
        labelWatersheds(p, seeds);
        EXPECT_EQ(rowsOf(seeds), rowsOf(expected)) << "trial " << trial;
    }
}

// ------------------------------------------------------- seed points

TEST(SeedMapping, CellOfAPointOnSquareAndNonSquareCells) {
    // Ten columns and five rows of cells one unit wide and high. The second header doubles the
    // width only, so a mapping that used one cell size for both axes would fail.
    ImageHeader square;
    square.cols = 10;
    square.rows = 5;
    square.west = 0;
    square.east = 10;
    square.south = 0;
    square.north = 5;
    ImageHeader wide = square;  // cells 2 wide, 1 high
    wide.east = 20;
    struct Case {
        const ImageHeader* h;
        double x, y;
        std::optional<std::pair<int, int>> cell;
    };
    using P = std::pair<int, int>;
    // The point is measured from the west and north edges in cells, rounded to the nearest whole
    // number with halves going to the even one, and 1 is added. x = 1.5 and x = 2.5 both round to
    // 2, column 3. On the wide cells x = 3 is 1.5 columns, again column 3. x = 10 rounds to column
    // 11 of 10 and is refused. A point therefore picks the cell whose north-west corner is
    // nearest, not the cell it lies in.
    const Case cases[] = {
        {&square, 0, 5, P{1, 1}},    // west edge, north edge
        {&square, 0.5, 5, P{1, 1}},  // exact half: even
        {&square, 1.5, 5, P{3, 1}},       {&square, 2.5, 5, P{3, 1}},
        {&square, 0.6, 4.4, P{2, 2}},                                      // east half, south half
        {&square, 9.4, 0.6, P{10, 5}},    {&square, 10, 5, std::nullopt},  // east edge
        {&square, 0, 0, std::nullopt},                                     // south edge
        {&square, -0.6, 5, std::nullopt}, {&wide, 3, 3.5, P{3, 3}},        // 1.5 columns, 1.5 rows
        {&wide, 2.1, 4.4, P{2, 2}},       {&wide, 19, 5, std::nullopt},
    };
    for (const Case& t : cases) EXPECT_EQ(seedCellOf(*t.h, t.x, t.y), t.cell) << t.x << ", " << t.y;
}

TEST(SeedMapping, ListLines) {
    using P = std::pair<double, double>;
    // A tab or a single space may separate the numbers, and with a tab, spaces around the second
    // number and a closing tab do no harm. A third value, a decimal comma, a leading space or a
    // missing number refuses the whole line; nothing is read in part.
    const std::pair<const char*, std::optional<P>> cases[] = {
        {"1\t2", P{1, 2}},         {"1 2", P{1, 2}},         {"1.5\t-2.25", P{1.5, -2.25}},
        {"1\t 2 \t", P{1, 2}},     {"1e1\t2", P{10, 2}},     {"1 2 3", std::nullopt},
        {"1\t2\t3", std::nullopt}, {"1,5\t2", std::nullopt}, {"x\t2", std::nullopt},
        {"12", std::nullopt},      {"", std::nullopt},       {" 1 2", std::nullopt},
    };
    for (const auto& [line, point] : cases) EXPECT_EQ(parseSeedLine(line), point) << line;
}

// ------------------------------------------------------- stream seeds

// Heads A (1, 1) and B (3, 1) join at J (2, 2), which drains south to (2, 4).
struct Confluence {
    // The codes 4 and 16 lead from the two heads diagonally into J, and 8 leads south. The last
    // cell has code 0, so walks end there.
    PointerGrid p = pointerFromRows({{4, 0, 16}, {0, 8, 0}, {0, 8, 0}, {0, 0, 0}});
    Rows stream = {{1, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
};

TEST_F(Watershed, StreamIndexNumbersLinksInScanOrder) {
    Confluence f;
    BorderedGrid m = gridFromRows(f.stream);
    EXPECT_EQ(streamIndex(f.p, m, hostStatusHooks()), 3);
    // The scan meets A first and numbers its link 1. The walk goes on below the confluence, where
    // a new link, 2, begins. Only then does the scan reach B, which gets 3 although it lies north
    // of link 2.
    EXPECT_EQ(rowsOf(m), (Rows{{1, 0, 3}, {0, 2, 0}, {0, 2, 0}, {0, 2, 0}}));
    EXPECT_EQ(m(0, 0), kDemRing);
    EXPECT_EQ(rec.statusEvents.front().text, "Running: Stream Link Index");

    // The stream grid is overwritten with link numbers and the count is returned, so each case
    // states both.
    struct Case {
        const char* name;
        PointerGrid p;
        Rows stream;
        std::int32_t links;
        Rows expected;
    };
    // Only the value 1 makes a stream cell: 2, 0.5, 3 and 999999 count as background and end as 0.
    // A link stops before a cell off the stream, which keeps 0. In the last case the second
    // network carries on with 2 instead of starting again at 1.
    const Case cases[] = {
        {"no cell at exactly 1",
         f.p,
         {{2, 0, 2}, {0, 0.5f, 0}, {0, 3, 0}, {0, 999999, 0}},
         0,
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"a lone stream cell", pointerFromRows({{2, 0, 0}}), {{0, 1, 0}}, 1, {{0, 1, 0}}},
        {"a stream ending at a non-stream cell",
         f.p,
         {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}},
         1,
         {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"separate networks in one sequence",
         pointerFromRows({{8, 0, 8}, {0, 0, 0}}),
         {{1, 0, 1}, {1, 0, 1}},
         2,
         {{1, 0, 2}, {1, 0, 2}}},
    };
    for (const Case& t : cases) {
        BorderedGrid g = gridFromRows(t.stream);
        EXPECT_EQ(streamIndex(t.p, g), t.links) << t.name;
        EXPECT_EQ(rowsOf(g), t.expected) << t.name;
    }
}

// Both rules run on the same networks. The order rises by one only where two branches of the same
// highest order meet, while the magnitude counts the heads upstream.
TEST_F(Watershed, OrdersAndMagnitudesAtConfluences) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> codes;
        Rows stream;
        Rows order, magnitude;
    };
    // In the case with two order-2 branches, one comes from the heads in columns 1 and 3 and the
    // other from those in columns 4 and 6. They meet only at (3, 4), which is not a stream cell
    // but still takes the result: order 2 and 2 give 3, and magnitudes 2 + 2 give 4. The image of
    // 2s holds no cell at exactly 1 and gives zeros throughout.
    const Case cases[] = {
        {"two heads join",
         {{4, 0, 16}, {0, 8, 0}, {0, 8, 0}, {0, 0, 0}},
         {{1, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
         {{1, 0, 1}, {0, 2, 0}, {0, 2, 0}, {0, 2, 0}},
         {{1, 0, 1}, {0, 2, 0}, {0, 2, 0}, {0, 2, 0}}},
        {"the receiving non-stream cell takes the arriving value",
         {{4, 0, 16}, {0, 8, 0}, {0, 8, 0}, {0, 0, 0}},
         {{1, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}},
         {{1, 0, 1}, {0, 2, 0}, {0, 2, 0}, {0, 2, 0}},
         {{1, 0, 1}, {0, 2, 0}, {0, 2, 0}, {0, 2, 0}}},
        {"three branches: order 2, magnitude 3",
         {{4, 8, 16}, {0, 8, 0}, {0, 0, 0}},
         {{1, 1, 1}, {0, 1, 0}, {0, 1, 0}},
         {{1, 1, 1}, {0, 2, 0}, {0, 2, 0}},
         {{1, 1, 1}, {0, 3, 0}, {0, 3, 0}}},
        // An order-2 branch (heads at columns 1 and 3 joining at (2, 2)) meets
        // a head at column 5 below; the order stays 2. The head met first is
        // the order-1 one in the mirrored case.
        {"order 2 meets order 1",
         {{4, 0, 16, 0, 16}, {0, 4, 0, 16, 0}, {0, 0, 8, 0, 0}, {0, 0, 0, 0, 0}},
         {{1, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
         {{1, 0, 1, 0, 1}, {0, 2, 0, 1, 0}, {0, 0, 2, 0, 0}, {0, 0, 2, 0, 0}},
         {{1, 0, 1, 0, 1}, {0, 2, 0, 1, 0}, {0, 0, 3, 0, 0}, {0, 0, 3, 0, 0}}},
        {"order 1 met first, then order 2",
         {{4, 0, 4, 0, 16}, {0, 4, 0, 16, 0}, {0, 0, 8, 0, 0}, {0, 0, 0, 0, 0}},
         {{1, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
         {{1, 0, 1, 0, 1}, {0, 1, 0, 2, 0}, {0, 0, 2, 0, 0}, {0, 0, 2, 0, 0}},
         {{1, 0, 1, 0, 1}, {0, 1, 0, 2, 0}, {0, 0, 3, 0, 0}, {0, 0, 3, 0, 0}}},
        {"two order-2 branches give 3",
         {{4, 0, 16, 4, 0, 16}, {0, 4, 0, 0, 16, 0}, {0, 0, 8, 16, 0, 0}, {0, 0, 0, 0, 0, 0}},
         {{1, 0, 1, 1, 0, 1}, {0, 1, 0, 0, 1, 0}, {0, 0, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
         {{1, 0, 1, 1, 0, 1}, {0, 2, 0, 0, 2, 0}, {0, 0, 2, 2, 0, 0}, {0, 0, 3, 0, 0, 0}},
         {{1, 0, 1, 1, 0, 1}, {0, 2, 0, 0, 2, 0}, {0, 0, 2, 2, 0, 0}, {0, 0, 4, 0, 0, 0}}},
        {"a stream image of 2s",
         {{8, 0}, {0, 0}},
         {{2, 0}, {2, 0}},
         {{0, 0}, {0, 0}},
         {{0, 0}, {0, 0}}},
        {"a code-0 stream cell ends every walk",
         {{2, 0, 0}},
         {{1, 1, 0}},
         {{1, 1, 0}},
         {{1, 1, 0}}},
    };
    for (const Case& t : cases) {
        const PointerGrid p = pointerFromRows(t.codes);
        // Both functions write over the stream image, so each needs a copy of its own.
        BorderedGrid o = gridFromRows(t.stream), m = gridFromRows(t.stream);
        strahlerOrder(p, o);
        shreveMagnitude(p, m);
        EXPECT_EQ(rowsOf(o), t.order) << t.name;
        EXPECT_EQ(rowsOf(m), t.magnitude) << t.name;
        EXPECT_EQ(o(0, 0), kDemRing) << t.name;
    }
}

// Shreve magnitudes as walks: every head's walk adds 1 to each cell down its
// path, up to and including the first cell off the network.
Rows magnitudesByWalking(const PointerGrid& p, const BorderedGrid& stream) {
    // Starts at 0 everywhere; a cell that no walk reaches keeps 0.
    BorderedGrid g = BorderedGrid::withRing(stream.cols(), stream.rows());
    for (int r = 1; r <= stream.rows(); ++r)
        for (int c = 1; c <= stream.cols(); ++c) {
            if (stream(c, r) != 1.0f) continue;
            // A head is a stream cell that no other stream cell drains into. The neighbour in
            // direction k drains here when its pointer equals inflowCode[k]; a neighbour off the
            // stream does not count, even if it points here.
            bool head = true;
            for (int k = 0; k < 8; ++k) {
                const int nc = c + d8::dc[k], nr = r + d8::dr[k];
                if (stream(nc, nr) == 1.0f && p(nc, nr) == d8::inflowCode[k]) head = false;
            }
            if (!head) continue;
            g(c, r) = 1;
            int x = c, y = r;
            while (true) {
                const int k = directionOfCode(p(x, y));
                // Both tests come before the step. A cell that points nowhere ends the walk, and
                // so does one that points at the ring, so the ring is never counted.
                if (k < 0 || p(x + d8::dc[k], y + d8::dr[k]) == d8::Ring) break;
                x += d8::dc[k];
                y += d8::dr[k];
                // The cell is counted before the stream test, so the first cell off the network
                // still gets the value. Below a confluence of two heads each walk adds 1, which
                // makes 2.
                g(x, y) += 1;
                if (stream(x, y) != 1.0f) break;
            }
        }
    return rowsOf(g);
}

TEST_F(Watershed, ShreveMagnitudeEqualsTheHeadWalksOnRandomNetworks) {
    std::mt19937 gen(11);
    // One cell in three is taken out of the stream. The gaps break the network into pieces and
    // give many heads and many walks that end at a cell off the stream.
    std::uniform_int_distribution<int> pick(0, 2);
    for (int trial = 0; trial < 40; ++trial) {
        const int cols = 6 + trial % 9, rows = 5 + trial % 6;
        BorderedGrid dem = randomDem(gen, cols, rows, 0.5f);
        PointerGrid p = PointerGrid::withRing(cols, rows);
        calcD8Pointer(dem, "", p, 0, rows + 1, 0, cols + 1, 1.0f);
        BorderedGrid stream = BorderedGrid::withRing(cols, rows, kDemRing);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) stream(c, r) = pick(gen) == 0 ? 0.0f : 1.0f;
        // Has to be worked out first, since shreveMagnitude writes over the stream grid.
        const Rows expected = magnitudesByWalking(p, stream);
        shreveMagnitude(p, stream);
        // Stops at the first trial that differs, so the output shows one grid and not forty.
        ASSERT_EQ(rowsOf(stream), expected) << "trial " << trial;
    }
}

TEST_F(Watershed, FindStreamHeadsGoesColumnByColumn) {
    // The two cells are placed so that the scan order shows. Row by row, (5, 1) would come first;
    // column by column, (3, 9) does and takes the lower number.
    BorderedGrid g = BorderedGrid::withRing(5, 9);
    g(5, 1) = 1;
    g(3, 9) = 1;
    const PointerGrid p = PointerGrid::withRing(5, 9);
    // The counter is both input and output: it comes in as the next free number and goes out as
    // the one after the last used. Two heads take 2 and 3 and leave 4.
    std::int32_t counter = 2;
    findStreamHeads(p, g, counter, hostStatusHooks());
    EXPECT_EQ(g(3, 9), 2);
    EXPECT_EQ(g(5, 1), 3);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(rec.statusEvents.front().text, "Running: Finding stream heads");

    // A cell fed by a cell above 0 keeps its value.
    const PointerGrid line = pointerFromRows({{2, 2, 0}});
    // The three cells drain east one into the next. The first is fed by nothing and takes 7, the
    // second is fed by it and keeps 5, and the -1 cell stays as it is. One number is used, so the
    // counter ends at 8.
    BorderedGrid l = gridFromRows({{5, 5, -1}}, 0);
    counter = 7;
    findStreamHeads(line, l, counter);
    EXPECT_EQ(rowsOf(l), (Rows{{7, 5, -1}}));
    EXPECT_EQ(counter, 8);
}

// --------------------------------------------------------- hillslopes

// The pair-list grouping, step by step: provisional ids, one pair per cell
// appended unless the list holds it already, classes grown by sweeps over
// the list, the merge table, first-appearance numbering.
void groupByPairList(BorderedGrid& g) {
    const int cols = g.cols(), rows = g.rows();
    // -99 marks a cell without an id. The ring keeps it, so the first scan never takes an id from
    // there.
    Grid<int> id(0, cols + 1, 0, rows + 1, -99);
    // A diagonal step in direction k passes between the neighbours in directions k - 1 and k + 1;
    // adding 7 or 1 and masking with 7 wraps round the eight directions. Their two values decide
    // whether the step is allowed.
    auto gate = [&](int c, int r, int k) {
        const int a = (k + 7) & 7, b = (k + 1) & 7;
        return diagonalGateOpen(g(c + d8::dc[a], r + d8::dr[a]), g(c + d8::dc[b], r + d8::dr[b]));
    };
    int next = 1;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // The first cell has no neighbour with an id and takes 0 directly, which is why next
            // starts at 1.
            if (r == 1 && c == 1) {
                id(c, r) = 0;
                continue;
            }
            // The first neighbour with the same value, an id and, on a diagonal, an open gate
            // gives its id. If there is none, the cell opens a new one.
            int found = -99;
            for (int k : {0, 5, 6, 7}) {
                const int nc = c + d8::dc[k], nr = r + d8::dr[k];
                if (g(nc, nr) == g(c, r) && id(nc, nr) != -99 &&
                    (!d8::isDiagonal(k) || gate(c, r, k))) {
                    found = id(nc, nr);
                    break;
                }
            }
            // One region can end up with several ids here, because the scan cannot see that two
            // parts meet further down. In the U of the table below the arms get 0 and 2, and the
            // pairs join them later.
            id(c, r) = found != -99 ? found : next++;
        }
    // Two ids found in contact. cls is -1 until the pair belongs to a class; expanded tells that
    // the pairs sharing an id with this one have already been drawn in.
    struct Pair {
        int a, b, cls = -1;
        bool expanded = false;
    };
    std::vector<Pair> pairs;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            for (int k = 0; k < 8; ++k) {
                const int nc = c + d8::dc[k], nr = r + d8::dr[k];
                // A neighbour is passed over when its value differs, when the gate on the diagonal
                // is closed, or when the ids already agree and there is nothing to join.
                if (g(nc, nr) != g(c, r) || (d8::isDiagonal(k) && !gate(c, r, k)) ||
                    id(nc, nr) == id(c, r))
                    continue;
                const int a = id(c, r), b = id(nc, nr);
                // The two ids of a pair always differ, so this finds the same pair in either
                // order.
                bool known = false;
                for (const Pair& p : pairs)
                    known = known || ((p.a == a || p.a == b) && (p.b == a || p.b == b));
                if (!known) pairs.push_back({a, b});
                // The search ends at the first neighbour with another id, even if that pair was
                // known, so a cell adds at most one pair.
                break;
            }
    // Class numbers begin above the provisional ids, so the merge table can hold both without
    // mixing them up.
    int cls = next;
    for (Pair& p : pairs) {
        if (p.cls != -1) continue;
        p.cls = cls;
        p.expanded = true;
        // Every pair that shares an id with p joins its class, p itself included.
        for (Pair& q : pairs)
            if (q.a == p.a || q.a == p.b || q.b == p.a || q.b == p.b) q.cls = cls;
        bool more = true;
        // Sweeps until none finds a pair left to expand, because a pair may join through another
        // that comes later in the list. With (0, 2), (2, 5) and (5, 7), the first draws in the
        // second, and only expanding the second draws in the third.
        while (more) {
            more = false;
            for (Pair& q : pairs) {
                if (q.cls != cls || q.expanded) continue;
                q.expanded = more = true;
                for (Pair& s : pairs)
                    if (s.a == q.a || s.a == q.b || s.b == q.a || s.b == q.b) s.cls = cls;
            }
        }
        ++cls;
    }
    // An id in no pair stands for itself. Any other id takes the class of the first pair that
    // holds it; the pairs sharing an id are all in one class, so the first is enough.
    std::vector<int> merge(static_cast<std::size_t>(cls));
    for (int v = 0; v < cls; ++v) {
        merge[v] = v;
        for (const Pair& p : pairs)
            if (p.a == v || p.b == v) {
                merge[v] = p.cls;
                break;
            }
    }
    // Turns classes into numbers 0, 1, 2 and so on in the order the row scan meets them; -1 means
    // not met yet. The cell (1, 1) therefore always ends in group 0.
    std::vector<int> final(static_cast<std::size_t>(cls), -1);
    int n = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // A reference, so that giving a number here also stores it for later cells of the
            // class.
            int& f = final[merge[id(c, r)]];
            if (f < 0) f = n++;
            g(c, r) = static_cast<float>(f);
        }
}

TEST_F(Watershed, GroupHillslopesTable) {
    const float F = kFlaggedHead;
    struct Case {
        const char* name;
        Rows in, out;
    };
    // In the diagonal case the 6s at (2, 1) and (1, 2) touch only across the 0s at (1, 1) and (2,
    // 2). With a 0 on both sides the gate is closed, and the two sides become groups 1 and 2. A
    // single 0 leaves it open. One 999998 cell is enough to close it: the four 6s round it stay
    // apart, and nine cells give nine groups.
    const Case cases[] = {
        {"one value everywhere", {{3, 3, 3}, {3, 3, 3}}, {{0, 0, 0}, {0, 0, 0}}},
        {"blocks of 5 and 7", {{5, 5, 7}, {5, 5, 7}}, {{0, 0, 1}, {0, 0, 1}}},
        {"a U joins through the pair where its arms meet",
         {{4, 9, 4}, {4, 9, 4}, {4, 4, 4}},
         {{0, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"a diagonal line of 0s splits the sides",
         {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}},
         {{0, 1, 1}, {2, 0, 1}, {2, 2, 0}}},
        {"a lone 0 closes no gate",
         {{6, 6, 6}, {6, 0, 6}, {6, 6, 6}},
         {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"a 999998 cell closes the diagonals beside it",
         {{2, 6, 2}, {6, F, 6}, {2, 6, 2}},
         {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}},
        {"first appearance numbering", {{8, 8, 1}, {2, 2, 1}}, {{0, 0, 1}, {2, 2, 1}}},
    };
    for (const Case& t : cases) {
        // Both groupings work in place, so each gets its own grid.
        BorderedGrid g = gridFromRows(t.in), o = gridFromRows(t.in);
        groupHillslopes(g);
        groupByPairList(o);
        EXPECT_EQ(rowsOf(g), t.out) << t.name;
        // The reference version is held to the same table, so the random comparison below does not
        // rest on a rule that is wrong in both.
        EXPECT_EQ(rowsOf(o), t.out) << t.name << " (pair list)";
        EXPECT_EQ(g(0, 0), kDemRing);
    }
}

TEST_F(Watershed, GroupHillslopesMatchesThePairListOnRandomGrids) {
    std::mt19937 gen(5);
    // Few values make large regions with many contacts. A drawn 3 becomes the flagged value, so 0
    // and 999998, the two that can close a gate, both turn up often.
    std::uniform_int_distribution<int> value(0, 3);
    for (int trial = 0; trial < 200; ++trial) {
        const int cols = 2 + trial % 9, rows = 2 + trial % 7;
        Rows in(rows, std::vector<float>(cols));
        for (auto& row : in)
            for (float& v : row) {
                const int k = value(gen);
                v = k == 3 ? kFlaggedHead : static_cast<float>(k);
            }
        BorderedGrid g = gridFromRows(in), o = gridFromRows(in);
        groupHillslopes(g);
        groupByPairList(o);
        ASSERT_EQ(rowsOf(g), rowsOf(o)) << "trial " << trial;
    }
}

// ------------------------------------------------------------ the run

// A DEM of three rows falling east; each row ends in a pit in column 4.
void writeEastDem(const fs::path& p) {
    // No extent is given, and the points used in the tests show cells one unit wide, with the west
    // edge at 0 and the north edge at 3.
    writeImageFile(p, 4, 3, {9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6});
}

TEST_F(Watershed, PointListRunWritesLineNumbers) {
    writeEastDem(dir / "dem.dep");
    WatershedOptions o;
    o.demName = "dem";
    o.outputName = "ws";
    // Cells (2, 1) and (4, 2): their north-west corners.
    o.seedList = "1\t3\r\n3\t2";
    // The first callback hides the caller's window and the second tells that the run is over. A
    // successful run must call both.
    bool hidden = false, ended = false;
    EXPECT_TRUE(delineateWatersheds(
        o, [&] { hidden = true; }, [&] { ended = true; }));
    EXPECT_TRUE(hidden && ended);
    // The options are changed by the run: the plain name comes back as the full path with its
    // extension.
    EXPECT_EQ(o.outputName, (dir / "ws.dep").string());
    EXPECT_EQ(readDataFile(dir / "ws.kuv"),
              (std::vector<float>{1, 1, 0, 0, 2, 2, 2, 2, 0, 0, 0, 0}));
    EXPECT_NE(readTextFile(dir / "ws.dep").find("float"), std::string::npos);
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_FALSE(rec.statusVisible());
    std::vector<std::string> texts;
    // Clearing the status is an event as well, and it would otherwise be the last entry.
    for (const auto& e : rec.statusEvents)
        if (e.kind == RecordingHost::StatusEvent::Set) texts.push_back(e.text);
    EXPECT_EQ(texts.front(), "Running: Watershed (pre-processing)");
    EXPECT_EQ(texts.back(), "Running: Watershed (writing file)");
}

TEST_F(Watershed, ListFaults) {
    writeEastDem(dir / "dem.dep");
    struct Case {
        const char* name;
        std::string list;
        std::vector<std::string> messages;
        std::vector<float> output;  // empty: nothing written
    };
    // The text has a singular and a plural form, so both are tested.
    const std::string two =
        "2 lines of the seed-point list were skipped: they hold no pair of numbers, or a point "
        "outside the DEM.";
    const std::string one =
        "1 line of the seed-point list was skipped: it holds no pair of numbers, or a point "
        "outside the DEM.";
    const Case cases[] = {
        {"ids stay line numbers",
         "1\t3\r\n\r\nfoo\r\n3\t2\r\n100\t100",
         {two},
         {1, 1, 0, 0, 4, 4, 4, 4, 0, 0, 0, 0}},
        {"the later point in a cell wins",
         "1\t3\r\n1.2\t2.8\r\n3\t2",
         {},
         {2, 2, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0}},
        {"a trailing line break", "3\t2\r\n", {}, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"no seed at all", "foo", {one, "No oulet point(s) have been specified."}, {}},
        {"blank lines only", "\r\n \r\n", {"No oulet point(s) have been specified."}, {}},
    };
    for (const Case& t : cases) {
        rec.clear();
        // Both files of the last case go, so that a case which must write nothing cannot find an
        // older result.
        fs::remove(dir / "ws.dep");
        fs::remove(dir / "ws.kuv");
        WatershedOptions o;
        o.demName = "dem";
        o.outputName = "ws";
        o.seedList = t.list;
        const bool written = delineateWatersheds(o);
        EXPECT_EQ(rec.messageTexts(), t.messages) << t.name;
        EXPECT_FALSE(rec.statusVisible()) << t.name;
        // An empty vector marks the cases that must be refused.
        if (t.output.empty()) {
            EXPECT_FALSE(written) << t.name;
            EXPECT_FALSE(fs::exists(dir / "ws.dep")) << t.name;
        } else {
            EXPECT_TRUE(written) << t.name;
            EXPECT_EQ(readDataFile(dir / "ws.kuv"), t.output) << t.name;
        }
    }
}

TEST_F(Watershed, RefusalsAndEarlyExits) {
    writeEastDem(dir / "dem.dep");
    writeImageFile(dir / "small.dep", 3, 3, std::vector<float>(9, 1));
    // The first cell, 1e6, lies above the limit of 999999.
    writeImageFile(dir / "high.dep", 2, 1, {1e6f, 5});
    // A header without a data file: the image exists, but its cells cannot be read.
    writeHeaderFile(dir / "nodata.dep", 4, 3);
    struct Case {
        const char* name;
        WatershedOptions o;
        std::string message;
        // Tells whether the window was already hidden when the run gave up. The output name, the
        // DEM's existence and the empty list are checked before that, the seed image and the cells
        // after it. A caller has to bring its window back in the second group.
        bool hidden;
    };
    // Builds the options in one expression, so that each refusal fits in a row of the table.
    auto opts = [](std::string out, std::string dem, WatershedMethod m, std::string list,
                   std::string image = "") {
        WatershedOptions o;
        o.outputName = out;
        o.demName = dem;
        o.method = m;
        o.seedList = list;
        o.imageName = image;
        return o;
    };
    using M = WatershedMethod;
    const Case cases[] = {
        {"no output name", opts("  ", "dem", M::Digitize, "1\t3"),
         "You must provide an output name.", false},
        {"no DEM", opts("ws", "none", M::Digitize, "1\t3"), "DEM file does not exist.", false},
        {"an empty list", opts("ws", "dem", M::DigFile, ""),
         "No oulet point(s) have been specified.", false},
        {"no seed image", opts("ws", "dem", M::SeedImage, "", "none"), "Seed file does not exist.",
         true},
        {"another size", opts("ws", "dem", M::StreamLinks, "", "small"),
         "Rows and Columns do not match between DEM and seed file.", true},
        {"a DEM reaching 999999", opts("ws", "high", M::Digitize, "0\t1"), kRingReached, true},
        {"a DEM that cannot be read", opts("ws", "nodata", M::Digitize, "0\t1"), kFileNotRead,
         true},
        {"a seed image that cannot be read", opts("ws", "dem", M::SeedImage, "", "nodata"),
         kFileNotRead, true},
    };
    for (const Case& t : cases) {
        rec.clear();
        // The run may change its options, as the output name above shows, and the table is
        // constant, so it gets a copy.
        WatershedOptions o = t.o;
        bool hidden = false, ended = false;
        EXPECT_FALSE(delineateWatersheds(
            o, [&] { hidden = true; }, [&] { ended = true; }))
            << t.name;
        ASSERT_EQ(rec.messageTexts().size(), 1u) << t.name;
        EXPECT_EQ(rec.messageTexts()[0], t.message) << t.name;
        EXPECT_EQ(hidden, t.hidden) << t.name;
        // The closing callback belongs to success; a refused run must not call it, even after
        // hiding the window.
        EXPECT_FALSE(ended) << t.name;
        EXPECT_FALSE(rec.statusVisible()) << t.name;
        EXPECT_FALSE(fs::exists(dir / "ws.dep")) << t.name;
    }
}

TEST_F(Watershed, SeedImageOfAnotherExtentAndAnOutputNamingTheDem) {
    writeEastDem(dir / "dem.dep");
    // The last argument gives this image another extent than the DEM's. The cells match in number,
    // and that is all the run asks for.
    writeImageFile(dir / "seeds.dep", 4, 3, {0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, -99}, 30.0);
    WatershedOptions o;
    o.demName = "dem";
    o.outputName = dir.path().string() + "/dem";
    o.method = WatershedMethod::SeedImage;
    o.imageName = "seeds";
    // Kept from before the run, since the output replaces the DEM's own files.
    const std::string demHeader = readTextFile(dir / "dem.dep");
    EXPECT_TRUE(delineateWatersheds(o));
    // The third row drains into the -99 seed in its last cell and ends as 0. In the second row
    // only the seed of 5 and the cell west of it are labelled.
    EXPECT_EQ(readDataFile(dir / "dem.kuv"),
              (std::vector<float>{0, 0, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0}));
    // The DEM's edges, not the seed image's: header lines 3 to 8.
    auto edges = [](const std::string& header) {
        // Takes the first eight lines and drops the first two, the minimum and maximum, which
        // change with the new values. The header must have at least eight lines.
        std::vector<std::string> lines;
        std::size_t p = 0;
        for (int i = 0; i < 8; ++i) {
            const std::size_t e = header.find('\n', p);
            lines.push_back(header.substr(p, e - p));
            p = e + 1;
        }
        return std::vector<std::string>(lines.begin() + 2, lines.end());
    };
    EXPECT_EQ(edges(readTextFile(dir / "dem.dep")), edges(demHeader));
}

TEST_F(Watershed, FortyThousandPoints) {
    const int n = 200;
    std::vector<float> flat(static_cast<std::size_t>(n) * n, 1.0f);
    writeImageFile(dir / "flat.dep", n, n, flat);
    std::string list;
    // One point for each cell, in the order of the data file: c and n - r give the north-west
    // corner of column c + 1 and row r + 1.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // No break before the first point, as a blank first line would shift every label by
            // one.
            if (!list.empty()) list += "\r\n";
            list += std::to_string(c) + "\t" + std::to_string(n - r);
        }
    WatershedOptions o;
    o.demName = "flat";
    o.outputName = "ws";
    o.seedList = list;
    ASSERT_TRUE(delineateWatersheds(o));
    const std::vector<float> out = readDataFile(dir / "ws.kuv");
    // Each cell is its own seed, so value i must be line i + 1. Labels up to 40000 are whole
    // numbers a float holds exactly.
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<float>(i + 1));
}

// A valley down column 3 of a 5 × 6 DEM, draining south; the stream image
// marks the valley from row 2 and a side stream from (1, 1) diagonally.
TEST_F(Watershed, StreamMethodsEndToEnd) {
    std::vector<float> dem;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 5; ++c)
            dem.push_back(static_cast<float>(100 - 10 * r + 3 * std::abs(c - 3)));
    writeImageFile(dir / "dem.dep", 5, 6, dem);
    std::vector<float> stream(30, 0.0f);
    // Index 2 of each row is column 3. Row 1 is left out, so the head lies at (3, 2) and has a
    // cell of the valley above it.
    for (int r = 2; r <= 6; ++r) stream[(r - 1) * 5 + 2] = 1;
    writeImageFile(dir / "streams.dep", 5, 6, stream);
    using M = WatershedMethod;
    for (M m : {M::StreamLinks, M::StrahlerOrder, M::ShreveMagnitude, M::Hillslopes}) {
        WatershedOptions o;
        o.demName = "dem";
        o.outputName = "ws";
        o.method = m;
        o.imageName = "streams";
        // Passed in so that the test can read the id counter after the run.
        WatershedRunState state;
        // Empty callbacks are allowed: a caller without a window passes nothing.
        ASSERT_TRUE(delineateWatersheds(o, {}, {}, &state)) << static_cast<int>(m);
        const std::vector<float> out = readDataFile(dir / "ws.kuv");
        // With a single head and no confluence, the link number, the order and the magnitude are
        // all 1, so the three methods must give the same image.
        if (m != M::Hillslopes) {
            // One link that everything drains to.
            for (float v : out) EXPECT_EQ(v, 1.0f) << static_cast<int>(m);
        } else {
            // The link's west side is the group of cell (1, 1), numbered 0,
            // and so ends as 0; its east side and the head area (above the
            // head at (3, 2)) are hillslopes of their own, the head area's
            // number above the link's; stream cells take a neighbour's value.
            const float west = out[3 * 5 + 0], east = out[3 * 5 + 4], head = out[2];
            EXPECT_EQ(west, 0);
            EXPECT_GT(east, 0);
            EXPECT_GT(head, 0);
            EXPECT_NE(head, east);
            // The head cell (3, 2) itself goes with the area above it.
            EXPECT_EQ(out[1 * 5 + 2], head);
            EXPECT_GT(out[3 * 5 + 2], 0);
            // Fits the link having number 1 and the head 2, with 3 as the next free number.
            EXPECT_EQ(state.idCounter, 3);
        }
    }
}

// A stream down the diagonal from a head at (2, 2) and a tributary down the
// east column from a head at (6, 3), joining at (6, 6).
TEST_F(Watershed, HillslopesAlongADiagonalStreamWithTwoHeads) {
    // The term 8 * |c - r| raises the ground on both sides of the diagonal, and the sum r + c lets
    // it fall to the south-east. The stream starts at (2, 2), so the corner (1, 1) lies above the
    // head.
    std::vector<float> dem, stream;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) {
            dem.push_back(static_cast<float>(100 - 5 * (r + c) + 8 * std::abs(c - r)));
            stream.push_back((c == r && c >= 2) || (c == 6 && r >= 3) ? 1.0f : 0.0f);
        }
    writeImageFile(dir / "dem.dep", 6, 6, dem);
    writeImageFile(dir / "streams.dep", 6, 6, stream);
    WatershedOptions o;
    o.demName = "dem";
    o.outputName = "ws";
    o.method = WatershedMethod::StreamLinks;
    o.imageName = "streams";
    ASSERT_TRUE(delineateWatersheds(o));
    const std::vector<float> links = readDataFile(dir / "ws.kuv");
    // The same options serve for a second run. Only the output and the method change, so both
    // images come from the same DEM and stream and can be compared cell by cell.
    o.outputName = "hs";
    o.method = WatershedMethod::Hillslopes;
    ASSERT_TRUE(delineateWatersheds(o));
    const std::vector<float> hs = readDataFile(dir / "hs.kuv");
    // Column and row count from 1, as in the comments; the data file counts from 0.
    auto at = [](const std::vector<float>& v, int c, int r) { return v[(r - 1) * 6 + (c - 1)]; };
    // Both sides of the diagonal link drain to link 1 and are two hillslopes.
    EXPECT_EQ(at(links, 1, 4), 1);
    // Together with the check before it, this shows that the links cannot tell the two sides
    // apart, which gives the hillslope comparison below its meaning.
    EXPECT_EQ(at(links, 4, 2), 1);
    EXPECT_NE(at(hs, 1, 4), at(hs, 4, 2));
    // The area above the tributary's head is a hillslope of its own.
    EXPECT_GT(at(hs, 6, 1), 0);
    EXPECT_NE(at(hs, 6, 1), at(hs, 4, 2));
    EXPECT_NE(at(hs, 6, 1), at(hs, 1, 4));
    // Stream cells take a draining neighbour's value.
    for (int k = 3; k <= 5; ++k) EXPECT_GT(at(hs, k, k) + at(hs, 6, k), 0) << k;
}

// ------------------------------------------------- the seed-image procedure

TEST_F(Watershed, WatershedFromSeeds) {
    writeEastDem(dir / "dem.dep");
    // A fractional negative seed is used as well as a whole one, since the values are labels to
    // copy and not line numbers.
    writeImageFile(dir / "seeds.dep", 4, 3, {0, 0, 3, 0, 0, 0, 0, 0, -1.5f, 0, 0, 0});
    writeImageFile(dir / "small.dep", 2, 2, {0, 0, 0, 0});
    fs::path out = dir / "ws";
    EXPECT_TRUE(watershedFromSeeds(dir / "dem.dep", 1.0, dir / "seeds.dep", out));
    // The path is passed in without an extension and comes back as that of the header file.
    EXPECT_EQ(out, dir / "ws.dep");
    // The seed 3 labels itself and the two cells west of it, while the pit to its east stays 0.
    // The seed -1.5 stands at the western end of its row, where nothing drains into it.
    EXPECT_EQ(readDataFile(dir / "ws.kuv"),
              (std::vector<float>{3, 3, 3, 0, 0, 0, 0, 0, -1.5f, 0, 0, 0}));
    EXPECT_TRUE(rec.messages.empty());
    // Unlike the run from options, this procedure leaves its last status text standing, so
    // clearing it is left to the caller.
    EXPECT_EQ(rec.statusText(), "Running: Watershed (Pass 3 of 3)");

    struct Case {
        fs::path dem, seeds;
        std::string message;
    };
    // The paths are checked in the order DEM, seed image, sizes. Each case has one fault only.
    const Case cases[] = {
        {dir / "none.dep", dir / "seeds.dep", "DEM file not found"},
        {dir / "dem.dep", dir / "none.dep", "Seed image file not found"},
        {dir / "dem.dep", dir / "small.dep", "DEM and Seed Image do not have the same dimensions"},
    };
    for (const Case& t : cases) {
        rec.clear();
        fs::path o = dir / "fail";
        EXPECT_FALSE(watershedFromSeeds(t.dem, 1.0, t.seeds, o)) << t.message;
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].text, t.message);
        EXPECT_EQ(rec.messages[0].title, kTitleError);
        // These messages carry no icon.
        EXPECT_EQ(rec.messages[0].icon, MessageIcon::None);
        EXPECT_FALSE(fs::exists(dir / "fail.dep"));
        // A refusal also leaves the status as it was, here at the first text.
        EXPECT_EQ(rec.statusText(), "Running: Wateshed (pre-processing)");
    }
}

// ---------------------------------------------------------- .dig files

TEST_F(Watershed, DigFilesReadAnyLineEndAndWriteCrLf) {
    // CR LF, LF alone and CR alone all end a line, and the list always comes back with CR LF. One
    // line end at the end of the file is dropped, but only one: a blank last line survives, so the
    // line numbers that serve as labels do not move.
    const std::pair<std::string, std::string> cases[] = {
        {"1\t2\r\n3\t4\r\n", "1\t2\r\n3\t4"},
        {"1\t2\n3\t4", "1\t2\r\n3\t4"},
        {"1\t2\r3\t4\r", "1\t2\r\n3\t4"},
        {"1\t2\r\n\r\n", "1\t2\r\n"},
        {"", ""},
    };
    for (const auto& [file, list] : cases) {
        writeTextFile(dir / "a.dig", file);
        EXPECT_EQ(readDigFile(dir / "a.dig"), list) << file;
    }
    // A missing file gives no value at all, whereas the empty file above gives an empty list;
    // callers can tell the two apart.
    EXPECT_FALSE(readDigFile(dir / "none.dig"));
    ASSERT_TRUE(writeDigFile(dir / "b.dig", "1\t2\r\n3\t4"));
    // Writing closes the last line with a break, which reading takes off again, so saving and
    // opening a list any number of times does not change it.
    EXPECT_EQ(readTextFile(dir / "b.dig"), "1\t2\r\n3\t4\r\n");
    EXPECT_EQ(readDigFile(dir / "b.dig"), "1\t2\r\n3\t4");
}

}  // namespace
}  // namespace kuv::test
