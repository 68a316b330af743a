/*
 * Gives link cells their link's mean slope or flow length, and lists those values as text. Both
 * link grids follow one course: findRange resets the summary and takes the range of values,
 * LinkSlots turns link numbers into accumulator slots, a gathering pass fills the slots, and
 * fillLinkCells writes them back to the cells. Gathering has to come before filling, because a
 * wide range gets its slots only as its numbers are met. The caller keeps the LinkSummary and
 * hands it to a report function, which lists it through listLinks.
 */
#include "terrain/channel_links.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "raster/d8_pointer.h"
#include "raster/number_text.h"
#include "terrain/flowpath_toolkit.h"

namespace kuv {

namespace fs = std::filesystem;
using flowpath::Moves;

namespace {

// Degrees from radians as the link slope converts them.
constexpr double kLinkPi = 3.141592654;
// The diagonal step of the link length (not the pointer's 1.4142).
constexpr double kLinkDiagonal = 1.41412;
// The widest range of link numbers the reports list number by number.
constexpr double kMaxListedRange = 1000000.0;

void passProgress(const LinkPassHooks& hooks, int done, int total) {
    // An empty hook is skipped, since calling an empty std::function throws; a total of 0 counts
    // as done.
    if (hooks.progress)
        hooks.progress(total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 1.0f);
}

void startPass(const LinkPassHooks& hooks, int pass) {
    if (hooks.pass) hooks.pass(pass);
}

// A link cell differs from the background; a cell holding no number (NaN)
// is no link either, as it has no link number.
inline bool isLink(float v, double background) {
    // NaN compares unequal to every background, so it needs a test of its own.
    return static_cast<double>(v) != background && !std::isnan(v);
}

// Under the default rounding mode 2.5 and 2 both give link 2, while 3.5 gives 4.
inline double linkNumber(float v) {
    return std::nearbyint(static_cast<double>(v));
}

// The accumulator slot of each link number: dense over the range of
// numbers when that range is no wider than the image has cells (or a
// million), else one slot per number that occurs.
class LinkSlots {
  public:
    LinkSlots(double lowest, double highest, std::size_t cells) {
        // Both ends count: links 3 to 7 span 5 numbers. An infinite value makes the span infinite
        // or NaN, which isfinite sends to the map.
        const double span = highest - lowest + 1.0;
        dense_ =
            std::isfinite(span) && span <= std::max(static_cast<double>(cells), kMaxListedRange);
        if (dense_) {
            lo_ = lowest;
            numbers_.resize(static_cast<std::size_t>(span));
            for (std::size_t k = 0; k < numbers_.size(); ++k)
                numbers_[k] = lowest + static_cast<double>(k);
        }
    }
    std::size_t slot(double number) {
        // With links 3 to 7, number 5 has slot 2. The number must lie in the constructor's range,
        // or the slot falls outside numbers_.
        if (dense_) return static_cast<std::size_t>(number - lo_);
        // A new number takes the current size of numbers_ as its slot and is appended at once, so
        // slot and position stay equal. size() can therefore grow between calls, and callers must
        // enlarge their own tables to match.
        const auto [it, added] = map_.try_emplace(number, numbers_.size());
        if (added) numbers_.push_back(number);
        return it->second;
    }
    std::size_t size() const { return numbers_.size(); }
    double number(std::size_t slot) const { return numbers_[slot]; }

