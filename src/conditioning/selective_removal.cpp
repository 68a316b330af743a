#include "conditioning/selective_removal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "raster/box_numbers.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"

namespace kuv {

namespace {

// A value within the 32-bit integer range.
bool inIntRange(double v) {
    return v >= -2147483648.0 && v <= 2147483647.0;
}

// "0.#####": at least one integer digit, at most five decimals, trailing
// zeros dropped (the point stays when no decimal is left).
std::string fiveDecimals(double v) {
    std::string s = formatPattern(v, ".#####");
    if (!s.empty() && s[0] == '.') s.insert(0, "0");
    if (s.size() > 1 && s[0] == '-' && s[1] == '.') s.insert(1, "0");
    return s;
}

}  // namespace

bool entryNumber(const TableEntry& entry, float& value) {
    if (const auto* n = std::get_if<long long>(&entry)) {
        value = static_cast<float>(*n);
        return true;
    }
    if (const auto* f = std::get_if<float>(&entry)) {
        value = *f;
        return true;
    }
    if (const auto* t = std::get_if<std::string>(&entry)) {
        const auto parsed = parseNumber(*t);
        if (!parsed) return false;
        value = static_cast<float>(*parsed);
        return true;
    }
    return false;
}

std::string displayText(const TableEntry& entry) {
    if (std::holds_alternative<std::monostate>(entry)) return "0";
    if (const auto* n = std::get_if<long long>(&entry)) return std::to_string(*n);
    if (const auto* f = std::get_if<float>(&entry)) {
        const double v = *f;
        if (inIntRange(v) && v == std::floor(v)) return formatGeneral(v, 10);
        if (inIntRange(v)) return fiveDecimals(v);
        return formatSingle(*f);
    }
    const std::string& text = std::get<std::string>(entry);
    if (text.empty()) return "0";
    const auto parsed = parseNumber(text);
    if (!parsed || !inIntRange(*parsed)) return text;
    if (*parsed == std::floor(*parsed)) return text;
    return fiveDecimals(*parsed);
}

int partitionKeys(std::vector<SortKey>& keys, int first, int last) {
    int P = first, lo = first + 1, hi = last;
    for (;;) {
        while (hi != P && keys[hi].key >= keys[P].key) --hi;
        if (P < hi) {
            std::swap(keys[hi], keys[P]);
            P = hi;
            --hi;
        } else if (hi == P) {
            return P;
        }
        while (lo != P && keys[lo].key <= keys[P].key) ++lo;
        if (P > lo) {
            std::swap(keys[lo], keys[P]);
            P = lo;
            ++lo;
        } else if (lo == P) {
            return P;
        }
    }
}

void quickSortKeys(std::vector<SortKey>& keys, int first, int last) {
    std::vector<std::pair<int, int>> pending{{first, last}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (!(b - a > 0)) continue;
        float mn = kRingValue, mx = -kRingValue;
        for (int i = a; i <= b; ++i) {
            if (keys[i].key < mn) mn = keys[i].key;
            if (keys[i].key > mx) mx = keys[i].key;
        }
        if (mn == mx) continue;
        if (keys[a].key == mn) {
            int j = a + 1;
            while (j <= b && (keys[j].key == mn || keys[j].key == mx)) ++j;
            if (j < b) {
                std::swap(keys[a], keys[j]);
            } else {
                j = a + 1;
                while (j <= b && !(keys[j].key == mx)) ++j;
                if (j <= b) std::swap(keys[a], keys[j]);
            }
        }
        const int p = partitionKeys(keys, a, b);
        // The two ranges are disjoint, so the order they are taken in does
        // not matter.
        pending.emplace_back(p + 1, b);
        pending.emplace_back(a, p - 1);
    }
}

void sortTable(DepressionTable& table, int column, bool descending) {
    const int k = column >= 0 && column <= 6 ? column : 0;
    const int n = static_cast<int>(table.rowCount());
    std::vector<SortKey> keys(static_cast<std::size_t>(n));
    bool distinct = true;
    for (int i = 0; i < n; ++i) {
        float v = 0.0f;
        if (!entryNumber(table.rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)], v))
            v = 0.0f;
        keys[static_cast<std::size_t>(i)] = {v, static_cast<float>(i)};
        if (std::isnan(v)) distinct = false;
    }
    // Without two equal keys (and without NaN) every exact sort gives the
    // one ascending order; with ties the tie order is the quicksort's.
    std::vector<SortKey> sorted = keys;
    if (distinct) {
        std::sort(sorted.begin(), sorted.end(),
                  [](const SortKey& a, const SortKey& b) { return a.key < b.key; });
        for (std::size_t i = 1; i < sorted.size() && distinct; ++i)
            distinct = sorted[i - 1].key != sorted[i].key;
    }
    if (!distinct) {
        sorted = keys;
        quickSortKeys(sorted, 0, n - 1);
    }
    std::vector<std::vector<TableEntry>> saved = std::move(table.rows);
    table.rows.assign(static_cast<std::size_t>(n), {});
    for (int a = 0; a < n; ++a) {
        const SortKey& from = sorted[static_cast<std::size_t>(descending ? n - 1 - a : a)];
        table.rows[static_cast<std::size_t>(a)] =
            std::move(saved[static_cast<std::size_t>(from.index)]);
    }
}

