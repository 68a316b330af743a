/*
 * Chains the reading, routing, labelling and writing of one call. run() turns the DEM into a
 * pointer grid, reads the seed image, has that image's grid relabelled in place and hands it to
 * the writer. The first step that fails ends the chain with false, so the writer is reached only
 * after every check has passed.
 */
#include "hydrology/run_watershed_from_seeds.h"

#include "host/host.h"
#include "hydrology/watershed_labelling.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

bool fail(const char* text) {
    host().message(MessageIcon::None, kTitleError, text);
    return false;
}

bool run(const std::filesystem::path& asciiDEM, double conversionFactor,
         const std::filesystem::path& seedFile, std::filesystem::path& outputFile) {
    host().setStatus("Running: Wateshed (pre-processing)");
    if (!fileExists(asciiDEM)) return fail("DEM file not found");
    ImageHeader header;
    if (!readInputHeader(asciiDEM, header) || refuseCellSize(header)) return false;
    // Declared ahead of the block so that the directions outlive the DEM grid, which goes at the
    // closing brace.
    PointerGrid pointer;
    {
        BorderedGrid dem;
        if (!readCheckedInputImage(asciiDEM, header, dem, kRingValue, conversionFactor) ||
            refuseRingValues(dem))
            return false;
        pointer = PointerGrid::withRing(header.cols, header.rows);
        calcD8Pointer(dem, asciiDEM, pointer, 0, header.rows + 1, 0, header.cols + 1,
                      header.gridRes, hostProgress());
    }
    if (!fileExists(seedFile)) return fail("Seed image file not found");
    ImageHeader seedHeader;
    if (!readInputHeader(seedFile, seedHeader)) return false;
    // Labelling pairs the two grids cell by cell, so their column and row counts must agree.
    if (seedHeader.cols != header.cols || seedHeader.rows != header.rows)
        return fail("DEM and Seed Image do not have the same dimensions");
    BorderedGrid seeds;
    if (!readCheckedInputImage(seedFile, seedHeader, seeds, kRingValue, 1.0)) return false;
    labelWatersheds(pointer, seeds, hostStatusHooks());
    pointer.release();
    // The seed grid holds the labels by now; the ranges from 1 keep its ring out of the image.
    return writeImage({asciiDEM, header}, std::move(seeds), outputFile, 1, header.rows, 1,
                      header.cols, "float");
}

}  // namespace

bool watershedFromSeeds(const std::filesystem::path& asciiDEM, double conversionFactor,
                        const std::filesystem::path& seedFile, std::filesystem::path& outputFile) {
    return withMemoryGuard([&] { return run(asciiDEM, conversionFactor, seedFile, outputFile); });
}

}  // namespace kuv
