/*
 * Checks groupImage, which numbers the connected patches of equal value in a ringed grid, against
 * hand-listed results and a slow reference labelling. Test grids go through a helper that runs
 * groupImage on a prefilled output grid, and the numbers are then compared with the listed ones,
 * the reference's, or both. The reference also counts its pair records, from which the progress
 * tests work out the pass 3 values they expect. Status and progress go to the current host, so
 * each test installs a RecordingHost through ScopedHost before it groups anything.
 */
#include "raster/group_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "host/recording_host.h"

namespace kuv {
namespace {

// ---------------------------------------------------------------------------
// Reference: the labelling with an explicit pair table, written step by step
// in its slow textbook form (linear searches, repeated scans of the table).
// groupImage must give exactly its numbers.

struct PairRecord {
    // The two labels of a record are unordered: (0, 2) and (2, 0) count as the same pair. Either
    // one can be -99, the ring's mark.
    float first;
    float second;
    // -1 until pass 3 assigns the record to a class.
    float cls;
    // Set once the record has passed its class on to the records that share a label with it, so
    // each record spreads only once.
    bool processed;
};

struct ReferenceResult {
    BorderedGrid groups;
    // The number of records after pass 2. The progress tests need it because pass 3 reports its
    // progress per record.
    size_t pairs = 0;
};

// Labels cells from their visited neighbours, records which labels touch, merges touching labels
// into classes, then renumbers the classes from 0 in reading order. The ring of v takes part in
// pass 2, so two patches that both touch a ring of their own value become one group.
ReferenceResult referenceGroupImage(const BorderedGrid& v, bool diagonal, int cols, int rows) {
    ReferenceResult out;
    BorderedGrid& g = out.groups;
    g = BorderedGrid::withRing(cols, rows, -99.0f);

    struct Step {
        int dc, dr;
    };
    // Only neighbours the row-by-row scan has already visited. The order decides which label a
    // cell takes: in the bottom row of the 8-connected U, the middle cell takes 2 from its upper
    // right before it looks at the 0 on its left.
    const std::vector<Step> pass1Order =
        diagonal ? std::vector<Step>{{1, -1}, {-1, 0}, {-1, -1}, {0, -1}}
                 : std::vector<Step>{{-1, 0}, {0, -1}};
    // All neighbours, since a touching label may also lie to the right or below. The order decides
    // which pair a cell records, and so the number of records.
    const std::vector<Step> pass2Order =
        diagonal ? std::vector<Step>{{1, -1}, {1, 0},  {1, 1},   {0, 1},
                                     {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}}
                 : std::vector<Step>{{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

    // Pass 1.
    float n = 1;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // The first cell gets 0 without using up n, so the next new label is 1.
            if (r == 1 && c == 1) {
                g(c, r) = 0;
                continue;
            }
            bool found = false;
            for (const Step& s : pass1Order) {
                // Ring cells of g hold -99, so no label is taken from the ring even where its
                // value in v matches.
                if (g(c + s.dc, r + s.dr) != -99 && v(c + s.dc, r + s.dr) == v(c, r)) {
                    g(c, r) = g(c + s.dc, r + s.dr);
                    found = true;
                    break;
                }
            }
            if (!found) {
                g(c, r) = n;
                n = n + 1;
            }
        }
    // Pass 1 used the labels 0 to labels - 1. Classes continue from n, so a class number cannot
    // clash with a label that has no pair.
    const float labels = n;

    // Pass 2.
    std::vector<PairRecord> table;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            for (const Step& s : pass2Order) {
                const float b = g(c + s.dc, r + s.dr);
                const float a = g(c, r);
                // The ring is not excluded here. In a grid with top row 0 1 0 and a ring of 0, the
                // corners have labels 0 and 2 and yield the pairs (0, -99) and (2, -99).
                if (v(c + s.dc, r + s.dr) == v(c, r) && b != a) {
                    bool known = false;
                    for (const PairRecord& p : table)
                        if ((p.first == a && p.second == b) || (p.first == b && p.second == a))
                            known = true;
                    if (!known) table.push_back({a, b, -1, false});
                    // A cell stops at its first differing neighbour whether or not the pair is
                    // new, so it adds at most one record. Going on to the other neighbours could
                    // raise the record count that the progress tests rely on.
                    break;
                }
            }
    out.pairs = table.size();

    // Pass 3.
    auto shares = [](const PairRecord& x, const PairRecord& y) {
        // One common label on either side is enough: (0, -99) and (2, -99) share -99, which is how
        // two corners join through the ring.
        return x.first == y.first || x.first == y.second || x.second == y.first ||
               x.second == y.second;
    };
    for (PairRecord& p : table) p.cls = -1;
    for (size_t k = 0; k < table.size(); ++k) {
        if (table[k].cls != -1) continue;
        table[k].cls = n;
        table[k].processed = true;
        for (PairRecord& p : table)
            if (shares(p, table[k])) p.cls = n;
        bool flagged = true;
        // A record late in the table can pull in an earlier one that this sweep has already gone
        // by, so the sweeps repeat until one finds nothing left to process.
        while (flagged) {
            flagged = false;
            for (size_t j = 0; j < table.size(); ++j) {
                if (table[j].cls == n && !table[j].processed) {
                    table[j].processed = true;
                    flagged = true;
                    for (PairRecord& p : table)
                        if (shares(p, table[j])) p.cls = n;
                }
            }
        }
        n = n + 1;
    }

    // Step 7.
    std::vector<float> lookup(static_cast<size_t>(n) + 1, 0);
    // A label without a pair keeps its own number. For the 8-connected U the only pair is (0, 2),
    // with class 3, so labels 0, 1, 2 become 3, 1, 3.
    for (float x = 0; x < labels; x = x + 1) {
        float entry = x;
        // All records holding the same label share it and so end in one class, which is why the
        // first match will do.
        for (const PairRecord& p : table)
            if (p.first == x || p.second == x) {
                entry = p.cls;
                break;
            }
        lookup[static_cast<size_t>(x) + 1] = entry;
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) g(c, r) = lookup[static_cast<size_t>(g(c, r)) + 1];
    // From here the table maps classes to final numbers, and -1 marks a class not met yet. Index 0
    // stays unused because of the shift by one.
    for (size_t i = 1; i <= static_cast<size_t>(n); ++i) lookup[i] = -1;
    float next = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // A reference, so the number given at the first meeting holds for the later cells of
            // that class. In the U, class 3 comes first and becomes 0, and label 1 stays 1.
            float& entry = lookup[static_cast<size_t>(g(c, r)) + 1];
            if (entry == -1) {
                entry = next;
                next = next + 1;
            }
        }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) g(c, r) = lookup[static_cast<size_t>(g(c, r)) + 1];
    return out;
}

// ---------------------------------------------------------------------------

BorderedGrid valuesOf(const std::vector<std::vector<float>>& rows, float ring) {
    // Needs at least one row, and no row shorter than the first, which sets the column count.
    const int r = static_cast<int>(rows.size()), c = static_cast<int>(rows[0].size());
    BorderedGrid v = BorderedGrid::withRing(c, r, ring);
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= c; ++j) v(j, i) = rows[i - 1][j - 1];
    // The lists are written row by row, while the grid is addressed as (column, row) from 1.
    return v;
}

