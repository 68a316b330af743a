/*
 * Sorts the cells of a labelled watershed raster into one list per depression id, then finds
 * outlets, extents, areas, depths and volumes by walking those lists. The lists in cells_ are the
 * shared state: the constructor fills them in two passes, count then place, and merge moves the
 * lists of merged ids into new ones. Within a level findOutlets comes first, since markExtents and
 * measure compare elevations with the outletElevation it settles; merge follows once
 * previousDepressNum and depressNum describe the new ids. Bucketing splits the work by rows, the
 * later steps by id.
 */
#include "depressions/depression_levels.h"

#include <algorithm>
#include <functional>

#include "depressions/depression_watersheds.h"
#include "raster/neighbours.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"

namespace kuv::velm {

namespace {

// Parts of the rows for bucketing: each part counts the cells of every
// label, so the parts are kept few enough that their counts take no more
// room than an eighth of the cells.
int bucketParts(const MorphometricsRun& run, std::int32_t labels) {
    const long long cells = static_cast<long long>(run.totalRow) * run.totalCol;
    // For example, 1,000,000 cells with 5,000 labels leave room for 25 parts, while 200,000 labels
    // give 0, which the clamp below raises to 1. The thread count and the number of rows cap the
    // result.
    const long long room = cells / (8LL * std::max<std::int32_t>(labels, 1));
    return static_cast<int>(std::clamp<long long>(
        room, 1, std::min<long long>(speed::threadCount(), std::max(run.totalRow, 1))));
}

}  // namespace

WatershedBuckets::WatershedBuckets(const MorphometricsRun& run,
                                   const DepressionLabels& matrixWtSd) {
    const std::int32_t n = std::max<std::int32_t>(run.depressNum, 1);
    const auto labels = static_cast<std::size_t>(n);
    const int parts = bucketParts(run, n);
    const int rows = run.totalRow, cols = run.totalCol;
    const std::int32_t* ws = matrixWtSd.data();
    // Rows are numbered from 1 inside the ring and `end` is exclusive, so neighbouring parts meet
    // without gap or overlap: 10 rows in 3 parts give rows 1-3, 4-6 and 7-10. The product is taken
    // in 64 bits so that it cannot overflow.
    const auto rowsOf = [&](int part, int& first, int& end) {
        first = 1 + static_cast<int>(static_cast<long long>(rows) * part / parts);
        end = 1 + static_cast<int>(static_cast<long long>(rows) * (part + 1) / parts);
    };
    // Each part counts its cells of every label; a part's cells of label w
    // then go after those of the parts above it, so every bucket is filled
    // in row-major order whatever the number of parts.
    std::vector<std::int32_t> at(static_cast<std::size_t>(parts) * labels, 0);
    speed::forEachStrip(parts, 1, [&](long long p0, long long p1) {
        for (long long part = p0; part < p1; ++part) {
            std::int32_t* count = at.data() + static_cast<std::size_t>(part) * labels;
            int first, end;
            rowsOf(static_cast<int>(part), first, end);
            for (int r = first; r < end; ++r) {
                const std::int32_t* row = ws + matrixWtSd.index(r, 1);
                for (int c = 0; c < cols; ++c) {
                    const std::int32_t w = row[c];
                    if (w > 0 && w < n) ++count[w];
                }
            }
        }
    });
    cells_.resize(labels);
    speed::forEachStrip(n, 256, [&](long long w0, long long w1) {
        for (long long w = w0; w < w1; ++w) {
            // Turns the counts of one label into start positions, part by part: counts 3, 0, 2
            // become 0, 3, 3 and the bucket gets 5 cells. The sizes must be final before the next
            // pass, which writes by position.
            std::int32_t total = 0;
            for (int part = 0; part < parts; ++part) {
                std::int32_t& c = at[static_cast<std::size_t>(part) * labels + w];
                const std::int32_t here = c;
                c = total;
                total += here;
            }
            if (w > 0) cells_[w].resize(static_cast<std::size_t>(total));
        }
    });
    speed::forEachStrip(parts, 1, [&](long long p0, long long p1) {
        for (long long part = p0; part < p1; ++part) {
            std::int32_t* next = at.data() + static_cast<std::size_t>(part) * labels;
            int first, end;
            rowsOf(static_cast<int>(part), first, end);
            for (int r = first; r < end; ++r) {
                const std::size_t row = matrixWtSd.index(r, 1);
                for (int c = 0; c < cols; ++c) {
                    const std::int32_t w = ws[row + c];
                    // The test on w has to match the one in the counting pass, or positions would
                    // run past the bucket. Two parts can fill the same bucket at once because
                    // their start positions give them separate slots.
                    if (w > 0 && w < n) cells_[w][next[w]++] = static_cast<std::int32_t>(row + c);
                }
            }
        }
    });
}

std::vector<std::int32_t> WatershedBuckets::idRanges(std::int32_t first, std::int32_t last) const {
    // Ranges of ids of about equal cells, a few a thread.
    const int threads = speed::threadCount();
    // A single bound describes no range, so forEachIdRange does nothing with it.
    if (last <= first) return {first};
    if (threads <= 1 || last - first == 1) return {first, last};
    // upTo[k] is the weight of the first k ids, where an id weighs 1 plus its cells, so that a
    // long run of empty buckets still counts as work.
    std::vector<long long> upTo(static_cast<std::size_t>(last - first) + 1, 0);
    for (std::int32_t id = first; id < last; ++id)
        upTo[id - first + 1] = upTo[id - first] + 1 + static_cast<long long>(cells_[id].size());
    const long long total = upTo.back();
    const long long ranges = std::min<long long>(4LL * threads, last - first);
    std::vector<std::int32_t> bound(static_cast<std::size_t>(ranges) + 1, last);
    bound[0] = first;
    // Bound k is the first id boundary at or past k/ranges of the weight. With ids 1 to 4 holding
    // 9, 0, 0 and 9 cells and 2 threads, upTo is 0, 10, 11, 12, 22, the targets are 5, 11 and 16,
    // and the bounds come out as 1, 2, 3, 5, 5. A large depression can thus leave empty ranges
    // behind it.
    for (long long k = 1; k < ranges; ++k) {
        const auto it = std::lower_bound(upTo.begin(), upTo.end(), total * k / ranges);
        bound[k] = std::max(bound[k - 1], first + static_cast<std::int32_t>(it - upTo.begin()));
    }
    return bound;
}

// Hands out one range at a time and skips the empty ones, yet k stays the position in `bound`, so
// a caller can use it to index its own per-range storage.
void WatershedBuckets::forEachIdRange(
    const std::vector<std::int32_t>& bound,
    const std::function<void(std::size_t, std::int32_t, std::int32_t)>& work) {
    if (bound.size() < 2) return;
    speed::forEachStrip(static_cast<long long>(bound.size()) - 1, 1,
                        [&](long long k0, long long k1) {
                            for (long long k = k0; k < k1; ++k)
                                if (bound[k] < bound[k + 1])
                                    work(static_cast<std::size_t>(k), bound[k], bound[k + 1]);
                        });
}

// Only ever lowers outletElevation, so an entry must come in with a level above its pass for an
// outlet to be recorded. The strict comparisons leave the first cell in row-major order as the
// outlet when several share the lowest pass.
void WatershedBuckets::findOutlets(const MorphometricsRun& run, const DepressionLabels& matrixWtSd,
                                   const ElevationGrid& matrixB,
                                   DepressInfoTable& matrixDepressInfo, std::int32_t first,
                                   std::int32_t last) const {
    const int width = run.totalCol + 2;
    const d8::Offsets off(width);
    const std::int32_t* ws = matrixWtSd.data();
    const double* z = matrixB.data();
    // Each depression's cells in row-major order, on the thread of its id
    // range: a depression's outlet is its own cells' business.
    forEachIdRange(idRanges(first, last), [&](std::size_t, std::int32_t from, std::int32_t to) {
        for (std::int32_t id = from; id < to; ++id) {
            DepressInfo& d = matrixDepressInfo[id];
            for (const std::int32_t cell : cells_[id]) {
                const std::size_t i = static_cast<std::size_t>(cell);
                const double za = z[i];
                // Saves the look at the neighbours for a cell that is not below the best pass so
                // far. This holds only while passLevel returns no level below the cell's own
                // elevation.
                if (!(za < d.outletElevation)) continue;
                // The width includes both ring columns: with 4 columns it is 6, so cell 15 is row
                // 2, column 3.
                const int r = cell / width, c = cell % width;
                const double pass = passLevel(
                    z, ws, i, id, off, r == 1 || r == run.totalRow || c == 1 || c == run.totalCol);
                if (pass < d.outletElevation) {
                    d.outletRow = r;
                    d.outletColumn = c;
                    d.outletElevation = pass;
                }
            }
        }
    });
}

void WatershedBuckets::markExtents(const MorphometricsRun& run, DepressionLabels& matrixDepExtent,
                                   const ElevationGrid& matrixB,
                                   DepressInfoTable& matrixDepressInfo, std::int32_t first,
                                   std::int32_t last) {
    // The first call builds the raster with 0 inside and kRingLabel around it; later calls keep it
    // and touch only listed cells.
    if (matrixDepExtent.empty()) {
        const int rows = run.totalRow, cols = run.totalCol;
        matrixDepExtent.allocate(rows, cols, 0);
        std::int32_t* e = matrixDepExtent.data();
        std::fill_n(e, cols + 2, kRingLabel);
        std::fill_n(e + matrixDepExtent.index(rows + 1, 0), cols + 2, kRingLabel);
        for (int r = 1; r <= rows; ++r)
            e[matrixDepExtent.index(r, 0)] = e[matrixDepExtent.index(r, cols + 1)] = kRingLabel;
    }
    std::int32_t* e = matrixDepExtent.data();
    // extent_ still holds the cells of the call before. They are cleared ahead of the marking,
    // since clearing afterwards would wipe the new marks on cells that both calls share.
    speed::forEachStrip(static_cast<long long>(extent_.size()), 1 << 16,
                        [&](long long a, long long b) {
                            for (long long k = a; k < b; ++k) e[extent_[k]] = 0;
                        });
    // Each range of ids marks its own cells and lists them; the lists are
    // joined in the order of the ranges, so in order of depression.
    const double* z = matrixB.data();
    const std::vector<std::int32_t> bound = idRanges(first, last);
    // One list per range, so threads never append to the same one; the extra last list stays
    // empty.
    std::vector<std::vector<std::int32_t>> lists(bound.size());
    forEachIdRange(bound, [&](std::size_t k, std::int32_t from, std::int32_t to) {
        std::vector<std::int32_t>& list = lists[k];
        for (std::int32_t id = from; id < to; ++id) {
            DepressInfo& d = matrixDepressInfo[id];
            if (d.edgeType != EdgeType::Interior) continue;
            for (const std::int32_t cell : cells_[id]) {
                if (z[cell] > d.outletElevation) continue;
                e[cell] = id;
                list.push_back(cell);
                // Counts cells, not map area, and adds to what the entry holds, so a second call
                // for the same ids would count them twice.
                d.depressionArea += 1;
            }
        }
    });
    extent_.clear();
    std::size_t total = 0;
    for (const auto& list : lists) total += list.size();
    extent_.reserve(total);
    for (const auto& list : lists) extent_.insert(extent_.end(), list.begin(), list.end());
}

void WatershedBuckets::measure(const MorphometricsRun& run, const ElevationGrid& matrixB,
                               DepressInfoTable& matrixDepressInfo, std::int32_t first,
                               std::int32_t last) const {
    // Multiplied in the type of gridRes and widened afterwards, as cellArea does for the
    // whole-grid sums; widening first could change the last digits.
    const double a = static_cast<double>(run.gridRes * run.gridRes);
    const double* z = matrixB.data();
    forEachIdRange(idRanges(first, last), [&](std::size_t, std::int32_t from, std::int32_t to) {
        for (std::int32_t id = from; id < to; ++id) {
            DepressInfo& d = matrixDepressInfo[id];
            // Repeated addition rather than one product, to round as catchmentArea does: 0.1 added
            // ten times gives 0.9999999999999999, not 1.
            for (std::size_t k = 0; k < cells_[id].size(); ++k) d.watershedArea += a;
            if (d.edgeType != EdgeType::Interior) continue;
            // The extent cells in row-major order, as the whole-grid sums
            // meet them.
            double total = 0, deepest = 0;
            // Repeats the elevation test of markExtents instead of reading its raster, so
            // outletElevation must not change in between. With an outlet at 12.5, cells at 12.0,
            // 11.25 and 13.0 and a = 4, the third is skipped, total is 7.0 and deepest 1.25.
            for (const std::int32_t cell : cells_[id]) {
                if (z[cell] > d.outletElevation) continue;
                const double depth = d.outletElevation - z[cell];
                total += depth * a;
                if (depth > deepest) deepest = depth;
            }
            const double dr = roundToDecimals(deepest, 2);
            if (dr > d.maxDepth) d.maxDepth = dr;
            d.depressionVolume = roundToDecimals(total, 1);
        }
    });
}

void WatershedBuckets::merge(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
                             const DepressInfoTable& matrixDepressInfo) {
    const std::int32_t first = run.previousDepressNum, last = run.depressNum;
    if (last <= first) return;
    // Adds empty buckets for the new ids before the threads start, because growing cells_ may move
    // every bucket.
    cells_.resize(static_cast<std::size_t>(last));
    std::int32_t* ws = matrixWtSd.data();
    // The members of each new depression, in ascending id.
    std::vector<std::vector<std::int32_t>> members(static_cast<std::size_t>(last - first));
    // An id has one nestedIn, so it joins at most one member list and no two threads handle the
    // same bucket.
    for (std::int32_t id = 1; id < first; ++id) {
        const DepressInfo& d = matrixDepressInfo[id];
        if (d.nestedIn.kind == NestedLink::Kind::Depression && d.nestedIn.id >= first &&
            d.nestedIn.id < last && d.mergedFlag && !cells_[id].empty())
            members[d.nestedIn.id - first].push_back(id);
    }
    // Each new depression gathers its own members' cells, so the new ids
    // split over the cores.
    speed::forEachStrip(last - first, 1, [&](long long n0, long long n1) {
        std::vector<std::int32_t> merged;
        for (long long n = first + n0; n < first + n1; ++n) {
            std::vector<std::int32_t>& out = cells_[n];
            for (const std::int32_t m : members[n - first]) {
                for (const std::int32_t cell : cells_[m]) ws[cell] = static_cast<std::int32_t>(n);
                merged.resize(out.size() + cells_[m].size());
                // Both inputs are ascending and stay so: {3, 9} and {5, 12} give {3, 5, 9, 12}.
                // The row-major order that findOutlets and measure depend on survives the merge.
                std::merge(out.begin(), out.end(), cells_[m].begin(), cells_[m].end(),
                           merged.begin());
                // The old storage of the bucket becomes the scratch space for the next member.
                out.swap(merged);
                // Swapping with a temporary frees the memory, which clear() would keep.
                std::vector<std::int32_t>().swap(cells_[m]);
            }
        }
    });
}

}  // namespace kuv::velm
