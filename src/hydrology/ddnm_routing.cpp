#include "hydrology/ddnm_routing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "raster/neighbours.h"
#include "raster/ring_value.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"
#include "raster/waiting_strips.h"

namespace kuv::ddnm {

namespace {

// Cells a strip of one row holds: eight slopes of this many cells stay in
// the first-level cache.
constexpr int kStrip = 256;
// The least cells of a flat's front a thread takes at a time.
constexpr long long kFrontPerStrip = 16384;
// The mark of a cell that has passed its area on (or is on the ring).
constexpr std::uint8_t kDone = 0xFF;

// The eight slopes of the cell at `i` toward its neighbours, in direction
// order, with the diagonal distance `diag` and cardinal distance `card`.
inline void slopes(const double* z, const d8::Offsets& nb, std::size_t i, double diag, double card,
                   double s[8]) {
    const double z0 = z[i];
    for (int k = 0; k < 8; ++k)
        s[k] = (z[i + static_cast<std::size_t>(nb[k])] - z0) / (d8::isDiagonal(k) ? diag : card);
}

inline double diagonalDistance(const LegacyGrid<double>* field, std::size_t i, double gridRes) {
    return field ? std::sqrt(2.0 - field->data()[i]) * gridRes : d8::kDiagonal * gridRes;
}

// The sums fracFlow divides by, over the strictly downhill slopes, in
// direction order: the plain slopes, and the powers of the slopes scaled
// by the steepest.
inline double plainSum(const double s[8]) {
    double plain = 0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0) plain += std::fabs(s[k]);
    return plain;
}
inline double steepest(const double s[8]) {
    double m = 0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0 && std::fabs(s[k]) > m) m = std::fabs(s[k]);
    return m;
}
inline double scaledSum(const double s[8], double m, double mu) {
    double scaled = 0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0) scaled += std::pow(std::fabs(s[k]) / m, mu);
    return scaled;
}

// The slopes of the cells of row r, columns c0 .. c0 + n − 1, toward each
// direction k into s[k][t]: the same divisions as `slopes`, laid out by
// direction so that each runs over contiguous cells.
struct RowSlopes {
    double s[8][kStrip];
    double diag[kStrip];

    void compute(const LegacyGrid<double>& matrixB, int r, int c0, int n, double gridRes,
                 const LegacyGrid<double>* field) {
        const std::size_t width = static_cast<std::size_t>(matrixB.cols()) + 2;
        const double* z = matrixB.data();
        const double* mid = z + static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c0);
        if (field) {
            const double* f = field->data() + (mid - z);
            for (int t = 0; t < n; ++t) diag[t] = std::sqrt(2.0 - f[t]) * gridRes;
        } else {
            const double d = d8::kDiagonal * gridRes;
            for (int t = 0; t < n; ++t) diag[t] = d;
        }
        for (int k = 0; k < 8; ++k) {
            const double* nz = mid + d8::dr[k] * static_cast<std::ptrdiff_t>(width) + d8::dc[k];
            double* out = s[k];
            if (d8::isDiagonal(k))
                for (int t = 0; t < n; ++t) out[t] = (nz[t] - mid[t]) / diag[t];
            else
                for (int t = 0; t < n; ++t) out[t] = (nz[t] - mid[t]) / gridRes;
        }
    }
};

// Runs `body(rs, r, c0, n)` over every row of the interior in strips of at
// most kStrip cells, the rows split over the cores, each strip of rows with
// slopes of its own. The body must write only its own row's cells.
template <class Body>
void forStripsOnCores(int rows, int cols, Body&& body) {
    speed::forEachRowStrip(rows, [&](int first, int end) {
        RowSlopes rs;
        for (int r = first + 1; r <= end; ++r)
            for (int c0 = 1; c0 <= cols; c0 += kStrip)
                body(rs, r, c0, std::min(kStrip, cols - c0 + 1));
    });
}

// Marks every ring cell of a (rows + 2) × (cols + 2) array with `mark`.
template <class T>
void markRing(T* a, int rows, int cols, T mark) {
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    for (std::size_t c = 0; c < width; ++c) {
        a[c] = mark;
        a[static_cast<std::size_t>(rows + 1) * width + c] = mark;
    }
    for (int r = 1; r <= rows; ++r) {
        a[static_cast<std::size_t>(r) * width] = mark;
        a[static_cast<std::size_t>(r) * width + width - 1] = mark;
    }
}