  private:
    bool dense_ = false;
    double lo_ = 0.0;
    std::vector<double> numbers_;
    std::unordered_map<double, std::size_t> map_;
};

// The range of link values. The smallest and largest do not depend on the
// order of the visits, so the rows are read as they lie in memory.
void findRange(const BorderedGrid& links, double background, LinkSummary& summary,
               const LinkPassHooks& hooks) {
    const int cols = links.cols(), rows = links.rows();
    double lo = 99999999.0;
    double hi = static_cast<float>(-99999999.0);
    bool any = false;
    for (int r = 1; r <= rows; ++r) {
        const float* row = links.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float v = row[c];
            if (!isLink(v, background)) continue;
            any = true;
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        passProgress(hooks, r, rows);
    }
    // Clears values left by an earlier call, so a summary can be passed in again.
    summary = LinkSummary{};
    summary.anyLink = any;
    if (any) {
        summary.minLink = lo;
        summary.maxLink = hi;
    }
}

// Rounds both ends just as the cells are rounded, so that each cell's link number falls inside the
// range given to LinkSlots.
std::optional<LinkSlots> slotsFor(const LinkSummary& summary, const BorderedGrid& links) {
    if (!summary.anyLink) return std::nullopt;
    return LinkSlots(
        linkNumber(static_cast<float>(summary.minLink)),
        linkNumber(static_cast<float>(summary.maxLink)),
        static_cast<std::size_t>(links.cols()) * static_cast<std::size_t>(links.rows()));
}

// Gives every link cell of `out` (ring-less) the value of its link's slot.
template <class Value>
void fillLinkCells(const BorderedGrid& links, double background, LinkSlots& slots,
                   BorderedGrid& out, const LinkPassHooks& hooks, Value&& value) {
    const int cols = links.cols(), rows = links.rows();
    for (int r = 1; r <= rows; ++r) {
        const float* row = links.rowPtr(r);
        float* o = out.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float v = row[c];
            // Each link number must already have its slot from the gathering pass: slot() would
            // add an unmet one, with an index past the end of the caller's table. Background cells
            // keep what `out` held.
            if (isLink(v, background)) o[c - 1] = value(slots.slot(linkNumber(v)));
        }
        passProgress(hooks, r, rows);
    }
}

// The lines of a report after its header: every whole number from the
// smallest to the largest link value (each rounded) while that range is
// narrow enough, else the numbers that occur.
template <class Line>
void listLinks(const LinkSummary& summary, std::string& text, Line&& line) {
    if (!summary.anyLink) return;
    const double first = std::nearbyint(summary.minLink), last = std::nearbyint(summary.maxLink);
    // Links 1 to 1,000,000 differ by 999,999 and get a line each; with 1,000,001 as the largest,
    // only the numbers that occur are listed.
    if (last - first < kMaxListedRange) {
        for (double i = first; i <= last; i += 1.0) {
            // Keys and counter are both whole doubles, so the exact lookup works; a number missing
            // from the table reaches `line` as null.
            const auto it = summary.value.find(i);
            text += formatDouble(i) + "\t\t" +
                    line(it == summary.value.end() ? nullptr : &it->second) + "\r\n";
        }
    } else {
        for (const auto& [number, value] : summary.value)
            text += formatDouble(number) + "\t\t" + line(&value) + "\r\n";
    }
}

}  // namespace

// Finds the most negative rise among the eight neighbours and turns it into an angle: a drop of 1
// over an edge step of 10 gives -0.1, stored as 5.711 degrees. The ring's 999999 reads as a rise
// from any lower cell, so it is not taken for a way down.
BorderedGrid linkCellSlopeGrid(const BorderedGrid& dem, float gridRes, const LinkPassHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid slope(1, cols, 1, rows, 0.0f);
    const d8::Offsets off(dem.width());
    const double diagonal = d8::kDiagonal * static_cast<double>(gridRes);
    const double toDegrees = 180.0 / kLinkPi;
    for (int r = 1; r <= rows; ++r) {
        const float* row = dem.rowPtr(r);
        float* s = slope.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float* p = row + c;
            const float z = *p;
            double smallest = 0.0;
            for (int k = 0; k < 8; ++k) {
                const float d = p[off[k]] - z;
                // Edge quotients are rounded to single precision while diagonal ones stay double;
                // treating them alike could shift the stored slope.
                const double g = d8::isDiagonal(k)
                                     ? static_cast<double>(d) / diagonal
                                     : static_cast<double>(static_cast<float>(d / gridRes));
                if (k == 0 || g < smallest) smallest = g;
            }
            s[c - 1] = smallest >= 0.0
                           ? 0.0f
                           : static_cast<float>(roundTo(std::atan(-smallest) * toDegrees, 3));
        }
        passProgress(hooks, r, rows);
    }
    return slope;
}

// Sums and counts the cell slopes per slot, then divides. Without any link cell it returns the
// all-zero grid after pass 2, and passes 3 and 4 are not announced.
BorderedGrid averageLinkSlopeGrid(const BorderedGrid& cellSlopes, const BorderedGrid& links,
                                  double background, LinkSummary& summary,
                                  const LinkPassHooks& hooks) {
    const int cols = links.cols(), rows = links.rows();
    startPass(hooks, 2);
    findRange(links, background, summary, hooks);
    BorderedGrid out(1, cols, 1, rows, 0.0f);
    std::optional<LinkSlots> slots = slotsFor(summary, links);
    if (!slots) return out;
    startPass(hooks, 3);
    std::vector<double> sum(slots->size(), 0.0), count(slots->size(), 0.0);
    // Column by column on purpose to keep: double sums depend on the order of the additions, so
    // swapping the loops could change the last bits of a mean.
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const float v = links(c, r);
            if (!isLink(v, background)) continue;
            const std::size_t s = slots->slot(linkNumber(v));
            // Only a slot the map has just added lies past the end; dense slots were all sized
            // above.
            if (s >= sum.size()) {
                sum.resize(s + 1, 0.0);
                count.resize(s + 1, 0.0);
            }
            sum[s] += cellSlopes(c, r);
            count[s] += 1.0;
        }
        passProgress(hooks, c, cols);
    }
    startPass(hooks, 4);
    std::vector<double> mean(sum.size(), 0.0);
    for (std::size_t s = 0; s < sum.size(); ++s) {
        // A dense slot whose number no cell carries stays out of the table, which also avoids 0 /
        // 0.
        if (count[s] == 0.0) continue;
        mean[s] = sum[s] / count[s];
        summary.value[slots->number(s)] = mean[s];
    }
    // Each cell takes its link's value: any order of visits gives the same.
    fillLinkCells(links, background, *slots, out, hooks,
                  [&](std::size_t s) { return static_cast<float>(mean[s]); });
    return out;
}