std::string depressionTableText(const DepressionTable& table) {
    std::string out;
    for (int c = 0; c < 8; ++c) {
        if (c) out += '\t';
        out += kDepressionColumns[c];
    }
    out += "\r\n";
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        if (r) out += "\r\n";
        for (std::size_t c = 0; c < 8; ++c) {
            if (c) out += '\t';
            const TableEntry& e = table.rows[r][c];
            if (const auto* n = std::get_if<long long>(&e))
                out += std::to_string(*n);
            else if (const auto* f = std::get_if<float>(&e))
                out += formatSingle(*f);
            else if (const auto* t = std::get_if<std::string>(&e))
                out += *t;
        }
    }
    return out;
}

}  // namespace kuv

namespace kuv {

namespace {

void columnDone(const ProgressFn& progress, int c, int cols) {
    if (progress) progress(static_cast<float>(c) / static_cast<float>(cols));
}

}  // namespace

// The passes read the grids, which are stored row by row, in tiles of
// columns: a column-by-column walk would touch one cache line per cell. The
// mask, ID and output passes give every cell a result of its own (and the
// ID range does not depend on the order), so a tile is read row by row;
// progress still goes after each column.
namespace {

constexpr int kTileColumns = 1024;

template <class Body>
void byColumnTiles(int cols, int rows, const ProgressFn& progress, Body&& body) {
    for (int c0 = 1; c0 <= cols; c0 += kTileColumns) {
        const int c1 = std::min(cols, c0 + kTileColumns - 1);
        for (int r = 1; r <= rows; ++r) body(r, c0, c1);
        for (int c = c0; c <= c1; ++c) columnDone(progress, c, cols);
    }
}

}  // namespace

BorderedGrid depressionMaskGrid(const BorderedGrid& dem, const BorderedGrid& filled,
                                const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid mask = BorderedGrid::withRing(cols, rows, 0.0f);
    byColumnTiles(cols, rows, progress, [&](int r, int c0, int c1) {
        const float* d = &dem(c0, r);
        const float* f = &filled(c0, r);
        float* m = &mask(c0, r);
        for (int i = 0; i <= c1 - c0; ++i) m[i] = f[i] != d[i] ? 1.0f : 0.0f;
    });
    return mask;
}

void depressionIdPass(const BorderedGrid& mask, BorderedGrid& ids, float& minDepId, float& maxDepId,
                      const ProgressFn& progress) {
    const int cols = mask.cols(), rows = mask.rows();
    float lo = kRingValue, hi = -kRingValue;
    byColumnTiles(cols, rows, progress, [&](int r, int c0, int c1) {
        const float* m = &mask(c0, r);
        float* id = &ids(c0, r);
        for (int i = 0; i <= c1 - c0; ++i) {
            if (id[i] != 0.0f && m[i] == 0.0f) id[i] = 0.0f;
            if (id[i] != 0.0f) {
                if (id[i] > hi) hi = id[i];
                if (id[i] < lo) lo = id[i];
            }
        }
    });
    minDepId = lo;
    maxDepId = hi;
}

DepressionTable depressionStatistics(const SelectiveRemovalState& s, const ProgressFn& progress) {
    const long long first = static_cast<long long>(s.minDepId);
    const long long count = static_cast<long long>(s.maxDepId) - first + 1;
    DepressionTable table = DepressionTable::empty(count > 0 ? static_cast<std::size_t>(count) : 0);
    struct Sums {
        long long cells = 0;
        float depthSum = 0.0f;
        float maxDepth = 0.0f;
        float elevation = 0.0f;
    };
    std::vector<Sums> sums(table.rowCount());
    // The depth sums and "Elevation" depend on the order in which cells are
    // met, columns outer: a tile of columns is read row by row into one
    // list of depression cells per column, which are then taken column by
    // column, each from north to south.
    struct Cell {
        std::size_t row;
        float depth;
        float filled;
    };
    std::vector<std::vector<Cell>> columns(kTileColumns);
    for (int c0 = 1; c0 <= s.cols; c0 += kTileColumns) {
        const int c1 = std::min(s.cols, c0 + kTileColumns - 1);
        for (int r = 1; r <= s.rows; ++r) {
            const float* ids = &s.depressionIds(c0, r);
            const float* mask = &s.depressionMask(c0, r);
            const float* f = &s.filledGrid(c0, r);
            const float* d = &s.demGrid(c0, r);
            for (int i = 0; i <= c1 - c0; ++i) {
                if (ids[i] == 0.0f || mask[i] == 0.0f) continue;
                columns[static_cast<std::size_t>(i)].push_back(
                    {static_cast<std::size_t>(static_cast<long long>(ids[i]) - first), f[i] - d[i],
                     f[i]});
            }
        }
        for (int i = 0; i <= c1 - c0; ++i) {
            std::vector<Cell>& column = columns[static_cast<std::size_t>(i)];
            for (const Cell& cell : column) {
                Sums& row = sums[cell.row];
                ++row.cells;
                row.depthSum += cell.depth;
                if (cell.depth > row.maxDepth) row.maxDepth = cell.depth;
                row.elevation = cell.filled;
            }
            column.clear();
            columnDone(progress, c0 + i, s.cols);
        }
    }
    const double g = s.gridRes;
    for (std::size_t k = 0; k < table.rowCount(); ++k) {
        std::vector<TableEntry>& row = table.rows[k];
        const Sums& sum = sums[k];
        row[0] = first + static_cast<long long>(k);
        row[1] = sum.cells;
        if (sum.cells == 0) {
            for (int col = 2; col <= 6; ++col) row[static_cast<std::size_t>(col)] = 0.0f;
            continue;
        }
        const float area = static_cast<float>(static_cast<double>(sum.cells) * g * g / 10000.0);
        const float avg =
            static_cast<float>(static_cast<double>(sum.depthSum) / static_cast<double>(sum.cells));
        const float volume =
            static_cast<float>(static_cast<double>(area) * static_cast<double>(avg) * 10000.0);
        row[2] = area;
        row[3] = sum.maxDepth;
        row[4] = avg;
        row[5] = volume;
        row[6] = sum.elevation;
    }
    return table;
}

BorderedGrid selectiveOutputGrid(const SelectiveRemovalState& s, const ProgressFn& progress) {
    // The status of each ID, from the first row in the present order whose
    // "Dep ID" reads as it; IDs in no row fill nothing.
    const long long first = static_cast<long long>(s.minDepId);
    const long long span = static_cast<long long>(s.maxDepId) - first + 1;
    std::vector<std::int8_t> fills(span > 0 ? static_cast<std::size_t>(span) : 0, -1);
    for (const auto& row : s.table.rows) {
        float id = 0.0f;
        if (!entryNumber(row[0], id) || id != std::floor(id)) continue;
        const long long k = static_cast<long long>(id) - first;
        if (k < 0 || k >= span || fills[static_cast<std::size_t>(k)] >= 0) continue;
        const auto* status = std::get_if<std::string>(&row[7]);
        fills[static_cast<std::size_t>(k)] = status && *status == "Yes" ? 1 : 0;
    }
    BorderedGrid out = BorderedGrid::withRing(s.cols, s.rows, 0.0f);
    byColumnTiles(s.cols, s.rows, progress, [&](int r, int c0, int c1) {
        const float* ids = &s.depressionIds(c0, r);
        const float* mask = &s.depressionMask(c0, r);
        const float* f = &s.filledGrid(c0, r);
        const float* d = &s.demGrid(c0, r);
        float* o = &out(c0, r);
        for (int i = 0; i <= c1 - c0; ++i) {
            bool fill = false;
            if (mask[i] != 0.0f) {
                const long long k = static_cast<long long>(ids[i]) - first;
                fill = k >= 0 && k < span && fills[static_cast<std::size_t>(k)] == 1;
            }
            o[i] = fill ? f[i] : d[i];
        }
    });
    return out;
}

}  // namespace kuv

