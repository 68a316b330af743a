/*
 * Gives unlabelled cells the value of the first seed down their flow path, and turns seed points
 * given as text into grid cells. The labelling works in place on one grid that holds seeds,
 * finished labels and the no-seed marker together, so a later trace can stop at the first non-zero
 * cell and reuse its value. That makes the order of the three passes matter: the marker may become
 * 0 only after the last trace.
 */
#include "hydrology/watershed_labelling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/neighbours.h"
#include "raster/number_text.h"

namespace kuv {

namespace {

// One entry per possible byte, so any pointer value can index the table without a range check.
constexpr std::array<std::int8_t, 256> makeDirectionTable() {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int k = 0; k < 8; ++k) t[d8::code[k]] = static_cast<std::int8_t>(k);
    return t;
}
constexpr std::array<std::int8_t, 256> kDirection = makeDirectionTable();

void rowProgress(const StepHooks& hooks, int row, int rows) {
    if (hooks.progress) hooks.progress(static_cast<float>(row) / static_cast<float>(rows));
}

}  // namespace

int directionOfCode(std::uint8_t code) {
    return kDirection[code];
}

void labelWatersheds(const PointerGrid& pointerGrid, BorderedGrid& seedGrid,
                     const StepHooks& hooks) {
    const auto status = [&](const char* text) {
        if (hooks.caption) hooks.caption(text);
    };
    const int cols = seedGrid.cols(), rows = seedGrid.rows(), width = seedGrid.width();
    const d8::Offsets off(width);
    const std::uint8_t* p = pointerGrid.data();
    float* s = seedGrid.data();

    // The cell the code of cell i leads to, or -1 when the code names no
    // neighbour or the step would leave the interior (the ring holds 99).
    auto next = [&](std::ptrdiff_t i) -> std::ptrdiff_t {
        const int k = kDirection[p[i]];
        if (k < 0) return -1;
        const std::ptrdiff_t j = i + off[k];
        // The ring's own code serves as the bounds test, so no column or row has to be tracked.
        // Reading p[j] stays inside the buffer because i is an inner cell.
        return p[j] == d8::Ring ? -1 : j;
    };
    // Runs the path twice, since the label is known only at its end: the first loop looks for it,
    // the second writes it. `start` must hold 0. Meeting a cell marked kNoSeedMarker passes that
    // marker on, which is right because the path below it reaches no seed.
    auto trace = [&](std::ptrdiff_t start) {
        float label = kNoSeedMarker;
        for (std::ptrdiff_t i = start;;) {
            const std::ptrdiff_t j = next(i);
            if (j < 0) break;
            if (s[j] != 0.0f) {
                label = s[j];
                break;
            }
            i = j;
        }
        for (std::ptrdiff_t i = start;;) {
            s[i] = label;
            const std::ptrdiff_t j = next(i);
            if (j < 0 || s[j] != 0.0f) break;
            i = j;
        }
    };

    status("Running: Watershed (Pass 1 of 3)");
    for (int r = 1; r <= rows; ++r) {
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(seedGrid.index(0, r));
        for (int c = 1; c <= cols; ++c) {
            const std::ptrdiff_t i = rowStart + c;
            if (s[i] != 0.0f) continue;
            bool inflow = false;
            // Neighbour k drains into this cell when its code points back here. Starting at cells
            // without inflow lets one trace label a whole path.
            for (int k = 0; k < 8 && !inflow; ++k) inflow = p[i + off[k]] == d8::inflowCode[k];
            if (!inflow) trace(i);
        }
        rowProgress(hooks, r, rows);
    }
    // Cells just below a seed can still be 0. On a path A, S, B, T with seeds S and T, pass 1
    // gives A the value of S and skips B, which has inflow; this pass gives B the value of T.
    status("Running: Watershed (Pass 2 of 3)");
    for (int r = 1; r <= rows; ++r) {
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(seedGrid.index(0, r));
        for (int c = 1; c <= cols; ++c)
            if (s[rowStart + c] == 0.0f) trace(rowStart + c);
        rowProgress(hooks, r, rows);
    }
    status("Running: Watershed (Pass 3 of 3)");
    for (int r = 1; r <= rows; ++r) {
        float* row = s + seedGrid.index(0, r);
        for (int c = 1; c <= cols; ++c)
            if (row[c] == kNoSeedMarker) row[c] = 0.0f;
        rowProgress(hooks, r, rows);
    }
}

std::optional<std::pair<int, int>> seedCellOf(const ImageHeader& header, double x, double y) {
    if (header.cols <= 0 || header.rows <= 0) return std::nullopt;
    const double resX = std::fabs(header.east - header.west) / header.cols;
    const double resY = std::fabs(header.north - header.south) / header.rows;
    // Refuses a zero extent, which would divide by zero below, and a NaN one.
    if (!(resX > 0.0) || !(resY > 0.0)) return std::nullopt;
    const double xmin = std::min(header.east, header.west);
    const double ymax = std::max(header.north, header.south);
    // With 10 columns from 0 to 100, x = 25 gives 2.5, rounded to 2, hence column 3; x = 96 gives
    // column 11, which is refused.
    const double c = 1.0 + roundHalfEven((x - xmin) / resX);
    const double r = 1.0 + roundHalfEven((ymax - y) / resY);
    // Tested while still double, so a NaN or a huge value never reaches the cast to int.
    if (!(c >= 1.0 && c <= header.cols && r >= 1.0 && r <= header.rows)) return std::nullopt;
    return std::pair<int, int>{static_cast<int>(c), static_cast<int>(r)};
}

std::optional<std::pair<double, double>> parseSeedLine(std::string_view line) {
    std::size_t sep = line.find('\t');
    if (sep == std::string_view::npos) sep = line.find(' ');
    if (sep == std::string_view::npos) return std::nullopt;
    const std::optional<double> x = parseNumber(line.substr(0, sep));
    const std::optional<double> y = parseNumber(line.substr(sep + 1));
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
    return std::pair<double, double>{*x, *y};
}

}  // namespace kuv
