// DEPFILL and CONTAREA: depression filling and the D8 contributing area of
// a DEM operand; DERIVENET, STREAMORDER, STREAMMAG, STREAMCLASS, LINKINDEX,
// FLOWLENGTH and WATERSHED: the stream network derived from a DEM, measured
// along its D8 directions, the flow-path lengths and the watersheds of seed
// cells. Each by the same procedure the tool dialogs run.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "calculator/bedmas_frame.h"
#include "calculator/calc_images.h"
#include "calculator/calc_statement_checks.h"
#include "calculator/calc_statement_components.h"
#include "calculator/calc_statements.h"
#include "calculator/calc_text.h"
#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/flat_increment.h"
#include "conditioning/run_fill.h"
#include "host/host.h"
#include "hydrology/run_calc_d8_contrib_area.h"
#include "hydrology/run_derive_network.h"
#include "hydrology/run_watershed_from_seeds.h"
#include "hydrology/stream_network_analysis.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/row_strips.h"
#include "raster/step_hooks.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// The header an intermediate's scratch pair would carry, as the fill reads
// it back (readHeader's values of calcHeaderText), and its lines 3 to 8 as
// the fill's writer copies them. No value when a line gives no number or
// the header is one the reader refuses: the intermediate then goes through
// its pair. Only the flat increment reads the header's range (its maximum),
// so without increments the range is not taken (the text of a grid
// without cells stands in for it).
struct IntermediateHeader {
    // The parsed values, used for the checks, the cell size and the flat increment; the dimensions
    // are set from the run's own integers.
    ImageHeader header;
    // Kept as text and not rebuilt from the numbers, so the output repeats them character for
    // character. lines[0] is the third header line and lines[5] the eighth.
    std::array<std::string, 6> lines;
};

// Builds the header text and parses it back, so each number goes through the same rounding to text
// as it would in a file. Taking the values straight from the state could differ in the last digits
// and so change the result.
std::optional<IntermediateHeader> intermediateHeader(const CalcState& state, const CalcGrid& grid,
                                                     bool withRange) {
    // A grid without cells, passed in place of the real one when the range is not needed, which
    // spares a pass over the cells.
    const CalcGrid noCells;
    const std::string text = calcHeaderText(state, withRange ? grid : noCells, "float");
    // Nine lines must be present, each ended by CR LF, but only the first eight are parsed for
    // numbers below.
    std::array<std::string, 9> line;
    std::size_t at = 0;
    for (std::string& l : line) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return std::nullopt;
        l = text.substr(at, end - at);
        // Steps over both characters of the line end; a step of one would leave the line feed at
        // the start of the next line.
        at = end + 2;
    }
    double v[8];
    for (int n = 0; n < 8; ++n) {
        // The number is whatever follows the first colon, so the labels before it are not compared
        // and the lines are known by position alone.
        const std::size_t colon = line[n].find(':');
        if (colon == std::string::npos) return std::nullopt;
        const std::optional<double> value =
            parseNumber(std::string_view(line[n]).substr(colon + 1));
        if (!value) return std::nullopt;
        v[n] = *value;
    }
    IntermediateHeader h;
    // Positions 0 to 5 hold minimum, maximum, north, south, east and west; 6 and 7 hold columns
    // and rows. The range is narrowed to single precision, the extents stay double.
    h.header.min = static_cast<float>(v[0]);
    h.header.max = static_cast<float>(v[1]);
    h.header.north = v[2];
    h.header.south = v[3];
    h.header.east = v[4];
    h.header.west = v[5];
    // Checks the four extents. The minimum and maximum are left out, so a range that is not finite
    // does not by itself send the intermediate to its pair.
    for (int n = 2; n < 6; ++n)
        if (!std::isfinite(v[n])) return std::nullopt;
    // The dimensions in the text must agree with the run's and the grid must hold exactly that
    // many cells, since the fill computes its row pointers from them. The signs are tested before
    // the product, and the product is taken in std::size_t so that it does not overflow an int.
    if (v[6] != static_cast<double>(state.calcCols) ||
        v[7] != static_cast<double>(state.calcRows) || state.calcCols <= 0 || state.calcRows <= 0 ||
        state.calcCols > kMaxImageDimension || state.calcRows > kMaxImageDimension ||
        grid.size() != static_cast<std::size_t>(state.calcCols) * state.calcRows)
        return std::nullopt;
    h.header.cols = state.calcCols;
    h.header.rows = state.calcRows;
    // Computed from the header, so it has to follow the extents and dimensions set above.
    h.header.gridRes = computeGridRes(h.header);
    // Skips the two range lines: n = 0 takes line[2] and n = 5 takes line[7].
    for (int n = 0; n < 6; ++n) h.lines[n] = line[n + 2];
    return h;
}

