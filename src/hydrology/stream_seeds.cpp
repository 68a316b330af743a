/*
 * Turns a stream grid into seeds in place: link numbers, Strahler orders, Shreve magnitudes or
 * numbered heads. The first three share one pattern: a Walker reads the D8 codes and the still
 * unchanged mask, results collect in a separate grid of the same shape, and copyInterior lays them
 * over the mask at the end. Until then the mask must not change, since a stream cell is known by
 * holding exactly 1. Because the results replace the mask, a second measure needs a freshly read
 * stream grid. Head numbering writes straight into its grid, where anything above 0 counts as
 * stream.
 */
#include "hydrology/stream_seeds.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "hydrology/watershed_labelling.h"
#include "raster/file_tests.h"
#include "raster/neighbours.h"

namespace kuv {

namespace {

constexpr float kStream = 1.0f;

void reportProgress(const StepHooks& hooks, int done, int total) {
    // The casts keep the fraction: row 50 of 200 reports 0.25, where integer division would give
    // 0. An empty hook is skipped.
    if (hooks.progress) hooks.progress(static_cast<float>(done) / static_cast<float>(total));
}

// The walking context of one grid shape.
struct Walker {
    // Keeps bare pointers into both grids, so they must outlive the walker. One set of offsets,
    // taken from the mask's width, serves both, so their shapes must match.
    Walker(const PointerGrid& flow, const BorderedGrid& mask)
        : p(flow.data()), m(mask.data()), off(mask.width()) {}

    // The cell the code of cell i leads to; -1 when it names no neighbour
    // or would leave the interior.
    std::ptrdiff_t next(std::ptrdiff_t i) const {
        const int k = directionOfCode(p[i]);
        if (k < 0) return -1;
        const std::ptrdiff_t j = i + off[k];
        // With i an inner cell, j is at worst a ring cell, so this read stays inside the grid.
        // Stopping here keeps walks off the ring, whose own neighbours would lie outside.
        return p[j] == d8::Ring ? -1 : j;
    }
    // The number of stream neighbours that drain into cell i.
    int inflow(std::ptrdiff_t i) const {
        // Cell i must be an inner cell, as all eight neighbours are read. Ring neighbours never
        // count: their code 99 is no inflow code.
        int n = 0;
        for (int k = 0; k < 8; ++k) {
            const std::ptrdiff_t j = i + off[k];
            if (m[j] == kStream && p[j] == d8::inflowCode[k]) ++n;
        }
        return n;
    }

