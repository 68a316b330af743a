/*
 * Derives per-cell grids and per-class tables of a stream network from a StreamCellFrame, which
 * pairs D8 pointers with a stream image. The order, magnitude, link number and link class grids
 * start as zeros and are filled by traces running downstream from each channel head; except for
 * the magnitude, marks left by earlier traces decide where a later one stops. The two tables need
 * the finished order or magnitude grid and share one raster pass, differing only in their test for
 * where a channel begins. An inflow is a neighbour that holds streamValue and whose pointer code
 * aims at the cell.
 */
#include "hydrology/stream_cell_grids.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hydrology/stream_walk.h"
#include "raster/neighbours.h"

namespace kuv {

namespace {

void caption(const StepHooks& hooks, const char* text) {
    if (hooks.caption) hooks.caption(text);
}

void rowDone(const ProgressFn& progress, int r, int rows) {
    if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
}

// Indices run from 1 with no ring, so a neighbour's value may be read only once it is known to be
// a stream cell. Zero stands for a cell no trace has reached.
BorderedGrid ringlessZeros(int cols, int rows) {
    BorderedGrid g;
    g.allocate(1, cols, 1, rows, 0.0f);
    return g;
}

// Calls head(c, r, at) for every channel head (a stream cell no stream
// neighbour drains into) in raster order, and reports the rows.
template <typename Head>
void forEachChannelHead(const StreamCellFrame& f, const ProgressFn& progress, Head head) {
    for (int r = 1; r <= f.rows; ++r) {
        for (int c = 1; c <= f.cols; ++c) {
            const std::size_t at = f.at(c, r);
            // `at` goes to head by value, so a trace can move its own copy without disturbing the
            // scan.
            if (f.isStream(at) && f.inflowCount(at) == 0) head(c, r, at);
        }
        rowDone(progress, r, f.rows);
    }
}

// The table both statistics reports are built from: per class v = 1..top
// the step lengths of its cells, and a channel wherever beginsHere(v,
// inflows, n) holds for a cell of class v whose n inflowing stream
// neighbours hold the classes inflows[0..n).
template <typename BeginsHere>
std::vector<ClassStatistics> streamClassTable(const StreamCellFrame& f, const BorderedGrid& grid,
                                              const ProgressFn& progress, BeginsHere beginsHere) {
    const int rows = f.rows, cols = f.cols;
    float top = 0.0f;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) top = std::max(top, grid(c, r));
    // One entry per whole class up to the largest value found: a top of 4 gives four entries, with
    // class 4 at index 3. A grid of zeros gives an empty table.
    std::vector<ClassStatistics> table(static_cast<std::size_t>(top));
    const d8::Offsets off(cols + 2);
    const std::uint8_t* p = f.pointer.data();
    const float* s = f.stream.data();
    float inflows[8];
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t at = f.at(c, r);
            if (!f.isStream(at)) continue;
            const float v = grid(c, r);
            if (v < 1.0f) continue;
            ClassStatistics& row = table[static_cast<std::size_t>(v) - 1];
            // The sum is formed in double but rounded to single after each cell.
            row.length =
                static_cast<float>(static_cast<double>(row.length) + stepLength(p[at], f.gridRes));
            int n = 0;
            for (int k = 0; k < 8; ++k) {
                const std::size_t nb = at + off[k];
                // This test has to come before the grid is read, as the grid may have no ring
                // while the pointer and stream arrays do.
                if (p[nb] != d8::inflowCode[k] || s[nb] != f.streamValue) continue;
                inflows[n++] = grid(c + d8::dc[k], r + d8::dr[k]);
            }
            if (beginsHere(v, inflows, n)) row.channels += 1.0f;
        }
        rowDone(progress, r, rows);
    }
    return table;
}

}  // namespace

// Expects an interior cell: the offsets assume rows of cols + 2 cells with a neighbour on all
// eight sides.
int StreamCellFrame::inflowCount(std::size_t at) const {
    const d8::Offsets off(cols + 2);
    const float* s = stream.data();
    const std::uint8_t* p = pointer.data();
    int n = 0;
    for (int k = 0; k < 8; ++k) {
        const std::size_t nb = at + off[k];
        if (p[nb] == d8::inflowCode[k] && s[nb] == streamValue) ++n;
    }
    return n;
}