template <class Index>
int flatsWith(LegacyGrid<double>& matrixB) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    const d8::Offsets nb(cols + 2);
    double* z = matrixB.data();
    // The level of each cell; the ring holds −1 so that no level grows
    // into it.
    // Left unset: the first pass below sets every interior cell on the
    // threads that then work on its row.
    const std::size_t size = static_cast<std::size_t>(rows + 2) * width;
    const std::unique_ptr<std::int32_t[]> levelCells(new std::int32_t[size]);
    std::int32_t* level = levelCells.get();
    markRing(level, rows, cols, std::int32_t{-1});
    std::vector<Index> queue;
    // Bit k of a cell: its neighbour k has the same elevation (where the
    // levels grow; the ring's −1 keeps them inside).
    // Read only at interior cells, each set by the first pass.
    std::unique_ptr<std::uint8_t[]> equalBitsCells(new std::uint8_t[size]);
    std::uint8_t* equalBits = equalBitsCells.get();
    // Bits gathered in lanes of doubles, as wide as the elevations, so that
    // the comparisons run on vectors (the compiler vectorizes double lanes,
    // not integer ones fed by double comparisons), then narrowed: the sums
    // of distinct powers of 2 below 256 and the counts up to 8 are exact.
    // Each row writes only its own cells, so the rows split over the cores;
    // each strip gathers its outlet cells (level 1), which start the
    // breadth-first pass. Their order changes no level: a level is a
    // distance.
    std::mutex joining;
    speed::forEachRowStrip(rows, [&](int first, int end) {
        std::vector<double> equalRow(width), lowerRow(width);
        std::vector<Index> outlets;
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t i0 = static_cast<std::size_t>(r) * width;
            const double* mid = z + i0;
            double* eq = equalRow.data();
            double* low = lowerRow.data();
            std::fill(equalRow.begin(), equalRow.end(), 0.0);
            std::fill(lowerRow.begin(), lowerRow.end(), 0.0);
            for (int k = 0; k < 8; ++k) {
                const double* nz = mid + nb[k];
                const double bit = static_cast<double>(1 << k);
                for (int c = 1; c <= cols; ++c) {
                    eq[c] += nz[c] == mid[c] ? bit : 0.0;
                    low[c] += nz[c] < mid[c] ? 1.0 : 0.0;
                }
            }
            std::uint8_t* bits = equalBits + i0;
            std::int32_t* lv = level + i0;
            for (int c = 1; c <= cols; ++c) bits[c] = static_cast<std::uint8_t>(eq[c]);
            for (int c = 1; c <= cols; ++c) lv[c] = eq[c] != 0 && low[c] != 0 ? 1 : 0;
            for (int c = 1; c <= cols; ++c)
                if (lv[c] == 1)
                    outlets.push_back(static_cast<Index>(i0 + static_cast<std::size_t>(c)));
        }
        const std::lock_guard<std::mutex> lock(joining);
        queue.insert(queue.end(), outlets.begin(), outlets.end());
    });
    // Level by level: the cells of level k give their unlevelled equal
    // neighbours level k + 1. A cell's level is its distance from the
    // outlet cells, whichever neighbour reaches it first, so a large front
    // splits over the cores, each cell claimed by one thread at once.
    std::int32_t maxLevel = queue.empty() ? 0 : 1;
    std::vector<Index> front = std::move(queue), ahead;
    for (std::int32_t next = 2; !front.empty(); ++next) {
        ahead.clear();
        if (front.size() < kFrontPerStrip * 2 || speed::threadCount() == 1) {
            for (const Index i : front)
                for (unsigned bits = equalBits[i]; bits; bits &= bits - 1) {
                    const std::size_t j = i + static_cast<std::size_t>(nb[__builtin_ctz(bits)]);
                    if (level[j] != 0) continue;
                    level[j] = next;
                    ahead.push_back(static_cast<Index>(j));
                }
        } else {
            speed::forEachStrip(static_cast<long long>(front.size()), kFrontPerStrip,
                                [&](long long first, long long end) {
                                    std::vector<Index> found;
                                    for (long long q = first; q < end; ++q) {
                                        const std::size_t i = front[static_cast<std::size_t>(q)];
                                        for (unsigned bits = equalBits[i]; bits; bits &= bits - 1) {
                                            const std::size_t j = i + static_cast<std::size_t>(
                                                                          nb[__builtin_ctz(bits)]);
                                            std::atomic_ref<std::int32_t> cell(level[j]);
                                            std::int32_t none = 0;
                                            if (cell.load(std::memory_order_relaxed) != 0 ||
                                                !cell.compare_exchange_strong(
                                                    none, next, std::memory_order_relaxed))
                                                continue;
                                            found.push_back(static_cast<Index>(j));
                                        }
                                    }
                                    const std::lock_guard<std::mutex> lock(joining);
                                    ahead.insert(ahead.end(), found.begin(), found.end());
                                });
        }
        if (!ahead.empty()) maxLevel = next;
        front.swap(ahead);
    }
    equalBitsCells.reset();
    // The raises, row by row (each cell's own, so the order is free).
    queue = {};
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            double* row = z + static_cast<std::size_t>(r) * width;
            const std::int32_t* lv = level + static_cast<std::size_t>(r) * width;
            for (int c = 1; c <= cols; ++c)
                if (lv[c] > 0) {
                    const double k = lv[c];
                    row[c] = row[c] + (k * 0.00001 - 0.00001);
                }
        }
    });
    return maxLevel + 1;
}

