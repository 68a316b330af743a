#include "analysis/pattern_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "analysis/class_tables.h"
#include "raster/neighbours.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"

namespace kuv {

namespace {

// The widest ID range a report lists step by step.
constexpr double kMaxListedIds = 1000000.0;

// Visits the interior column by column: strips of columns, each strip row
// by row, so that memory is read in order. `progress` gets c / cols after
// each column.
template <class Cell>
void byColumns(int cols, int rows, const std::function<void(float)>& progress, Cell&& cell) {
    constexpr int kStrip = 256;
    for (int c0 = 1; c0 <= cols; c0 += kStrip) {
        const int c1 = std::min(cols, c0 + kStrip - 1);
        for (int r = 1; r <= rows; ++r)
            for (int c = c0; c <= c1; ++c) cell(c, r);
        if (progress)
            for (int c = c0; c <= c1; ++c)
                progress(static_cast<float>(static_cast<double>(c) / cols));
    }
}

// The measures visit the interior in blocks of rows over the cores (a
// fixed number of blocks, so each block's tables are the same whatever the
// number of threads); every cell's contribution is a count, added over the
// blocks afterwards. byRowBlocks calls block(b, firstRow, lastRow).
int blockCount(int rows) {
    return std::max(1, std::min(rows, 64));
}

template <class Block>
void byRowBlocks(int rows, Block&& block) {
    const int blocks = blockCount(rows);
    speed::forEachStrip(blocks, 1, [&](long long first, long long end) {
        for (long long b = first; b < end; ++b) {
            const int r0 = static_cast<int>(static_cast<long long>(rows) * b / blocks) + 1;
            const int r1 = static_cast<int>(static_cast<long long>(rows) * (b + 1) / blocks);
            block(static_cast<std::size_t>(b), r0, r1);
        }
    });
}

// The progress of a pass: c / cols after each column, on the calling thread.
void reportColumns(int cols, const std::function<void(float)>& progress) {
    if (!progress) return;
    for (int c = 1; c <= cols; ++c) progress(static_cast<float>(static_cast<double>(c) / cols));
}

// The first zero cell in the column-by-column order of the value scan:
// strips of 256 columns, each strip row by row (a value of 0 is always an
// ID).
float firstZeroByColumns(const BorderedGrid& input) {
    constexpr int kStrip = 256;
    const int cols = input.cols(), rows = input.rows();
    for (int c0 = 1; c0 <= cols; c0 += kStrip) {
        const int c1 = std::min(cols, c0 + kStrip - 1);
        for (int r = 1; r <= rows; ++r)
            for (int c = c0; c <= c1; ++c)
                if (input(c, r) == 0.0f) return input(c, r);
    }
    return 0.0f;
}

// patternIdOf with the last value's ID kept: class images hold long runs of
// one value.
class IdOf {
  public:
    // Whether `v` is an ID; `id` takes it.
    bool operator()(float v, std::int64_t& id) {
        if (!(v == last_)) {
            last_ = v;
            const std::optional<std::int64_t> found = patternIdOf(v);
            valid_ = found.has_value();
            id_ = found.value_or(0);
        }
        id = id_;
        return valid_;
    }

  private:
    float last_ = std::numeric_limits<float>::quiet_NaN();
    bool valid_ = false;
    std::int64_t id_ = 0;
};

struct PairHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& p) const {
        const auto a = static_cast<std::uint64_t>(p.first),
                   b = static_cast<std::uint64_t>(p.second);
        return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ULL) ^
                                        (b + 0x632BE59BD9B4E019ULL + (a << 6) + (a >> 2)));
    }
};

}  // namespace

std::optional<PatternMode> patternModeFromWord(const std::string& word) {
    if (word == "dominant neighbour") return PatternMode::DominantNeighbour;
    if (word == "perimeter") return PatternMode::Perimeter;
    if (word == "area") return PatternMode::Area;
    return std::nullopt;
}

std::optional<std::int64_t> patternIdOf(float value) {
    // IDs are whole numbers of 64 bits; a value beyond them is no ID either.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18f) return std::nullopt;
    return static_cast<std::int64_t>(roundHalfEven(value));
}

float PatternMeasures::of(std::int64_t id) const {
    const auto it = measure.find(id);
    if (it != measure.end()) return it->second;
    return mode == PatternMode::DominantNeighbour ? static_cast<float>(smallestId) : 0.0f;
}