    const std::uint8_t* p;
    const float* m;
    d8::Offsets off;
};

// Copies the interior of `from` over the interior of `to`.
void copyInterior(const BorderedGrid& from, BorderedGrid& to) {
    // Copies row by row from column 1, so the ring columns and rows of the target keep their
    // values.
    for (int r = 1; r <= to.rows(); ++r)
        std::memcpy(&to(1, r), &from(1, r), sizeof(float) * static_cast<std::size_t>(to.cols()));
}

}  // namespace

std::int32_t streamIndex(const PointerGrid& matrixFlow, BorderedGrid& matMask,
                         const StepHooks& hooks) {
    if (hooks.caption) hooks.caption("Running: Stream Link Index");
    const int cols = matMask.cols(), rows = matMask.rows();
    BorderedGrid link(matMask.colLo(), matMask.colHi(), matMask.rowLo(), matMask.rowHi());
    float* l = link.data();
    const Walker w(matrixFlow, matMask);
    std::int32_t idCounter = 0;
    for (int r = 1; r <= rows; ++r) {
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(matMask.index(0, r));
        for (int c = 1; c <= cols; ++c) {
            const std::ptrdiff_t head = rowStart + c;
            if (w.m[head] != kStream || w.inflow(head) != 0) continue;
            // Only the current walk raises idCounter, so it is at all times the number of the link
            // being walked.
            l[head] = static_cast<float>(++idCounter);
            for (std::ptrdiff_t i = head;;) {
                const std::ptrdiff_t j = w.next(i);
                // A cell already numbered belongs to an earlier walk, which has numbered
                // everything below it too.
                if (j < 0 || w.m[j] != kStream || l[j] >= 1.0f) break;
                // The first walk to reach a confluence opens the link below it. If heads A and B
                // meet at J, A's walk gives A 1 and J 2; B then gets 3 and stops at J.
                if (w.inflow(j) >= 2) ++idCounter;
                l[j] = static_cast<float>(idCounter);
                i = j;
            }
        }
        reportProgress(hooks, r, rows);
    }
    copyInterior(link, matMask);
    return idCounter;
}

SeedConfluenceStep orderAtConfluence(int row, int column, const BorderedGrid& orderGrid,
                                     const BorderedGrid& streamGrid, float streamValue,
                                     const PointerGrid& matrixFlow, float runningOrder) {
    // Inflows that no walk has reached yet hold 0 and drop out of the tally as soon as a higher
    // order is seen.
    float highest = 0.0f;
    int atHighest = 0;
    for (int k = 0; k < 8; ++k) {
        const int c = column + d8::dc[k], r = row + d8::dr[k];
        if (streamGrid(c, r) != streamValue || matrixFlow(c, r) != d8::inflowCode[k]) continue;
        const float o = orderGrid(c, r);
        if (o > highest) {
            highest = o;
            atHighest = 1;
        } else if (o == highest) {
            ++atHighest;
        }
    }
    if (runningOrder < highest) return {false, 0.0f};
    if (atHighest == 1) return {true, highest};
    // Keeps the order from rising twice for the same pair. With three heads meeting at J, the
    // first walk leaves 1 there, the second finds two inflows of order 1 and raises J to 2, and
    // the third finds 2 above its own 1 and stops.
    if (orderGrid(column, row) <= runningOrder) return {true, highest + 1.0f};
    return {false, 0.0f};
}

void strahlerOrder(const PointerGrid& matrixFlow, BorderedGrid& matMask, const StepHooks& hooks) {
    const int cols = matMask.cols(), rows = matMask.rows(), width = matMask.width();
    BorderedGrid order(matMask.colLo(), matMask.colHi(), matMask.rowLo(), matMask.rowHi());
    // Marks cells with more than one stream inflow once, up front, so that walks need the full
    // confluence rule only there.
    PointerGrid junction(matMask.colLo(), matMask.colHi(), matMask.rowLo(), matMask.rowHi());
    if (hooks.caption) hooks.caption("Running: Stream order");
    const Walker w(matrixFlow, matMask);
    for (int r = 1; r <= rows; ++r) {
        const std::size_t rowStart = matMask.index(0, r);
        for (int c = 1; c <= cols; ++c)
            junction.data()[rowStart + c] = w.inflow(static_cast<std::ptrdiff_t>(rowStart + c)) > 1;
    }
    float* o = order.data();
    const std::uint8_t* jn = junction.data();
    for (int r = 1; r <= rows; ++r) {
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(matMask.index(0, r));
        for (int c = 1; c <= cols; ++c) {
            const std::ptrdiff_t head = rowStart + c;
            if (w.m[head] != kStream || w.inflow(head) != 0) continue;
            o[head] = 1.0f;
            float running = 1.0f;
            for (std::ptrdiff_t i = head;;) {
                const std::ptrdiff_t j = w.next(i);
                if (j < 0) break;
                if (jn[j]) {
                    // Splitting the index this way works because columns and rows both start at 0
                    // on the ring: with width 12, index 41 is column 5, row 3.
                    const int jc = static_cast<int>(j % width), jr = static_cast<int>(j / width);
                    const SeedConfluenceStep step =
                        orderAtConfluence(jr, jc, order, matMask, kStream, matrixFlow, running);
                    if (!step.carryOn) break;
                    running = step.newOrder;
                    o[j] = running;
                } else {
                    if (o[j] >= running) break;
                    o[j] = running;
                }
                // Tested after the order is written, so the first cell off the network still
                // receives the arriving order before the walk ends.
                if (w.m[j] != kStream) break;
                i = j;
            }
        }
        reportProgress(hooks, r, rows);
    }
    junction.release();
    copyInterior(order, matMask);
}

void shreveMagnitude(const PointerGrid& matrixFlow, BorderedGrid& matMask, const StepHooks& hooks) {
    // Every head's walk adds 1 to each cell down its path, up to and
    // including the first cell off the network. The same sums come from one
    // pass in flow order: a head holds 1, and each stream cell, once all the
    // stream cells draining into it are done, passes its magnitude on to the
    // cell below. Each cell is visited once instead of once per head above it.
    const int cols = matMask.cols(), rows = matMask.rows();
    BorderedGrid magnitude(matMask.colLo(), matMask.colHi(), matMask.rowLo(), matMask.rowHi());
    if (hooks.caption) hooks.caption("Running: Stream magnitude");
    const Walker w(matrixFlow, matMask);
    float* g = magnitude.data();
    // The stream inflows of every stream cell not yet passed on.
    PointerGrid pending(matMask.colLo(), matMask.colHi(), matMask.rowLo(), matMask.rowHi());
    std::uint8_t* n = pending.data();
    // Cells whose magnitude is final. The order in which they are taken does not matter, since a
    // cell enters only after its last stream inflow has been added.
    std::vector<std::ptrdiff_t> ready;
    for (int r = 1; r <= rows; ++r) {
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(matMask.index(0, r));
        for (int c = 1; c <= cols; ++c) {
            const std::ptrdiff_t i = rowStart + c;
            if (w.m[i] != kStream) continue;
            n[i] = static_cast<std::uint8_t>(w.inflow(i));
            if (n[i] == 0) {
                g[i] = 1.0f;
                ready.push_back(i);
            }
        }
        reportProgress(hooks, r, rows);
    }
    while (!ready.empty()) {
        const std::ptrdiff_t i = ready.back();
        ready.pop_back();
        const std::ptrdiff_t j = w.next(i);
        if (j < 0) continue;
        g[j] += g[i];
        // The stream test must come first: a non-stream cell has a count of 0, which the decrement
        // would wrap to 255. Where two heads meet, the count goes 2, 1, 0 while the magnitude goes
        // 0, 1, 2, and only then is the cell passed on.
        if (w.m[j] == kStream && --n[j] == 0) ready.push_back(j);
    }
    pending.release();
    copyInterior(magnitude, matMask);
}

void findStreamHeads(const PointerGrid& matrixFlow, BorderedGrid& grid, std::int32_t& idCounter,
                     const StepHooks& hooks) {
    if (hooks.caption) hooks.caption("Running: Finding stream heads");
    const int cols = grid.cols(), rows = grid.rows();
    const d8::Offsets off(grid.width());
    const std::uint8_t* p = matrixFlow.data();
    float* g = grid.data();
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(grid.index(c, r));
            // Written as a negated comparison so that a NaN cell is skipped as well.
            if (!(g[i] > 0.0f)) continue;
            bool fed = false;
            for (int k = 0; k < 8 && !fed; ++k) {
                const std::ptrdiff_t j = i + off[k];
                fed = g[j] > 0.0f && p[j] == d8::inflowCode[k];
            }
            // Later cells test this one again, so the number written must stay above 0; idCounter
            // therefore has to come in at 1 or more. It leaves as the next free number, and fed
            // cells keep their old value.
            if (!fed) g[i] = static_cast<float>(idCounter++);
        }
        reportProgress(hooks, c, cols);
    }
}

}  // namespace kuv