// The FD8 and FRho8 flows (share × area) a donor with more than one lower
// neighbour passes to each, kept from the moment its area is final until
// each of them has taken its own.
struct alignas(64) DonorShares {
    double flow[8];
};

// pending: a cell not yet done holds the count of its donors not yet done
// (0 .. 8); a done cell holds kDoneBit plus the count of its lower
// neighbours still to take their flow from it, with kSingle when it has
// exactly one lower neighbour (its flow is then its whole area: the share
// of a lone lower neighbour is x / x = 1 in every branch of fracFlow). On
// the cores a cell whose last donor is done by a thread that takes it at
// once holds speed::ReadyCellScan's kClaimed (0x20) until it is done.
constexpr std::uint8_t kDoneBit = 0x80;
constexpr std::uint8_t kSingle = 0x40;
constexpr std::uint8_t kLeft = 0x0F;

// The donor counts of the interior cells (strictly higher neighbours that
// are not 999999), the ring done from the start: it never takes a flow.
// Each cell counts its own, so the rows split over the cores.
std::vector<std::uint8_t> donorCounts(const LegacyGrid<double>& matrixB) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    const d8::Offsets nb(cols + 2);
    const double* z = matrixB.data();
    std::vector<std::uint8_t> pending(static_cast<std::size_t>(rows + 2) * width, 0);
    markRing(pending.data(), rows, cols, kDoneBit);
    // Counted in a row of doubles, which the comparisons fill on vectors,
    // then narrowed (counts up to 8 are exact).
    speed::forEachRowStrip(rows, [&](int first, int end) {
        std::vector<double> count(width);
        for (int r = first + 1; r <= end; ++r) {
            const double* mid = z + static_cast<std::size_t>(r) * width;
            std::fill(count.begin(), count.end(), 0.0);
            double* n = count.data();
            for (int k = 0; k < 8; ++k) {
                const double* nz = mid + nb[k];
                for (int c = 1; c <= cols; ++c)
                    n[c] += nz[c] > mid[c] && nz[c] != kRingValue ? 1.0 : 0.0;
            }
            std::uint8_t* p = pending.data() + static_cast<std::size_t>(r) * width;
            for (int c = 1; c <= cols; ++c) p[c] = static_cast<std::uint8_t>(n[c]);
        }
    });
    return pending;
}

