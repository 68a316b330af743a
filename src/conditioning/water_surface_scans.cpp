#include "conditioning/water_surface_scans.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

#include "conditioning/scan_orders.h"
#include "conditioning/water_surface_rows.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"
#include "raster/speed_paths.h"

namespace kuv {

namespace {

// The ring's W: never unreached, never above a terrain, so the dry-upward
// step and the marks pass over the ring without an edge test.
constexpr float kRingSurface = -std::numeric_limits<float>::infinity();

// Lines of at least this many rows make the start, the finish and the check
// before the wavefront worth a strip.
constexpr int kRowsPerStrip = 16;

}  // namespace

WaterSurfaceScans::WavefrontShape WaterSurfaceScans::wavefrontShape_{16, 64};
std::atomic<long long> WaterSurfaceScans::wavefrontScansRun_{0};

WaterSurfaceScans::WavefrontShape WaterSurfaceScans::setWavefrontShape(WavefrontShape shape) {
    const WavefrontShape before = wavefrontShape_;
    wavefrontShape_ = {std::max(1, shape.linesPerStrip), std::max(1, shape.chunk),
                       shape.evenOnOneThread};
    return before;
}

long long WaterSurfaceScans::wavefrontScans() {
    return wavefrontScansRun_.load();
}

WaterSurfaceScans::WaterSurfaceScans(int cols, int rows, float epsilon, float unreached,
                                     const float* z)
    : cols_(cols),
      rows_(rows),
      width_(cols + 2),
      height_(rows + 2),
      epsilon_(epsilon),
      unreached_(unreached),
      off_(cols + 2),
      z_(z),
      rowWords_((cols + 2 + 63) / 64),
      colWords_((rows + 2 + 63) / 64) {
    cells_.allocateUnset(0, cols + 1, 0, rows + 1);
    cells_.setRing(Cell{kRingSurface, 0.0f});
    rowBits_.assign(static_cast<std::size_t>(height_) * rowWords_, 0);
    colBits_.assign(static_cast<std::size_t>(width_) * colWords_, 0);
    lines_ = rowBits_.data();
    lineWords_ = rowWords_;
    stack_.reserve(wsrows::kMaxDryUpwardDepth);
}

void WaterSurfaceScans::mark(int c, int r) {
    if (byRows_)
        lines_[static_cast<std::size_t>(r) * lineWords_ + (c >> 6)] |= std::uint64_t{1} << (c & 63);
    else
        lines_[static_cast<std::size_t>(c) * lineWords_ + (r >> 6)] |= std::uint64_t{1} << (r & 63);
}

// The marks in rows become marks in columns or the other way round.
void WaterSurfaceScans::orient(bool byRows) {
    if (byRows == byRows_) return;
    std::vector<std::uint64_t>& from = byRows ? colBits_ : rowBits_;
    std::vector<std::uint64_t>& to = byRows ? rowBits_ : colBits_;
    const int fromLines = byRows ? width_ : height_, fromWords = byRows ? colWords_ : rowWords_;
    const int toWords = byRows ? rowWords_ : colWords_;
    std::fill(to.begin(), to.end(), 0);
    for (int line = 0; line < fromLines; ++line) {
        std::uint64_t* words = from.data() + static_cast<std::size_t>(line) * fromWords;
        for (int i = 0; i < fromWords; ++i) {
            for (std::uint64_t b = words[i]; b != 0; b &= b - 1) {
                const int at = i * 64 + __builtin_ctzll(b);
                to[static_cast<std::size_t>(at) * toWords + (line >> 6)] |= std::uint64_t{1}
                                                                            << (line & 63);
            }
            words[i] = 0;
        }
    }
    byRows_ = byRows;
    lines_ = to.data();
    lineWords_ = toWords;
}

// No cell is unreached and no terrain is the unreached W, so no W becomes
// unreached: the dry-upward step has nothing left to write.
bool WaterSurfaceScans::wavefrontHolds() const {
    std::atomic<bool> holds{true};
    speed::forEachRowStrip(
        rows_,
        [&](int r0, int r1) {
            for (int r = r0 + 1; r <= r1; ++r) {
                const Cell* cell = cells_.rowPtr(r);
                const float* z = z_ + static_cast<std::size_t>(r) * width_;
                bool ok = true;
                for (int c = 1; c <= cols_; ++c)
                    ok &= (cell[c].w != unreached_) & (z[c] != unreached_);
                if (!ok) holds.store(false, std::memory_order_relaxed);
            }
        },
        kRowsPerStrip);
    return holds.load();
}

// Every wet cell is visited by the first scan; a cell not above its
// terrain never changes (the dry-upward step reaches only unreached cells,
// which are wet). Each row's marks are words of their own.
void WaterSurfaceScans::markWetCells() {
    const Cell* C = cells_.data();
    speed::forEachRowStrip(
        rows_,
        [&](int first, int end) {
            for (int r = first + 1; r <= end; ++r) {
                const std::size_t row = static_cast<std::size_t>(r) * width_;
                if (!byRows_) {
                    for (int c = 1; c <= cols_; ++c)
                        if (C[row + c].w > z_[row + c]) mark(c, r);
                    continue;
                }
                // A word of marks at a time.
                std::uint64_t* words = lines_ + static_cast<std::size_t>(r) * lineWords_;
                for (int i = 0; i < lineWords_; ++i) {
                    const int c0 = std::max(1, 64 * i), c1 = std::min(cols_, 64 * i + 63);
                    std::uint64_t bits = 0;
                    for (int c = c0; c <= c1; ++c)
                        bits |= static_cast<std::uint64_t>(C[row + c].w > z_[row + c]) << (c & 63);
                    words[i] |= bits;
                }
            }
        },
        kRowsPerStrip);
}

void WaterSurfaceScans::run(const StepHooks* hooks) {
    if (!handles(epsilon_)) {
        runEveryCell(hooks);
        return;
    }
    markWetCells();
    if (speed::useSse2())
        scansSse2(hooks);
    else
        scans<wsrows::PlainBlock>(hooks);
}

namespace {

// The rule's scans over a surface's cells: the dry-upward step depth first
// from every edge cell, neighbour by neighbour, then every cell above its
// terrain visited in every scan, each neighbour in turn.
class EveryCellScans {
  public:
    using Cell = WaterSurfaceScans::Cell;