PatternMeasures measurePatterns(const BorderedGrid& input, PatternMode mode, float gridRes,
                                const std::function<void(float)>& progress) {
    PatternMeasures m;
    m.mode = mode;
    const int cols = input.cols(), rows = input.rows();
    const float* v = input.data();
    const auto at = [&input](int c, int r) { return input.index(c, r); };

    // The value scan in blocks of rows over the cores: each block counts the
    // IDs it meets and keeps its own range; the counts are added and the
    // ranges combined afterwards. Of equal values the scan keeps the first
    // it meets, which only decides the sign of a bound of zero: that bound
    // is the first zero in the column-by-column order.
    struct ScanBlock {
        SparseCounts present;
        bool any = false;
        float minValue = kRangeSearchStart, maxValue = -kRangeSearchStart;
    };
    std::vector<ScanBlock> scans(static_cast<std::size_t>(blockCount(rows)));
    byRowBlocks(rows, [&](std::size_t b, int r0, int r1) {
        ScanBlock& s = scans[b];
        IdOf idOf;
        for (int r = r0; r <= r1; ++r)
            for (int c = 1; c <= cols; ++c) {
                const float x = v[at(c, r)];
                std::int64_t id = 0;
                if (!idOf(x, id)) continue;
                s.present.add(id);
                s.any = true;
                if (x > s.maxValue) s.maxValue = x;
                if (x < s.minValue) s.minValue = x;
            }
    });
    SparseCounts present;  // the IDs that occur
    for (const ScanBlock& s : scans) {
        for (const auto& [id, n] : s.present.sorted()) present.add(id, n);
        if (!s.any) continue;
        m.any = true;
        if (s.maxValue > m.maxValue) m.maxValue = s.maxValue;
        if (s.minValue < m.minValue) m.minValue = s.minValue;
    }
    if (m.any && (m.minValue == 0.0f || m.maxValue == 0.0f)) {
        const float zero = firstZeroByColumns(input);
        if (m.minValue == 0.0f) m.minValue = zero;
        if (m.maxValue == 0.0f) m.maxValue = zero;
    }
    reportColumns(cols, progress);
    if (!m.any) return m;
    m.smallestId = *patternIdOf(m.minValue);
    // Every ID that occurs gets an entry, those without a measure of their
    // own the default one.
    const auto completed = [&m, &present]() -> PatternMeasures& {
        const float none =
            m.mode == PatternMode::DominantNeighbour ? static_cast<float>(m.smallestId) : 0.0f;
        for (const auto& [id, n] : present.sorted()) m.measure.try_emplace(id, none);
        return m;
    };

    const d8::Offsets o(input.width());
    if (mode == PatternMode::DominantNeighbour) {
        using Contacts =
            std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::int64_t, PairHash>;
        std::vector<Contacts> blockContacts(scans.size());
        byRowBlocks(rows, [&](std::size_t b, int r0, int r1) {
            Contacts& contacts = blockContacts[b];
            IdOf idOf, neighbourIdOf;
            std::pair<std::int64_t, std::int64_t> lastPair{0, 0};
            std::int64_t* last = nullptr;
            for (int r = r0; r <= r1; ++r)
                for (int c = 1; c <= cols; ++c) {
                    const std::size_t i = at(c, r);
                    const float x = v[i];
                    std::int64_t id = 0;
                    if (!idOf(x, id)) continue;
                    for (int k = 0; k < 8; ++k) {
                        const float y = v[static_cast<std::ptrdiff_t>(i) + o[k]];
                        if (y == kRingValue || y == x) continue;
                        std::int64_t other = 0;
                        if (!neighbourIdOf(y, other)) continue;
                        const std::pair<std::int64_t, std::int64_t> key{id, other};
                        if (!last || key != lastPair) {
                            last = &contacts[key];
                            lastPair = key;
                        }
                        ++*last;
                    }
                }
        });
        reportColumns(cols, progress);
        Contacts contacts = std::move(blockContacts.front());
        for (std::size_t b = 1; b < blockContacts.size(); ++b)
            for (const auto& [key, n] : blockContacts[b]) contacts[key] += n;
        // The most contacts win; of equal counts the smallest neighbour ID.
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> pairs;
        pairs.reserve(contacts.size());
        for (const auto& [key, n] : contacts) pairs.emplace_back(key.first, key.second, n);
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t k = 0; k < pairs.size();) {
            const std::int64_t id = std::get<0>(pairs[k]);
            std::int64_t best = 0, bestId = 0;
            for (; k < pairs.size() && std::get<0>(pairs[k]) == id; ++k)
                if (std::get<2>(pairs[k]) > best) {
                    best = std::get<2>(pairs[k]);
                    bestId = std::get<1>(pairs[k]);
                }
            m.measure[id] = static_cast<float>(bestId);
        }
        return completed();
    }

    std::vector<SparseCounts> blockCounts(scans.size());
    const bool perimeter = mode == PatternMode::Perimeter;
    byRowBlocks(rows, [&](std::size_t b, int r0, int r1) {
        SparseCounts& counts = blockCounts[b];
        IdOf idOf;
        for (int r = r0; r <= r1; ++r)
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i = at(c, r);
                const float x = v[i];
                std::int64_t id = 0;
                if (!perimeter) {
                    if (idOf(x, id)) counts.add(id);
                    continue;
                }
                std::int64_t edges = 0;
                for (const int k : {1, 3, 5, 7})  // east, south, west, north
                    edges += v[static_cast<std::ptrdiff_t>(i) + o[k]] != x;
                if (edges != 0 && idOf(x, id)) counts.add(id, edges);
            }
    });
    reportColumns(cols, progress);
    SparseCounts counts;
    for (const SparseCounts& block : blockCounts)
        for (const auto& [id, n] : block.sorted()) counts.add(id, n);
    const float unit = perimeter ? gridRes : gridRes * gridRes;
    for (const auto& [id, n] : counts.sorted())
        m.measure[id] = static_cast<float>(static_cast<double>(n) * unit);
    return completed();
}