// The flows out of cell j, whose area is `sum`, with fracFlow's
// arithmetic: its slopes, exponent and powered sum found once, each lower
// neighbour k for which receives(k) holds given its flow in out[k]. A
// slope that rounds to 0 takes the branch's rule like any other.
template <class Receives>
void donorFlows(const double* z, const d8::Offsets& nb, std::size_t j, double sum, double diag,
                double gridRes, double mu, const Receives& receives, double out[8]) {
    double s[8];
    slopes(z, nb, j, diag, gridRes, s);
    // Equal slopes (common on the flats' even steps) have equal powers:
    // each distinct slope is raised once.
    double power[8];
    double powered = 0;
    int found[8], distinct = 0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0) {
            const double a = std::fabs(s[k]);
            int same = 0;
            while (same < distinct && std::fabs(s[found[same]]) != a) ++same;
            if (same < distinct) {
                power[k] = power[found[same]];
            } else {
                power[k] = std::pow(a, mu);
                found[distinct++] = k;
            }
            powered += power[k];
        }
    if (powered == 0) {
        const double plain = plainSum(s);
        for (int k = 0; k < 8; ++k)
            if (receives(k)) out[k] = std::fabs(s[k]) / plain * sum;
    } else if (!std::isfinite(powered)) {
        const double m = steepest(s);
        const double scaled = scaledSum(s, m, mu);
        for (int k = 0; k < 8; ++k)
            if (receives(k)) out[k] = std::pow(std::fabs(s[k]) / m, mu) / scaled * sum;
    } else {
        for (int k = 0; k < 8; ++k)
            if (receives(k))
                out[k] = (s[k] < 0 ? power[k] : std::pow(std::fabs(s[k]), mu)) / powered * sum;
    }
}

// Whether a donor with exactly one lower neighbour, that in direction
// `last`, passes its whole area there (its slope is below 0 once divided).
inline bool singleReceiver(const double* z, const d8::Offsets& nb, std::size_t j, int last,
                           double diag, double gridRes) {
    const std::size_t n = j + static_cast<std::size_t>(nb[last]);
    return (z[n] - z[j]) / (d8::isDiagonal(last) ? diag : gridRes) < 0;
}

template <class Index>
LegacyGrid<double> dispersiveWith(const LegacyGrid<double>& matrixB, double gridRes, double ceiling,
                                  const LegacyGrid<double>* randomField) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    const std::size_t size = static_cast<std::size_t>(rows + 2) * width;
    LegacyGrid<double> area(rows, cols, 0.0);
    const d8::Offsets nb(cols + 2);
    const double* z = matrixB.data();
    double* a = area.data();
    std::vector<std::uint8_t> pending = donorCounts(matrixB);
    // The slot of a donor's flows while some lower neighbour still waits.
    std::vector<std::uint32_t> slot(size, 0);
    std::vector<DonorShares> shares;
    std::vector<std::uint32_t> freeSlots;
    std::vector<Index> ready;
    const double sourceExponent = partitionExponent(ceiling, 1.0);
    std::size_t scan = 0;  // the cell the scan has reached

    // Cell j once every donor is done: 1 plus the donors' flows in the
    // order north-east … north; then its own flows.
    const auto finish = [&](std::size_t j) {
        const double zj = z[j];
        double sum = 1;
        for (int d = 0; d < 8; ++d) {
            const std::size_t n = j + static_cast<std::size_t>(nb[d]);
            const double v = z[n];
            if (v == kRingValue || !(v > zj)) continue;
            std::uint8_t& from = pending[n];
            if (from & kSingle) {
                sum += a[n];
            } else {
                sum += shares[slot[n]].flow[d8::opposite(d)];
                if (((from - 1) & kLeft) == 0) freeSlots.push_back(slot[n]);
            }
            --from;
        }
        a[j] = sum;
        std::uint8_t mark = kDoneBit;
        int receivers = 0, lower = 0, last = 0;
        if (zj != kRingValue) {  // 999999 is never a donor
            for (int k = 0; k < 8; ++k) {
                const std::size_t n = j + static_cast<std::size_t>(nb[k]);
                const bool below = z[n] < zj;
                lower += below;
                if (below && !(pending[n] & kDoneBit)) {
                    ++receivers;
                    last = k;
                }
            }
        }
        if (receivers) {
            const double rn = randomField ? randomField->data()[j] : 0.0;
            const double diag = std::sqrt(2.0 - rn) * gridRes;
            if (lower == 1 && receivers == 1 && singleReceiver(z, nb, j, last, diag, gridRes)) {
                mark |= kSingle;
            } else {
                const double mu = sum == 1.0 ? sourceExponent : partitionExponent(ceiling, sum);
                std::uint32_t at;
                if (!freeSlots.empty()) {
                    at = freeSlots.back();
                    freeSlots.pop_back();
                } else {
                    at = static_cast<std::uint32_t>(shares.size());
                    shares.emplace_back();
                }
                slot[j] = at;
                donorFlows(
                    z, nb, j, sum, diag, gridRes, mu,
                    [&](int k) {
                        const std::size_t m = j + static_cast<std::size_t>(nb[k]);
                        return z[m] < zj && !(pending[m] & kDoneBit);
                    },
                    shares[at].flow);
            }
            mark = static_cast<std::uint8_t>(mark | receivers);
        }
        for (int k = 0; k < 8 && receivers; ++k) {
            const std::size_t n = j + static_cast<std::size_t>(nb[k]);
            if ((pending[n] & kDoneBit) || !(z[n] < zj)) continue;
            // A cell ahead of the scan is done when the scan reaches it.
            if (--pending[n] == 0 && n < scan) ready.push_back(static_cast<Index>(n));
        }
        pending[j] = mark;
    };
    // The cells in scan order as they become ready, those that become ready
    // behind the scan at once: the shares in flight stay few and near.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            scan = area.index(r, c);
            if (pending[scan] != 0) continue;
            finish(scan);
            while (!ready.empty()) {
                const std::size_t j = ready.back();
                ready.pop_back();
                finish(j);
            }
        }
    return area;
}

