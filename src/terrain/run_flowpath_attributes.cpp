/*
 * Derives flow-path attributes from a DEM: each run reads the elevations, computes a D8 pointer
 * grid from them, hands that to a grid or network calculation and writes an image, or a vector
 * file for the drainage net. demAndPointer is the shared first step and refuses unusable input
 * before the pointer is computed. Runs that need elevations afterwards keep the DEM for a later
 * step, while the others release it as soon as the pointer exists. Status texts are set here but
 * not cleared, which leaves that to the caller.
 */
#include "terrain/run_flowpath_attributes.h"

#include <cmath>
#include <string>
#include <vector>

#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"
#include "terrain/flowpath_toolkit.h"
#include "vector/vector_file.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMaskMissing = kMaskFileMissing;
constexpr const char* kNotIdentical = "Input images do not have identical dimensions";

// Reads the DEM of a flow-path procedure with the refusals every one makes:
// a failed read, a cell size not above 0 and values reaching the ring.
bool readFlowDem(const fs::path& asciiDEM, double factor, ImageHeader& header, BorderedGrid& dem) {
    // The factor goes into the read, so the ring test below sees converted elevations. With a
    // factor of 100 a stored 10000 becomes 1000000, beyond the 999999 marker, and the DEM is
    // refused.
    if (!readInputImage(asciiDEM, header, dem, kRingValue, factor)) return false;
    // The refuse functions return true when they have refused, the opposite sense of this
    // function's own result.
    if (refuseCellSize(header)) return false;
    if (refuseRingValues(dem)) return false;
    return true;
}

// The D8 pointer of a DEM over its full bordered range.
PointerGrid pointerOf(const BorderedGrid& dem, const fs::path& asciiDEM, float gridRes) {
    // The constructor takes the column bounds first, while calcD8Pointer takes the row bounds
    // first. Keep the two orders apart when editing, as the arguments are all plain bounds and a
    // mix-up is easy to miss.
    PointerGrid pointer(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0);
    calcD8Pointer(dem, asciiDEM, pointer, dem.rowLo(), dem.rowHi(), dem.colLo(), dem.colHi(),
                  gridRes, hostProgress());
    return pointer;
}

// Reads the DEM and computes its pointer; the DEM is kept in `dem`.
bool demAndPointer(const fs::path& asciiDEM, double factor, ImageHeader& header, BorderedGrid& dem,
                   PointerGrid& pointer) {
    // On false the pointer has not been assigned, and header and dem may already be filled, so
    // callers must return without using them.
    if (!readFlowDem(asciiDEM, factor, header, dem)) return false;
    pointer = pointerOf(dem, asciiDEM, header.gridRes);
    return true;
}

// Writes the ring-less result with the DEM's header as read with it.
bool writeRingless(const HeaderTemplate& templ, const BorderedGrid& result, fs::path& outputFile) {
    // The bounds come from the result itself, so the whole array is written whatever its size.
    return writeImageWhole(templ, result, outputFile, result.rowLo(), result.rowHi(),
                           result.colLo(), result.colHi());
}

// The same result written as a block, with "min:" and "max:" followed by
// blanks; the grid is released.
bool writeBlock(const HeaderTemplate& templ, BorderedGrid&& result, fs::path& outputFile) {
    // The bounds are copied out before the grid is moved. Argument evaluation order is
    // unspecified, so calling result.rowLo() beside std::move(result) could read a grid that has
    // already been emptied.
    const int firstRow = result.rowLo(), lastRow = result.rowHi();
    const int firstCol = result.colLo(), lastCol = result.colHi();
    return writeImage(templ, std::move(result), outputFile, firstRow, lastRow, firstCol, lastCol);
}