// DEPFILL of an intermediate held in memory: fillDepressions on the pair
// the intermediate would be written to, without writing and reading that
// pair. The cells are taken as the fill's reader takes them (times the
// factor, rounded to single, when it is not 1), checked, filled and written
// with the pair's header lines, so the output has the same bits.
bool fillIntermediate(const CalcGrid& grid, const IntermediateHeader& h, float factor,
                      bool fixFlats, fs::path& output) {
    return withMemoryGuard([&] {
        const int cols = h.header.cols, rows = h.header.rows;
        // The working grid has one extra cell on each side, so image cell (r, c) lies at row r +
        // 1, column c + 1.
        BorderedGrid dem = BorderedGrid::withRing(cols, rows);
        const double scale = static_cast<double>(factor);
        // Each strip reads the shared source and writes rows of dem that belong to no other strip,
        // so the strips do not depend on one another or on their order.
        speed::forEachRowStrip(
            rows,
            [&](int first, int end) {
                for (int r = first; r < end; ++r) {
                    // The source has no ring: with 100 columns, row 2 starts at cell 200 and is
                    // copied to row 3 of dem, from column 1. The index is widened before
                    // multiplying so that a large grid does not overflow an int.
                    const float* in = grid.data() + static_cast<std::size_t>(r) * cols;
                    float* out = dem.rowPtr(r + 1) + 1;
                    // A factor of 1 copies the cells untouched. Otherwise the product is formed in
                    // double and rounded once to single; multiplying in single precision could
                    // give other last bits.
                    if (scale == 1.0)
                        std::copy(in, in + cols, out);
                    else
                        for (int c = 0; c < cols; ++c)
                            out[c] = static_cast<float>(static_cast<double>(in[c]) * scale);
                }
            },
            64);
        // The ring must hold the border value before the check and the fill, which both work on
        // the bordered grid.
        dem.setRing(kBorder);
        // Both helpers return true for a refusal. The false returned here makes solveDepFill add
        // the statement's failure message.
        if (refuseRingValues(dem) || refuseCellSize(h.header)) return false;
        // Zero means that filled areas are left flat. Only the other case reads header.max, which
        // is why the range may be left out when fixFlats is false.
        const float epsilon = fixFlats ? flatIncrementForMax(h.header.max) : 0.0f;
        planchonDarbouxFill(dem, epsilon, hostStepHooks());
        host().setStatusCaption("Running: Fill Depressions (writing file)");
        // The bounds 1 to rows and 1 to cols leave the ring out of the file. The grid is moved
        // into the writer, so dem must not be used after this call.
        return writeImage(h.lines, std::move(dem), output, 1, rows, 1, cols, "float");
    });
}

}  // namespace

// Checks its three components, then takes one of two routes: an intermediate grid is filled from
// memory, and other operands go through an image file. Both work on a copy of the output path and
// store it back in the state only after success.
bool solveDepFill(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "DEPFILL";
    const StatementCall& call = state.statement;
    if (call.references.size() != 3) return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    float factor = 1.0f;
    // An empty message means that the factor was accepted and stored; otherwise the message is the
    // complete refusal.
    if (const std::string m = factorMessage(call.texts[1], "second", keyword, factor); !m.empty())
        return refuseStatement(state, m);
    const std::optional<bool> fixFlats = conversionBoolean(call.texts[2]);
    if (!fixFlats)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected true or false", "third", keyword));

    // An intermediate is filled from memory rather than from the pair it
    // would be written to for the fill to read back.
    const std::int32_t k = call.references[0];
    // A reference found among the statement results takes the file route even if a grid exists
    // under the same key, so this test has to come first.
    if (state.statementResults.find(k) == state.statementResults.end()) {
        if (const auto it = state.grids.find(k); it != state.grids.end()) {
            // Without a header the code falls through to the file route instead of failing. The
            // switch is passed as withRange because the increment alone needs the grid's maximum.
            if (const auto h = intermediateHeader(state, *it->second, *fixFlats)) {
                fs::path output = state.statement.output;
                if (!fillIntermediate(*it->second, *h, factor, *fixFlats, output))
                    return refuseStatement(state, unexpectedStatementProblem(keyword));
                state.statement.output = output;
                return true;
            }
        }
    }
    const std::optional<fs::path> dem = statementImage(state, 0);
    if (!dem) {
        // No message is added here, but the run must still be marked as failed, since this path
        // does not go through refuseStatement.
        state.calcOK = false;
        return false;
    }
    fs::path output = state.statement.output;
    if (!fillDepressions(*dem, output, static_cast<double>(factor), *fixFlats))
        return refuseStatement(state, unexpectedStatementProblem(keyword));
    state.statement.output = output;
    return true;
}