// Donor shares for the threads: chunks of slots that never move, taken by
// a thread a chunk at a time. A slot freed by whichever thread takes its
// last flow goes to that thread's own free list; a strip done hands its
// free slots back, and the next strip to start takes them.
class SharePool {
  public:
    static constexpr std::uint32_t kShift = 10, kChunk = 1u << kShift;
    // At most one slot a cell, plus a part-used chunk for each strip.
    SharePool(std::size_t cells, int rows)
        : chunks_(cells / kChunk + static_cast<std::size_t>(rows) + 2) {}
    DonorShares& operator[](std::uint32_t s) const {
        return chunks_[s >> kShift][s & (kChunk - 1)];
    }
    // One strip's slots.
    class Taker {
      public:
        explicit Taker(SharePool& pool) : pool_(pool) {
            const std::lock_guard<std::mutex> lock(pool_.spareLock_);
            freed.swap(pool_.spare_);
        }
        Taker(const Taker&) = delete;
        Taker& operator=(const Taker&) = delete;
        ~Taker() {
            while (left_) freed.push_back(next_ + --left_);
            const std::lock_guard<std::mutex> lock(pool_.spareLock_);
            pool_.spare_.insert(pool_.spare_.end(), freed.begin(), freed.end());
        }
        std::uint32_t take() {
            if (!freed.empty()) {
                const std::uint32_t s = freed.back();
                freed.pop_back();
                return s;
            }
            if (left_ == 0) {
                const std::uint32_t c = pool_.used_.fetch_add(1, std::memory_order_relaxed);
                pool_.chunks_[c] = std::make_unique_for_overwrite<DonorShares[]>(kChunk);
                next_ = c << kShift;
                left_ = kChunk;
            }
            --left_;
            return next_++;
        }
        std::vector<std::uint32_t> freed;

      private:
        SharePool& pool_;
        std::uint32_t next_ = 0, left_ = 0;
    };

  private:
    std::vector<std::unique_ptr<DonorShares[]>> chunks_;
    std::atomic<std::uint32_t> used_{0};
    std::mutex spareLock_;
    std::vector<std::uint32_t> spare_;
};

