/*
 * Runs the line-of-sight tools: a viewshed from one or more stations, and a visibility index over
 * a whole DEM. The viewshed run first checks the entries and image headers, calls onAccepted, and
 * only then reads the grids, computes and writes. A refusal on the way leaves its reason in the
 * options' focus fields where a single box is to blame. The index is split in two:
 * checkVisibilityEntries stores the observer's height in run.streamValue, and visibilityIndex
 * reads it from there, so the check has to run first.
 */
#include "terrain/run_viewshed.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWritingFile = "Writing File";

// The focus fields are set before the refusal is raised, so they already hold when it returns.
// With `empty` the box is also to be cleared, which the row and column refusals ask for.
bool refuseWithFocus(ViewshedOptions& o, const char* title, const std::string& text,
                     ViewshedBox box, bool empty = false) {
    o.focus = box;
    o.emptyFocusBox = empty;
    return refuse(title, text);
}

}  // namespace

bool runViewshed(ViewshedOptions& o, const std::function<void()>& onAccepted) {
    // Results of an earlier run are cleared first, so reused options cannot report an old focus or
    // output.
    o.focus = ViewshedBox::None;
    o.emptyFocusBox = false;
    o.writtenOutput.clear();
    if (trimmed(o.demName).empty()) return refuse(kTitleErrorLowerHas, "DEM name missing.");
    if (trimmed(o.outputName).empty()) return refuse(kTitleErrorLowerHas, kNoOutputImageName);
    const fs::path dem = resolveName(o.demName);
    if (!fileExists(dem)) return refuseWithFocus(o, kTitleError, kFileMissing, ViewshedBox::DEM);

    fs::path observation;
    std::optional<float> row, column;
    if (o.useImage) {
        if (trimmed(o.observationName).empty())
            return refuse(kTitleErrorLowerHas, "Observation Image missing.");
        observation = resolveName(o.observationName);
        if (!fileExists(observation))
            return refuseWithFocus(o, kTitleError, kFileMissing, ViewshedBox::Observation);
    } else {
        if (trimmed(o.rowText).empty() || trimmed(o.columnText).empty())
            return refuse(kTitleErrorLowerHas, "Row or column value not entered.");
        row = singleFromText(o.rowText);
        if (!row)
            return refuseWithFocus(o, kTitleError, "Invalid Row value.", ViewshedBox::Row, true);
        column = singleFromText(o.columnText);
        if (!column)
            return refuseWithFocus(o, kTitleError, "Invalid Column value.", ViewshedBox::Column,
                                   true);
    }

    const auto height = singleFromText(o.heightText);
    if (!height)
        return refuseWithFocus(o, kTitleError, "Invalid observer's height.", ViewshedBox::Height);
    float background = 0.0f;
    if (o.useImage) {
        const auto value = singleFromText(o.backgroundText);
        if (!value)
            return refuseWithFocus(o, kTitleError, kInvalidBackground, ViewshedBox::Background);
        background = *value;
    }
    // Only the header is read at this stage, which is enough to test the cell size and dimensions
    // before the dialog is told to go on.
    ImageHeader header;
    if (!readInputHeader(dem, header) || refuseCellSize(header)) return false;
    int stationCol = 0, stationRow = 0;
    if (o.useImage) {
        ImageHeader stationsHeader;
        if (!readInputHeader(observation, stationsHeader)) return false;
        if (stationsHeader.cols != header.cols || stationsHeader.rows != header.rows)
            return refuse(kTitleError, kInputsNotIdentical);
    } else {
        // The range test works on the rounded numbers: in a DEM of 100 rows, 100.4 becomes 100 and
        // passes, while 100.6 becomes 101 and is refused. It also precedes the casts, since
        // converting a double too large for an int is undefined.
        const double r = roundHalfEven(*row), c = roundHalfEven(*column);
        if (r < 1 || r > header.rows || c < 1 || c > header.cols) {
            return refuse(kTitleError, "The row and column must lie within the DEM: rows 1 to " +
                                           std::to_string(header.rows) + ", columns 1 to " +
                                           std::to_string(header.cols) + ".");
        }
        stationRow = static_cast<int>(r);
        stationCol = static_cast<int>(c);
    }
    fs::path output = resolveName(o.outputName);

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Viewshed");
    const double factor = conversionFactorFor(o.unit);
    const bool written = withMemoryGuard([&] {
        // The DEM is opened a second time here, so the grid is described by its own copy of the
        // header, and the sizes are tested again below against that copy.
        ImageHeader demHeader = header;
        BorderedGrid z;
        if (!readCheckedInputImage(dem, demHeader, z, kRingValue, factor)) return false;
        // A NaN cell is seen from nowhere and sees nothing; an infinite one
        // hides or shows everything behind it.
        if (refuseNonFiniteValues(z)) return false;
        // The stations as a list: the observation image is read, listed and
        // let go before the sweep; a typed station needs no grid at all.
        std::vector<ViewshedStation> stations;
        if (o.useImage) {
            ImageHeader stationsHeader;
            BorderedGrid grid;
            // Multiplier 1 keeps the cells as stored: they are station marks to compare with the
            // background, not elevations to convert.
            if (!readInputImage(observation, stationsHeader, grid, kRingValue, 1.0)) return false;
            if (stationsHeader.cols != demHeader.cols || stationsHeader.rows != demHeader.rows)
                return refuse(kTitleError, kInputsNotIdentical);
            stations = viewshedStations(grid, background);
        } else {
            // Only the upper limits need repeating, as the typed station was already found to be
            // at least 1 in both directions.
            if (stationCol > demHeader.cols || stationRow > demHeader.rows) return false;
            stations.push_back({stationCol, stationRow});
        }
        // The height goes in as typed; the unit's factor was applied to the DEM alone.
        BorderedGrid result =
            computeViewshed(z, stations, *height, demHeader.gridRes, o.output, hostProgress());
        z.release();
        host().setStatus(kWritingFile);
        // Taken before the call because the order in which arguments are evaluated is unspecified,
        // and the grid is moved in the same call.
        const int rows = result.rows(), cols = result.cols();
        return writeImage({dem, demHeader}, std::move(result), output, 1, rows, 1, cols);
    });
    if (written) o.writtenOutput = output;
    return written;
}

// On failure run.streamValue keeps its former value.
bool checkVisibilityEntries(DepitRun& run) {
    const auto height = singleFromText(run.txtStreamValue);
    if (!height) {
        host().message(MessageIcon::None, kTitleError, "Invalid oberserver's height.");
        return false;
    }
    run.streamValue = *height;
    return true;
}

bool visibilityIndex(const fs::path& asciiDEM, fs::path& outputFile, DepitRun& run) {
    ImageHeader header;
    BorderedGrid dem;
    if (!readInputImage(asciiDEM, header, dem, kRingValue, run.conversionFactor)) return false;
    if (refuseCellSize(header) || refuseNonFiniteValues(dem)) return false;
    // run.streamValue is the observer's height here, and the DEM already carries the run's
    // conversion factor.
    BorderedGrid index = visibilityIndexGrid(dem, run.streamValue, header.gridRes, hostProgress());
    dem.release();
    host().setStatus(kWritingFile);
    const int rows = index.rows(), cols = index.cols();
    return writeImage({asciiDEM, header}, std::move(index), outputFile, 1, rows, 1, cols);
}

}  // namespace kuv
