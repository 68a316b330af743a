#include "analysis/cross_tabulation.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "analysis/cross_tab_code.h"
#include "raster/number_text.h"

namespace kuv {

namespace {

inline bool isCounted(const float* mask, float background, std::size_t c) {
    return mask == nullptr || mask[c] != background;
}

// Mixes a class pair into a hash-table position.
inline std::uint64_t pairHash(std::int64_t i, std::int64_t j) {
    std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL ^
                      static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return h;
}

constexpr std::size_t kFirstSlots = 1024;

}  // namespace

void CrossTabRanges::addRow(const float* first, const float* second, const float* mask,
                            float background, std::size_t n) {
    for (std::size_t c = 0; c < n; ++c) {
        if (!isCounted(mask, background, c)) continue;
        ++counted;
        if (!hasCrossTabClass(first[c]) || !hasCrossTabClass(second[c])) {
            ++unclassified;
            continue;
        }
        const std::int64_t i = crossTabClass(first[c]), j = crossTabClass(second[c]);
        if (max1 < min1) {
            min1 = max1 = i;
            min2 = max2 = j;
            continue;
        }
        min1 = std::min(min1, i);
        max1 = std::max(max1, i);
        min2 = std::min(min2, j);
        max2 = std::max(max2, j);
    }
}

CrossTable::CrossTable(const CrossTabRanges& ranges, CrossTableStorage storage) {
    if (ranges.any()) {
        min1_ = ranges.min1;
        max1_ = ranges.max1;
        min2_ = ranges.min2;
        max2_ = ranges.max2;
    }
    // The spans as doubles, so that the widest ranges cannot overflow.
    const double span1 = static_cast<double>(max1_) - static_cast<double>(min1_) + 1.0;
    const double span2 = static_cast<double>(max2_) - static_cast<double>(min2_) + 1.0;
    const bool fits = span1 * span2 <= static_cast<double>(kDenseLimit);
    // A table without a counted cell is an empty dense one; a dense table
    // is never larger than kDenseLimit, whatever was asked.
    dense_ = !ranges.any() || (fits && storage != CrossTableStorage::Sparse);
    if (dense_) {
        width_ = ranges.any() ? max2_ - min2_ + 1 : 0;
        counts_.assign(ranges.any() ? static_cast<std::size_t>(span1 * span2) : 0, 0);
    } else {
        slots_.assign(kFirstSlots, Slot{});
    }
}

void CrossTable::addRow(const float* first, const float* second, const float* mask,
                        float background, std::size_t n) {
    if (dense_) {
        const auto last1 = static_cast<std::uint64_t>(max1_ - min1_);
        const auto last2 = static_cast<std::uint64_t>(max2_ - min2_);
        std::uint32_t* counts = counts_.data();
        for (std::size_t c = 0; c < n; ++c) {
            if (!isCounted(mask, background, c)) continue;
            const float a = first[c], b = second[c];
            if (!hasCrossTabClass(a) || !hasCrossTabClass(b)) {
                ++skipped_;
                continue;
            }
            const auto i = static_cast<std::uint64_t>(crossTabClass(a) - min1_);
            const auto j = static_cast<std::uint64_t>(crossTabClass(b) - min2_);
            if (i > last1 || j > last2 || counts_.empty()) {
                ++skipped_;
                continue;
            }
            ++counts[i * static_cast<std::uint64_t>(width_) + j];
        }
        return;
    }
    for (std::size_t c = 0; c < n; ++c) {
        if (!isCounted(mask, background, c)) continue;
        const float a = first[c], b = second[c];
        if (!hasCrossTabClass(a) || !hasCrossTabClass(b)) {
            ++skipped_;
            continue;
        }
        const std::int64_t i = crossTabClass(a), j = crossTabClass(b);
        if (i < min1_ || i > max1_ || j < min2_ || j > max2_) {
            ++skipped_;
            continue;
        }
        addSparse(i, j);
    }
}

void CrossTable::addSparse(std::int64_t i, std::int64_t j) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(pairHash(i, j)) & mask;
    for (;;) {
        Slot& s = slots_[at];
        if (s.n == 0) {
            s.i = i;
            s.j = j;
            s.n = 1;
            if (++used_ * 2 > slots_.size()) growSparse();
            return;
        }
        if (s.i == i && s.j == j) {
            ++s.n;
            return;
        }
        at = (at + 1) & mask;
    }
}