// dispersiveWith on the cores. Each cell's area is 1 plus its donors'
// flows in direction order, and each flow depends only on its donor's area
// and slopes, so the cells may be done in any order that keeps every donor
// before its receivers: the strips scan at once and hand cells over as
// their last donor is done (speed::scanReadyCells), and every sum is added
// as on one thread.
template <class Index>
LegacyGrid<double> dispersiveOnCores(const LegacyGrid<double>& matrixB, double gridRes,
                                     double ceiling, const LegacyGrid<double>* randomField) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    const std::size_t size = static_cast<std::size_t>(rows + 2) * width;
    LegacyGrid<double> area(rows, cols, 0.0);
    const d8::Offsets nb(cols + 2);
    const double* z = matrixB.data();
    double* a = area.data();
    std::vector<std::uint8_t> pending = donorCounts(matrixB);
    // Set by each donor with a slot before any receiver reads it.
    const std::unique_ptr<std::uint32_t[]> slots(new std::uint32_t[size]);
    std::uint32_t* slot = slots.get();
    SharePool shares(size, rows);
    const double sourceExponent = partitionExponent(ceiling, 1.0);
    speed::scanReadyCells<Index>(rows, cols, pending.data(), [&] {
        return [&, taker = SharePool::Taker(shares)](std::size_t j,
                                                     speed::ReadyCellScan<Index>& strip) mutable {
            const double zj = z[j];
            double sum = 1;
            for (int d = 0; d < 8; ++d) {
                const std::size_t n = j + static_cast<std::size_t>(nb[d]);
                const double v = z[n];
                if (v == kRingValue || !(v > zj)) continue;
                const auto from = strip.at(n);
                if (from.load(std::memory_order_relaxed) & kSingle) {
                    sum += a[n];
                } else {
                    sum += shares[slot[n]].flow[d8::opposite(d)];
                    // The last to take its flow frees the slot.
                    if (((from.fetch_sub(1, std::memory_order_acq_rel) - 1) & kLeft) == 0)
                        taker.freed.push_back(slot[n]);
                }
            }
            a[j] = sum;
            std::uint8_t mark = kDoneBit;
            int receivers = 0, lower = 0, last = 0;
            std::uint8_t receiving = 0;  // bit k: neighbour k takes a flow
            if (zj != kRingValue) {
                for (int k = 0; k < 8; ++k) {
                    const std::size_t n = j + static_cast<std::size_t>(nb[k]);
                    const bool below = z[n] < zj;
                    lower += below;
                    if (below && !(strip.at(n).load(std::memory_order_relaxed) & kDoneBit)) {
                        ++receivers;
                        last = k;
                        receiving = static_cast<std::uint8_t>(receiving | (1u << k));
                    }
                }
            }
            if (receivers) {
                const double rn = randomField ? randomField->data()[j] : 0.0;
                const double diag = std::sqrt(2.0 - rn) * gridRes;
                if (lower == 1 && receivers == 1 && singleReceiver(z, nb, j, last, diag, gridRes)) {
                    mark |= kSingle;
                } else {
                    const double mu = sum == 1.0 ? sourceExponent : partitionExponent(ceiling, sum);
                    const std::uint32_t at = taker.take();
                    slot[j] = at;
                    donorFlows(
                        z, nb, j, sum, diag, gridRes, mu,
                        [&](int k) { return (receiving >> k) & 1; }, shares[at].flow);
                }
                mark = static_cast<std::uint8_t>(mark | receivers);
            }
            // The mark first: a receiver made ready below may be done on
            // another thread at once, and reads it.
            strip.at(j).store(mark, std::memory_order_relaxed);
            for (unsigned bits = receiving; bits; bits &= bits - 1)
                strip.handOn(j + static_cast<std::size_t>(nb[__builtin_ctz(bits)]));
        };
    });
    return area;
}

// Whether every cell of a grid with its ring has a 32-bit index.
bool fitsUint32(const LegacyGrid<double>& g) {
    return static_cast<std::size_t>(g.rows() + 2) * (static_cast<std::size_t>(g.cols()) + 2) <=
           std::numeric_limits<std::uint32_t>::max();
}