// The components are an image, the D8 word, the output type, a factor and two switches, tested in
// that order so that the message names the first bad one.
bool solveContArea(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "CONTAREA";
    const StatementCall& call = state.statement;
    if (call.references.size() != 6) return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    if (call.texts[1] != "D8" && call.texts[1] != "d8")
        return refuseStatement(state, statementSyntaxMessage("Expected D8", "2nd", keyword));
    std::string outputType;
    // Stores the capital form whichever spelling was written, so calcD8ContribArea sees three
    // possible values. "SCA" and "sca" match, "Sca" does not.
    for (const char* type : {"SCA", "UCA", "NUE"}) {
        std::string lower = type;
        // Shifts each letter from capital to small by a fixed distance, which works because the
        // three type names consist of capital letters only; a name with a digit would come out
        // wrong.
        for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
        if (call.texts[2] == type || call.texts[2] == lower) outputType = type;
    }
    if (outputType.empty())
        return refuseStatement(state,
                               statementSyntaxMessage("Expected SCA, UCA or NUE", "3rd", keyword));
    float factor = 1.0f;
    if (const std::string m = factorMessage(call.texts[3], "4th", keyword, factor); !m.empty())
        return refuseStatement(state, m);
    const std::optional<bool> optMemory = conversionBoolean(call.texts[4]);
    if (!optMemory)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected true or false", "5th", keyword));
    const std::optional<bool> lnOutput = conversionBoolean(call.texts[5]);
    if (!lnOutput)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected true or false", "6th", keyword));

    // The image is fetched after all the components have passed, so a statement with a bad switch
    // is refused before this step is reached.
    const std::optional<fs::path> dem = statementImage(state, 0);
    if (!dem) {
        state.calcOK = false;
        return false;
    }
    if (!calcD8ContribArea(*dem, state.statement.output, outputType, factor, *optMemory, *lnOutput))
        return refuseStatement(state, unexpectedStatementProblem(keyword));
    return true;
}

namespace {

// DERIVENET's method word, compared exactly in this order.
std::optional<NetworkMethod> networkMethod(const std::string& text) {
    // Pairs a method with the spellings accepted for it; a new method needs a row here, and also a
    // case in deriveNetCount if it takes parameters.
    struct Spellings {
        NetworkMethod method;
        std::initializer_list<const char*> words;
    };
    static const Spellings table[] = {
        {NetworkMethod::OandM, {"OandM", "oandm", "Oandm", "oandM"}},
        {NetworkMethod::Montgomery, {"Montgomery", "montgomery"}},
        {NetworkMethod::PandD, {"PandD", "pandd", "Pandd", "pandD"}},
        {NetworkMethod::Douglas, {"Douglas", "douglas"}},
        {NetworkMethod::JandR, {"JandR", "jandr", "Jandr", "jandR"}},
    };
    for (const Spellings& s : table)
        for (const char* word : s.words)
            if (text == word) return s.method;
    return std::nullopt;
}

// The numbers include the DEM and the method word, so OandM has four parameters of its own and
// Montgomery seven. PandD, Douglas and JandR take none and fall to the default of 2.
std::size_t deriveNetCount(NetworkMethod method) {
    switch (method) {
        case NetworkMethod::OandM:
            return 6;
        case NetworkMethod::Montgomery:
            return 9;
        default:
            return 2;
    }
}

// The SCA or slope image of component `index`: an image whose header
// exists, else the statement's message ("SCA file does not exist", no
// icon).
bool existingImage(CalcState& state, std::size_t index, const std::string& place,
                   const char* missing, std::filesystem::path& path) {
    const std::string keyword = "DERIVENET";
    std::vector<std::filesystem::path> paths;
    // The kind of the component is tested before its path is asked for, and a failure of either
    // returns without a second message.
    if (!imageComponent(state, index, place, keyword) || !statementImages(state, {index}, paths))
        return false;
    // Stored before the file is tested, so on a false return the caller's path may already be set;
    // DERIVENET gives up at that point and does not use it.
    path = paths[0];
    return fileExists(path) || refusePlainStatement(state, kTitleError, missing);
}

using StreamProcedure = bool (*)(const std::filesystem::path& dem,
                                 const std::filesystem::path& streams,
                                 std::filesystem::path& output, float streamValue, bool optStats,
                                 float factor);

// STREAMORDER, STREAMMAG and STREAMCLASS: DEM, factor, streams, stream value
// and the report switch; `factorPlace` is how the statement's second
// component message spells its place.
bool solveStreamStatement(CalcState& state, const std::string& keyword,
                          const std::string& factorPlace, StreamProcedure procedure) {
    if (state.statement.references.size() != 5)
        return refuseStatement(state, wrongComponentCount(keyword));
    float factor = 1.0f;
    float streamValue = 0.0f;
    bool optStats = false;
    // The || chain stops at the first component that fails, so one message is shown and it names
    // the earliest fault. Reordering the tests would change which message a statement with several
    // faults gets.
    if (!imageComponent(state, 0, "first", keyword) ||
        !factorComponent(state, 1, factorPlace, keyword, factor) ||
        !imageComponent(state, 2, "3rd", keyword) ||
        !numberComponent(state, 3, "4th", keyword, streamValue) ||
        !booleanComponent(state, 4, "5th", keyword, optStats))
        return false;
    // The list selects components 0 and 2, but the vector is packed: images[0] is the DEM and
    // images[1] the streams, not images[2].
    return runStatementProcedure(
        state, keyword, {0, 2},
        [&](const std::vector<std::filesystem::path>& images, std::filesystem::path& output) {
            return procedure(images[0], images[1], output, streamValue, optStats, factor);
        });
}

}  // namespace