// Common body of the longest, shortest and mean length runs; words fills all three captions and
// which selects the statistic. Path lengths need only directions and the cell size, so the DEM
// goes before the result is computed and the pointer goes before the file is written.
bool upslopeLengthFile(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run,
                       UpslopeLength which, const std::string& words) {
    host().setStatus("Running: " + words + " (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    PointerGrid pointer;
    if (!demAndPointer(asciiDEM, run.conversionFactor, header, dem, pointer)) return false;
    dem.release();
    host().setStatus("Running: " + words);
    const BorderedGrid result = upslopeLengthGrid(pointer, header.gridRes, which);
    pointer.release();
    host().setStatus("Running: " + words + " (writing file)");
    return writeRingless({asciiDEM, header}, result, outputFile);
}

}  // namespace

bool maxUpslopeFlowpathLen(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    return upslopeLengthFile(asciiDEM, outputFile, run, UpslopeLength::Longest,
                             "max upslope flowpath length");
}

bool minUpslopeFlowpathLen(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    return upslopeLengthFile(asciiDEM, outputFile, run, UpslopeLength::Shortest,
                             "min upslope flowpath length");
}

bool meanUpslopeFlowpathLen(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    return upslopeLengthFile(asciiDEM, outputFile, run, UpslopeLength::Mean,
                             "mean upslope flowpath length");
}

