// Erasing short streams: the measured lengths, the order of heads, walks
// that meet cells naming no move, and the bounded walks against a plain
// walk-to-the-end transcription on random networks.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "hydrology/run_flow_routing.h"
#include "hydrology/stream_network_derivation.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

using test::gridFromRows;

// A network on an empty cols × rows grid: streams ring 0, pointer ring 99
// and inner cells 0 until paths are drawn.
struct Network {
    Network(int c, int r)
        : cols(c),
          rows(r),
          streams(BorderedGrid::withRing(c, r, 0.0f)),
          pointer(PointerGrid::withRing(c, r, 0)) {
        pointer.setRing(d8::Ring);
    }
    // Stream cells from (c, r) moving by `code` for n cells; each gets that code.
    void line(int c, int r, std::uint8_t code, int n) {
        int k = 0;
        while (d8::code[k] != code) ++k;
        for (int i = 0; i < n; ++i, c += d8::dc[k], r += d8::dr[k]) {
            streams(c, r) = 1.0f;
            pointer(c, r) = code;
        }
    }
    void erase(float minLength) {
        eraseShortStreams(streams, pointer, rows, cols, minLength, hostStepHooks());
    }
    int cols, rows;
    BorderedGrid streams;
    PointerGrid pointer;
};

// A junction at (6, 6) whose tail runs south to an end cell of code 0 at
// (6, 9); one stream comes from the north and one from the west.
Network twoInflows(int northCells, int westCells) {
    Network n(8, 9);
    n.line(6, 6 - northCells, d8::S, northCells);
    n.line(6 - westCells, 6, d8::E, westCells);
    n.line(6, 6, d8::S, 3);
    n.streams(6, 9) = 1.0f;
    return n;
}

bool northKept(const Network& n, int cells) {
    for (int r = 6 - cells; r < 6; ++r)
        if (n.streams(6, r) != 1.0f) return false;
    return true;
}
bool westKept(const Network& n, int cells) {
    for (int c = 6 - cells; c < 6; ++c)
        if (n.streams(c, 6) != 1.0f) return false;
    return true;
}
bool westErased(const Network& n, int cells) {
    for (int c = 6 - cells; c < 6; ++c)
        if (n.streams(c, 6) != 0.0f) return false;
    return true;
}
bool northErased(const Network& n, int cells) {
    for (int r = 6 - cells; r < 6; ++r)
        if (n.streams(6, r) != 0.0f) return false;
    return true;
}

TEST(EraseShortStreams, TwoHeadsIntoOneJunctionDependOnRasterOrder) {
    RecordingHost h;
    ScopedHost scope(h);
    struct Case {
        int northCells, westCells;
        float minLength;
        bool northStays, westStays;
    } cases[] = {
        // The northern head comes first in raster order.
        {4, 2, 3.0f, true, false},  // 4 stays, 2 erased
        {4, 2, 5.0f, false, true},  // 4 erased first; the 2 then runs through: 2 + 4 cells
        {2, 4, 3.0f, false, true},  // 2 erased; the 4 then measures 4 + 4
        {2, 4, 5.0f, false, true},  {4, 2, 1.0f, true, true},  // every stream measures at least 1
        {4, 2, 7.0f, false, false},  // 4 erased, then 2 + 4 = 6 < 7 erased down to the end
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.northCells << " north, " << k.westCells
                                        << " west, minLength " << k.minLength);
        Network n = twoInflows(k.northCells, k.westCells);
        n.erase(k.minLength);
        EXPECT_EQ(k.northStays ? northKept(n, k.northCells) : northErased(n, k.northCells), true);
        EXPECT_EQ(k.westStays ? westKept(n, k.westCells) : westErased(n, k.westCells), true);
        // The junction and its tail stay unless the last stream ran through them.
        const float tail = (k.northStays || k.westStays) ? 1.0f : 0.0f;
        for (int r = 6; r <= 9; ++r) EXPECT_EQ(n.streams(6, r), tail) << "row " << r;
    }
}