void CrossTable::growSparse() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.n == 0) continue;
        std::size_t at = static_cast<std::size_t>(pairHash(s.i, s.j)) & mask;
        while (slots_[at].n != 0) at = (at + 1) & mask;
        slots_[at] = s;
    }
}

void CrossTable::finish() {
    rows_.clear();
    rowTotals_.clear();
    columns_.clear();
    columnTotals_.clear();
    total_ = 0;
    if (dense_) {
        if (counts_.empty()) return;
        const auto height = static_cast<std::size_t>(max1_ - min1_ + 1);
        const auto width = static_cast<std::size_t>(width_);
        std::vector<std::int64_t> columnSums(width, 0);
        for (std::size_t r = 0; r < height; ++r) {
            const std::uint32_t* row = counts_.data() + r * width;
            std::int64_t sum = 0;
            for (std::size_t c = 0; c < width; ++c) {
                sum += row[c];
                columnSums[c] += row[c];
            }
            if (sum == 0) continue;
            rows_.push_back(min1_ + static_cast<std::int64_t>(r));
            rowTotals_.push_back(sum);
            total_ += sum;
        }
        for (std::size_t c = 0; c < width; ++c) {
            if (columnSums[c] == 0) continue;
            columns_.push_back(min2_ + static_cast<std::int64_t>(c));
            columnTotals_.push_back(columnSums[c]);
        }
        return;
    }
    // The entries of the hash, sorted by (i, j), take the slots' place.
    std::vector<Slot> entries;
    entries.reserve(used_);
    for (const Slot& s : slots_)
        if (s.n != 0) entries.push_back(s);
    std::sort(entries.begin(), entries.end(),
              [](const Slot& a, const Slot& b) { return a.i != b.i ? a.i < b.i : a.j < b.j; });
    slots_ = std::move(entries);
    rowStart_.clear();
    std::vector<std::pair<std::int64_t, std::int64_t>> byColumn;
    byColumn.reserve(slots_.size());
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        const Slot& s = slots_[k];
        if (rows_.empty() || rows_.back() != s.i) {
            rows_.push_back(s.i);
            rowTotals_.push_back(0);
            rowStart_.push_back(k);
        }
        rowTotals_.back() += s.n;
        total_ += s.n;
        byColumn.emplace_back(s.j, s.n);
    }
    rowStart_.push_back(slots_.size());
    std::sort(byColumn.begin(), byColumn.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [j, n] : byColumn) {
        if (columns_.empty() || columns_.back() != j) {
            columns_.push_back(j);
            columnTotals_.push_back(0);
        }
        columnTotals_.back() += n;
    }
}

void CrossTable::rowCounts(std::size_t row, std::vector<std::int64_t>& out) const {
    out.assign(columns_.size(), 0);
    if (row >= rows_.size()) return;
    if (dense_) {
        const std::uint32_t* counts =
            counts_.data() + static_cast<std::size_t>(rows_[row] - min1_) *
                                 static_cast<std::size_t>(width_);
        for (std::size_t k = 0; k < columns_.size(); ++k)
            out[k] = counts[static_cast<std::size_t>(columns_[k] - min2_)];
        return;
    }
    std::size_t k = 0;
    for (std::size_t e = rowStart_[row]; e < rowStart_[row + 1]; ++e) {
        while (columns_[k] < slots_[e].j) ++k;
        out[k] = slots_[e].n;
    }
}

std::int64_t CrossTable::count(std::int64_t i, std::int64_t j) const {
    if (i < min1_ || i > max1_ || j < min2_ || j > max2_) return 0;
    if (dense_) {
        if (counts_.empty()) return 0;
        return counts_[static_cast<std::size_t>(i - min1_) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(j - min2_)];
    }
    if (rowStart_.empty()) {  // before finish(): the hash itself
        for (const Slot& s : slots_)
            if (s.n != 0 && s.i == i && s.j == j) return s.n;
        return 0;
    }
    const auto at =
        std::lower_bound(slots_.begin(), slots_.end(), std::make_pair(i, j),
                         [](const Slot& s, const std::pair<std::int64_t, std::int64_t>& key) {
                             return s.i != key.first ? s.i < key.first : s.j < key.second;
                         });
    return at != slots_.end() && at->i == i && at->j == j ? at->n : 0;
}