std::string patternReport(const PatternMeasures& m, const std::string& imagePath) {
    const bool area = m.mode == PatternMode::Area;
    std::string text = std::string(area ? "AREA ANALYSIS" : "PERIMETER ANALYSIS") +
                       "\r\n\r\nImage:\t" + imagePath + "\r\n";
    switch (m.mode) {
        case PatternMode::DominantNeighbour:
            text += "ID\tNeighbour with the longest shared boundary\r\n" + std::string(50, '-');
            break;
        case PatternMode::Perimeter:
            text += "ID\tPerimeter\r\n" + std::string(26, '-');
            break;
        case PatternMode::Area:
            text += "ID\tArea (m^2)\r\n" + std::string(50, '-');
            break;
    }
    text += "\r\n";
    if (!m.any) return text;
    const double lo = m.minValue, hi = m.maxValue;
    const std::int64_t span = *patternIdOf(m.maxValue) - m.smallestId + 1;
    if (static_cast<double>(span) <= kMaxListedIds) {
        // Steps of 1 from the smallest value; each step's measure is that of
        // the step rounded.
        for (double step = lo; step <= hi; step += 1.0) {
            const float shown = static_cast<float>(step);
            text += formatSingle(shown) + "\t" +
                    formatSingle(m.of(static_cast<std::int64_t>(roundHalfEven(step)))) + "\r\n";
        }
        return text;
    }
    std::vector<std::int64_t> ids;
    ids.reserve(m.measure.size());
    for (const auto& entry : m.measure) ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    for (const std::int64_t id : ids)
        text += formatSingle(static_cast<float>(id)) + "\t" + formatSingle(m.of(id)) + "\r\n";
    return text;
}

void patternImage(const BorderedGrid& input, const PatternMeasures& m, BorderedGrid& out,
                  const std::function<void(float)>& progress) {
    const int cols = input.cols(), rows = input.rows();
    const float* v = input.data();
    std::int64_t lastId = 0;
    float lastMeasure = 0.0f;
    bool haveLast = false;
    IdOf idOf;
    byColumns(cols, rows, progress, [&](int c, int r) {
        std::int64_t id = 0;
        float& cell = out(c, r);
        if (!idOf(v[input.index(c, r)], id)) {
            cell = 0.0f;
            return;
        }
        if (!haveLast || id != lastId) {
            lastId = id;
            lastMeasure = m.of(id);
            haveLast = true;
        }
        cell = lastMeasure;
    });
}

}  // namespace kuv
