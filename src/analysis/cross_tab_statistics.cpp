/*
 * Measures how far two classified images agree, from a table of pair counts, and writes the
 * results as text lines. One pass over the rows gives chi-square, from which phi and V follow.
 * With equally many classes on both sides, the classes common to both images then feed the overall
 * and per-class kappa. The table must be finished beforehand, because its class lists and totals
 * are read throughout.
 */
#include "analysis/cross_tab_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "raster/number_text.h"
#include "raster/rounding.h"

namespace kuv {

namespace {

constexpr const char* kUndefined = "undefined";

std::string fixed4(double value) {
    return formatFixed(roundToDecimals(value, 4), 4);
}

void writeLine(std::ostream& out, const std::string& line) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.write("\r\n", 2);
}

float proportion(std::int64_t n, std::int64_t total) {
    return static_cast<float>(static_cast<double>(n) / static_cast<double>(total));
}

// A class present in both images, with its row and column totals and its
// count on the diagonal.
struct SharedClass {
    // The class number itself, which is the same on both axes.
    std::int64_t value;
    std::int64_t rowTotal;
    std::int64_t columnTotal;
    std::int64_t agreeing;
};

// Walks both class lists once, relying on their ascending order, so `c` never moves back. Rows 1,
// 3, 4 against columns 2, 3, 5 give only class 3.
std::vector<SharedClass> sharedClasses(const CrossTable& table) {
    std::vector<SharedClass> out;
    const auto& rows = table.rows();
    const auto& columns = table.columns();
    std::size_t c = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        while (c < columns.size() && columns[c] < rows[r]) ++c;
        if (c == columns.size()) break;
        if (columns[c] != rows[r]) continue;
        out.push_back({rows[r], table.rowTotals()[r], table.columnTotals()[c],
                       table.count(rows[r], rows[r])});
    }
    return out;
}

// A per-class kappa from the single-precision proportions; no value when its
// denominator is 0.
std::string classKappa(float agreeing, float reference, float product) {
    // Single precision is kept up to here, so the zero test sees the same rounded difference that
    // the division uses.
    const float denominator = reference - product;
    if (denominator == 0.0f) return kUndefined;
    return fixed4((agreeing - product) / denominator);
}

}  // namespace

void writeCrossTabStatistics(std::ostream& out, const CrossTable& table,
                             const CrossTabRowDone& rowDone) {
    const std::int64_t total = table.total();
    const auto n = static_cast<double>(total);
    const auto k1 = static_cast<std::int64_t>(table.rows().size());
    const auto k2 = static_cast<std::int64_t>(table.columns().size());

    double chi = 0.0;
    std::vector<std::int64_t> counts;
    for (std::size_t r = 0; r < table.rows().size(); ++r) {
        // The vector is reused from row to row; rowCounts resizes and refills it.
        table.rowCounts(r, counts);
        const auto rowTotal = static_cast<double>(table.rowTotals()[r]);
        for (std::size_t c = 0; c < counts.size(); ++c) {
            // The table lists only classes that occur, so both totals are above 0 and the division
            // below is defined. For rows (30, 10) and (20, 40) the expected counts are 20, 20, 30,
            // 30 and chi is 5 + 5 + 3.3333 + 3.3333 = 16.6667.
            const double expected = rowTotal / n * static_cast<double>(table.columnTotals()[c]);
            const double d = static_cast<double>(counts[c]) - expected;
            chi += d * d / expected;
        }
        if (rowDone) rowDone(r + 1, table.rows().size());
    }
    const std::int64_t df = (k2 - 1) * (k1 - 1);
    writeLine(out, "Chi Square:\t" + fixed4(chi));
    writeLine(out, "df:\t\t" + std::to_string(df));
    // Without a counted cell there are no classes either: phi and V divide
    // by zero.
    const double phi = total == 0 ? 0.0 : std::sqrt(chi / n);
    writeLine(out, std::string("Phi:\t\t") + (total == 0 ? kUndefined : fixed4(phi)));
    // With chi 16.6667, n = 100 and two classes a side, phi is 0.4082 and V is sqrt(0.1667 / 2) =
    // 0.2887.
    const double v =
        total == 0 ? 0.0 : std::sqrt(phi * phi / static_cast<double>(std::min(k1, k2)));
    writeLine(out, std::string("Crammer's V:\t") + (total == 0 ? kUndefined : fixed4(v)));
    // Only the numbers of classes are compared; the classes themselves may still differ, which is
    // why the shared ones are picked out next.
    if (k1 != k2) return;

    const std::vector<SharedClass> shared = sharedClasses(table);
    double expected = 0.0, agreement = 0.0;
    for (std::size_t k = 0; k < shared.size(); ++k) {
        // A class missing from one image would add 0 to both sums, so leaving it out changes
        // nothing. For rows (30, 10) and (20, 40) this gives expected 50 and agreement 70, hence a
        // kappa of 20 / 50 = 0.4.
        expected += static_cast<double>(shared[k].rowTotal) / n *
                    static_cast<double>(shared[k].columnTotal);
        agreement += static_cast<double>(shared[k].agreeing);
        if (rowDone) rowDone(k + 1, shared.size());
    }
    const double chance = n - expected;
    writeLine(out, std::string("Overall Kappa Index:\t") +
                       (chance == 0.0 ? kUndefined : fixed4((agreement - expected) / chance)));
    for (int reference = 1; reference <= 2; ++reference) {
        writeLine(out, "");
        writeLine(out, reference == 1 ? "Kappa Index by Category (First image as reference):"
                                      : "Kappa Index by Category (Second image as reference):");
        for (const SharedClass& s : shared) {
            // For the first class of that example the proportions are 0.3, 0.4 and 0.5, so kappa
            // is 0.1 / 0.2 = 0.5 with the first image as reference and 0.1 / 0.3 = 0.3333 with the
            // second.
            const float pii = proportion(s.agreeing, total);
            const float pRow = proportion(s.rowTotal, total);
            const float pColumn = proportion(s.columnTotal, total);
            const float product = pRow * pColumn;
            writeLine(out, std::to_string(s.value) + "\t" +
                               classKappa(pii, reference == 1 ? pRow : pColumn, product));
        }
    }
    writeLine(out, "");
}

std::string crossTabStatisticsText(const CrossTable& table) {
    std::ostringstream out;
    writeCrossTabStatistics(out, table);
    return out.str();
}

}  // namespace kuv