namespace kuv {

namespace {

// The table column an attribute names, or -1 for none.
int attributeColumn(const std::string& name) {
    for (int c = 1; c <= 6; ++c) {
        if (name == kDepressionColumns[c]) return c;
    }
    return -1;
}

enum class Join { None, And, Or, Not };

Join joinOf(const std::string& text) {
    if (text == "AND") return Join::And;
    if (text == "OR") return Join::Or;
    if (text == "NOT") return Join::Not;
    return Join::None;
}

enum class Op { None, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

Op operatorOf(const std::string& op) {
    if (op == "<") return Op::Less;
    if (op == "<=") return Op::LessEqual;
    if (op == ">") return Op::Greater;
    if (op == ">=") return Op::GreaterEqual;
    if (op == "=") return Op::Equal;
    if (op == "<>") return Op::NotEqual;
    return Op::None;
}

bool compare(Op op, float x, float v) {
    switch (op) {
        case Op::Less:
            return x < v;
        case Op::LessEqual:
            return x <= v;
        case Op::Greater:
            return x > v;
        case Op::GreaterEqual:
            return x >= v;
        case Op::Equal:
            return x == v;
        case Op::NotEqual:
            return x != v;
        case Op::None:
            break;
    }
    return false;
}

// Writes a status into the entry, reusing its text where it holds one.
void setStatus(TableEntry& entry, bool yes) {
    const char* text = yes ? "Yes" : "No";
    if (auto* s = std::get_if<std::string>(&entry))
        s->assign(text);
    else
        entry = std::string(text);
}

}  // namespace

bool applyFilters(const FilterRows& filters, DepressionTable& table, float minDepId, float maxDepId,
                  const std::function<void()>& invalidValue) {
    const double span = static_cast<double>(maxDepId) - static_cast<double>(minDepId) + 1.0;
    const std::size_t count =
        span > 0.0 ? std::min(table.rowCount(), static_cast<std::size_t>(span)) : 0;
    // The filter rows that are evaluated, in order, each with the attribute
    // and the join then current; reading stops at a value that is no number.
    struct Step {
        int attribute;
        Op op;
        float value;
        Join join;  // None for row 0
    };
    std::vector<Step> steps;
    bool stopped = false;
    int attribute = 0;  // "Dep ID" until a row chooses one
    Join join = Join::None;
    // A value compares with the table's entries in single precision; a NaN
    // or infinite one would decide every row alike.
    const auto readValue = [](const std::string& text, float& v) {
        const auto parsed = singleFromText(text);
        if (!parsed) return false;
        v = *parsed;
        return true;
    };
    for (int k = 0; k < 5 && !stopped; ++k) {
        const FilterRow& f = filters.rows[k];
        float v = 0.0f;
        const Op op = operatorOf(f.op);
        if (k == 0) {
            const int column = attributeColumn(f.attribute);
            if (column < 0 || op == Op::None) continue;
            if (!readValue(f.value, v)) {
                stopped = true;
                break;
            }
            attribute = column;
            steps.push_back({attribute, op, v, Join::None});
        } else {
            if (f.value.empty()) continue;
            if (!readValue(f.value, v)) {
                stopped = true;
                break;
            }
            const int column = attributeColumn(f.attribute);
            if (column >= 0) attribute = column;
            const Join j = joinOf(filters.joins[k - 1]);
            if (j != Join::None) join = j;
            if (op == Op::None || join == Join::None) continue;
            steps.push_back({attribute, op, v, join});
        }
    }
    // Each step overwrites every status before the next is taken; a row's
    // status depends only on its own entries and its status before, so the
    // steps are taken row by row, in one pass over the table.
    if (!steps.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<TableEntry>& row = table.rows[i];
            float cells = 0.0f;
            if (!entryNumber(row[1], cells)) cells = 0.0f;
            bool yes = false;
            if (cells != 0.0f) {
                const auto* present = std::get_if<std::string>(&row[7]);
                bool p = present && *present == "Yes";
                for (const Step& step : steps) {
                    float x = 0.0f;
                    const bool c = entryNumber(row[static_cast<std::size_t>(step.attribute)], x) &&
                                   compare(step.op, x, step.value);
                    switch (step.join) {
                        case Join::None:
                            p = c;
                            break;
                        case Join::And:
                            p = c && p;
                            break;
                        case Join::Or:
                            p = c || p;
                            break;
                        case Join::Not:
                            p = p && !c;
                            break;
                    }
                }
                yes = p;
            }
            setStatus(row[7], yes);
        }
    }
    if (stopped) {
        if (invalidValue) invalidValue();
        return false;
    }
    return true;
}

}  // namespace kuv
