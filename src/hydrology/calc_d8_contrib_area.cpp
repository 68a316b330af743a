// The raster calculator's D8 contributing area.

#include "hydrology/calc_d8_contrib_area.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <vector>

#include "host/host.h"
#include "hydrology/flow_routing.h"
#include "hydrology/grid_passes.h"
#include "hydrology/level_cut.h"
#include "raster/d8_pointer.h"
#include "raster/image_header.h"
#include "raster/image_io.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// The value written for a count v of contributing cells.
float outputValue(float v, const std::string& outputType, bool ln, float g) {
    // Areas are formed in double and narrowed to float on return. With g = 10 and v = 3, UCA gives
    // 300, SCA gives 30 and NUE gives 3. An outputType that matches none of the three returns the
    // bare count before the logarithm, so ln has no effect on it.
    const double gd = static_cast<double>(g);
    double value;
    if (outputType == "UCA")
        value = gd * gd * static_cast<double>(v);
    else if (outputType == "SCA")
        value = (gd * gd * static_cast<double>(v)) / gd;
    else if (outputType == "NUE")
        value = static_cast<double>(v);
    else
        return v;
    // Every cell counts at least itself, so the logarithm never meets 0.
    if (ln) value = std::log(value);
    return static_cast<float>(value);
}

// The accumulation over a byte pointer grid.
class Accumulator {
  public:
    // The accumulator keeps a bare pointer into `flow`, so that grid must outlive it and keep its
    // storage. The grid must also be laid out cols + 2 wide with a one-cell ring, since the
    // indices and neighbour offsets assume that width.
    Accumulator(const Grid<std::uint8_t>& flow, int cols, int rows)
        : rows_(rows),
          cols_(cols),
          width_(cols + 2),
          nb_(cols + 2),
          inflow_(flow.size(), 0),
          flow_(flow.data()) {
        // The draining neighbours of every interior cell, found once: a
        // neighbour drains into the cell when its code is the move towards it.
        for (int r = 1; r <= rows_; ++r)
            for (int c = 1; c <= cols_; ++c) {
                const std::size_t cell = at(c, r);
                std::uint8_t m = 0;
                // The cell is interior, so its eight neighbours lie inside the ringed grid and
                // need no bounds test. Bit k stands for direction k: if the neighbours in
                // directions 0 and 2 drain here, m is 5.
                for (int k = 0; k < 8; ++k)
                    if (flow_[cell + nb_.off[k]] == d8::inflowCode[k])
                        m = static_cast<std::uint8_t>(m | (1u << k));
                inflow_[cell] = m;
            }
    }

    // Row-major index with the ring counted: for 4 columns the width is 6, and column 1 of row 2
    // is cell 13.
    std::size_t at(int c, int r) const {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(c);
    }

    // `area` must be 0 on entry, because a pull takes 0 to mean not yet computed. Each cell
    // without a flow direction is the outlet of a tree, and one pull from it fills that tree.
    void speedMode(float* area) {
        host().setStatusCaption("Running: D8 Contributing Area");
        flow::forEachInterior(cols_, rows_, [&](std::size_t cell) {
            if (flow_[cell] == d8::None) pull(cell, area);
        });
    }

    // Gives each pull a shorter climb than speedMode at the cost of a 32-bit level number per
    // cell. The trees are first cut into numbered levels, then pulled one level at a time. As in
    // speedMode, `area` must start at 0.
    void memoryMode(float* area) {
        std::vector<std::int32_t> depthSearch(inflow_.size(), 0);
        std::int32_t* level = depthSearch.data();
        const std::uint8_t* mask = inflow_.data();
        auto climb = [mask](std::size_t cell) { return mask[cell]; };
        int k = 1;
        bool levelAdded = false;
        flow::cutLevels(
            cols_, rows_, level, k, levelAdded,
            [&](std::size_t cell) { return flow_[cell] == d8::None; },
            [&](std::size_t cell, std::int32_t depthNum) {
                return walker_.scan(cell, kCalcLevelDepthLimit, depthNum, level, nullptr, nb_,
                                    climb);
            });
        // k ends one past the last level in use: k = 4 means levels 3, 2 and 1 are pulled, in that
        // order. Going downwards lets a later pull stop at areas that an earlier level has already
        // filled.
        const std::int32_t levels = k - 1;
        // Each level is pulled under its own status text.
        for (std::int32_t L = levels; L >= 1; --L) {
            host().setStatusCaption("Running: D8 Contributing Area (loop " + std::to_string(L) +
                                    "of " + std::to_string(levels) + ")");
            flow::forEachInterior(cols_, rows_, [&](std::size_t cell) {
                if (level[cell] == L) pull(cell, area);
            });
        }
    }

