// Network index, re-infiltration zones and their run procedure.

#include "hydrology/network_index.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/neighbours.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// The index offset of the receiver of each D8 code, 0 for none.
struct Receivers {
    explicit Receivers(int width) {
        const d8::Offsets nb(width);
        for (int k = 0; k < 8; ++k) {
            offset[d8::code[k]] = nb.off[k];
            has[d8::code[k]] = true;
        }
    }
    std::ptrdiff_t offset[256] = {};
    bool has[256] = {};
};

}  // namespace

BorderedGrid networkIndex(const PointerGrid& pointer, const BorderedGrid& wetness,
                          const BorderedGrid& mask, float background,
                          const std::function<void(int col)>& afterColumn) {
    const int cols = wetness.cols(), rows = wetness.rows(), width = wetness.width();
    BorderedGrid out = BorderedGrid::withRing(cols, rows);
    const Receivers next(width);
    const std::uint8_t* p = pointer.data();
    const float* wi = wetness.data();
    const float* m = mask.data();
    float* o = out.data();
    std::vector<std::uint8_t> done(wetness.size(), 0);
    std::vector<std::size_t> path;
    // The scan goes column by column, as the walks do; a cell's value does
    // not depend on the order in which the cells are reached.
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const std::size_t s = static_cast<std::size_t>(r) * width + c;
            if (done[s] || m[s] == background) continue;
            // Follow the path to a cell whose value is known or that ends
            // it, then give every cell on it its value from below.
            path.clear();
            std::size_t cell = s;
            float low = 0.0f;
            for (;;) {
                path.push_back(cell);
                const std::uint8_t code = p[cell];
                if (!next.has[code]) {
                    low = wi[cell];
                    done[cell] = 1;
                    o[cell] = low;
                    path.pop_back();
                    break;
                }
                const std::size_t receiver = cell + next.offset[code];
                if (m[receiver] != m[cell]) {
                    low = wi[cell];
                    done[cell] = 1;
                    o[cell] = low;
                    path.pop_back();
                    break;
                }
                if (done[receiver]) {
                    low = o[receiver];
                    break;
                }
                cell = receiver;
            }
            while (!path.empty()) {
                const std::size_t x = path.back();
                path.pop_back();
                float v = wi[x];
                if (low < v) v = low;
                o[x] = v;
                done[x] = 1;
                low = v;
            }
        }
        if (afterColumn) afterColumn(c);
    }
    return out;
}

BorderedGrid reinfiltrationZones(const PointerGrid& pointer, const BorderedGrid& wetness,
                                 const BorderedGrid& mask, float background,
                                 const std::function<void(int col)>& afterColumn) {
    const int cols = wetness.cols(), rows = wetness.rows(), width = wetness.width();
    BorderedGrid out = BorderedGrid::withRing(cols, rows);
    const Receivers next(width);
    const std::uint8_t* p = pointer.data();
    const float* wi = wetness.data();
    const float* m = mask.data();
    float* o = out.data();
    std::vector<std::uint8_t> finished(wetness.size(), 0);
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            std::size_t cell = static_cast<std::size_t>(r) * width + c;
            if (m[cell] == background || finished[cell]) continue;
            float prev = wi[cell];
            for (;;) {
                finished[cell] = 1;
                const std::uint8_t code = p[cell];
                if (!next.has[code]) break;
                const std::size_t q = cell + next.offset[code];
                o[q] = wi[q] < prev ? 1.0f : 0.0f;
                prev = wi[q];
                if (m[q] == background || finished[q]) break;
                cell = q;
            }
        }
        if (afterColumn) afterColumn(c);
    }
    return out;
}

namespace {

bool runActive = false;

void showStatus(const char* text) {
    host().setStatus(text);
    host().processEvents();
}

// Reads an image of the DEM's cols and rows; false (after the message)
// when its size differs or it cannot be read.
bool readSameSize(const fs::path& path, int cols, int rows, const char* dimensionsText,
                  BorderedGrid& grid) {
    ImageHeader header;
    if (!readInputHeader(path, header)) return false;
    if (header.cols != cols || header.rows != rows)
        return refuse(networktext::kDimensionsTitle, dimensionsText);
    grid = BorderedGrid::withRing(cols, rows);
    return readImage(path, grid, 999999.0f, 1.0);
}

}  // namespace

bool calcNetworkIndex(NetworkIndexOptions& options, const std::function<void()>& onAccepted) {
    RunGuard guard(runActive);
    if (!guard.entered()) return false;

    const std::string demName = trimmed(options.demName);
    const std::string outputName = trimmed(options.outputName);
    const std::string wetnessName = trimmed(options.wetnessIndexName);
    if (demName.empty() || outputName.empty() || wetnessName.empty())
        return refuse(kTitleErrorLowerHas, networktext::kNoNames);
    const fs::path demPath = resolveName(demName, ".dep");
    if (!fileExists(demPath)) {
        showDemMissing();
        return false;
    }
    const fs::path wetnessPath = resolveName(wetnessName, ".dep");
    if (!fileExists(wetnessPath)) return refuse(kTitleError, networktext::kWetnessMissing);
    fs::path maskPath;
    float background = kNoMaskBackground;
    if (options.useMask) {
        maskPath = resolveName(trimmed(options.maskName), ".dep");
        if (!fileExists(maskPath)) return refuse(kTitleError, networktext::kMaskMissing);
        const std::string value = trimmed(options.backgroundText);
        if (value.empty()) return refuse(kTitleError, networktext::kNoMaskValue);
        const std::optional<double> v = parseNumber(value);
        if (!v || !std::isfinite(static_cast<float>(*v)))
            return refuse(kTitleError, networktext::kInvalidValue);
        background = static_cast<float>(*v);
    }
    if (onAccepted) onAccepted();
    StatusForRun status;
    showStatus(networktext::kRunning);

    return withMemoryGuard([&] {
        ImageHeader header;
        if (!readInputHeader(demPath, header) || refuseCellSize(header)) return false;
        const int cols = header.cols, rows = header.rows;
        BorderedGrid dem = BorderedGrid::withRing(cols, rows);
        if (!readImage(demPath, dem, 999999.0f, 1.0)) return false;
        if (refuseRingValues(dem)) return false;
        BorderedGrid wetness, mask;
        if (!readSameSize(wetnessPath, cols, rows, networktext::kWetnessDimensions, wetness))
            return false;
        if (options.useMask) {
            if (!readSameSize(maskPath, cols, rows, networktext::kMaskDimensions, mask))
                return false;
        } else {
            mask = BorderedGrid::withRing(cols, rows);
        }
        showStatus(networktext::kPreprocessing);
        PointerGrid pointer = PointerGrid::withRing(cols, rows);
        calcD8Pointer(dem, demPath, pointer, 0, rows + 1, 0, cols + 1, header.gridRes);
        dem.release();
        showStatus(networktext::kRunning);
        auto progress = [&](int c) {
            host().progress(static_cast<float>(c) / static_cast<float>(cols));
        };
        BorderedGrid out = options.reinfiltrationZones
                               ? reinfiltrationZones(pointer, wetness, mask, background, progress)
                               : networkIndex(pointer, wetness, mask, background, progress);
        pointer.release();
        wetness.release();
        mask.release();
        fs::path outPath = resolveName(outputName, ".dep");
        return writeImage(demPath, std::move(out), outPath, 1, rows, 1, cols, "float");
    });
}

}  // namespace kuv
