/*
 * Estimates how likely each DEM cell is to lie in a depression, by adding random error fields to
 * the DEM again and again and filling each result. check turns the typed options into an Accepted,
 * then analyse loops: realizationImage makes a surface, fillRealization works on it with the
 * shared StochasticState, and cells whose water surface is above the ground add to a count and a
 * depth sum. The loop ends at the maximum number of realizations, or earlier when
 * probabilityChange is down to the threshold. The totals are then turned into a probability and a
 * mean depth and written as images.
 */
#include "depressions/run_stochastic.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include "depressions/error_filter.h"
#include "depressions/error_table.h"
#include "depressions/realization_fill.h"
#include "depressions/stochastic_state.h"
#include "host/host.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/run_outputs.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLineEnd = "\r\n";

// The window half-width of a degree of autocorrelation; 0 for "none", -1
// for a word that is none of the four.
int bufferOf(const std::string& degree) {
    if (degree == "none") return 0;
    if (degree == "low") return 2;
    if (degree == "medium") return 4;
    if (degree == "high") return 7;
    return -1;
}

// The DEM's name for the report: its file name up to its last point.
std::string baseNameOf(const fs::path& path) {
    // Only the last extension goes: "hill.v2.dep" gives "hill.v2". A name without a point stays
    // whole.
    std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// Reads an image into a frame over columns -1..cols and rows -1..rows,
// made once the data file is known to hold the cells.
bool readFrame(const fs::path& header, BorderedGrid& frame, int cols, int rows) {
    if (!checkDataFile(header, rows, cols)) return false;
    // The bounds are inclusive and add one ring cell on each side, so a DEM of 3 by 3 cells gets a
    // frame of 5 by 5.
    frame = BorderedGrid(-1, cols, -1, rows);
    return readImage(header, frame, -1, rows, -1, cols, cols, kRingValue, 1.0);
}

}  // namespace

fs::path depthImagePath(const fs::path& outputHeader) {
    // "sink.dep" gives "sink_depth_in_dep.dep"; another extension is not cut off but stays inside
    // the new name.
    std::string s = outputHeader.string();
    if (hasExtension(outputHeader, ".dep")) s.resize(s.size() - 4);
    return fs::path(s + "_depth_in_dep.dep");
}