  private:
    // The area of `start` and of every cell upslope of it still at 0:
    // 1 plus the areas of the draining neighbours, added in neighbour order
    // in single precision.
    void pull(std::size_t start, float* area) {
        const std::uint8_t* mask = inflow_.data();
        const flow::Neighbours& nb = nb_;
        walker_.pull(
            start, area, nb, inflow_.size(), [mask](std::size_t cell) { return mask[cell]; },
            [&](std::size_t cell) {
                // The loop visits the set bits from lowest to highest, m &= m - 1 clearing the one
                // just used. For mask 5 with neighbour areas 4 and 7 the result is 1 + 4 + 7 = 12.
                float a = 1.0f;
                for (unsigned m = mask[cell]; m != 0; m &= m - 1)
                    a += area[cell + nb.off[std::countr_zero(m)]];
                return a;
            });
    }

    int rows_, cols_, width_;
    flow::Neighbours nb_;
    std::vector<std::uint8_t> inflow_;
    const std::uint8_t* flow_;
    flow::Walker walker_;
};

}  // namespace

bool calcD8ContribArea(const fs::path& asciiDEM, const fs::path& outputFile,
                       const std::string& outputType, float conversionFactor, bool optMemory,
                       bool Ln_Transformed) {
    host().setStatusCaption("Running: D8 Contributing Area (pre-processing)");
    try {
        ImageHeader header;
        if (!readHeader(asciiDEM, header)) {
            host().message(MessageIcon::None, flowtext::kErrorTitle, flowtext::kNotRead);
            return false;
        }
        const int rows = header.rows;
        const int cols = header.cols;
        const float g = header.gridRes;
        // Written as a negated comparison so that a NaN cell size is refused too. Zero must not
        // pass, as SCA divides by g.
        if (!(g > 0.0f) || !std::isfinite(g)) {
            host().message(MessageIcon::Exclamation, flowtext::kErrorTitle, flowtext::kBadCellSize);
            return false;
        }

        Grid<std::uint8_t> matrixFlow;
        {
            BorderedGrid dem = BorderedGrid::withRing(cols, rows);
            if (!readImage(asciiDEM, dem, 0, rows + 1, 0, cols + 1, cols, kFlowRing,
                           static_cast<double>(conversionFactor)))
                return false;
            // An edge cell at the ring's height could drain into the ring and
            // leave its whole tree uncounted.
            for (int r = 1; r <= rows; ++r) {
                const float* row = dem.rowPtr(r);
                for (int c = 1; c <= cols; ++c)
                    if (row[c] >= kFlowRing) {
                        host().message(MessageIcon::Exclamation, flowtext::kErrorTitle,
                                       flowtext::kRingReached);
                        return false;
                    }
            }
            // Same bounds as the DEM, ring included, which gives the cols + 2 width that
            // Accumulator indexes with.
            matrixFlow.allocate(0, cols + 1, 0, rows + 1, 0);
            calcD8Pointer(dem, asciiDEM, matrixFlow, 0, rows + 1, 0, cols + 1, g);
        }  // the DEM is released once the pointer grid exists

        BorderedGrid matrixCatchArea = BorderedGrid::withRing(cols, rows, 0.0f);
        {
            // The inner scope frees the inflow masks and the walker's storage, and ends the use of
            // the pointer into matrixFlow, before that grid is released.
            Accumulator acc(matrixFlow, cols, rows);
            if (optMemory)
                acc.memoryMode(matrixCatchArea.data());
            else
                acc.speedMode(matrixCatchArea.data());
        }
        matrixFlow.release();
        host().setStatusCaption("Running: D8 (writing file)");

        // Counts are converted in place after accumulation has finished, since the sums need plain
        // cell counts. The ring is left alone and lies outside the range written.
        for (int r = 1; r <= rows; ++r) {
            float* row = matrixCatchArea.rowPtr(r);
            for (int c = 1; c <= cols; ++c)
                row[c] = outputValue(row[c], outputType, Ln_Transformed, g);
        }
        fs::path out = outputFile;
        return writeImage(asciiDEM, std::move(matrixCatchArea), out, 1, rows, 1, cols, "float");
    } catch (const std::bad_alloc&) {
        // The grids were locals of the try block, so their memory is already freed when this
        // message is shown.
        host().message(MessageIcon::Exclamation, flowtext::kErrorTitle, flowtext::kNoMemory);
        return false;
    }
}

}  // namespace kuv