std::vector<std::vector<float>> interiorOf(const BorderedGrid& g) {
    std::vector<std::vector<float>> rows;
    for (int r = 1; r <= g.rows(); ++r) {
        rows.emplace_back();
        for (int c = 1; c <= g.cols(); ++c) rows.back().push_back(g(c, r));
    }
    return rows;
}

// Fills the whole output grid, ring included, with previous before the call, so a cell that
// groupImage failed to write would show.
BorderedGrid grouped(const BorderedGrid& v, bool diagonal, float previous = 0.0f) {
    BorderedGrid g = BorderedGrid::withRing(v.cols(), v.rows(), previous);
    groupImage(v, g, diagonal, v.cols(), v.rows(), hostStepHooks());
    return g;
}

void expectRingIsNoGroup(const BorderedGrid& g) {
    for (int r = 0; r <= g.rows() + 1; ++r)
        for (int c = 0; c <= g.cols() + 1; ++c)
            if (r == 0 || c == 0 || r == g.rows() + 1 || c == g.cols() + 1) {
                // ASSERT leaves only this helper, at the first bad cell; the calling test goes on.
                ASSERT_EQ(g(c, r), -99.0f) << "ring cell " << c << "," << r;
            }
}

using Rows = std::vector<std::vector<float>>;

struct ListedCase {
    const char* name;
    Rows values;
    float ring;
    bool diagonal;
    // Interior cells only; the ring is checked separately.
    Rows expected;
};

