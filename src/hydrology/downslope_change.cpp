// Rate of downslope change and its run procedure.

#include "hydrology/downslope_change.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/neighbours.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

BorderedGrid downslopeChangeRate(const PointerGrid& pointer, const BorderedGrid& attribute,
                                 float gridRes, const std::function<void(int col)>& afterColumn) {
    const int cols = attribute.cols(), rows = attribute.rows();
    BorderedGrid out = BorderedGrid::withRing(cols, rows);
    const d8::Offsets nb(attribute.width());
    const double diagonal = static_cast<double>(gridRes) * kRateDiagonal;
    // The direction of each code (0 and the ring none).
    int direction[256];
    std::fill(std::begin(direction), std::end(direction), -1);
    for (int k = 0; k < 8; ++k) direction[d8::code[k]] = k;
    const std::uint8_t* p = pointer.data();
    const float* a = attribute.data();
    float* o = out.data();
    // Columns are reported in order; the cells are visited a block of
    // columns at a time, row by row inside it, so that the grids are read
    // in memory order.
    constexpr int kBlock = 256;
    for (int first = 1; first <= cols; first += kBlock) {
        const int last = std::min(cols, first + kBlock - 1);
        for (int r = 1; r <= rows; ++r) {
            const std::size_t rowStart = static_cast<std::size_t>(r) * attribute.width();
            for (int c = first; c <= last; ++c) {
                const std::size_t i = rowStart + static_cast<std::size_t>(c);
                const int k = direction[p[i]];
                if (k < 0) continue;
                const float drop = a[i] - a[i + nb.off[k]];
                o[i] = d8::isDiagonal(k) ? static_cast<float>(static_cast<double>(drop) / diagonal)
                                         : drop / gridRes;
            }
        }
        if (afterColumn)
            for (int c = first; c <= last; ++c) afterColumn(c);
    }
    return out;
}

namespace {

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
        PointerGrid pointer = PointerGrid::withRing(cols, rows);
        {
            BorderedGrid dem = BorderedGrid::withRing(cols, rows);
            if (!readImage(demPath, dem, 999999.0f, 1.0)) return false;
            if (refuseRingValues(dem)) return false;
            calcD8Pointer(dem, demPath, pointer, 0, rows + 1, 0, cols + 1, header.gridRes);
        }
        ImageHeader attributeHeader;
        if (!readInputHeader(attributePath, attributeHeader)) return false;
        if (attributeHeader.cols != cols || attributeHeader.rows != rows)
            return refuse(slopechangetext::kDimensionsTitle, slopechangetext::kDimensions);
        BorderedGrid attribute = BorderedGrid::withRing(cols, rows);
        if (!readImage(attributePath, attribute, 999999.0f, 1.0)) return false;
        BorderedGrid rate = downslopeChangeRate(pointer, attribute, header.gridRes, [&](int c) {
            host().progress(static_cast<float>(c) / static_cast<float>(cols));
        });
        pointer.release();
        attribute.release();
        fs::path out = resolveName(outputName, ".dep");
        return writeImage(demPath, std::move(rate), out, 1, rows, 1, cols, "float");
    });
}

}  // namespace kuv