// Decides what a trace carrying order k does at a confluence, from the highest inflowing order m
// and the number n of inflows holding it. With two order 1 inflows, the first trace finds m = 1, n
// = 1 and an empty cell, and goes on as 1. The second finds n = 2 and a cell holding 1, and goes
// on as 2. A third order 1 trace finds 2 already there and stops.
ConfluenceStep confluenceOrder(int row, int col, const BorderedGrid& order,
                               const BorderedGrid& stream, float streamValue,
                               const PointerGrid& pointer, float k) {
    float m = -99.0f;
    int n = 0;
    for (int d = 0; d < 8; ++d) {
        const int c = col + d8::dc[d], r = row + d8::dr[d];
        const bool inflow = pointer(c, r) == d8::inflowCode[d] && stream(c, r) == streamValue;
        const float v = inflow ? order(c, r) : 0.0f;
        if (v > m) {
            m = v;
            n = inflow ? 1 : 0;
        } else if (v == m && inflow) {
            ++n;
        }
    }
    const float here = order(col, row);
    // A higher order already flows in, so this trace can add nothing from here down.
    if (k < m) return {false, here};
    if (here == 0.0f && n == 1) return {true, m};
    if (n >= 2) return here <= k ? ConfluenceStep{true, m + 1.0f} : ConfluenceStep{false, here};
    return {true, k};
}

// Marking the confluences first saves recounting inflows each time a trace passes a cell. Several
// traces may cross the same cell, each raising it or stopping.
BorderedGrid strahlerOrderGrid(const StreamCellFrame& f, const StepHooks& hooks) {
    const int rows = f.rows, cols = f.cols;
    const std::uint8_t* p = f.pointer.data();

    caption(hooks, "Running: Stream order (finding confluences)");
    Grid<std::uint8_t> confluence;
    confluence.allocate(1, cols, 1, rows, 0);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) confluence(c, r) = f.inflowCount(f.at(c, r)) > 1 ? 1 : 0;
        rowDone(hooks.progress, r, rows);
    }

    caption(hooks, "Running: Stream order");
    BorderedGrid order = ringlessZeros(cols, rows);
    const PointerWalk walk(cols, rows);
    forEachChannelHead(f, hooks.progress, [&](int c, int r, std::size_t at) {
        float k = 1.0f;
        order(c, r) = k;
        int wc = c, wr = r;
        while (walk.step(p[at], at, wc, wr) && f.isStream(at)) {
            float& x = order(wc, wr);
            if (confluence(wc, wr) != 0) {
                const ConfluenceStep next =
                    confluenceOrder(wr, wc, order, f.stream, f.streamValue, f.pointer, k);
                if (!next.goesOn) break;
                k = next.order;
            } else if (x >= k) {
                // Away from confluences an equal or higher order has already been carried on
                // downstream, so the trace can end.
                break;
            }
            x = k;
        }
    });
    return order;
}

// Each trace adds 1 to every stream cell below its head, so a cell ends with the number of heads
// that drain through it. No trace may stop early, or the cells below would be counted short.
BorderedGrid shreveMagnitudeGrid(const StreamCellFrame& f, const StepHooks& hooks) {
    const int rows = f.rows, cols = f.cols;
    const std::uint8_t* p = f.pointer.data();
    caption(hooks, "Running: Stream magnitude");
    BorderedGrid mag = ringlessZeros(cols, rows);
    const PointerWalk walk(cols, rows);
    forEachChannelHead(f, hooks.progress, [&](int c, int r, std::size_t at) {
        mag(c, r) = 1.0f;
        int wc = c, wr = r;
        while (walk.step(p[at], at, wc, wr) && f.isStream(at)) mag(wc, wr) += 1.0f;
    });
    return mag;
}

BorderedGrid linkIndexGrid(const StreamCellFrame& f, const StepHooks& hooks) {
    const int rows = f.rows, cols = f.cols;
    const std::uint8_t* p = f.pointer.data();
    caption(hooks, "Running: Stream link index number");
    BorderedGrid link = ringlessZeros(cols, rows);
    const PointerWalk walk(cols, rows);
    float counter = 0.0f;
    forEachChannelHead(f, hooks.progress, [&](int c, int r, std::size_t at) {
        counter += 1.0f;
        link(c, r) = counter;
        int wc = c, wr = r;
        while (walk.step(p[at], at, wc, wr) && f.isStream(at)) {
            float& x = link(wc, wr);
            if (x >= 1.0f) break;
            // Heads and confluences each open a new link. If head A takes 1 and the confluence
            // below it 2, head B takes 3 and stops at that confluence, which is already numbered.
            if (f.inflowCount(at) >= 2) counter += 1.0f;
            x = counter;
        }
    });
    return link;
}