// Occurs in none of the grids listed here, so a ring of this value joins nothing.
const float kHigh = 999999.0f;
// Must stay above the table that uses it: its initializer is a function call, and such constants
// are set up in the order they stand in the file.
const float kAboveOne = std::nextafter(1.0f, 2.0f);

const ListedCase kListedCases[] = {
    {"1 x 1", {{7}}, kHigh, true, {{0}}},
    {"one value throughout", {{4, 4, 4}, {4, 4, 4}}, kHigh, true, {{0, 0, 0}, {0, 0, 0}}},
    {"one value throughout, 4-connected",
     {{4, 4, 4}, {4, 4, 4}},
     kHigh,
     false,
     {{0, 0, 0}, {0, 0, 0}}},
    {"two bands",
     {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
     kHigh,
     true,
     {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}}},
    {"diagonal pair, 8-connected", {{1, 0}, {0, 1}}, 5, true, {{0, 1}, {1, 0}}},
    {"diagonal pair, 4-connected", {{1, 0}, {0, 1}}, 5, false, {{0, 1}, {2, 3}}},
    {"U, 8-connected",
     {{1, 0, 1}, {1, 0, 1}, {1, 1, 1}},
     kHigh,
     true,
     {{0, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
    {"U, 4-connected",
     {{1, 0, 1}, {1, 0, 1}, {1, 1, 1}},
     kHigh,
     false,
     {{0, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
    {"corners apart, high ring",
     {{0, 1, 0}, {1, 1, 1}, {1, 1, 1}},
     kHigh,
     true,
     {{0, 1, 2}, {1, 1, 1}, {1, 1, 1}}},
    {"corners apart, high ring, 4-connected",
     {{0, 1, 0}, {1, 1, 1}, {1, 1, 1}},
     kHigh,
     false,
     {{0, 1, 2}, {1, 1, 1}, {1, 1, 1}}},
    {"corners joined through a ring of their value",
     {{0, 1, 0}, {1, 1, 1}, {1, 1, 1}},
     0,
     true,
     {{0, 1, 0}, {1, 1, 1}, {1, 1, 1}}},
    {"corners joined through the ring, 4-connected",
     {{0, 1, 0}, {1, 1, 1}, {1, 1, 1}},
     0,
     false,
     {{0, 1, 0}, {1, 1, 1}, {1, 1, 1}}},
    {"1 and the next float above it differ",
     {{1, kAboveOne}, {1, kAboveOne}},
     kHigh,
     true,
     {{0, 1}, {0, 1}}},
};

TEST(GroupImage, ListedGrids) {
    RecordingHost rec;
    ScopedHost scope(rec);
    for (const ListedCase& t : kListedCases) {
        SCOPED_TRACE(t.name);
        const BorderedGrid v = valuesOf(t.values, t.ring);
        const BorderedGrid g = grouped(v, t.diagonal);
        EXPECT_EQ(interiorOf(g), t.expected);
        expectRingIsNoGroup(g);
        // Runs the reference on the same grids, so a fault in the reference shows here and not as
        // a puzzling mismatch in the random tests.
        EXPECT_EQ(interiorOf(referenceGroupImage(v, t.diagonal, v.cols(), v.rows()).groups),
                  t.expected)
            << "the reference disagrees with the listed result";
    }
}

TEST(GroupImage, PreviousContentsAreIgnored) {
    RecordingHost rec;
    ScopedHost scope(rec);
    const BorderedGrid v = valuesOf({{3, 3, 8}, {8, 3, 8}, {8, 8, 3}}, kHigh);
    const BorderedGrid expected = grouped(v, true, 0.0f);
    // NaN equals nothing, not even itself, so a single cell left over from before fails the
    // comparison.
    for (float previous : {-99.0f, 5.0f, 1e30f, std::nanf("")}) {
        const BorderedGrid g = grouped(v, true, previous);
        EXPECT_EQ(interiorOf(g), interiorOf(expected));
        expectRingIsNoGroup(g);
    }
    // The 8s and the 3s each meet across a diagonal.
    EXPECT_EQ(interiorOf(expected), (Rows{{0, 0, 1}, {1, 0, 1}, {1, 1, 0}}));
}

TEST(GroupImage, AgreesWithThePairTableOnRandomGrids) {
    RecordingHost rec;
    ScopedHost scope(rec);
    // A fixed seed with plain % instead of a library distribution gives the same grids on every
    // platform, so a trial number in a failure can be reproduced.
    std::mt19937 gen(20240611u);
    int compared = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 9);
        const int rows = 1 + static_cast<int>(gen() % 9);
        const int distinct = 2 + static_cast<int>(gen() % 3);  // values 0..distinct-1
        // Ring values: one that occurs inside (0 or 1), one that does not.
        const float rings[] = {0.0f, 1.0f, 999999.0f, -1.0f};
        const float ring = rings[gen() % 4];
        const bool diagonal = gen() % 2 == 0;
        BorderedGrid v = BorderedGrid::withRing(cols, rows, ring);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) v(c, r) = static_cast<float>(gen() % distinct);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << cols << " x " << rows
                                        << ", ring " << ring << ", diagonal " << diagonal);
        const BorderedGrid g = grouped(v, diagonal, 123.0f);
        const ReferenceResult ref = referenceGroupImage(v, diagonal, cols, rows);
        // Compares the whole buffers, ring cells included.
        ASSERT_EQ(std::vector<float>(g.data(), g.data() + g.size()),
                  std::vector<float>(ref.groups.data(), ref.groups.data() + ref.groups.size()));
        ++compared;
    }
    EXPECT_EQ(compared, 4000);
}

TEST(GroupImage, AgreesWithThePairTableOnLargerMasks) {
    RecordingHost rec;
    ScopedHost scope(rec);
    std::mt19937 gen(7u);
    for (int trial = 0; trial < 20; ++trial) {
        const int cols = 20 + static_cast<int>(gen() % 30);
        const int rows = 20 + static_cast<int>(gen() % 30);
        const bool diagonal = trial % 2 == 0;
        // A 0/1 mask on a 0 ring, as the one caller passes.
        BorderedGrid v = BorderedGrid::withRing(cols, rows, 0.0f);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) v(c, r) = gen() % 3 == 0 ? 1.0f : 0.0f;
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const BorderedGrid g = grouped(v, diagonal);
        const ReferenceResult ref = referenceGroupImage(v, diagonal, cols, rows);
        ASSERT_EQ(std::vector<float>(g.data(), g.data() + g.size()),
                  std::vector<float>(ref.groups.data(), ref.groups.data() + ref.groups.size()));
    }
}

TEST(GroupImage, StatusCaptionsOfTheStages) {
    RecordingHost rec;
    ScopedHost scope(rec);
    grouped(valuesOf({{1, 0}, {0, 1}}, 5), true);
    const std::vector<std::string> expected = {
        "Running: Group  (pre-processing)", "Running: Group  (Pass 1 of 3)",
        "Running: Group  (Pass 2 of 3)", "Running: Group  (Pass 3 of 3)"};
    // Stops here on a wrong count, since the loop below indexes statusEvents by the expected
    // length.
    ASSERT_EQ(rec.statusEvents.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rec.statusEvents[i].kind, RecordingHost::StatusEvent::Caption);
        EXPECT_EQ(rec.statusEvents[i].text, expected[i]);
    }
    EXPECT_EQ(rec.statusText(), "Running: Group  (Pass 3 of 3)");
}