TEST(EraseShortStreams, LengthsCountEachCellOnce) {
    RecordingHost h;
    ScopedHost scope(h);
    struct Case {
        const char* what;
        float minLength;
        bool kept;
    } cases[] = {
        {"a head, a cell and an end cell of code 0 measure 3", 3.0f, true},
        {"a head, a cell and an end cell of code 0 measure 3", 4.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Network n(3, 5);
        n.line(2, 1, d8::S, 2);
        n.streams(2, 3) = 1.0f;  // code 0: the end
        n.erase(k.minLength);
        for (int r = 1; r <= 3; ++r) EXPECT_EQ(n.streams(2, r), k.kept ? 1.0f : 0.0f);
    }
    // A single cell straight into a junction measures 1.
    for (float minLength : {1.0f, 2.0f}) {
        Network n = twoInflows(1, 4);
        n.erase(minLength);
        EXPECT_EQ(n.streams(6, 5), minLength <= 1.0f ? 1.0f : 0.0f) << minLength;
        EXPECT_TRUE(westKept(n, 4));
        EXPECT_EQ(n.streams(6, 6), 1.0f);
    }
}

TEST(EraseShortStreams, ShowsBothPassesWithProgress) {
    RecordingHost h;
    ScopedHost scope(h);
    Network n = twoInflows(4, 2);
    n.erase(3.0f);
    ASSERT_EQ(h.statusEvents.size(), 2u);
    EXPECT_EQ(h.statusEvents[0].text, "Running: Erase short streams (Pass 1 of 2)");
    EXPECT_EQ(h.statusEvents[1].text, "Running: Erase short streams (Pass 2 of 2)");
    EXPECT_EQ(h.progressValues.size(), 2u * 9u);
    EXPECT_EQ(h.progressValues.back(), 1.0f);
}

TEST(EraseShortStreams, WalksEndWhereACodeNamesNoMove) {
    RecordingHost h;
    ScopedHost scope(h);
    struct Case {
        const char* what;
        std::uint8_t endCode;
    } cases[] = {{"an inner cell holding 99", 99}, {"an inner cell holding 3", 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Network n(3, 4);
        n.line(2, 1, d8::S, 2);
        n.streams(2, 3) = 1.0f;
        n.pointer(2, 3) = k.endCode;
        n.erase(4.0f);
        for (int r = 1; r <= 3; ++r) EXPECT_EQ(n.streams(2, r), 0.0f);
    }
    {
        SCOPED_TRACE("a step into the ring ends at the last inner cell");
        Network n(3, 3);
        n.line(1, 2, d8::E, 3);   // the last cell points east into the ring
        n.pointer(4, 2) = d8::W;  // a ring that names a move is not entered either
        n.erase(4.0f);            // 3 cells: erased
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(n.streams(c, 2), 0.0f);
        n.line(1, 2, d8::E, 3);
        n.erase(3.0f);  // 3 cells: kept
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(n.streams(c, 2), 1.0f);
        EXPECT_EQ(n.streams(4, 2), 0.0f);  // the ring is never set
    }
    {
        SCOPED_TRACE("a head leading into a loop of two cells");
        Network n(4, 3);
        n.streams(1, 2) = 1.0f;
        n.pointer(1, 2) = d8::E;
        n.pointer(2, 2) = d8::E;
        n.pointer(3, 2) = d8::W;
        n.erase(10.0f);  // measuring stops at 10: the head is kept
        EXPECT_EQ(n.streams(1, 2), 1.0f);
    }
}

// The erasing pass as first described: every measuring walk goes to its end.
void eraseShortStreamsPlain(BorderedGrid& streams, const PointerGrid& pointer, int rows, int cols,
                            float minLength) {
    PointerGrid junction = PointerGrid::withRing(cols, rows, 0);
    auto inflows = [&](int c, int r) {
        int n = 0;
        for (int k = 0; k < 8; ++k) {
            const int nc = c + d8::dc[k], nr = r + d8::dr[k];
            if (streams(nc, nr) == 1.0f && pointer(nc, nr) == d8::inflowCode[k]) ++n;
        }
        return n;
    };
    auto step = [&](int& c, int& r) {
        for (int k = 0; k < 8; ++k)
            if (pointer(c, r) == d8::code[k]) {
                c += d8::dc[k];
                r += d8::dr[k];
                return true;
            }
        return false;
    };
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (const int n = inflows(c, r); n > 1) junction(c, r) = static_cast<std::uint8_t>(n);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (streams(c, r) != 1.0f || inflows(c, r) != 0) continue;
            int length = 1, wc = c, wr = r;
            while (step(wc, wr) && junction(wc, wr) <= 1) ++length;
            if (!(length < minLength)) continue;
            streams(c, r) = 0.0f;
            wc = c;
            wr = r;
            while (step(wc, wr)) {
                streams(wc, wr) = 0.0f;
                if (junction(wc, wr) > 1) {
                    streams(wc, wr) = 1.0f;
                    --junction(wc, wr);
                    break;
                }
            }
        }
}

TEST(EraseShortStreams, BoundedWalksMatchWalksToTheEnd) {
    RecordingHost h;
    ScopedHost scope(h);
    std::mt19937 gen(20261226);
    for (int trial = 0; trial < 60; ++trial) {
        const int cols = 5 + static_cast<int>(gen() % 40);
        const int rows = 5 + static_cast<int>(gen() % 40);
        const BorderedGrid dem = test::randomDem(gen, cols, rows, 0.5f);
        PointerGrid pointer = PointerGrid::withRing(cols, rows, 0);
        calcD8Pointer(dem, "", pointer, 0, rows + 1, 0, cols + 1, 1.0f);
        BorderedGrid streams = BorderedGrid::withRing(cols, rows, 0.0f);
        const unsigned density = 1 + gen() % 60;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                if (gen() % 100 < density) streams(c, r) = 1.0f;
        const float minLength = static_cast<float>(1 + gen() % 15) + (gen() % 2 ? 0.5f : 0.0f);
        BorderedGrid plain = streams;
        eraseShortStreams(streams, pointer, rows, cols, minLength);
        eraseShortStreamsPlain(plain, pointer, rows, cols, minLength);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(streams, plain, &where))
            << "trial " << trial << " minLength " << minLength << ": " << where;
    }
}

}  // namespace
}  // namespace kuv
