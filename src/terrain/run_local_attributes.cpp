#include "terrain/run_local_attributes.h"

#include <algorithm>
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "conditioning/fill_planchon_darboux.h"
#include "host/host.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/step_hooks.h"
#include "raster/strip_reader.h"
#include "raster/tool_input.h"
#include "terrain/derivative_files.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

void rowProgress(int done, int total) {
    host().progress(total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 1.0f);
}

constexpr float kPeakBorder = -99999.0f;

using GridRule = BorderedGrid (*)(const BorderedGrid&, const StepHooks&);

enum class DepressionOutput { Mask, Depth };

// Reads the DEM for a mode procedure. With refuseRing a DEM reaching the
// 999999 ring is refused, without it one with a cell that is not finite;
// with needCellSize a cell size not above 0 is.
bool readDem(const fs::path& asciiDEM, float border, double factor, bool refuseRing,
             bool needCellSize, ImageHeader& header, BorderedGrid& dem) {
    if (!readInputImage(asciiDEM, header, dem, border, factor)) return false;
    if (needCellSize && refuseCellSize(header)) return false;
    if (refuseRing ? refuseRingValues(dem) : refuseNonFiniteValues(dem)) return false;
    return true;
}

// The writers take the DEM's header as read with it (`templ`).
bool writeWhole(const HeaderTemplate& templ, const BorderedGrid& result, fs::path& outputFile) {
    // A ring-less grid spans columns 1..cols and rows 1..rows.
    return writeImageWhole(templ, result, outputFile, result.rowLo(), result.rowHi(),
                           result.colLo(), result.colHi());
}

bool writeBlock(const HeaderTemplate& templ, BorderedGrid&& grid, fs::path& outputFile) {
    const int rows = grid.rows(), cols = grid.cols();
    return writeImage(templ, std::move(grid), outputFile, 1, rows, 1, cols);
}

bool localAttribute(const fs::path& asciiDEM, fs::path& outputFile, bool refuseRing,
                    const char* status, GridRule rule) {
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kRingValue, 1.0, refuseRing, false, header, dem)) return false;
    if (status) host().setStatus(status);
    const BorderedGrid result = rule(dem, hostStatusHooks());
    dem.release();
    return writeWhole({asciiDEM, header}, result, outputFile);
}

// Writes the data cells of a bordered 0/1 mask as the whole-array writer
// writes a ring-less array (the same bytes, "min:" and "max:" after a TAB),
// but row by row from the grid, so that no ring-less copy is made. The
// range is 0 when a 0 occurs and 1 when a 1 occurs (both only when both do).
bool writeMaskWhole(const HeaderTemplate& templ, const BorderedGrid& mask, bool anyZero,
                    bool anyOne, fs::path& outputFile) {
    checkOutputName(outputFile, kImageNameCharacters);
    detail::ensureHeaderExtension(outputFile);
    const auto lines = readTemplate(templ, outputFile);
    if (!lines) return false;
    // The whole-array writer's range of an empty array.
    float lo = kRangeSearchStart, hi = -kRangeSearchStart;
    if (anyZero || anyOne) {
        lo = anyZero ? 0.0f : 1.0f;
        hi = anyOne ? 1.0f : 0.0f;
    }
    const int cols = mask.cols(), rows = mask.rows();
    const bool ok = detail::writeImagePair(
        outputFile,
        [&](std::ostream& out) {
            for (int r = 1; r <= rows && out; ++r)
                out.write(reinterpret_cast<const char*>(mask.rowPtr(r) + 1),
                          static_cast<std::streamsize>(sizeof(float) * cols));
        },
        [&] {
            return detail::headerText("\t", formatHeaderSingle(lo), formatHeaderSingle(hi), *lines,
                                      "float");
        });
    if (!ok) detail::reportWriteFailure(outputFile);
    return ok;
}

// The fill worker's steps without its scratch image: the DEM is read and
// checked as the fill tool reads it (multiplier 1), filled without
// increments in place by the fill's own procedure, and kept in memory
// instead of being written to a scratch pair and read back, which gives the
// same bits (the pair holds the filled singles as they are). The statuses
// and the messages of a failed read, check or fill are the fill tool's.
// `header` is the DEM's header as read with it.
bool fillInMemory(const fs::path& asciiDEM, ImageHeader& header, BorderedGrid& filled) {
    host().setStatus("Running: Fill Depressions (pre-processing)");
    const bool ok = withMemoryGuard([&] {
        if (!readInputImage(asciiDEM, header, filled, kRingValue, 1.0)) return false;
        if (refuseRingValues(filled) || refuseCellSize(header)) return false;
        planchonDarbouxFill(filled, 0.0f, hostStepHooks());
        return true;
    });
    if (!ok) {
        filled.release();
        host().message(MessageIcon::None, "", "Filling operation failed.");
    }
    host().clearStatus();
    return ok;
}

// Reads the DEM's data rows again, in strips over the cores straight from
// its data file (in the page cache after the fill's read), and hands each
// row to cell(filledRow, demRow, cols) beside the filled grid's row; the
// calling thread reports the finished rows as progress. Holding a copy of
// the DEM through the fill instead would add its 4 bytes a cell to the
// run's peak for the same copying work. Shows "File not read." and returns
// false when the file no longer has the grid's size or a read fails.
template <class Cell>
bool besideTheDem(const fs::path& asciiDEM, BorderedGrid& filled, Cell&& cell) {
    const int cols = filled.cols(), rows = filled.rows();
    const detail::StripReader dem({dataPathOf(asciiDEM)}, rows, cols);
    if (!dem.open()) return showFileNotRead();
    const bool read = dem.readInOrder(
        rows,
        [&](long long r, float* const* z) {
            cell(filled.rowPtr(static_cast<int>(r) + 1) + 1, z[0], cols);
        },
        [&](long long, long long end) {
            rowProgress(static_cast<int>(end), rows);
            return true;
        });
    if (!read) return showFileNotRead();
    return true;
}

