/*
 * Labels every cell with the seed it drains to and writes the labels as an image.
 * delineateWatersheds checks the options and calls run under the memory guard. There the seeds
 * come from a typed list or an image, the DEM becomes a D8 pointer, and the chosen method may
 * renumber the seeds before labelWatersheds. One grid, seedGrid, holds the seeds, then the labels,
 * then the output, each step overwriting the last, so the order of steps matters. Hillslopes also
 * need a copy of the stream cells and a second round of grouping.
 */
#include "hydrology/run_watershed.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "host/host.h"
#include "hydrology/hillslope_groups.h"
#include "hydrology/stream_seeds.h"
#include "hydrology/watershed_labelling.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoOutlets = "No oulet point(s) have been specified.";
// The title the size check has always carried.

// Puts the ids of the list's points (their line numbers) into seedGrid.
// Returns the number of points seeded; lines holding no pair of numbers or a
// point outside the DEM are skipped and reported once.
std::int64_t seedFromList(const std::string& list, const ImageHeader& header,
                          BorderedGrid& seedGrid) {
    std::int64_t seeded = 0, skipped = 0;
    std::int32_t lineNumber = 0;
    std::size_t p = 0;
    const std::string_view text(list);
    while (true) {
        // Only the pair "\r\n" ends a line; a lone "\n" stays inside it. What follows the last
        // break is still handled as a line.
        const std::size_t e = text.find("\r\n", p);
        const std::string_view line = text.substr(p, e == std::string_view::npos ? e : e - p);
        ++lineNumber;
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            const auto point = parseSeedLine(line);
            const auto cell = point ? seedCellOf(header, point->first, point->second)
                                    : std::optional<std::pair<int, int>>{};
            if (cell) {
                // Two points in the same cell both count as seeded, but the later line's id
                // replaces the earlier one.
                seedGrid(cell->first, cell->second) = static_cast<float>(lineNumber);
                ++seeded;
            } else {
                ++skipped;
            }
        }
        if (e == std::string_view::npos) break;
        p = e + 2;
    }
    if (skipped == 1)
        host().message(MessageIcon::Exclamation, kTitleWarning,
                       "1 line of the seed-point list was skipped: it holds no pair of numbers, "
                       "or a point outside the DEM.");
    else if (skipped > 1)
        host().message(MessageIcon::Exclamation, kTitleWarning,
                       std::to_string(skipped) +
                           " lines of the seed-point list were skipped: they hold no pair of "
                           "numbers, or a point outside the DEM.");
    return seeded;
}

// The hillslope steps after labelling: the link and head areas split along
// their streams into hillslopes, stream cells taking a draining neighbour's
// value.
void hillslopeSteps(const PointerGrid& pointer, BorderedGrid& seedGrid, BorderedGrid& streamCopy,
                    std::int32_t& idCounter) {
    const int cols = seedGrid.cols(), rows = seedGrid.rows();
    // Remembers which cells the first labelling reached, since seedGrid is cleared and regrouped
    // below.
    PointerGrid labelled(seedGrid.colLo(), seedGrid.colHi(), seedGrid.rowLo(), seedGrid.rowHi());
    // The cell-by-cell steps go row by row (their order does not matter);
    // the last one goes column by column, since it reads values it wrote.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // Must be read before the next line sets stream cells to 0, or they would count as
            // unlabelled.
            labelled(c, r) = seedGrid(c, r) != 0.0f;
            if (streamCopy(c, r) == 1.0f) seedGrid(c, r) = 0.0f;
        }
    // Ordinary stream cells hold 1 in the copy, so head numbers start at 2: above 1 then means a
    // head, above 0 a stream cell of either kind.
    idCounter = 2;
    findStreamHeads(pointer, streamCopy, idCounter, hostStatusHooks());
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (streamCopy(c, r) > 1.0f) seedGrid(c, r) = kFlaggedHead;
    // Needs both loops above: stream cells at 0 and heads flagged are what it groups by.
    groupHillslopes(seedGrid, hostStatusHooks());
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (streamCopy(c, r) > 0.0f) seedGrid(c, r) = 0.0f;

    // Stream cells take the value of a neighbour that drains into them, else
    // of any labelled neighbour; neighbours are read as the scan left them.
    constexpr int kOrthogonalFirst[8] = {1, 3, 5, 7, 0, 2, 4, 6};  // E, S, W, N, NE, SE, SW, NW
    // Keeps 0, negative values and the ring value from being copied into a stream cell.
    auto usable = [](float v) { return v > 0.0f && v < kRingValue; };
    // A value taken at row 4 can pass to row 5 of the same column within this one scan, so
    // changing the loop order can change the result.
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            float& cell = seedGrid(c, r);
            // Cells outside every watershed of the first labelling go back to 0, whatever the
            // grouping gave them.
            cell = labelled(c, r) ? cell : 0.0f;
            if (!(streamCopy(c, r) > 0.0f)) continue;
            bool taken = false;
            for (int k = 0; k < 8 && !taken; ++k) {
                const int nc = c + d8::dc[k], nr = r + d8::dr[k];
                // Asks whether neighbour k points at this cell. The first such neighbour with a
                // usable value wins. Edge cells read the ring here, so no bounds test is needed.
                if (pointer(nc, nr) == d8::inflowCode[k] && usable(seedGrid(nc, nr))) {
                    cell = seedGrid(nc, nr);
                    taken = true;
                }
            }
            // If this finds nothing either, the stream cell stays 0.
            for (int k : kOrthogonalFirst) {
                if (taken) break;
                const float v = seedGrid(c + d8::dc[k], r + d8::dr[k]);
                if (usable(v)) {
                    cell = v;
                    taken = true;
                }
            }
        }
        progressFraction = static_cast<float>(c) / static_cast<float>(cols);
        updateProgress(progressFraction);
    }
}