namespace {

// The entries of a run once they have passed their checks.
struct Accepted {
    fs::path demHeader, maskHeader, output, depth;
    bool useMask = false;
    // Set only when the options ask for a threshold, and read only then.
    float threshold = 0.0f;
    float rmse = 0.0f;
    int maximum = 0;
    // Window half-width from bufferOf: 0, 2, 4 or 7. With 0 the errors are not filtered at all.
    int buffer = 0;
    ImageHeader demInfo;
};

// Fills `in` as the checks go, so after a false return it is only partly set and must not be used.
// The order decides which message a user with several bad entries sees; the headers are read only
// after the typed values have passed, because the size tests need them.
bool check(const StochasticOptions& options, Accepted& in) {
    in.demHeader = resolveName(options.demName);
    if (!fileExists(in.demHeader)) return refuse(kTitleError, kDemMissing);
    in.useMask = !trimmed(options.maskName).empty();
    in.maskHeader = in.useMask ? resolveName(options.maskName) : fs::path();
    if (in.useMask && !fileExists(in.maskHeader)) return refuse(kTitleError, kMaskFileMissing);
    in.output = resolveName(options.outputName);
    if (trimmed(options.demName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    if (options.useThreshold) {
        // A NaN threshold would never stop the run, whatever the difference.
        const auto value = singleFromBox(options.thresholdText, kTitleErrorLowerHas,
                                         "Inappropriate maximum difference stopping condition.");
        if (!value) return false;
        in.threshold = *value;
    }
    // An error's spread is above 0 (a negative one is no more a spread than
    // 0), and the error table reaches 4 times it.
    const auto rmseValue = singleFromText(options.rmseText);
    // Written as a negated comparison so that a NaN is refused too. The factor 4 is tested in
    // single precision, the type realizationImage computes in, so its limits cannot overflow to
    // infinity.
    if (!rmseValue || !(*rmseValue > 0.0f) || !std::isfinite(4.0f * *rmseValue))
        return refuse(kTitleErrorLowerHas, "Inappropriate root-mean-square error value.");
    in.rmse = *rmseValue;
    const auto realizationsValue = parseNumber(options.realizationsText);
    // The range is tested on the rounded value, with halves going to the even number: 2.5 runs 2
    // realizations, 0.5 becomes 0 and is refused, and 32767.5 becomes 32768 and is refused.
    const double realizations = realizationsValue ? roundHalfEven(*realizationsValue) : 0.0;
    if (!realizationsValue || !(realizations >= 1.0 && realizations <= 32767.0))
        return refuse(kTitleErrorLowerHas, "Inappropriate maximum number of realizations.");
    in.maximum = static_cast<int>(realizations);
    in.buffer = bufferOf(options.degree);
    if (in.buffer < 0)
        return refuse(kTitleErrorLowerHas, "Inappropriate degree of spatial autocorrelation.");

    if (!readInputHeader(in.demHeader, in.demInfo)) return false;
    if (in.useMask) {
        ImageHeader maskInfo;
        if (!readInputHeader(in.maskHeader, maskInfo)) return false;
        // analyse reads the mask into a frame of the DEM's size and looks both up with the same
        // column and row, so the sizes must agree.
        if (maskInfo.cols != in.demInfo.cols || maskInfo.rows != in.demInfo.rows)
            return refuse(kTitleErrorLowerHas, "Mask file has different dimensions than DEM.");
    }
    // With the half-width 7, a DEM needs at least 8 rows and 8 columns.
    if (in.buffer > 0 && (in.demInfo.cols <= in.buffer || in.demInfo.rows <= in.buffer))
        return refuse(kTitleErrorLowerHas,
                      "The DEM must have more than " + std::to_string(in.buffer) +
                          " rows and columns for this degree of spatial autocorrelation.");

    // Both outputs can be written before the first is.
    in.depth = depthImagePath(outputHeaderPath(in.output));
    if (!RunOutputs::checkImage(in.output)) return false;
    // The depth image is tested only when it will be written, so a blocked name does not stop a
    // run that never uses it.
    if (options.depthInSink && !RunOutputs::checkImage(in.depth)) return false;
    return true;
}

// One realization: the DEM plus an error field, uncorrelated (buffer 0)
// or a Gaussian-filtered uniform field stretched to ±4 × rmse.
BorderedGrid realizationImage(const Accepted& in, const BorderedGrid& dem,
                              const NormalErrorTable& table, StochasticState& state,
                              std::mt19937& generator) {
    const int cols = state.numCols;
    const int rows = state.numRows;
    BorderedGrid matImage = stochasticFrame(state);
    if (in.buffer == 0) {
        // Draws one number for each cell, ring included, row by row. The order and the ring draws
        // fix which number lands in which cell, so changing either changes the result for a given
        // generator state. The ring keeps its bare error; only the DEM's own cells get an
        // elevation added below.
        for (int r = -1; r <= rows; ++r)
            for (int c = -1; c <= cols; ++c)
                matImage(c, r) = drawNormalError(table, uniformSingle(generator));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) matImage(c, r) = dem(c, r) + matImage(c, r);
        return matImage;
    }
    // This field is drawn column by column, unlike the uncorrelated one, and here too the order
    // decides which cell gets which number.
    for (int c = -1; c <= cols; ++c)
        for (int r = -1; r <= rows; ++r) matImage(c, r) = 100.0f * uniformSingle(generator);
    BorderedGrid matFilter(0, cols - 1, 0, rows - 1);
    // The extremes start at the wrong ends so that the first filtered value can replace both. They
    // live in the state shared by all realizations, so without this reset the range of an earlier
    // field would carry over into this one.
    state.filterMax = -kRingValue;
    state.filterMin = kRingValue;
    gaussianFilter(static_cast<std::uint8_t>(in.buffer), matFilter, matImage, state);
    const float range = state.filterMax - state.filterMin;
    // With an rmse of 0.5, low is -2 and span is 4: the smallest filtered value becomes an error
    // of -2, the largest +2, and one halfway between them 0.
    const float low = 0.0f - 4.0f * in.rmse;
    const float span = (0.0f + 4.0f * in.rmse) - low;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // A field with a single value throughout has no range to stretch; it gives no error
            // instead of a division by zero.
            const float e =
                range == 0.0f ? 0.0f : low + span * (matFilter(c, r) - state.filterMin) / range;
            // The noise in the cell is no longer needed, since the filtered field is in a grid of
            // its own, so the image is reused for the result.
            matImage(c, r) = dem(c, r) + e;
        }
    return matImage;
}

// The root-mean-square change of the sink probability since the last
// realization over the cells that have been in a sink, with their count;
// prevProbability is brought up to date.
double probabilityChange(const BorderedGrid& sinkCount, BorderedGrid& prevProbability, int n,
                         int cols, int rows, std::int64_t& counted) {
    counted = 0;
    double squares = 0.0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Cells never yet in a sink are left out of the mean, as their unchanged zeros would
            // make the change look smaller than it is.
            if (sinkCount(c, r) == 0.0f) continue;
            ++counted;
            // A cell in a sink in the first realization has p = 1; if it is dry in the second, p =
            // 1 / 2 and its change is -0.5.
            const float p = sinkCount(c, r) / static_cast<float>(n);
            const double d = static_cast<double>(p) - static_cast<double>(prevProbability(c, r));
            squares += d * d;
            prevProbability(c, r) = p;
        }
    // With no sink cell so far the result is 0, without dividing by zero; analyse then sees a
    // change that meets a threshold of 0 or more.
    return counted > 0 ? std::sqrt(squares / static_cast<double>(counted)) : 0.0;
}