bool depressions(const fs::path& asciiDEM, fs::path& outputFile, DepressionOutput kind) {
    ImageHeader header;
    BorderedGrid filled;
    if (!fillInMemory(asciiDEM, header, filled)) return false;
    if (kind == DepressionOutput::Mask) {
        host().setStatus("Running: Find Depressions");
        // The mask replaces the filled grid cell by cell (each filled cell
        // is read before it is replaced) and is written from there.
        std::atomic<bool> anyDepression{false}, anyOther{false};
        if (!besideTheDem(asciiDEM, filled, [&](float* f, const float* z, int cols) {
                bool depression = false, other = false;
                for (int c = 0; c < cols; ++c) {
                    const bool inDepression = f[c] != z[c];
                    depression |= inDepression;
                    other |= !inDepression;
                    f[c] = inDepression ? 1.0f : 0.0f;
                }
                if (depression) anyDepression.store(true, std::memory_order_relaxed);
                if (other) anyOther.store(true, std::memory_order_relaxed);
            }))
            return false;
        return writeMaskWhole({asciiDEM, header}, filled, anyOther.load(), anyDepression.load(),
                              outputFile);
    }
    host().setStatus("Running: Depth in Sink");
    if (!besideTheDem(asciiDEM, filled, [](float* f, const float* z, int cols) {
            for (int c = 0; c < cols; ++c) f[c] = f[c] - z[c];
        }))
        return false;
    return writeBlock({asciiDEM, header}, std::move(filled), outputFile);
}

}  // namespace

bool depitDEM(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kRingValue, 1.0, false, false, header, dem)) return false;
    depitGrid(dem, hostStatusHooks());
    host().setStatus("Running: Depit DEM (writing file)");
    return writeBlock({asciiDEM, header}, std::move(dem), outputFile);
}

bool RoundImage(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kRingValue, run.conversionFactor, false, false, header, dem))
        return false;
    roundGrid(dem, hostStatusHooks());
    return writeBlock({asciiDEM, header}, std::move(dem), outputFile);
}

bool removePeaks(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    host().setStatus("Running: remove peaks (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kPeakBorder, run.conversionFactor, false, false, header, dem))
        return false;
    host().setStatus("Running: remove peaks");
    removePeaksGrid(dem, hostStatusHooks());
    host().setStatus("Running: remove peaks (writing file)");
    return writeBlock({asciiDEM, header}, std::move(dem), outputFile);
}

bool numDownslopeNeighbours(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    return localAttribute(asciiDEM, outputFile, true, "Running: Number of downslope neighbours",
                          downslopeCountGrid);
}

bool numUpslopeNeighbours(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    return localAttribute(asciiDEM, outputFile, false, "Running: Number of upslope neighbours",
                          upslopeCountGrid);
}

bool avgDownslopeElevChange(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    return localAttribute(asciiDEM, outputFile, true, "Running: Average downslope elevation change",
                          avgDownslopeChangeGrid);
}

bool maxDownslopeElevChange(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    return localAttribute(asciiDEM, outputFile, true, nullptr, maxDownslopeChangeGrid);
}

bool elevStDev(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    return localAttribute(asciiDEM, outputFile, false, "Running: standard deviation of elevation",
                          windowStDevGrid);
}

bool diffFromMeanElev(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    return localAttribute(asciiDEM, outputFile, false, "Running: difference from mean elevation",
                          diffFromMeanGrid);
}

bool findDepressions(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    return depressions(asciiDEM, outputFile, DepressionOutput::Mask);
}

bool depthInSink(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    return depressions(asciiDEM, outputFile, DepressionOutput::Depth);
}

bool illuminate(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kRingValue, run.conversionFactor, true, true, header, dem)) return false;
    host().setStatus("Running: composite relief model (Pass 1 of 2)");
    const BorderedGrid result = compositeReliefGrid(dem, header.gridRes, hostStatusHooks());
    dem.release();
    // The header declares the range 1 to 33 whatever the values.
    checkOutputName(outputFile, kImageNameCharacters);
    detail::ensureHeaderExtension(outputFile);
    const auto lines = readTemplate({asciiDEM, header}, outputFile);
    if (!lines) return false;
    const bool ok = detail::writeImagePair(
        outputFile,
        [&](std::ostream& out) {
            out.write(reinterpret_cast<const char*>(result.data()),
                      static_cast<std::streamsize>(result.size() * sizeof(float)));
        },
        [&] { return detail::headerText("     ", "1", "33", *lines, "float"); });
    if (!ok) detail::reportWriteFailure(outputFile);
    return ok;
}

bool classifyLandform(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    host().setStatus("Running: Landform Classification (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kRingValue, run.conversionFactor, true, true, header, dem)) return false;
    host().setStatus("Running: Landform Classification (Pass 1 of 2)");
    BorderedGrid codes = landformGrid(dem, header.gridRes, hostStatusHooks());
    dem.release();
    host().setStatus("Running: Landform Classification (writing file)");
    if (!writeWhole({asciiDEM, header}, codes, outputFile)) return false;
    host().showSharedText(landformKeyText(), kLandformKeyWidth, kLandformKeyHeight);
    return true;
}

}  // namespace kuv