TEST(GroupImage, ProgressPerRowThenPerPairRecord) {
    RecordingHost rec;
    ScopedHost scope(rec);
    // The U: rows 1 and 2 yield pairs, so pass 3 has records.
    const BorderedGrid v = valuesOf({{1, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 1}}, kHigh);
    const size_t pairs = referenceGroupImage(v, true, 3, 4).pairs;
    ASSERT_GT(pairs, 0u);
    grouped(v, true);
    std::vector<float> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 1; r <= 4; ++r) expected.push_back(static_cast<float>(r / 4.0));
    // Dividing by pairs + 1 keeps the last value below 1. This grid has one pair, (0, 2), so pass
    // 3 reports just 1/2 after the two runs of 0.25, 0.5, 0.75, 1.
    for (size_t k = 1; k <= pairs; ++k)
        expected.push_back(static_cast<float>(static_cast<double>(k) / (pairs + 1)));
    EXPECT_EQ(rec.progressValues, expected);
    EXPECT_TRUE(rec.progressVisible());  // pass 3 ends below 1
}

TEST(GroupImage, NoPairsMeansNoProgressInPassThree) {
    RecordingHost rec;
    ScopedHost scope(rec);
    grouped(valuesOf({{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}, kHigh), true);
    // Two passes of four rows each. The last of these values is 1, which hides the bar, and no
    // later call brings it back.
    ASSERT_EQ(rec.progressValues.size(), 8u);
    EXPECT_EQ(rec.progressValues.back(), 1.0f);
    EXPECT_FALSE(rec.progressVisible());
}

TEST(GroupImage, PassThreeProgressIsThinnedOnManyRecords) {
    RecordingHost rec;
    ScopedHost scope(rec);
    const int cols = 120, rows = 120;
    BorderedGrid v = BorderedGrid::withRing(cols, rows, 0.0f);
    std::mt19937 gen(3u);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) v(c, r) = static_cast<float>(gen() % 2);
    const size_t pairs = referenceGroupImage(v, true, cols, rows).pairs;
    ASSERT_GT(pairs, 1001u);  // more records than progress calls allowed
    grouped(v, true);
    // Without values beyond the two row passes, pass3 would be empty and its back() undefined.
    ASSERT_GT(rec.progressValues.size(), static_cast<size_t>(2 * rows));
    const std::vector<float> pass3(rec.progressValues.begin() + 2 * rows, rec.progressValues.end());
    EXPECT_LE(pass3.size(), 1001u);
    EXPECT_GE(pass3.size(), 500u);
    // Strictly rising, so no value is reported twice.
    for (size_t i = 1; i < pass3.size(); ++i) EXPECT_LT(pass3[i - 1], pass3[i]);
    // However the calls are thinned, the last record must still be reported.
    EXPECT_EQ(pass3.back(), static_cast<float>(static_cast<double>(pairs) / (pairs + 1)));
}

TEST(GroupImage, NoCellsLeavesOnlyTheRing) {
    RecordingHost rec;
    ScopedHost scope(rec);
    BorderedGrid v = BorderedGrid::withRing(0, 2, 1.0f);
    BorderedGrid g = BorderedGrid::withRing(0, 2, 7.0f);
    groupImage(v, g, true, 0, 2, hostStepHooks());
    // With no columns the grid is all ring: (0 + 2) x (2 + 2) = 8 cells, each of which must change
    // from 7 to -99.
    for (size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g.data()[i], -99.0f);
    // The two rows hold no cells and so report no progress, yet the captions still run through to
    // the last pass.
    EXPECT_TRUE(rec.progressValues.empty());
    EXPECT_EQ(rec.statusText(), "Running: Group  (Pass 3 of 3)");
}

}  // namespace
}  // namespace kuv