bool analyse(const StochasticOptions& options, Accepted& in,
             std::chrono::steady_clock::time_point started) {
    Host& h = host();
    StochasticState state;
    state.numCols = in.demInfo.cols;
    state.numRows = in.demInfo.rows;
    state.headerMax = in.demInfo.max;
    state.includeFlats = options.includeFlats;
    const int cols = state.numCols;
    const int rows = state.numRows;

    BorderedGrid dem;
    if (!readFrame(in.demHeader, dem, cols, rows)) return false;
    if (in.useMask) {
        if (!readFrame(in.maskHeader, state.maskGrid, cols, rows)) return false;
    } else {
        // Without a mask file each cell of the DEM gets 1, so the state holds a filled mask grid
        // in both cases.
        state.maskGrid = stochasticFrame(state);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) state.maskGrid(c, r) = 1.0f;
    }

    const NormalErrorTable table = normalErrorTable(in.rmse);
    // Stays -1 when no threshold is used; each later use of the report is behind the same option.
    int report = -1;
    if (options.useThreshold) {
        report = h.startReport("Stochastic Depression Analysis Results", {7275, 0});
        h.appendReport(report, "DEM Name: " + baseNameOf(in.demHeader) + kLineEnd +
                                   "Error mean value: 0" + kLineEnd +
                                   "Error standard deviation: " + formatSingle(in.rmse) + kLineEnd +
                                   "Degree of autocorrelation: " + options.degree + kLineEnd +
                                   "Convergence summary" + kLineEnd +
                                   "Realization\tNum Cells\tRMSD" + kLineEnd);
        h.processEvents();
    }

    // Both grids add up over all realizations: sinkCount how often a cell was under water,
    // sinkDepth the sum of its depths. They become means only after the loop.
    BorderedGrid sinkCount = stochasticFrame(state);
    BorderedGrid sinkDepth = stochasticFrame(state);
    BorderedGrid prevProbability(0, cols - 1, 0, rows - 1);
    // Held by reference, so the draws advance the host's generator; a copy would leave it where it
    // was and a later run could repeat the same errors.
    std::mt19937& generator = h.random();
    int n = 0;
    double rmsd = 0.0;
    do {
        ++n;
        BorderedGrid matImage = realizationImage(in, dem, table, state, generator);
        fillRealization(matImage, state);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const float w = state.waterSurface(c, r);
                const float z = matImage(c, r);
                // Strictly above: a cell whose water surface equals its ground is dry and adds to
                // neither grid.
                if (w > z) {
                    sinkCount(c, r) += 1.0f;
                    sinkDepth(c, r) += w - z;
                }
            }
        if (options.useThreshold) {
            std::int64_t counted = 0;
            rmsd = probabilityChange(sinkCount, prevProbability, n, cols, rows, counted);
            h.appendReport(report, std::to_string(n) + "\t\t" + std::to_string(counted) + "\t\t" +
                                       formatFixed(rmsd, 5) + kLineEnd);
            // Leaving here keeps n at the number of realizations done, which the division below
            // and the report both rely on.
            if (rmsd <= static_cast<double>(in.threshold)) break;
        }
        h.progress(static_cast<float>(n) / static_cast<float>(in.maximum));
    } while (n < in.maximum);

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // A cell that was never under water keeps 0 in both images and avoids 0 / 0.
            if (sinkCount(c, r) == 0.0f) continue;
            // The depth must be divided first, while sinkCount still holds the count. With 4 hits
            // in 10 realizations and a depth sum of 2, the mean depth is 0.5 and the probability
            // 0.4; in the other order the depth would be divided by 0.4.
            sinkDepth(c, r) = sinkDepth(c, r) / sinkCount(c, r);
            sinkCount(c, r) = sinkCount(c, r) / static_cast<float>(n);
        }
        h.progress(static_cast<float>(r + 1) / static_cast<float>(rows));
    }
    // The water surface is not read again, so its memory is given back before the images are
    // written.
    state.waterSurface.release();
    // Both images take the lines of the DEM's header as read with its data,
    // also when the first replaces the DEM (an output named like it, or a
    // header of its stem in another letter case).
    const HeaderTemplate templ(in.demHeader, in.demInfo);
    // Made before the first write and kept only after the last, so that a failure on the depth
    // image does not leave the probability image behind as if the run had succeeded.
    RunOutputs outputs;
    // The grid is moved away here and must not be read afterwards; by now it holds probabilities,
    // not counts.
    if (!writeImage(templ, std::move(sinkCount), in.output, 0, rows - 1, 0, cols - 1, "float"))
        return false;
    if (options.depthInSink) {
        fs::path depthOut = depthImagePath(in.output);
        if (!writeImage(templ, std::move(sinkDepth), depthOut, 0, rows - 1, 0, cols - 1, "float"))
            return false;
    }
    outputs.keep();
    if (options.useThreshold) {
        // The clock was started before the DEM was read, so the time covers reading and writing as
        // well as the realizations.
        const double minutes =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
            60.0;
        h.appendReport(
            report,
            std::string(kLineEnd) + "Stochastic analysis stopped after: " + std::to_string(n) +
                " realizations" + kLineEnd +
                "Root-mean-sqare-difference between realizations: " + formatFixed(rmsd, 5) +
                kLineEnd + "Completion Time: " + formatFixed(minutes, 3) + " min" + kLineEnd);
    }
    return true;
}

}  // namespace

bool runStochasticAnalysis(StochasticOptions& options, const std::function<void()>& onAccepted) {
    Accepted in;
    if (!check(options, in)) return false;
    if (onAccepted) onAccepted();
    // Lives until the return, so it spans the whole of analyse, including its early exits.
    StatusForRun status("Running: Stochastic Analysis");
    const auto started = std::chrono::steady_clock::now();
    return withMemoryGuard([&] { return analyse(options, in, started); });
}

}  // namespace kuv
