#include "terrain/run_local_attributes.h"
#include "raster/ring_value.h"

#include <ostream>
#include <string>

#include "conditioning/run_fill_worker.h"
#include "host/host.h"
#include "raster/image_io.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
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

bool writeWhole(const fs::path& asciiDEM, const BorderedGrid& result, fs::path& outputFile) {
    // A ring-less grid spans columns 1..cols and rows 1..rows.
    return writeImageWhole(asciiDEM, result, outputFile, result.rowLo(), result.rowHi(),
                           result.colLo(), result.colHi());
}

bool writeBlock(const fs::path& asciiDEM, BorderedGrid&& grid, fs::path& outputFile) {
    const int rows = grid.rows(), cols = grid.cols();
    return writeImage(asciiDEM, std::move(grid), outputFile, 1, rows, 1, cols);
}

bool localAttribute(const fs::path& asciiDEM, fs::path& outputFile, bool refuseRing,
                    const char* status, GridRule rule) {
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kRingValue, 1.0, refuseRing, false, header, dem)) return false;
    if (status) host().setStatus(status);
    const BorderedGrid result = rule(dem, hostStatusHooks());
    dem.release();
    return writeWhole(asciiDEM, result, outputFile);
}

// Writes the data cells of a bordered 0/1 mask as the whole-array writer
// writes a ring-less array (the same bytes, "min:" and "max:" after a TAB),
// but row by row from the grid, so that no ring-less copy is made. The
// range is 0 when a 0 occurs and 1 when a 1 occurs (both only when both do).
bool writeMaskWhole(const fs::path& asciiDEM, const BorderedGrid& mask, bool anyZero, bool anyOne,
                    fs::path& outputFile) {
    checkOutputName(outputFile, kImageNameCharacters);
    detail::ensureHeaderExtension(outputFile);
    const auto lines = detail::templateLines(asciiDEM);
    if (!lines) {
        detail::reportTemplateFailure(asciiDEM, outputFile);
        return false;
    }
    // The whole-array writer's range of an empty array.
    float lo = 9999999.0f, hi = -9999999.0f;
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

bool depressions(const fs::path& asciiDEM, fs::path& outputFile, DepressionOutput kind) {
    BorderedGrid filled;
    if (!runFillWorker(asciiDEM.string(), false, filled, outputFile)) return false;
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kRingValue, 1.0, false, false, header, dem)) return false;
    if (filled.cols() != dem.cols() || filled.rows() != dem.rows()) return showFileNotRead();
    const int cols = dem.cols(), rows = dem.rows();
    if (kind == DepressionOutput::Mask) {
        host().setStatus("Running: Find Depressions");
        // The mask replaces the filled grid cell by cell (each filled cell
        // is read before it is replaced) and is written from there.
        bool anyDepression = false, anyOther = false;
        for (int r = 1; r <= rows; ++r) {
            const float* z = dem.rowPtr(r);
            float* f = filled.rowPtr(r);
            for (int c = 1; c <= cols; ++c) {
                const bool inDepression = f[c] != z[c];
                anyDepression |= inDepression;
                anyOther |= !inDepression;
                f[c] = inDepression ? 1.0f : 0.0f;
            }
            rowProgress(r, rows);
        }
        dem.release();
        return writeMaskWhole(asciiDEM, filled, anyOther, anyDepression, outputFile);
    }
    host().setStatus("Running: Depth in Sink");
    for (int r = 1; r <= rows; ++r) {
        const float* z = dem.rowPtr(r);
        float* f = filled.rowPtr(r);
        for (int c = 1; c <= cols; ++c) f[c] = f[c] - z[c];
        rowProgress(r, rows);
    }
    dem.release();
    return writeBlock(asciiDEM, std::move(filled), outputFile);
}

}  // namespace

bool depitDEM(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kRingValue, 1.0, false, false, header, dem)) return false;
    depitGrid(dem, hostStatusHooks());
    host().setStatus("Running: Depit DEM (writing file)");
    return writeBlock(asciiDEM, std::move(dem), outputFile);
}

bool RoundImage(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    ImageHeader header;
    BorderedGrid dem;
    if (!readDem(asciiDEM, kRingValue, run.conversionFactor, false, false, header, dem))
        return false;
    roundGrid(dem, hostStatusHooks());
    return writeBlock(asciiDEM, std::move(dem), outputFile);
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
    return writeBlock(asciiDEM, std::move(dem), outputFile);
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
    const auto lines = detail::templateLines(asciiDEM);
    if (!lines) {
        detail::reportTemplateFailure(asciiDEM, outputFile);
        return false;
    }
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
    if (!writeWhole(asciiDEM, codes, outputFile)) return false;
    host().showSharedText(landformKeyText(), kLandformKeyWidth, kLandformKeyHeight);
    return true;
}

}  // namespace kuv
