#pragma once
// The flat scan: one raster scan over a grid of flat codes that hands
// increments from coded flat cells to unreached neighbours of the same
// elevation, and takes into the flat any higher neighbour the new code would
// leave below the raised cell ("absorption").
//
// Two variants exist, the one of the pit-to-spill fill's flat fixing and the
// one of the flat-drainage tool. They differ in the code of unreached cells,
// in which neighbour codes pass an increment on, in when a cell absorbs, in
// whether the lowerings are copied to a second grid, and in the progress
// fraction. Both are served by FlatScanner.
//
// The scanner keeps two bitmaps of the unreached data cells, one by rows and
// one by columns, updated at every change of a code. A scan jumps from one
// unreached cell of its line (row or column, whichever it has in its outer
// loop) to the next by the bitmap instead of reading every cell, and skips
// lines without one. Codes change only inside a visit, so the next set bit
// after a visit is the next cell a plain scan would find unreached when it
// arrives there: the visiting order, and so every code, is the plain scan's.
// The column scans matter most: a plain scan reads one cell a row of every
// column, a cache miss each on a large grid.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conditioning/scan_orders.h"
#include "raster/grid.h"
#include "raster/neighbours.h"
#include "raster/step_hooks.h"

namespace kuv {

struct FlatScanRules {
    float unreached;         // code of the cells a scan visits; absorbed cells get it too
    float acceptAbove;       // neighbour codes above this pass an increment on
    float absorbAbove;       // a visited cell absorbs when its new code is above this
    bool progressFromStart;  // |line - start| / |end - start| (else line / number of lines)
    static FlatScanRules fillFixing(float increment) { return {0.0f, 0.0f, increment, false}; }
    static FlatScanRules drainage() { return {-99.0f, -99.0f, 0.0f, true}; }
};

// The codes a flat scan starts from, a grid of the bounds of `elevation` (a
// bordered grid whose ring is read as neighbours): for every data cell -999
// without a neighbour of its own elevation, `outlet` when it also has a
// lower neighbour or lies on the grid's edge, `unreached` otherwise; 0 on
// the ring.
BorderedGrid markFlatCells(const BorderedGrid& elevation, float outlet, float unreached);

// Raises every data cell of `elevation` whose code is above 0 by that code.
void raiseByCodes(BorderedGrid& elevation, const BorderedGrid& codes);

class FlatScanner {
  public:
    // `codes` and `elevation` are bordered grids of the same bounds; the data
    // cells 1..cols by 1..rows are visited, ring cells only read as
    // neighbours (and lowered by absorption). `second`, when given, receives
    // every absorption lowering as well. `progress`, when not empty, gets a
    // fraction after every outer line of a scan.
    FlatScanner(BorderedGrid& codes, BorderedGrid& elevation, BorderedGrid* second, float increment,
                const FlatScanRules& rules, ProgressFn progress);

    // One scan in the given order; returns the number of changes it made.
    long scan(const ScanOrder& order);

    // Scans in the eight orders in turn, starting with order 1, until a scan
    // changes nothing. `beforeScan(pass)` (1-based), when given, runs before
    // each scan. Returns the number of scans.
    template <class BeforeScan>
    long scanUntilStable(BeforeScan&& beforeScan) {
        long pass = 0;
        int order = 1;
        long changes;
        do {
            beforeScan(++pass);
            if (order == 9) order = 1;
            changes = scan(kScanOrders[order - 1]);
            ++order;
        } while (changes > 0);
        return pass;
    }
    long scanUntilStable() {
        return scanUntilStable([](long) {});
    }

  private:
    void visit(std::size_t i, int c, int r);
    bool interior(int c, int r) const { return c >= 1 && c <= cols_ && r >= 1 && r <= rows_; }
    void report(int line, int first, int last, int lines);

    BorderedGrid& codes_;
    BorderedGrid& elevation_;
    BorderedGrid* second_;
    const float increment_;
    const FlatScanRules rules_;
    const ProgressFn progress_;
    const int cols_, rows_, width_;
    const d8::Offsets off_;
    // A bitmap of the unreached data cells: `lines` lines of positions
    // 0..length-1, one bit each.
    class LineBits {
      public:
        LineBits(int lines, int length);
        void set(int line, int pos) { word(line, pos) |= bit(pos); }
        void clear(int line, int pos) { word(line, pos) &= ~bit(pos); }
        // The first set position at or after `from`, or -1.
        int next(int line, int from) const;
        // The last set position at or before `from`, or -1.
        int previous(int line, int from) const;

      private:
        static std::uint64_t bit(int pos) { return std::uint64_t{1} << (pos & 63); }
        std::uint64_t& word(int line, int pos) {
            return bits_[static_cast<std::size_t>(line) * words_ + (pos >> 6)];
        }
        const std::uint64_t* line(int l) const {
            return bits_.data() + static_cast<std::size_t>(l) * words_;
        }
        std::size_t words_;
        std::vector<std::uint64_t> bits_;
    };
    void markUnreached(int c, int r) {
        byRow_.set(r, c);
        byCol_.set(c, r);
    }
    void markReached(int c, int r) {
        byRow_.clear(r, c);
        byCol_.clear(c, r);
    }
    // Unreached data cells, by row (bit c of row r) and by column.
    LineBits byRow_, byCol_;
    long changes_ = 0;
};

}  // namespace kuv