    EveryCellScans(Cell* cells, const float* z, int cols, int rows, float epsilon, float unreached)
        : C_(cells),
          Z_(z),
          cols_(cols),
          rows_(rows),
          width_(cols + 2),
          epsilon_(epsilon),
          unreached_(unreached),
          off_(cols + 2) {
        stack_.reserve(wsrows::kMaxDryUpwardDepth);
    }

    void run(const StepHooks* hooks) {
        wsrows::fromEveryEdgeCell(cols_, rows_, hooks,
                                  [&](int c, int r) { dryUpward(index(c, r)); });
        int order = 1;
        long pass = 2;
        do {
            wsrows::passCaption(hooks, pass);
            if (order == 9) order = 1;
            scan(kScanOrders[order - 1], hooks);
            ++order;
            ++pass;
        } while (changed_);
    }

  private:
    struct Frame {
        std::size_t cell;
        float level;  // W + flats + ε of the cell
        int next;     // the next neighbour to look at
    };

    std::size_t index(int c, int r) const {
        return static_cast<std::size_t>(r) * width_ + static_cast<std::size_t>(c);
    }

    // The dry-upward step from a cell that has just come to rest on the
    // terrain: every unreached neighbour whose terrain is not below the
    // cell's level comes to rest too, and the step continues from it at once.
    void dryUpward(std::size_t start) {
        stack_.push_back({start, (C_[start].w + C_[start].f) + epsilon_, 0});
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (f.next == 8) {
                stack_.pop_back();
                continue;
            }
            const std::size_t q = f.cell + off_[f.next++];
            if (C_[q].w == unreached_ && Z_[q] >= f.level) {
                C_[q].w = Z_[q];
                C_[q].f = 0.0f;
                changed_ = true;
                if (stack_.size() < wsrows::kMaxDryUpwardDepth)
                    stack_.push_back({q, (C_[q].w + C_[q].f) + epsilon_, 0});
            }
        }
    }

    void visit(std::size_t p) {
        const float zp = Z_[p];
        if (!(C_[p].w > zp)) return;
        for (int k = 0; k < 8; ++k) {
            const Cell n = C_[p + off_[k]];
            const float s = (n.w + n.f) + epsilon_;
            if (zp >= s) {
                C_[p].w = zp;
                C_[p].f = 0.0f;
                changed_ = true;
                dryUpward(p);
                return;
            }
            if (C_[p].w > s) {
                C_[p].w = n.w;
                C_[p].f = n.f + epsilon_;
                changed_ = true;
            }
        }
    }

    void scan(const ScanOrder& o, const StepHooks* hooks) {
        changed_ = false;
        const wsrows::ScanLines s(o, cols_, rows_);
        const bool report = hooks && hooks->progress && s.lines > 1;
        const int p0 = s.forward ? 1 : s.length, p1 = s.forward ? s.length : 1;
        const int dp = s.forward ? 1 : -1;
        for (int line = s.first;; line += s.step) {
            for (int q = p0;; q += dp) {
                visit(s.rowByRow ? index(q, line) : index(line, q));
                if (q == p1) break;
            }
            if (report) hooks->progress(s.fractionAfter(line));
            if (line == s.last) break;
        }
    }

    Cell* C_;
    const float* Z_;
    const int cols_, rows_, width_;
    const float epsilon_, unreached_;
    const d8::Offsets off_;
    std::vector<Frame> stack_;
    bool changed_ = false;
};

}  // namespace

void WaterSurfaceScans::runEveryCell(const StepHooks* hooks) {
    EveryCellScans(cells_.data(), z_, cols_, rows_, epsilon_, unreached_).run(hooks);
}

}  // namespace kuv
