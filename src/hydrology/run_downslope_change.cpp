/*
 * Computes how an attribute image changes along the D8 flow directions of a DEM and writes the
 * result as an image with the DEM's header. Names and files are checked first; the reading and
 * computing then run in one lambda, whose false on any refusal becomes the tool's result. The DEM
 * yields the pointer, and the pointer with the attribute yields the rate. Each grid is let go once
 * the next stage no longer needs it, which limits the memory held at one time.
 */
#include "hydrology/run_downslope_change.h"

#include <filesystem>
#include "host/host.h"
#include "hydrology/downslope_change.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Shared by all calls: a call that arrives while another run is under way does not enter the guard
// and returns false at once.
bool runActive = false;

}  // namespace

bool calcDownslopeChange(DownslopeChangeOptions& options) {
    RunGuard guard(runActive);
    if (!guard.entered()) return false;

    const std::string demName = trimmed(options.demName);
    const std::string attributeName = trimmed(options.attributeName);
    const std::string outputName = trimmed(options.outputName);
    if (demName.empty() || outputName.empty())
        return refuse(kTitleErrorLowerHas, slopechangetext::kNoDemOrOutput);
    if (attributeName.empty()) return refuse(kTitleErrorLowerHas, slopechangetext::kNoAttribute);
    const fs::path demPath = resolveName(demName, ".dep");
    if (!fileExists(demPath)) {
        showDemMissing();
        return false;
    }
    const fs::path attributePath = resolveName(attributeName, ".dep");
    if (!fileExists(attributePath)) return refuse(kTitleError, slopechangetext::kAttributeMissing);

    StatusForRun status(slopechangetext::kRunning);
    return withMemoryGuard([&] {
        ImageHeader header;
        if (!readInputHeader(demPath, header) || refuseCellSize(header)) return false;
        const int cols = header.cols, rows = header.rows;
        // Checked before the grids are made, so that a data file that does not fit its header is
        // refused without allocating for it.
        if (!checkDataFile(demPath, header)) return false;
        PointerGrid pointer = PointerGrid::withRing(cols, rows);
        {
            // The DEM grid lives only in this block; it is gone before the attribute grid is read.
            BorderedGrid dem = BorderedGrid::withRing(cols, rows);
            if (!readImage(demPath, dem, kRingValue, 1.0)) return false;
            // Must come before the pointer is built: an elevation that reaches the ring value
            // could not be told from the border around the image.
            if (refuseRingValues(dem)) return false;
            calcD8Pointer(dem, demPath, pointer, 0, rows + 1, 0, cols + 1, header.gridRes,
                          hostProgress());
        }
        ImageHeader attributeHeader;
        if (!readInputHeader(attributePath, attributeHeader)) return false;
        // The rate pairs pointer and attribute cell by cell, so both images need the same rows and
        // columns. Comparing headers settles this before the attribute data is read.
        if (attributeHeader.cols != cols || attributeHeader.rows != rows)
            return refuse(slopechangetext::kDimensionsTitle, slopechangetext::kDimensions);
        BorderedGrid attribute;
        if (!readInputData(attributePath, attributeHeader, attribute, kRingValue, 1.0))
            return false;
        BorderedGrid rate = downslopeChangeRate(pointer, attribute, header.gridRes, [&](int c) {
            // The fraction of columns done: column 50 of 200 shows 0.25. The casts avoid an
            // integer division, which would give 0 until the last column.
            host().progress(static_cast<float>(c) / static_cast<float>(cols));
        });
        // Neither grid is needed once the rate exists, so only the rate is held during the write.
        pointer.release();
        attribute.release();
        fs::path out = resolveName(outputName, ".dep");
        return writeImage({demPath, header}, std::move(rate), out, 1, rows, 1, cols, "float");
    });
}

}  // namespace kuv