// singleFlowArea's accumulation on the cores, from the receivers (8:
// none) and the areas at 1: each interior cell, once every cell draining
// into it is done, takes 1 plus their areas; the areas are whole numbers,
// so neither the order of the cells nor that of the additions changes a
// bit. A ring cell takes the areas of the cells draining into it at the
// end, as the scan on one thread gives it.
template <class Index>
void singleFlowOnCores(int rows, int cols, const std::vector<std::uint8_t>& receiver,
                       LegacyGrid<double>& area) {
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    const d8::Offsets nb(cols + 2);
    const std::uint8_t* rec = receiver.data();
    double* a = area.data();
    constexpr std::uint8_t kRing = 0xFF, kFinished = 0x40;
    const auto drainsInto = [&](std::size_t j, int d) {
        return rec[j + static_cast<std::size_t>(nb[d])] == d8::opposite(d);
    };
    std::vector<std::uint8_t> pending(receiver.size(), 0);
    markRing(pending.data(), rows, cols, kRing);
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r)
            for (int c = 1; c <= cols; ++c) {
                const std::size_t j =
                    static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c);
                int inflows = 0;
                for (int d = 0; d < 8; ++d) inflows += drainsInto(j, d);
                pending[j] = static_cast<std::uint8_t>(inflows);
            }
    });
    speed::scanReadyCells<Index>(rows, cols, pending.data(), [&] {
        return [&](std::size_t j, speed::ReadyCellScan<Index>& strip) {
            double sum = a[j];
            for (int d = 0; d < 8; ++d)
                if (drainsInto(j, d)) sum += a[j + static_cast<std::size_t>(nb[d])];
            a[j] = sum;
            strip.at(j).store(kFinished, std::memory_order_relaxed);
            if (rec[j] == 8) return;
            const std::size_t m = j + static_cast<std::size_t>(nb[rec[j]]);
            if (strip.at(m).load(std::memory_order_relaxed) != kRing) strip.handOn(m);
        };
    });
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (r != 1 && r != rows && c != 1 && c != cols) {
                c = cols - 1;  // only the cells beside the ring can drain into it
                continue;
            }
            const std::size_t i = static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c);
            if (rec[i] == 8) continue;
            const std::size_t m = i + static_cast<std::size_t>(nb[rec[i]]);
            if (pending[m] == kRing) a[m] += a[i];
        }
}

}  // namespace

int preprocessFlats(LegacyGrid<double>& matrixB) {
    return fitsUint32(matrixB) ? flatsWith<std::uint32_t>(matrixB)
                               : flatsWith<std::size_t>(matrixB);
}

LegacyGrid<double> singleFlowPointer(const LegacyGrid<double>& matrixB, double gridRes,
                                     const LegacyGrid<double>* randomField) {
    LegacyGrid<double> pointer(matrixB.rows(), matrixB.cols(), 0.0);
    forStripsOnCores(matrixB.rows(), matrixB.cols(), [&](RowSlopes& rs, int r, int c0, int n) {
        rs.compute(matrixB, r, c0, n, gridRes, randomField);
        double* out = &pointer(r, c0);
        for (int t = 0; t < n; ++t) {
            double m = rs.s[0][t];
            for (int k = 1; k < 8; ++k) m = rs.s[k][t] < m ? rs.s[k][t] : m;
            double code = 0;
            if (m < 0)
                for (int k = 0; k < 8; ++k) code = rs.s[k][t] == m ? d8::code[k] : code;
            out[t] = code;
        }
    });
    return pointer;
}

LegacyGrid<double> singleFlowArea(const LegacyGrid<double>& matrixB, double gridRes,
                                  const LegacyGrid<double>* randomField) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    const std::size_t size = static_cast<std::size_t>(rows + 2) * (cols + 2);
    LegacyGrid<double> area(rows, cols, 0.0);
    const d8::Offsets nb(cols + 2);
    // The first-steepest receiver of each cell (8: none).
    std::vector<std::uint8_t> receiver(size, 8);
    forStripsOnCores(rows, cols, [&](RowSlopes& rs, int r, int c0, int n) {
        rs.compute(matrixB, r, c0, n, gridRes, randomField);
        const std::size_t i0 = matrixB.index(r, c0);
        double* a = area.data() + i0;
        std::uint8_t* rec = receiver.data() + i0;
        for (int t = 0; t < n; ++t) {
            a[t] = 1.0;
            int best = 0;
            double m = rs.s[0][t];
            for (int k = 1; k < 8; ++k)
                if (rs.s[k][t] < m) {
                    m = rs.s[k][t];
                    best = k;
                }
            rec[t] = m < 0 ? static_cast<std::uint8_t>(best) : std::uint8_t{8};
        }
    });
    if (speed::threadCount() > 1) {
        if (fitsUint32(matrixB))
            singleFlowOnCores<std::uint32_t>(rows, cols, receiver, area);
        else
            singleFlowOnCores<std::size_t>(rows, cols, receiver, area);
        return area;
    }
    // The count of cells draining into each cell, kDone once the cell has
    // passed its area on. The counts cross rows, so they are made on the
    // calling thread.
    std::vector<std::uint8_t> indegree(size, 0);
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = matrixB.index(r, 1);
        const std::uint8_t* rec = receiver.data() + i0;
        for (int t = 0; t < cols; ++t)
            if (rec[t] != 8) ++indegree[i0 + static_cast<std::size_t>(t + nb[rec[t]])];
    }
    // Each cell passes its area on once every inflow has come; the counts
    // are whole numbers, so the order of the additions cannot change them.
    // A cell ahead of the scan is taken when the scan reaches it, one behind
    // at once.
    double* a = area.data();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::size_t scan = matrixB.index(r, c);
            if (indegree[scan] != 0) continue;
            for (std::size_t i = scan;;) {
                indegree[i] = kDone;
                if (receiver[i] == 8) break;
                const std::size_t j = i + static_cast<std::size_t>(nb[receiver[i]]);
                a[j] += a[i];
                if (--indegree[j] != 0 || j > scan) break;
                i = j;
            }
        }
    return area;
}

