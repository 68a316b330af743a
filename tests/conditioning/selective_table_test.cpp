// The depression table's display rule, its sort by one column (against the
// recursive steps as written, on tables with many ties, and the distinct-key
// fast path against them) and its clipboard text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conditioning/selective_removal.h"

namespace kuv {
namespace {

// The quicksort as written, recursing.
void recursiveSort(std::vector<SortKey>& k, int first, int last) {
    if (!(last - first > 0)) return;
    // These start values limit what the scan can see: a key above 999999 never lowers mn, and one
    // below -999999 never raises mx. For 2000000, 3000000, 2000000, 1000000 mn stays 999999, no
    // key equals it, and the swaps below are left out. Other start values would swap other
    // elements and could change the order of ties.
    float mn = 999999.0f, mx = -999999.0f;
    for (int i = first; i <= last; ++i) {
        if (k[i].key < mn) mn = k[i].key;
        if (k[i].key > mx) mx = k[i].key;
    }
    // Equal keys return with their order untouched, as in 7, 7, 7. Equal keys beyond the start
    // values, such as three times 2000000, do not stop here and go on to the partition.
    if (mn == mx) return;
    // A minimum in first place is exchanged for the first key strictly between the two extremes.
    // In 1, 3, 2, 1 that is the 2 at position 2, so the partition starts from 2, 3, 1, 1.
    if (k[first].key == mn) {
        int j = first + 1;
        while (j <= last && (k[j].key == mn || k[j].key == mx)) ++j;
        // The test is j < last and not j <= last: a middle key found only at the last position is
        // passed over, and the first maximum comes forward instead. For 1, 3, 2 that gives 3, 1,
        // 2.
        if (j < last) {
            std::swap(k[first], k[j]);
        } else {
            j = first + 1;
            while (j <= last && !(k[j].key == mx)) ++j;
            if (j <= last) std::swap(k[first], k[j]);
        }
    }
    // The element at p has its final place. Leaving it out of both halves makes each nested range
    // shorter, so the recursion ends.
    const int p = partitionKeys(k, first, last);
    recursiveSort(k, first, p - 1);
    recursiveSort(k, p + 1, last);
}

// Column 0 records each row's original position and column 7 a status tied to its parity. After a
// sort, ids() therefore gives the permutation, and a row whose entries were torn apart shows.
DepressionTable tableOfKeys(const std::vector<TableEntry>& keys, int column = 2) {
    DepressionTable t = DepressionTable::empty(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        t.rows[i][0] = static_cast<long long>(i);
        t.rows[i][static_cast<std::size_t>(column)] = keys[i];
        t.rows[i][7] = std::string(i % 2 ? "Yes" : "No");
    }
    return t;
}

std::vector<long long> ids(const DepressionTable& t) {
    std::vector<long long> out;
    for (const auto& r : t.rows) out.push_back(std::get<long long>(r[0]));
    return out;
}

// The expected lists name original row positions and are exact on ties: 2, 1, 2, 1 gives 3, 1, 2,
// 0, so row 3 precedes row 1 though both hold 1. A stable sort would give 1, 3, 0, 2 and fail.
TEST(DepressionTableSort, TheCasesOfTheRule) {
    struct Case {
        std::vector<TableEntry> keys;
        std::vector<long long> ascending;
    };
    const std::vector<Case> cases = {
        {{2.0f, 1.0f, 2.0f, 1.0f}, {3, 1, 2, 0}},
        {{5.0f, 3.0f, 5.0f, 3.0f, 4.0f}, {3, 1, 4, 2, 0}},
        {{7.0f, 7.0f, 7.0f}, {0, 1, 2}},
        {{2000000.0f, 3000000.0f, 2000000.0f, 1000000.0f}, {3, 0, 2, 1}},
        {{std::string("x"), 1.0f, -1.0f}, {2, 0, 1}},  // text sorts as 0
        {{std::monostate{}, std::string("2.5"), 1LL}, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        DepressionTable up = tableOfKeys(c.keys);
        sortTable(up, 2, false);
        EXPECT_EQ(ids(up), c.ascending);
        DepressionTable down = tableOfKeys(c.keys);
        sortTable(down, 2, true);
        // Descending order is the ascending result reversed as a whole, ties included: 7, 7, 7
        // gives 2, 1, 0.
        const std::vector<long long> reversed(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(ids(down), reversed);
        // Each row keeps its entries, "Fill Status" included.
        for (const auto& r : up.rows)
            EXPECT_EQ(std::get<std::string>(r[7]), std::get<long long>(r[0]) % 2 ? "Yes" : "No");
    }
    // A column outside 0..6 sorts by "Dep ID".
    DepressionTable t = tableOfKeys({3.0f, 1.0f, 2.0f});
    // Sorting downwards first moves the rows to 0, 2, 1, so the next sort has something to put
    // back.
    sortTable(t, 2, true);
    sortTable(t, 9, false);
    EXPECT_EQ(ids(t), (std::vector<long long>{0, 1, 2}));
}

TEST(DepressionTableSort, TheWorkStackAndTheFastPathEqualTheRecursiveSteps) {
    std::mt19937 gen(54);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + round % 60;
        // Odd rounds draw from four values and are full of ties once n grows; even rounds draw
        // from about a million, so that their keys are mostly distinct.
        std::uniform_int_distribution<int> few(0, round % 2 ? 3 : 1000000);
        std::vector<SortKey> keys(static_cast<std::size_t>(n));
        std::vector<TableEntry> entries;
        for (int i = 0; i < n; ++i) {
            // Every third round shifts the keys into -2000000 to -1000000, below the start value
            // of the maximum search, so mx equals no key there.
            const float v = static_cast<float>(few(gen)) - (round % 3 == 0 ? 2e6f : 0.0f);
            keys[static_cast<std::size_t>(i)] = {v, static_cast<float>(i)};
            entries.emplace_back(v);
        }
        std::vector<SortKey> stacked = keys, recursive = keys;
        quickSortKeys(stacked, 0, n - 1);
        recursiveSort(recursive, 0, n - 1);
        std::vector<long long> expected;
        for (std::size_t i = 0; i < stacked.size(); ++i) {
            ASSERT_EQ(stacked[i].key, recursive[i].key) << round;
            // The keys alone cannot show how tied elements were ordered; the index that travels
            // with each key does.
            ASSERT_EQ(stacked[i].index, recursive[i].index) << round;
            expected.push_back(static_cast<long long>(recursive[i].index));
        }
        DepressionTable t = tableOfKeys(entries);
        sortTable(t, 2, false);
        EXPECT_EQ(ids(t), expected) << round;
    }
    // Sorted keys with ties, deep enough that recursion would nest 20,000
    // levels.
    std::vector<SortKey> sorted(40000);
    for (int i = 0; i < 40000; ++i)
        sorted[static_cast<std::size_t>(i)] = {static_cast<float>(i / 2), static_cast<float>(i)};
    quickSortKeys(sorted, 0, 39999);
    for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_LE(sorted[i - 1].key, sorted[i].key);
}

TEST(DepressionTableText, HeaderRowsAndEntries) {
    DepressionTable t = DepressionTable::empty(3);
    t.rows[0] = {1LL, 4LL, 0.0004f, 1.5f, 0.75f, 3.0f, 101.25f, std::string("Yes")};
    t.rows[1][7] = std::string("No");
    // To seven significant digits this is 2.5E-05. displayText shows the same value as 0.00002,
    // because there the unrounded number is cut to five decimals.
    t.rows[2][2] = 2.4999999e-05f;
    const std::string text = depressionTableText(t);
    EXPECT_EQ(text,
              "Dep ID\t# of Cells\tArea\tMax Depth\tAvg Depth\tVolume\tElevation\tFill Status\r\n"
              "1\t4\t0.0004\t1.5\t0.75\t3\t101.25\tYes\r\n"
              "\t\t\t\t\t\t\tNo\r\n"
              "\t\t2.5E-05\t\t\t\t\t");
    // Breaks separate the rows and none follows the last: a header and 17 rows give 17 breaks and
    // 18 lines, and the text ends in the seven tabs of an empty row. Without rows the header still
    // keeps its break.
    const std::string blank = depressionTableText(DepressionTable::empty(17));
    std::size_t lines = 1;
    for (char ch : blank) lines += ch == '\n';
    EXPECT_EQ(lines, 18u);
    EXPECT_EQ(blank.substr(blank.size() - 7), std::string(7, '\t'));
    EXPECT_EQ(depressionTableText(DepressionTable{}),
              "Dep ID\t# of Cells\tArea\tMax Depth\tAvg Depth\tVolume\tElevation\tFill Status\r\n");
}

TEST(DepressionTableDisplay, TheFourRules) {
    struct Case {
        TableEntry entry;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {std::monostate{}, "0"},
        {std::string(""), "0"},
        {42LL, "42"},
        {3.0f, "3"},
        {std::string("007"), "007"},
        {0.123456789f, "0.12346"},
        {2.4999999e-05f, "0.00002"},
        {-0.5f, "-0.5"},
        {std::string("2.50"), "2.5"},
        {std::string("Yes"), "Yes"},
        {3e9f, "3E+09"},
        {5000000000LL, "5000000000"},
        {std::string("5e9"), "5e9"},
    };
    // Text is not treated alike: "2.50" is shown as the number 2.5, while "007" and "5e9" keep
    // their characters.
    for (const Case& c : cases) EXPECT_EQ(displayText(c.entry), c.shown) << c.shown;
}

}  // namespace
}  // namespace kuv

namespace kuv {
namespace {

// Rows: cells, area, max depth, volume, elevation.
DepressionTable filterTable() {
    struct R {
        long long cells;
        float area, maxDepth, volume, elevation;
    };
    const std::vector<R> rs = {{1, 0.1f, 3.0f, 5.0f, 50.0f},
                               {4, 0.6f, 1.0f, 20.0f, 150.0f},
                               {0, 0.0f, 0.0f, 0.0f, 0.0f},
                               {9, 0.9f, 2.5f, 8.0f, 120.0f},
                               {2, 0.2f, 2.0f, 30.0f, 90.0f}};
    DepressionTable t = DepressionTable::empty(rs.size());
    for (std::size_t i = 0; i < rs.size(); ++i) {
        t.rows[i][0] = static_cast<long long>(i + 1);
        t.rows[i][1] = rs[i].cells;
        t.rows[i][2] = rs[i].area;
        t.rows[i][3] = rs[i].maxDepth;
        t.rows[i][5] = rs[i].volume;
        t.rows[i][6] = rs[i].elevation;
    }
    return t;
}

std::string statuses(const DepressionTable& t) {
    std::string out;
    for (const auto& r : t.rows) {
        const auto* s = std::get_if<std::string>(&r[7]);
        out += s && *s == "Yes" ? 'Y' : (s && *s == "No" ? 'N' : '-');
    }
    return out;
}

TEST(FillStatusFilters, TheSequentialJoins) {
    struct Case {
        FilterRows filters;
        const char* expected;
    };
    FilterRows both;
    both.rows[0] = {"Area", ">", "0.5"};
    both.rows[1] = {"Max Depth", ">=", "2"};
    both.joins[0] = "AND";
    FilterRows either = both;
    either.joins[0] = "OR";
    // Joins work from top to bottom without precedence. Cells = 1 marks row 0, OR Volume < 10
    // makes it rows 0, 2 and 3, and AND Elevation > 100 leaves row 3: NNNYN. If AND bound tighter,
    // row 0 would stay as well.
    FilterRows nested;
    nested.rows[0] = {"# of Cells", "=", "1"};
    nested.rows[1] = {"Volume", "<", "10"};
    nested.rows[2] = {"Elevation", ">", "100"};
    nested.joins[0] = "OR";
    nested.joins[1] = "AND";
    FilterRows lastAttribute;  // row 1 has no attribute: "Area" again
    lastAttribute.rows[0] = {"Area", ">", "0.15"};
    lastAttribute.rows[1] = {"", "<", "0.7"};
    lastAttribute.joins[0] = "AND";
    FilterRows notJoin;  // the rows marked so far, less those that meet row 1
    notJoin.rows[0] = {"# of Cells", ">=", "1"};
    notJoin.rows[1] = {"Elevation", ">", "100"};
    notJoin.joins[0] = "NOT";
    const std::vector<Case> cases = {
        {FilterRows{}, "YNNNN"}, {both, "NNNYN"},          {either, "YYNYY"},
        {nested, "NNNYN"},       {lastAttribute, "NYNNY"}, {notJoin, "YNNNY"},
    };
    for (const Case& c : cases) {
        DepressionTable t = filterTable();
        EXPECT_TRUE(applyFilters(c.filters, t, 1, 5));
        EXPECT_EQ(statuses(t), c.expected);
    }
}

TEST(FillStatusFilters, SkippedRowsAndAnInvalidValue) {
    // Row 0 without an operator is skipped: an OR row adds its matches to
    // the statuses already held.
    DepressionTable t = filterTable();
    // This status survives because a skipped filter row does not clear what is held. The empty
    // statuses come out as "No".
    t.rows[0][7] = std::string("Yes");
    FilterRows f;
    f.rows[0] = {"Area", "", "1"};
    f.rows[1] = {"Elevation", ">", "140"};
    f.joins[0] = "OR";
    EXPECT_TRUE(applyFilters(f, t, 1, 5));
    EXPECT_EQ(statuses(t), "YYNNN");
    // Letters in row 2: rows 0 and 1 stand, the message is asked for once.
    FilterRows bad;
    // Cells > 1 holds for rows 1, 3 and 4 and Max Depth > 1.5 for rows 0, 3 and 4, so NNNYY is the
    // state the refused third row must leave behind.
    bad.rows[0] = {"# of Cells", ">", "1"};
    bad.rows[1] = {"Max Depth", ">", "1.5"};
    bad.rows[2] = {"Area", ">", "abc"};
    bad.joins[0] = "AND";
    bad.joins[1] = "OR";
    DepressionTable u = filterTable();
    int messages = 0;
    EXPECT_FALSE(applyFilters(bad, u, 1, 5, [&] { ++messages; }));
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(statuses(u), "NNNYY");
    // Numbers a value box never means are no value either: a NaN or an
    // infinity would decide every row alike.
    for (const char* text : {"nan", "inf", "-Infinity", "1e39", "-1e39"}) {
        FilterRows beyond = bad;
        // As a float 1e39 overflows to infinity. Area > minus infinity, joined by OR, would mark
        // every row; with NaN or plus infinity the comparison is false and NNNYY would result
        // anyway, so there only the return value and the message count tell the difference.
        beyond.rows[2].value = text;
        DepressionTable v = filterTable();
        int asked = 0;
        EXPECT_FALSE(applyFilters(beyond, v, 1, 5, [&] { ++asked; })) << text;
        EXPECT_EQ(asked, 1) << text;
        EXPECT_EQ(statuses(v), "NNNYY") << text;
    }
    // An empty table changes nothing.
    DepressionTable none;
    EXPECT_TRUE(applyFilters(FilterRows{}, none, 1, 5));
    // Without depressions the ID range is empty: the table before a first
    // run keeps what it holds.
    DepressionTable typed = DepressionTable::empty(17);
    typed.rows[3][7] = std::string("Yes");
    // No ID lies between 999999 and -999999, so the call succeeds and an empty status stays empty
    // instead of becoming "No".
    EXPECT_TRUE(applyFilters(FilterRows{}, typed, 999999.0f, -999999.0f));
    EXPECT_EQ(std::get<std::string>(typed.rows[3][7]), "Yes");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(typed.rows[0][7]));
}

}  // namespace
}  // namespace kuv
