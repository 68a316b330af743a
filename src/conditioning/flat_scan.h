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
// Lines (rows or columns, whichever the scan has in its outer loop) without
// an unreached cell are skipped; that keeps the visiting order of every cell
// that is visited, so the codes come out as a plain scan gives them.

#include <cstddef>
#include <vector>

#include "conditioning/progress.h"
#include "conditioning/scan_orders.h"
#include "raster/grid.h"
#include "raster/neighbours.h"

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
    // Unreached data cells per row and per column.
    std::vector<int> rowCount_, colCount_;
    long changes_ = 0;
};

}  // namespace kuv
