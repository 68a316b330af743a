#include "raster/d8_pointer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "host/recording_host.h"

namespace kuv {
namespace {

constexpr float kRing = 999999.0f;

// A 3 × 3 image whose centre cell (2, 2) has the given value and whose eight
// neighbours, in the order NE, E, SE, S, SW, W, NW, N, the given values.
BorderedGrid around(float centre, const std::array<float, 8>& neighbours, float ring = kRing) {
    BorderedGrid dem = BorderedGrid::withRing(3, 3, ring);
    dem(2, 2) = centre;
    for (int k = 0; k < 8; ++k) dem(2 + d8::dc[k], 2 + d8::dr[k]) = neighbours[k];
    return dem;
}

PointerGrid pointerOf(const BorderedGrid& dem, float cellSize) {
    PointerGrid pointer(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi());
    calcD8Pointer(dem, "dem.dep", pointer, dem.rowLo(), dem.rowHi(), dem.colLo(), dem.colHi(),
                  cellSize);
    return pointer;
}

struct CentreCase {
    const char* name;
    float centre;
    std::array<float, 8> neighbours;  // NE, E, SE, S, SW, W, NW, N
    float cellSize;
    int code;
};

const CentreCase kCentreCases[] = {
    {"east 1 lower, south-east 1.5 lower", 0, {5, -1, -1.5f, 5, 5, 5, 5, 5}, 1, 4},
    // -1.4142075 / 1.4142 is below -1; with the square root of 2 it would not be.
    {"diagonal factor 1.4142 decides a near-tie", 10, {20, 9, 8.585793f, 20, 20, 20, 20, 20}, 1, 4},
    // Cardinal quotients are single precision, diagonal ones double: in
    // double both of these would go the other way.
    {"single-precision cardinal quotient, diagonal wins",
     0,
     {5, -7, -9.89939976f, 5, 5, 5, 5, 5},
     3,
     4},
    {"single-precision cardinal quotient, cardinal wins",
     0,
     {5, -11, -15.5562f, 5, 5, 5, 5, 5},
     3,
     2},
    {"tie: north-east comes first", 0, {-2, 5, 5, 5, -2, 5, 5, 5}, 1, 1},
    {"tie between two cardinals: east before west", 0, {5, -1, 5, 5, 5, -1, 5, 5}, 1, 2},
    {"all neighbours equal", 3, {3, 3, 3, 3, 3, 3, 3, 3}, 1, 0},
    {"pit", 0, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 0},
    {"flat neighbour is not lower", 0, {0, 1, 1, 1, 1, 1, 1, 1}, 1, 0},
    {"only north-east lower", 0, {-1, 1, 1, 1, 1, 1, 1, 1}, 1, 1},
    {"only east lower", 0, {1, -1, 1, 1, 1, 1, 1, 1}, 1, 2},
    {"only south-east lower", 0, {1, 1, -1, 1, 1, 1, 1, 1}, 1, 4},
    {"only south lower", 0, {1, 1, 1, -1, 1, 1, 1, 1}, 1, 8},
    {"only south-west lower", 0, {1, 1, 1, 1, -1, 1, 1, 1}, 1, 16},
    {"only west lower", 0, {1, 1, 1, 1, 1, -1, 1, 1}, 1, 32},
    {"only north-west lower", 0, {1, 1, 1, 1, 1, 1, -1, 1}, 1, 64},
    {"only north lower", 0, {1, 1, 1, 1, 1, 1, 1, -1}, 1, 128},
    {"steepest of several", 0, {-1, -2, -2.5f, -1, -3, -2.9f, -4.0f, -1}, 1, 32},
};

TEST(CalcD8Pointer, CentreCellCodes) {
    RecordingHost rec;
    ScopedHost scope(rec);
    for (const CentreCase& t : kCentreCases) {
        SCOPED_TRACE(t.name);
        PointerGrid p = pointerOf(around(t.centre, t.neighbours), t.cellSize);
        EXPECT_EQ(p(2, 2), t.code);
    }
}

TEST(CalcD8Pointer, FloatPointerGridHoldsTheSameCodes) {
    RecordingHost rec;
    ScopedHost scope(rec);
    for (const CentreCase& t : kCentreCases) {
        SCOPED_TRACE(t.name);
        BorderedGrid dem = around(t.centre, t.neighbours);
        Grid<float> p(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), -1.0f);
        calcD8Pointer(dem, "dem.dep", p, 0, 4, 0, 4, t.cellSize);
        EXPECT_EQ(p(2, 2), static_cast<float>(t.code));
        EXPECT_EQ(p(0, 0), 99.0f);
    }
}

// Codes of every cell of a 3 × 3 flat image of zeros, ring included.
std::vector<std::vector<int>> codesOfFlatImage(float ring) {
    BorderedGrid dem = BorderedGrid::withRing(3, 3, 0.0f);
    dem.setRing(ring);
    PointerGrid p = pointerOf(dem, 1);
    std::vector<std::vector<int>> rows;
    for (int r = 0; r <= 4; ++r) {
        rows.emplace_back();
        for (int c = 0; c <= 4; ++c) rows.back().push_back(p(c, r));
    }
    return rows;
}

TEST(CalcD8Pointer, HighRingIsNeverAReceiver) {
    RecordingHost rec;
    ScopedHost scope(rec);
    const std::vector<std::vector<int>> expected = {{99, 99, 99, 99, 99},
                                                    {99, 0, 0, 0, 99},
                                                    {99, 0, 0, 0, 99},
                                                    {99, 0, 0, 0, 99},
                                                    {99, 99, 99, 99, 99}};
    EXPECT_EQ(codesOfFlatImage(kRing), expected);
}

TEST(CalcD8Pointer, LowRingDrainsTheEdgeCells) {
    RecordingHost rec;
    ScopedHost scope(rec);
    // A cardinal step into the ring is steeper than a diagonal one; of two
    // cardinal ones the earlier in the order E, S, W, N wins.
    const std::vector<std::vector<int>> expected = {{99, 99, 99, 99, 99},
                                                    {99, 32, 128, 2, 99},
                                                    {99, 32, 0, 2, 99},
                                                    {99, 8, 8, 2, 99},
                                                    {99, 99, 99, 99, 99}};
    EXPECT_EQ(codesOfFlatImage(-99999.0f), expected);
}

TEST(CalcD8Pointer, RangeRingAndEdgeCellsOfAWiderImage) {
    RecordingHost rec;
    ScopedHost scope(rec);
    // A plane falling to the east: every image cell drains east, the ring of
    // the computed range is 99, the east edge has no lower neighbour.
    const int cols = 5, rows = 3;
    BorderedGrid dem = BorderedGrid::withRing(cols, rows, kRing);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) dem(c, r) = static_cast<float>(10 - c);
    PointerGrid p = pointerOf(dem, 1);
    for (int r = 0; r <= rows + 1; ++r)
        for (int c = 0; c <= cols + 1; ++c) {
            SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
            const bool ring = r == 0 || r == rows + 1 || c == 0 || c == cols + 1;
            EXPECT_EQ(p(c, r), ring ? 99 : (c == cols ? 0 : 2));
        }
}