// The count is checked twice: first against the three counts that any method allows, which makes
// texts[1] readable, then against the one for the method found. "Douglas" with six components
// passes the first test and fails the second.
bool solveDeriveNet(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "DERIVENET";
    const std::size_t count = state.statement.references.size();
    if (count != 2 && count != 6 && count != 9)
        return refuseStatement(state, wrongComponentCount(keyword));
    if (!imageComponent(state, 0, "first", keyword)) return false;
    const std::optional<NetworkMethod> method = networkMethod(state.statement.texts[1]);
    if (!method)
        return refusePlainStatement(
            state, kTitleError,
            statementSyntaxMessage("Network extraction method not recognized", "second", keyword));
    if (count != deriveNetCount(*method))
        return refuseStatement(state, wrongComponentCount(keyword));

    // Each method fills the members its components supply; the rest keep the defaults of
    // NetworkParameters. The three methods with two components fill none.
    NetworkParameters p;
    // The && chain reads the components from left to right and stops at the first failure, whose
    // helper has already reported it, so a bare false is enough.
    if (*method == NetworkMethod::OandM &&
        !(existingImage(state, 2, "third", "SCA file does not exist", p.sca) &&
          factorComponent(state, 3, "fourth", keyword, p.conversionFactor) &&
          numberComponent(state, 4, "fifth", keyword, p.threshold) &&
          numberComponent(state, 5, "sixth", keyword, p.minLength)))
        return false;
    // The slope image takes index 3 here, which moves the factor to 4 and the threshold to 5, one
    // place later than for OandM.
    if (*method == NetworkMethod::Montgomery &&
        !(existingImage(state, 2, "third", "SCA file does not exist", p.sca) &&
          existingImage(state, 3, "fourth", "Slope file does not exist", p.slope) &&
          factorComponent(state, 4, "fifth", keyword, p.conversionFactor) &&
          numberComponent(state, 5, "sixth", keyword, p.threshold) &&
          numberComponent(state, 6, "seventh", keyword, p.alpha) &&
          numberComponent(state, 7, "eigth", keyword, p.minLength) &&
          booleanComponent(state, 8, "ninth", keyword, p.scaIsLn)))
        return false;

    std::vector<fs::path> images;
    if (!statementImages(state, {0}, images)) return false;
    bool written = false;
    // A failure of the procedure, thrown or returned, has the statement's
    // own message in place of the unexpected-problem one.
    try {
        // The output path in the state is passed directly, not as a copy, so a change the
        // procedure makes to it is kept.
        written = deriveNetwork(*method, images[0], p, state.statement.output);
    } catch (const std::bad_alloc&) {
        // This handler and the next must stand before the std::exception one, from which both
        // types derive. Running out of memory, or asking for an impossible length, is passed on to
        // the caller and not reported as a failed procedure.
        throw;
    } catch (const std::length_error&) {
        throw;
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) return refusePlainStatement(state, kTitleApplication, kSubProgramFailed);
    return true;
}