// Walks down the pointers from each unvisited link cell, adding every step to the link's length.
// Each link cell is walked once, so branches with the same number add up in one total. With a cell
// size of 10, a link stepping east, east and southeast gets 10 + 10 + 14.1412 = 34.1412.
BorderedGrid linkLengthGrid(const PointerGrid& pointer, const BorderedGrid& links,
                            double background, float gridRes, LinkSummary& summary,
                            const LinkPassHooks& hooks) {
    const int cols = links.cols(), rows = links.rows();
    startPass(hooks, 2);
    findRange(links, background, summary, hooks);
    BorderedGrid out(1, cols, 1, rows, 0.0f);
    std::optional<LinkSlots> slots = slotsFor(summary, links);
    if (!slots) return out;
    startPass(hooks, 3);
    const Moves moves(pointer);
    // Indexes of the pointer grid are used on the link data, so both grids need the same bounds.
    const float* link = links.data();
    std::vector<std::uint8_t> visited(pointer.size(), 0);
    std::vector<float> length(slots->size(), 0.0f);
    std::vector<std::uint8_t> occurs(slots->size(), 0);
    const double edgeStep = gridRes;
    const double diagonalStep = kLinkDiagonal * static_cast<double>(gridRes);
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            std::size_t cur = pointer.index(c, r);
            const float v = link[cur];
            if (!isLink(v, background) || visited[cur]) continue;
            const double traced = linkNumber(v);
            const std::size_t s = slots->slot(traced);
            if (s >= length.size()) {
                length.resize(s + 1, 0.0f);
                occurs.resize(s + 1, 0);
            }
            occurs[s] = 1;
            for (;;) {
                visited[cur] = 1;
                const std::size_t t = moves.target(cur);
                double step = 0.0;
                // Without a move the next cell stays the current one, which is already visited, so
                // the walk ends after adding 0.
                std::size_t next = cur;
                if (t != Moves::npos) {
                    next = t;
                    step = d8::isDiagonal(moves.direction(cur)) ? diagonalStep : edgeStep;
                }
                const float nv = link[next];
                // The visited test stops a walk where it joins cells already counted, and keeps a
                // cycle in the pointers from looping forever.
                const bool end =
                    visited[next] || !isLink(nv, background) || linkNumber(nv) != traced;
                // The step out of the link's last cell counts in the link.
                length[s] = static_cast<float>(static_cast<double>(length[s]) + step);
                cur = next;
                if (end) break;
            }
        }
        passProgress(hooks, c, cols);
    }
    // `occurs` decides, not a length above 0: a one-cell link without a move has length 0 and
    // still belongs in the table.
    for (std::size_t s = 0; s < length.size(); ++s)
        if (occurs[s]) summary.value[slots->number(s)] = length[s];
    startPass(hooks, 4);
    fillLinkCells(links, background, *slots, out, hooks, [&](std::size_t s) { return length[s]; });
    return out;
}

// Needs the summary averageLinkSlopeGrid filled; the table holds means or lengths alike, with
// nothing in it to tell which.
std::string linkSlopeReport(const LinkSummary& summary) {
    std::string text = "Average Channel Slope Summary\r\n\r\n";
    text += "Link Number\tAvg Channel Slope (deg.)\r\n";
    text += std::string(53, '-') + "\r\n";
    listLinks(summary, text,
              [](const double* mean) { return mean ? formatFixed(*mean, 3) : std::string(); });
    return text;
}

std::string linkLengthReport(const LinkSummary& summary) {
    std::string text = "\r\nLink Number\tChannel Length\r\n";
    text += std::string(48, '-') + "\r\n";
    listLinks(summary, text,
              [](const double* length) { return formatFixed(length ? *length : 0.0, 2); });
    return text;
}

}  // namespace kuv
