#pragma once
// The water-surface scans with flat increments (the dry-upward step from the
// edge, then the eight scan orders in their cycle until a scan changes
// nothing), the method of Planchon and Darboux (2001, "A fast, simple and
// versatile algorithm to fill the depressions of digital elevation
// models"). The conditioning fill (planchonDarbouxScans) and the stochastic
// analysis's realization fill (fillRealization) lay out their start here,
// run the scans and read the result. runEveryCell is the method as it is
// stated, every cell above its terrain visited in every scan: the rule.
// run takes the scans that visit only marked cells, laid out for speed and
// giving the rule's bits; their visit's tests on a cell's 3 × 3 block come
// in two copies (water_surface_rows.h): cell by cell, the plain copy that
// KUV_PLAIN_PATHS runs, and on SSE2 registers (water_surface_sse2.cpp),
// chosen once a run by speed::useSse2().
//
// What makes it faster, none of it changing a visit's outcome:
// - W and flats of a cell lie side by side, so a neighbour's surface is one
//   load from one cache line; the terrain is a grid of its own.
// - A visit finds its eight neighbours' levels W + flats + ε first; the cell
//   goes dry when any of them is at or below its terrain (the step at which
//   the plain visit looks does not matter: the levels do not change while
//   the cell is visited, and a dry cell takes its terrain whatever it took
//   before), and otherwise takes W and flats through the eight neighbours in
//   order as the plain visit does, without a branch a neighbour.
// - A cell is visited only when a neighbour's level has dropped below the
//   cell's W since its last visit (or it was never visited): after a visit
//   a cell's W is at or below every neighbour's level and above its terrain
//   or it is dry for good (W at or below its terrain), so a visit without
//   such a drop changes nothing. The marks are bits in rows for the scans
//   row by row and in columns for the others (turned over when the scans
//   change), so a scan passes over 64 unmarked cells with one word.
// - The dry-upward step finds the neighbours whose terrain is at or above a
//   cell's level once a cell (that test never changes) and then takes them
//   in order while they are still unreached.
// These need ε ≥ 0 (a neighbour's level is never below its W); with a
// negative or NaN ε run takes the rule.
//
// With more than one thread, the scans after the first run as a wavefront
// once no cell is unreached and no terrain equals the unreached W: then the
// dry-upward step writes nothing, a visit reads its 3 × 3 block and writes
// only its own cell and marks, and a scan is a sweep whose visit to a cell
// must come after the visits to the cell before it in its line and to the
// three cells beside it in the line before, and before the others. The
// lines are split into strips on the threads; a strip takes its lines in
// chunks of positions, each line of the strip one position behind the line
// before (so a visit finds the line before done two positions ahead), and
// the first line of a strip waits until the last line of the strip before
// has passed two positions beyond the chunk (speed::forEachWavefrontStrip). Each visit then reads
// what it reads in the sequential scan and the same cells are visited: a mark from the line before
// lands ahead of the line's position, one from the line after lands behind it (for the next scan),
// as in the sequential scan. The marks of a strip's first and last line, which another strip also
// sets, are set and taken with atomic operations.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/grid.h"
#include "raster/neighbours.h"
#include "raster/step_hooks.h"

namespace kuv::speed {
class WavefrontStrip;
}

namespace kuv {

class WaterSurfaceScans {
  public:
    struct Cell {
        float w;  // the water surface
        float f;  // the flat increments gathered on the way to the cell
    };

    // A surface over cols × rows data cells on the terrain `z`, a ringed
    // grid of (cols + 2) × (rows + 2) values with the data cells at columns
    // 1..cols and rows 1..rows (its ring is not read), which must outlive
    // the surface. `unreached` is the W that the dry-upward step fills in;
    // it must not be -infinity (the ring's W).
    WaterSurfaceScans(int cols, int rows, float epsilon, float unreached, const float* z);

    // The strips of the wavefront: at least `linesPerStrip` lines a strip
    // and `chunk` positions a step (tests take tiny ones to put many strip
    // boundaries on small grids, and run the wavefront on one thread too, a
    // single strip in chunks). Returns the shape it replaces.
    struct WavefrontShape {
        int linesPerStrip;
        int chunk;
        bool evenOnOneThread = false;
    };
    static WavefrontShape setWavefrontShape(WavefrontShape shape);
    // The scans run as a wavefront so far in this process (tests look
    // that the wavefront was taken).
    static long long wavefrontScans();