// Pass 1 turns the DEM into one slope value per cell, and pass 2 averages those values with the
// help of the pointer. The pointer must therefore be made while the DEM exists, and the DEM can be
// released between the passes.
bool meanUpslopeSlope(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    host().setStatus("Running: Mean Upslope Slope (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    PointerGrid pointer;
    if (!demAndPointer(asciiDEM, run.conversionFactor, header, dem, pointer)) return false;
    host().setStatus("Running: Mean Upslope Slope (Pass 1 of 2)");
    const BorderedGrid slope = upslopeSlopeGrid(dem, header.gridRes, hostProgress());
    dem.release();
    host().setStatus("Running: Mean Upslope Slope (Pass 2 of 2)");
    const BorderedGrid result = meanOfHeadValues(pointer, slope);
    return writeRingless({asciiDEM, header}, result, outputFile);
}

bool meanUpslopeElev(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    host().setStatus("Running: mean upslope elevation (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    PointerGrid pointer;
    if (!demAndPointer(asciiDEM, run.conversionFactor, header, dem, pointer)) return false;
    host().setStatus("Running: mean upslope elevation");
    // The elevations are themselves the values averaged, so dem has to stay alive up to here. They
    // already carry the conversion factor, and so does the result.
    const BorderedGrid result = meanOfHeadValues(pointer, dem);
    return writeRingless({asciiDEM, header}, result, outputFile);
}

bool edgeContamination(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    host().setStatus("Running: " + run.mode + " (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    PointerGrid pointer;
    if (!demAndPointer(asciiDEM, run.conversionFactor, header, dem, pointer)) return false;
    dem.release();
    host().setStatus("Running: " + run.mode);
    const BorderedGrid result = edgeContaminationGrid(pointer, hostProgress());
    host().setStatus("Running: " + run.mode + " (writing file)");
    return writeRingless({asciiDEM, header}, result, outputFile);
}

bool numOfInflowingPixels(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    host().setStatus("Running: Number of Inflowing Pixels (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    PointerGrid pointer;
    // The factor is fixed at 1.0 and the run options are not read. D8 compares drops over
    // distances, so one positive factor would scale the candidates alike: drops of 2 and 3 would
    // become 20 and 30, with the same neighbour steepest.
    if (!demAndPointer(asciiDEM, 1.0, header, dem, pointer)) return false;
    dem.release();
    host().setStatus("Running: Number of Inflowing Pixels");
    return writeBlock({asciiDEM, header}, inflowingGrid(pointer), outputFile);
}

bool findValleys(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    host().setStatus("Running: " + run.mode + " (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    PointerGrid pointer;
    if (!demAndPointer(asciiDEM, run.conversionFactor, header, dem, pointer)) return false;
    host().setStatus("Running: " + run.mode + " (pass 1 of 2)");
    // A second pointer grid, made from the elevations and not from the flow pointer. The DEM is
    // needed until it exists; valleyCells then combines the two pointer grids.
    const PointerGrid valley = valleyPointerGrid(dem, header.gridRes, hostProgress());
    dem.release();
    host().setStatus("Running: " + run.mode + " (pass 2 of 2)");
    return writeBlock({asciiDEM, header}, valleyCells(pointer, valley, hostProgress()), outputFile);
}

bool distToOutlet(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    // The mask's value and name are checked before anything is read.
    float streamValue = -99999.0f;
    fs::path maskPath;
    if (run.optYes) {
        // A blank box keeps the -99999 set above.
        if (!trimmed(run.txtStreamValue).empty()) {
            const auto value = numberFromBox(run.txtStreamValue, kTitleError, kInvalidValue);
            if (!value) return false;
            // The number is tested again as a float, the type the mask is compared in. An entry of
            // 1e39 fits a double but becomes infinite as a float, and is refused here.
            if (!std::isfinite(static_cast<float>(*value)))
                return refuse(kTitleError, kInvalidValue);
            streamValue = static_cast<float>(*value);
        }
        maskPath = resolveName(run.txtMask);
        if (!fileExists(maskPath)) return refuse(kTitleError, kMaskMissing);
    }
    host().setStatus("Running: " + run.mode + " (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    PointerGrid pointer;
    if (!demAndPointer(asciiDEM, run.conversionFactor, header, dem, pointer)) return false;
    dem.release();
    BorderedGrid mask;
    if (run.optYes) {
        ImageHeader maskHeader;
        // The mask's header is read first, so a size mismatch is found before its cells are
        // loaded. Only rows and columns are compared; distances use the DEM's cell size.
        if (!readInputHeader(maskPath, maskHeader)) return false;
        if (maskHeader.cols != header.cols || maskHeader.rows != header.rows) {
            host().message(MessageIcon::None, kTitleError, kNotIdentical);
            return false;
        }
        // Read with a factor of 1.0 whatever the DEM's conversion factor, so the stream value
        // refers to mask values as stored.
        if (!readCheckedInputImage(maskPath, maskHeader, mask, kRingValue, 1.0)) return false;
    }
    host().setStatus("Running: " + run.mode);
    // Without the option the calculation gets a null mask, and streamValue still holds its initial
    // -99999.
    return writeBlock({asciiDEM, header},
                      distToOutletGrid(pointer, header.gridRes, run.optYes ? &mask : nullptr,
                                       streamValue, hostProgress()),
                      outputFile);
}

bool flownet(const fs::path& asciiDEM, fs::path& outputFile, DepitRun&) {
    host().setStatus("Running: Local drain direction net (pre-processing)");
    ImageHeader header;
    BorderedGrid dem;
    PointerGrid pointer;
    if (!demAndPointer(asciiDEM, 1.0, header, dem, pointer)) return false;
    dem.release();
    // The header is completed before the first line is traced, because lines go to the writer one
    // by one and are not collected. Range and edges therefore come from known values, not from the
    // vertices.
    VectorFileHeader head;
    head.minValue = 0.0f;
    head.maxValue = 1.0f;
    head.north = header.north;
    head.south = header.south;
    head.east = header.east;
    head.west = header.west;
    VectorFileWriter writer(outputFile, head, VectorFileWriter::Range::Fixed);
    host().setStatus("Running: Local drain direction net");
    traceFlowNetwork(
        pointer, header,
        [&](const std::vector<VectorVertex>& vertices) {
            writer.write(0.0f, vertices.data(), vertices.size());
        },
        hostProgress());
    // The callback reports nothing back to the tracer, so success of the whole file is decided
    // here, after the last line.
    if (!writer.finish()) return showVectorFileNotWritten(outputFile);
    return true;
}

}  // namespace kuv