// Differs from the two statements below in the procedure and in spelling the factor's place as
// "second", where they use "2nd".
bool solveStreamOrder(CalcState& state, const std::string& /*expression*/) {
    return solveStreamStatement(state, "STREAMORDER", "second", streamOrder);
}

bool solveStreamMag(CalcState& state, const std::string& /*expression*/) {
    return solveStreamStatement(state, "STREAMMAG", "2nd", streamMagnitude);
}

bool solveStreamClass(CalcState& state, const std::string& /*expression*/) {
    return solveStreamStatement(state, "STREAMCLASS", "2nd", streamLinkClass);
}

// Close to the stream statements but without the report switch, so it has four components and
// cannot share solveStreamStatement. Its procedure also takes its arguments without that switch.
bool solveLinkIndex(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "LINKINDEX";
    if (state.statement.references.size() != 4)
        return refuseStatement(state, wrongComponentCount(keyword));
    float factor = 1.0f;
    float streamValue = 0.0f;
    if (!imageComponent(state, 0, "first", keyword) ||
        !factorComponent(state, 1, "second", keyword, factor) ||
        !imageComponent(state, 2, "third", keyword) ||
        !numberComponent(state, 3, "fourth", keyword, streamValue))
        return false;
    return runStatementProcedure(
        state, keyword, {0, 2}, [&](const std::vector<fs::path>& images, fs::path& output) {
            return streamLinkIndex(images[0], images[1], output, streamValue, factor);
        });
}

// Three components suffice without a mask; five are needed with one. The switch in the third
// component decides which, so the count alone cannot settle it.
bool solveFlowLength(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "FLOWLENGTH";
    const std::size_t count = state.statement.references.size();
    if (count != 3 && count != 5) return refuseStatement(state, wrongComponentCount(keyword));
    float factor = 1.0f;
    bool useMask = false;
    if (!imageComponent(state, 0, "first", keyword) ||
        !factorComponent(state, 1, "second", keyword, factor) ||
        !booleanComponent(state, 2, "3rd", keyword, useMask))
        return false;
    // Without the mask its two components, when written, are not read.
    if (!useMask)
        return runStatementProcedure(
            state, keyword, {0}, [&](const std::vector<fs::path>& images, fs::path& output) {
                // The empty path and -99999 merely fill the mask parameters; the false before the
                // number says that no mask is in use. A statement with five components and false
                // ends up here too, even if its last two are malformed.
                return downslopeFlowLength(images[0], output, fs::path(), factor, false, -99999.0f);
            });
    float maskValue = 0.0f;
    // A mask was asked for but its components are absent. This is reported as a missing image in
    // fourth place, not as a wrong count, and it must precede the reads of components 3 and 4.
    if (count == 3)
        return refuseStatement(state, statementSyntaxMessage("Expected image", "4th", keyword));
    if (!imageComponent(state, 3, "4th", keyword) ||
        !numberComponent(state, 4, "5th", keyword, maskValue))
        return false;
    // Components 0 and 3 are packed into the vector, so the mask image is images[1].
    return runStatementProcedure(
        state, keyword, {0, 3}, [&](const std::vector<fs::path>& images, fs::path& output) {
            return downslopeFlowLength(images[0], output, images[1], factor, true, maskValue);
        });
}

// The DEM comes first, then the factor, then the image of seed cells. The checks run in that order
// and stop at the first failure.
bool solveWatershed(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "WATERSHED";
    if (state.statement.references.size() != 3)
        return refuseStatement(state, wrongComponentCount(keyword));
    float factor = 1.0f;
    if (!imageComponent(state, 0, "first", keyword) ||
        !factorComponent(state, 1, "second", keyword, factor) ||
        !imageComponent(state, 2, "third", keyword))
        return false;
    return runStatementProcedure(
        state, keyword, {0, 2}, [&](const std::vector<fs::path>& images, fs::path& output) {
            // The factor stands between the two images and the output comes last, unlike in the
            // stream procedures, where the output follows the images and the factor ends the list.
            return watershedFromSeeds(images[0], factor, images[1], output);
        });
}

}  // namespace kuv