    // The caller sets every data cell's initial W, with flats 0, before
    // run(); the result is read from the same rows.
    Cell* cellRow(int r) { return cells_.rowPtr(r); }
    const Cell* cellRow(int r) const { return cells_.rowPtr(r); }

    // The dry-upward step from every edge cell, then the scans that visit
    // marked cells (the rule's scans when handles(ε) does not hold). With
    // `hooks` the captions "Running: Fill Depressions (pass: n)" and the
    // fraction of each pass, row by row (column by column), as the
    // conditioning fill reports them.
    void run(const StepHooks* hooks = nullptr);
    // The same with the rule's scans: every cell above its terrain visited
    // in every scan, its neighbours one by one in order; the same captions
    // and fractions.
    void runEveryCell(const StepHooks* hooks = nullptr);

    // Scans run and visits to cells above their terrain (for the
    // benchmarks' notes).
    long scans() const { return scans_; }
    long long visits() const { return visits_; }

  private:
    // Whether the scans of marked cells hold for ε: a negative ε takes the
    // every-cell scans.
    static bool handles(float epsilon) { return epsilon >= 0.0f; }

    struct Frame {
        std::size_t cell;
        int c, r;
        float level;       // W + flats + ε of the cell
        unsigned pending;  // unreached neighbours whose terrain is at or above level
    };

    // What the visits of one thread did.
    struct Tally {
        bool changed = false;
        long long visits = 0;
    };
    // The lines lo..hi (in marks' lines) of a wavefront strip: the marks of
    // lo and hi and of the lines outside are shared with other strips.
    struct Strip {
        int lo, hi;
        bool shared(int line) const { return line <= lo || line >= hi; }
    };

    // The marks of every wet cell, for the first scan.
    void markWetCells();
    void mark(int c, int r);
    void orient(bool byRows);
    bool wavefrontHolds() const;

    // The dry-upward step and the scans that visit marked cells, with the
    // block tests of `Rule` (water_surface_rows.h): compiled with the plain
    // copy (`PlainBlock`) in water_surface_scans.cpp and with SSE2 in
    // water_surface_sse2.cpp (scansSse2).
    template <class Rule>
    void scans(const StepHooks* hooks);
    void scansSse2(const StepHooks* hooks);
    template <class Rule>
    void dryUpward(int c, int r);
    template <class Rule, bool Wave>
    void visit(int c, int r, Tally& tally, Strip strip);
    template <bool Wave>
    void markAround(int c, int r, unsigned up, unsigned mid, unsigned down, Strip strip);
    template <class Rule>
    bool scan(int order, const StepHooks* hooks);
    template <class Rule>
    bool scanWavefront(int order, const StepHooks* hooks);
    template <class Rule, bool RowByRow, bool Forward>
    void scanLine(int line);
    template <class Rule, bool RowByRow, bool Forward>
    void scanSpan(int line, int q0, int q1, Tally& tally, Strip strip);
    template <class Rule, bool RowByRow, bool Forward>
    void wavefrontStrip(speed::WavefrontStrip& lines, int outer0, int step, int chunk,
                        Tally& tally);

    static WavefrontShape wavefrontShape_;
    static std::atomic<long long> wavefrontScansRun_;

    int cols_, rows_, width_, height_;
    float epsilon_, unreached_;
    d8::Offsets off_;
    const float* z_;
    Grid<Cell> cells_;
    // Marks of the cells to visit, in rows (bit c of row r's words) for
    // the scans row by row and in columns (bit r of column c's words) for
    // the others; orient() turns them over between the two.
    int rowWords_, colWords_;
    std::vector<std::uint64_t> rowBits_, colBits_;
    bool byRows_ = true;
    std::uint64_t* lines_ = nullptr;
    int lineWords_ = 0;
    std::vector<Frame> stack_;
    Tally tally_;  // the sequential scans' and the dry-upward step's
    long scans_ = 0;
    long long visits_ = 0;
};

}  // namespace kuv