// Does the work once the options are checked. Returns false after a refusal or a failed write.
bool run(WatershedOptions& options, const std::function<void()>& endDigitizing,
         WatershedRunState& state) {
    Host& h = host();
    const fs::path demPath = resolveName(options.demName);
    ImageHeader currentHeader;
    if (!readInputHeader(demPath, currentHeader) || refuseCellSize(currentHeader)) return false;
    BorderedGrid dem;
    if (!readCheckedInputImage(demPath, currentHeader, dem, kRingValue, options.unitFactor) ||
        refuseRingValues(dem))
        return false;
    // The output takes the DEM's header as read with it.
    const HeaderTemplate templ(demPath, currentHeader);
    const int cols = currentHeader.cols, rows = currentHeader.rows;

    BorderedGrid seedGrid;
    // A list is drawn into an empty grid of the DEM's size; an image is read in as the seed grid
    // itself.
    if (usesPointList(options.method)) {
        seedGrid = BorderedGrid::withRing(cols, rows);
        if (seedFromList(options.seedList, currentHeader, seedGrid) == 0)
            return refuse(kTitleErrorLowerHas, kNoOutlets);
    } else {
        const fs::path imagePath = resolveName(options.imageName);
        if (!fileExists(imagePath)) return refuse(kTitleError, "Seed file does not exist.");
        ImageHeader imageHeader;
        if (!readInputHeader(imagePath, imageHeader)) return false;
        if (imageHeader.cols != cols || imageHeader.rows != rows)
            return refuse(kTitleOccured,
                          "Rows and Columns do not match between DEM and seed file.");
        if (refuseCellSize(imageHeader)) return false;
        // The pointer below is therefore built with the seed image's cell size, not the DEM's; the
        // rows and columns are already known to be equal.
        currentHeader = imageHeader;
        if (!readCheckedInputImage(imagePath, imageHeader, seedGrid, kRingValue, 1.0)) return false;
    }

    // Called only when the seeds are accepted; a refusal above leaves it uncalled.
    if (endDigitizing) endDigitizing();

    PointerGrid pointer = PointerGrid::withRing(cols, rows);
    calcD8Pointer(dem, demPath, pointer, 0, rows + 1, 0, cols + 1, currentHeader.gridRes,
                  hostProgress());
    // Everything after this follows the pointer alone, so the elevations can go before the
    // labelling.
    dem.release();

    BorderedGrid streamCopy;
    switch (options.method) {
        case WatershedMethod::StreamLinks:
            // The link methods pass their counter out through state; the Strahler and Shreve cases
            // leave it untouched.
            state.idCounter = streamIndex(pointer, seedGrid, hostStatusHooks());
            break;
        case WatershedMethod::StrahlerOrder:
            strahlerOrder(pointer, seedGrid, hostStatusHooks());
            break;
        case WatershedMethod::ShreveMagnitude:
            shreveMagnitude(pointer, seedGrid, hostStatusHooks());
            break;
        case WatershedMethod::Hillslopes:
            // Copied first because streamIndex overwrites the stream cells with link numbers. Each
            // copy starts at column 1 and takes cols values, so the ring is left out.
            streamCopy = BorderedGrid::withRing(cols, rows);
            for (int r = 1; r <= rows; ++r)
                std::memcpy(&streamCopy(1, r), &seedGrid(1, r),
                            sizeof(float) * static_cast<std::size_t>(cols));
            state.idCounter = streamIndex(pointer, seedGrid, hostStatusHooks());
            // Heads are numbered above the last link, so no head area shares
            // a link's number.
            ++state.idCounter;
            findStreamHeads(pointer, seedGrid, state.idCounter, hostStatusHooks());
            break;
        // The other methods label with the seed values as they stand.
        default:
            break;
    }
    labelWatersheds(pointer, seedGrid, hostStatusHooks());
    if (options.method == WatershedMethod::Hillslopes)
        hillslopeSteps(pointer, seedGrid, streamCopy, state.idCounter);
    streamCopy.release();

    fs::path output = resolveName(options.outputName);
    h.setStatus("Running: Watershed (writing file)");
    // The grid is handed over to the writer and must not be read after this.
    if (!writeImage(templ, std::move(seedGrid), output, 1, rows, 1, cols, "float")) return false;
    // The caller sees the resolved path, but only after a successful write.
    options.outputName = output.string();
    return true;
}

}  // namespace

// state may be null; a local one then takes the counter and is dropped.
bool delineateWatersheds(WatershedOptions& options, const std::function<void()>& onAccepted,
                         const std::function<void()>& endDigitizing, WatershedRunState* state) {
    Host& h = host();
    if (trimmed(options.outputName).empty())
        return refuse(kTitleError, "You must provide an output name.");
    if (!fileExists(resolveName(options.demName))) {
        showDemMissing();
        return false;
    }
    // Catches just the empty text. A list of blank lines passes here and is refused in run with
    // the same message, after onAccepted.
    if (usesPointList(options.method) && options.seedList.empty())
        return refuse(kTitleErrorLowerHas, kNoOutlets);

    if (onAccepted) onAccepted();
    h.setStatus("Running: Watershed (pre-processing)");
    WatershedRunState local;
    const bool written =
        withMemoryGuard([&] { return run(options, endDigitizing, state ? *state : local); });
    // Clears the status after a refusal as well as after a success.
    h.clearStatus();
    return written;
}

}  // namespace kuv