LegacyGrid<double> dispersivePointer(const LegacyGrid<double>& matrixB) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    LegacyGrid<double> pointer(rows, cols, 0.0);
    const d8::Offsets nb(cols + 2);
    const double* z = matrixB.data();
    // The codes summed straight into the pointer's row of doubles (sums of
    // distinct powers of 2, exact), which the comparisons fill on vectors.
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t i0 = matrixB.index(r, 0);
            const double* mid = z + i0;
            double* out = pointer.data() + i0;
            for (int k = 0; k < 8; ++k) {
                const double* nz = mid + nb[k];
                const double bit = d8::code[k];
                for (int c = 1; c <= cols; ++c) out[c] += nz[c] < mid[c] ? bit : 0.0;
            }
        }
    });
    return pointer;
}

double partitionExponent(double ceiling, double area) {
    return ceiling / (1 + (ceiling - 1) * std::pow(2.7183, -0.01 * area));
}

FlowShare fracFlow(const LegacyGrid<double>& matrixB, int X, int Y, int direction,
                   const LegacyGrid<double>& matrixCatchmentArea, double mu, double randNum2,
                   double gridRes) {
    const d8::Offsets nb(matrixB.cols() + 2);
    const std::size_t i = matrixB.index(X, Y);
    double s[8];
    slopes(matrixB.data(), nb, i, std::sqrt(2.0 - randNum2) * gridRes, gridRes, s);
    // Direction 1 (the donor north-east of the receiver) selects the
    // donor's south-west slope, and so on round.
    const double selected = std::fabs(s[d8::opposite(direction - 1)]);
    double sum = 0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0) sum += std::pow(std::fabs(s[k]), mu);
    double share;
    if (sum == 0) {
        share = selected / plainSum(s);
    } else if (!std::isfinite(sum)) {
        const double m = steepest(s);
        share = std::pow(selected / m, mu) / scaledSum(s, m, mu);
    } else {
        share = std::pow(selected, mu) / sum;
    }
    return {share, share * matrixCatchmentArea(X, Y)};
}

LegacyGrid<double> dispersiveArea(const LegacyGrid<double>& matrixB, double gridRes, double ceiling,
                                  const LegacyGrid<double>* randomField) {
    if (speed::threadCount() > 1)
        return fitsUint32(matrixB)
                   ? dispersiveOnCores<std::uint32_t>(matrixB, gridRes, ceiling, randomField)
                   : dispersiveOnCores<std::size_t>(matrixB, gridRes, ceiling, randomField);
    return fitsUint32(matrixB)
               ? dispersiveWith<std::uint32_t>(matrixB, gridRes, ceiling, randomField)
               : dispersiveWith<std::size_t>(matrixB, gridRes, ceiling, randomField);
}

void finishArea(LegacyGrid<double>& area, double gridRes, bool lnOutput) {
    const double g2 = gridRes * gridRes;
    const int cols = area.cols();
    // Each cell its own: the rows split over the cores.
    speed::forEachRowStrip(
        area.rows(),
        [&](int first, int end) {
            for (int r = first + 1; r <= end; ++r) {
                double* row = &area(r, 1);
                for (int c = 0; c < cols; ++c)
                    row[c] = lnOutput ? roundToDecimals(std::log(g2 * row[c]), 2)
                                      : roundToDecimals(g2 * row[c], 1);
            }
        },
        16);
}

}  // namespace kuv::ddnm