TEST(CalcD8Pointer, ProgressAfterEveryRow) {
    RecordingHost rec;
    ScopedHost scope(rec);
    const int rows = 98;
    BorderedGrid dem = BorderedGrid::withRing(2, rows, kRing);
    PointerGrid p(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi());
    calcD8Pointer(dem, "dem.dep", p, 0, rows + 1, 0, 3, 1.0f, hostProgress());
    ASSERT_EQ(rec.progressValues.size(), static_cast<size_t>(rows + 2));
    for (int r = 0; r <= rows + 1; ++r)
        EXPECT_EQ(rec.progressValues[r], static_cast<float>(r / 99.0)) << "row " << r;
    EXPECT_EQ(rec.progressValues.back(), 1.0f);
    EXPECT_FALSE(rec.progressVisible());
    EXPECT_TRUE(rec.statusEvents.empty());  // the caller owns the status text
}

// The rule cell by cell: the first and last row and column of the range get
// 99; every other cell the code of the first neighbour, NE..N, with the
// lowest slope below 999 (cardinal: single-precision drop / cellSize,
// diagonal: double drop / (1.4142 × cellSize)), or 0 when that slope is not
// below 0.
PointerGrid plainPointer(const BorderedGrid& dem, int firstRow, int lastRow, int firstCol,
                         int lastCol, float cellSize) {
    PointerGrid pointer(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 7);
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = firstCol; c <= lastCol; ++c) {
            if (r == firstRow || r == lastRow || c == firstCol || c == lastCol) {
                pointer(c, r) = 99;
                continue;
            }
            double minSlope = 999.0;
            int dir = 0;
            for (int k = 0; k < 8; ++k) {
                const float drop = dem(c + d8::dc[k], r + d8::dr[k]) - dem(c, r);
                const double slope =
                    d8::isDiagonal(k)
                        ? static_cast<double>(drop) / (1.4142 * static_cast<double>(cellSize))
                        : static_cast<double>(static_cast<float>(drop / cellSize));
                if (slope < minSlope) {
                    minSlope = slope;
                    dir = 1 << k;
                }
            }
            pointer(c, r) = static_cast<std::uint8_t>(minSlope >= 0.0 ? 0 : dir);
        }
    }
    return pointer;
}

// Random quantised DEMs (ties between cardinal and diagonal slopes, flats,
// huge drops) over whole grids and over sub-ranges, at several cell sizes.
TEST(CalcD8Pointer, EqualsTheRuleCellByCellOnRandomDems) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(71);
    const float cellSizes[] = {1.0f, 0.3f, 10.0f, 30.5f, 1e-3f};
    for (int trial = 0; trial < 300; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 40), rows = 1 + static_cast<int>(gen() % 40);
        BorderedGrid dem = BorderedGrid::withRing(cols, rows, trial % 2 ? kRing : -kRing);
        const float step = trial % 3 == 0 ? 0.1f : trial % 3 == 1 ? 1.4142f : 7.0f;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                dem(c, r) = step * static_cast<float>(gen() % 9) +
                            (gen() % 50 == 0 ? 1e30f : 0.0f) + (gen() % 70 == 0 ? NAN : 0.0f);
        const float cellSize = cellSizes[trial % 5];
        int firstRow = 0, lastRow = rows + 1, firstCol = 0, lastCol = cols + 1;
        if (trial % 4 == 3) {
            firstRow = static_cast<int>(gen() % (rows + 2));
            lastRow = firstRow + static_cast<int>(gen() % (rows + 2 - firstRow));
            firstCol = static_cast<int>(gen() % (cols + 2));
            lastCol = firstCol + static_cast<int>(gen() % (cols + 2 - firstCol));
        }
        PointerGrid fast(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 7);
        calcD8Pointer(dem, "dem.dep", fast, firstRow, lastRow, firstCol, lastCol, cellSize);
        const PointerGrid plain = plainPointer(dem, firstRow, lastRow, firstCol, lastCol, cellSize);
        for (int r = 0; r <= rows + 1; ++r)
            for (int c = 0; c <= cols + 1; ++c)
                ASSERT_EQ(int(fast(c, r)), int(plain(c, r)))
                    << "trial " << trial << " cell " << c << ", " << r;
    }
}

}  // namespace
}  // namespace kuv