BorderedGrid linkClassGrid(const StreamCellFrame& f, const StepHooks& hooks, LinkClassCounts& n) {
    const int rows = f.rows, cols = f.cols;
    const std::uint8_t* p = f.pointer.data();
    const d8::Offsets off(cols + 2);
    const float cell = static_cast<float>(f.gridRes);
    BorderedGrid cls = ringlessZeros(cols, rows);
    const PointerWalk walk(cols, rows);

    // Pass 1: traces from the sources raise each cell once per source
    // above it, up to 2; a trace end becomes 5 and stops later traces.
    caption(hooks, "Running: Stream link classification (Pass 1 of 3)");
    forEachChannelHead(f, hooks.progress, [&](int c, int r, std::size_t at) {
        cls(c, r) = 1.0f;
        int pc = c, pr = r;
        for (;;) {
            const int prevC = pc, prevR = pr;
            // A code that names no move ends the trace here.
            if (!walk.step(p[at], at, pc, pr)) {
                cls(pc, pr) = 5.0f;
                ++n.outlets;
                break;
            }
            // The step has left the stream, so the mark belongs to the cell before it.
            if (!f.isStream(at)) {
                cls(prevC, prevR) = 5.0f;
                ++n.outlets;
                break;
            }
            float& x = cls(pc, pr);
            // Two sources are enough to make a cell interior, and a trace end at 5 also stops
            // here, so each outlet is counted once.
            if (x >= 2.0f) break;
            x += 1.0f;
        }
    });

    // Pass 2: lengths by the pass-1 class, then the node classes.
    caption(hooks, "Running: Stream link classification (Pass 2 of 3)");
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t at = f.at(c, r);
            if (!f.isStream(at)) continue;
            float& x = cls(c, r);
            // The lengths need the pass 1 class, so they are added before x is overwritten. Each
            // cell counts one gridRes, whatever its direction.
            if (x == 1.0f) n.exteriorLength += cell;
            if (x == 2.0f) n.interiorLength += cell;
            // Inflows are counted from the pointer and stream grids, so the classes rewritten on
            // the way do not affect the result. A source or node class also replaces a 5.
            const int inflows = f.inflowCount(at);
            if (inflows > 1) {
                x = 4.0f;
                ++n.linkNodes;
            } else if (inflows == 0) {
                x = 3.0f;
                ++n.sources;
            }
        }
        rowDone(hooks.progress, r, rows);
    }

    // Pass 3: an interior link begins right below each link node.
    caption(hooks, "Running: Stream link classification (Pass 3 of 3)");
    const float* s = f.stream.data();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t at = f.at(c, r);
            // Cells still at 2 have exactly one inflow after pass 2, so each can add at most one
            // link.
            if (!f.isStream(at) || cls(c, r) != 2.0f) continue;
            for (int k = 0; k < 8; ++k) {
                const std::size_t nb = at + off[k];
                if (p[nb] == d8::inflowCode[k] && s[nb] == f.streamValue &&
                    cls(c + d8::dc[k], r + d8::dr[k]) == 4.0f)
                    ++n.interiorLinks;
            }
        }
        rowDone(hooks.progress, r, rows);
    }
    return cls;
}

std::vector<ClassStatistics> strahlerTable(const StreamCellFrame& f, const BorderedGrid& order,
                                           const ProgressFn& progress) {
    // Order 1 begins at a head; a higher order begins where at least two inflows hold the order
    // just below and none is higher. For order 3, inflows of 2, 2 and 1 begin a channel, while 3
    // and 2 continue one.
    return streamClassTable(f, order, progress, [](float o, const float* inflows, int n) {
        if (o == 1.0f) return n == 0;
        // The highest inflowing order and how many inflows hold it.
        float m = -99.0f;
        int atTop = 0;
        for (int i = 0; i < n; ++i) {
            if (inflows[i] > m) {
                m = inflows[i];
                atTop = 1;
            } else if (inflows[i] == m) {
                ++atTop;
            }
        }
        return m == o - 1.0f && atTop >= 2;
    });
}

std::vector<ClassStatistics> shreveTable(const StreamCellFrame& f, const BorderedGrid& magnitude,
                                         const ProgressFn& progress) {
    // The magnitude changes only where streams join: inflows of 2 and 3 begin a channel of 5, and
    // the next cell, with a single inflow of 5, continues it.
    return streamClassTable(f, magnitude, progress, [](float m, const float* inflows, int n) {
        if (m == 1.0f) return n == 0;
        return std::any_of(inflows, inflows + n, [m](float v) { return v != m; });
    });
}

}  // namespace kuv