CrossTable crossTabulate(const BorderedGrid& first, const BorderedGrid& second,
                         const BorderedGrid* mask, float background, CrossTableStorage storage) {
    const int cols = first.cols(), rows = first.rows();
    const auto n = static_cast<std::size_t>(cols);
    auto rowOf = [](const BorderedGrid& g, int r) { return g.data() + g.index(1, r); };
    CrossTabRanges ranges;
    for (int r = 1; r <= rows; ++r)
        ranges.addRow(rowOf(first, r), rowOf(second, r), mask ? rowOf(*mask, r) : nullptr,
                      background, n);
    CrossTable table(ranges, storage);
    for (int r = 1; r <= rows; ++r)
        table.addRow(rowOf(first, r), rowOf(second, r), mask ? rowOf(*mask, r) : nullptr,
                     background, n);
    table.finish();
    return table;
}

void crossTabCodeRow(const float* first, const float* second, const float* mask, float background,
                     int digits, float* out, std::size_t n) {
    // crossTabPairValue's arithmetic with its power of ten formed once.
    double scale = 1.0;
    for (int d = 0; d < digits; ++d) scale *= 10.0;
    for (std::size_t c = 0; c < n; ++c) {
        if (!isCounted(mask, background, c)) {
            out[c] = background;
            continue;
        }
        const std::int64_t i = crossTabClass(first[c]), j = crossTabClass(second[c]);
        const double magnitude =
            std::fabs(static_cast<double>(i)) * scale + static_cast<double>(j);
        out[c] = static_cast<float>(i < 0 ? -magnitude : magnitude);
    }
}

namespace {

std::string fixed4(double value) {
    return formatFixed(roundToDecimals(value, 4), 4);
}

// The proportion of a count: the quotient in double, kept in single.
float proportion(std::int64_t n, std::int64_t total) {
    return static_cast<float>(static_cast<double>(n) / static_cast<double>(total));
}

void writeLine(std::ostream& out, const std::string& line) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.write("\r\n", 2);
}

void writeTable(std::ostream& out, const CrossTable& table, bool proportions,
                const CrossTabRowDone& rowDone) {
    const std::int64_t total = table.total();
    auto field = [&](std::string& line, std::int64_t n) {
        line += proportions ? fixed4(proportion(n, total)) : std::to_string(n);
        line += '\t';
    };
    std::string line = "\t";
    for (std::int64_t j : table.columns()) line.append(std::to_string(j)).append("\t");
    line += "total";
    writeLine(out, line);
    std::vector<std::int64_t> counts;
    const std::size_t rows = table.rows().size();
    for (std::size_t r = 0; r < rows; ++r) {
        table.rowCounts(r, counts);
        line = std::to_string(table.rows()[r]);
        line += '\t';
        for (std::int64_t n : counts) field(line, n);
        field(line, table.rowTotals()[r]);
        writeLine(out, line);
        if (rowDone) rowDone(r + 1, rows);
    }
    if (total == 0) return;
    line = "total\t";
    for (std::int64_t n : table.columnTotals()) field(line, n);
    field(line, total);
    writeLine(out, line);
}

}  // namespace

void writeCrossTabTables(std::ostream& out, const CrossTable& table, const std::string& firstText,
                         const std::string& secondText, const std::string& maskText,
                         const CrossTabRowDone& rowDone) {
    writeLine(out, "\tImage Cross-Tabulation");
    writeLine(out, "");
    writeLine(out, "First Image:\t" + firstText + " (rows)");
    writeLine(out, "Second Image:\t" + secondText + " (columns)");
    if (maskText.find_first_not_of(' ') != std::string::npos)
        writeLine(out, "Mask Image:\t" + maskText);
    writeLine(out, "");
    writeLine(out, "Raw Values Cross-tabulation:");
    writeTable(out, table, false, rowDone);
    writeLine(out, "");
    writeLine(out, "Proportional Cross-tabulation:");
    writeTable(out, table, true, rowDone);
    writeLine(out, "");
}

std::string crossTabTablesText(const CrossTable& table, const std::string& firstText,
                               const std::string& secondText, const std::string& maskText) {
    std::ostringstream out;
    writeCrossTabTables(out, table, firstText, secondText, maskText);
    return out.str();
}

}  // namespace kuv
