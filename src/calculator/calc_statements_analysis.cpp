// RANDOM, NEIGHBOURPATCH, PERIMETER, AREA, CLUMP, SPREAD, FILTER, ZSCORE,
// EXTRACTSTATS and STRETCH: statements that hand their image operands to
// the statistics, patch, spread and filter procedures the tool dialogs run.
// Each checks its exact number of components first, then the kind of each
// component in order, and refuses at the first test that fails; a
// procedure that returns false has shown its own message and is followed
// by the statement's, except where ZSCORE and STRETCH refuse an image
// without spread of values or with a NaN or infinite cell, and where
// EXTRACTSTATS finds a header changed since it was checked: that reason
// stands alone.
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

#include "analysis/run_clump.h"
#include "analysis/run_extract.h"
#include "analysis/run_filter.h"
#include "analysis/run_pattern_analysis.h"
#include "analysis/run_random.h"
#include "analysis/run_spread.h"
#include "analysis/run_stretch.h"
#include "analysis/run_zscores.h"
#include "calculator/bedmas_frame.h"
#include "calculator/calc_statement_checks.h"
#include "calculator/calc_statement_components.h"
#include "calculator/calc_statements.h"
#include "calculator/calc_text.h"
#include "raster/atomic_file.h"
#include "raster/file_tests.h"
#include "raster/message_texts.h"
#include "raster/rounding.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

using Images = std::vector<fs::path>;

// A Boolean in the word form: "true", "True", "TRUE", "false", "False" or
// "FALSE", exactly.
std::optional<bool> wordBoolean(const std::string& text) {
    // A mixed spelling such as "tRUE", or a digit such as "1", matches neither list and gives no
    // value, so a caller can tell a wrong word from a plain false.
    for (const char* word : {"true", "True", "TRUE"})
        if (text == word) return true;
    for (const char* word : {"false", "False", "FALSE"})
        if (text == word) return false;
    return std::nullopt;
}

// Compares exactly, letter case included, so a caller has to list each spelling it accepts;
// "uniForm" is refused where "uniform", "Uniform" and "UNIFORM" are listed.
bool isOneOf(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text == word) return true;
    return false;
}

// The texts of a patch statement: its keyword for the count, the names its
// three messages give it and the patch analysis mode it runs.
struct PatchStatement {
    // Goes into the wrong-count message; the other names are kept apart from it because a
    // statement may spell itself differently from one message to the next.
    const char* keyword;
    const char* imageName;
    const char* booleanName;
    const char* failureName;
    // Handed to patternAnalysis as it stands, so it must be a mode name that procedure knows; it
    // is not shown in the statement's own refusals.
    const char* mode;
};

// Shared body of NEIGHBOURPATCH, PERIMETER and AREA, which differ in their texts and mode alone.
// The count is tested before anything else because texts[1] is read further down without a bounds
// test of its own.
bool solvePatch(CalcState& state, const PatchStatement& patch) {
    const StatementCall& call = state.statement;
    if (call.references.size() != 2)
        return refuseStatement(state, wrongComponentCount(patch.keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state,
                               statementSyntaxMessage("Expected image", "first", patch.imageName));
    // An empty optional means that the word was not recognised. Testing the optional rather than
    // its value keeps a valid "false" from being refused.
    const std::optional<bool> textOutput = wordBoolean(call.texts[1]);
    if (!textOutput)
        return refuseStatement(
            state, statementSyntaxMessage("Expected true or false", "second", patch.booleanName));
    // The list {0} picks the components whose images reach the procedure, so in[0] is the
    // statement's first component. The switch in the second component is not an image and travels
    // through the capture instead.
    return runStatementProcedure(
        state, patch.failureName, {0}, [&](const Images& in, fs::path& out) {
            return patternAnalysis(in[0], out, patch.mode, true, *textOutput);
        });
}

// Component `index` as a number, in single precision.
std::optional<float> numberOf(const StatementCall& call, std::size_t index) {
    // The index is not tested here, so the caller must have checked the number of components
    // first. An empty result means the text gave no number; zero is a valid result, so callers
    // test the optional and not the value.
    return calcNumber(call.texts[index]);
}

}  // namespace

// RANDOM takes five components: an image, the distribution word and three numbers. The count
// message spells the keyword in capitals, while the syntax messages and the procedure's failure
// use the lower-case form.
bool solveRandom(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "random";
    const StatementCall& call = state.statement;
    if (call.references.size() != 5) return refuseStatement(state, wrongComponentCount("RANDOM"));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    // The accepted spellings are reduced to one lower-case word each, so generateRandomField has
    // just "uniform" or "normal" to tell apart.
    std::string distribution;
    if (isOneOf(call.texts[1], {"uniform", "Uniform", "UNIFORM"}))
        distribution = "uniform";
    else if (isOneOf(call.texts[1], {"normal", "Normal", "NORMAL"}))
        distribution = "normal";
    else
        return refuseStatement(
            state, statementSyntaxMessage("Expected normal or uniform", "second", keyword));
    float values[3] = {};
    static const char* const kPlaces[] = {"third", "fourth", "five"};
    // The numbers sit after the image and the word, hence i + 2: i = 0 reads texts[2], the third
    // component, and i = 2 reads texts[4], the last. The loop stops at the first text that is no
    // number, so the message names the earliest bad one.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<float> v = numberOf(call, i + 2);
        if (!v)
            return refuseStatement(
                state, statementSyntaxMessage("Expected numeric value", kPlaces[i], keyword));
        values[i] = *v;
    }
    // The three numbers are passed in the order they were written; the last one is widened to
    // double for the procedure's parameter.
    return runStatementProcedure(state, keyword, {0}, [&](const Images& in, fs::path& out) {
        return generateRandomField(in[0], out, distribution, values[0], values[1],
                                   static_cast<double>(values[2]));
    });
}

// The braces fill PatchStatement in the order its fields are declared, so reordering those fields
// would silently swap texts here and in the two statements below. The temporary lives until
// solvePatch returns, which keeps the reference valid during the run.
bool solveNeighbourPatch(CalcState& state, const std::string& /*expression*/) {
    return solvePatch(state, {"NEIGHBOURPATCH", "neighbourPatch", "neighbourPatch",
                              "neighbourPatch", "dominant neighbour"});
}

// The syntax messages use the lower-case name and the failure message the capitals, which is why
// the structure holds them separately.
bool solvePerimeter(CalcState& state, const std::string& /*expression*/) {
    return solvePatch(state, {"PERIMETER", "perimeter", "perimeter", "PERIMETER", "perimeter"});
}

bool solveArea(CalcState& state, const std::string& /*expression*/) {
    return solvePatch(state, {"AREA", "AREA", "AREA", "AREA", "area"});
}

// Like the patch statements, an image and a word Boolean, but it runs clump rather than
// patternAnalysis. The failure message gets the lower-case name, so the keyword constant is not
// reused for it.
bool solveClump(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "CLUMP";
    const StatementCall& call = state.statement;
    if (call.references.size() != 2) return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    // Read with wordBoolean, so the three spellings each of true and false are taken and other
    // texts are refused as the second component.
    const std::optional<bool> diagonals = wordBoolean(call.texts[1]);
    if (!diagonals)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected true or false", "second", keyword));
    return runStatementProcedure(state, "clump", {0}, [&](const Images& in, fs::path& out) {
        return clump(in[0], out, *diagonals);
    });
}

// The second component is optional and its presence alone switches friction on. The steps of
// runStatementProcedure are spelled out here because the friction file has to be tested between
// getting the image paths and starting the run.
bool solveSpread(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "SPREAD";
    const StatementCall& call = state.statement;
    const std::size_t count = call.references.size();
    if (count != 1 && count != 2) return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    const bool useFriction = count == 2;
    // The count is part of the condition so that a one-component statement does not ask about a
    // component that does not exist.
    if (useFriction && !statementIsImage(state, 1))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "second", keyword));
    Images images;
    // The paths come back in the order of the list, so images[1] exists only when friction is
    // used. A failure returns at once without a further message from here.
    if (!statementImages(state,
                         useFriction ? std::initializer_list<std::size_t>{0, 1}
                                     : std::initializer_list<std::size_t>{0},
                         images))
        return false;
    // Without friction the path stays empty, and spreadDistance is told through useFriction not to
    // expect one.
    const fs::path friction = useFriction ? images[1] : fs::path();
    // Tested before the output is started, so a missing friction image gives this specific text
    // instead of the unexpected-problem message that a failed run would bring.
    if (useFriction && !fileExists(friction))
        return refusePlainStatement(state, kTitleError, "Friction file does not exist");
    return runOnStatementOutput(state, unexpectedStatementProblem(keyword), [&](fs::path& out) {
        return spreadDistance(images[0], out, useFriction, friction);
    });
}

// The first and third components are checked here. The second and fourth go to filterImage as
// written, so a word it does not accept surfaces as a failed run rather than as a syntax message.
bool solveFilter(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "FILTER";
    const StatementCall& call = state.statement;
    if (call.references.size() != 4) return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    // NaN needs its own test: it compares false with both bounds below, so it would pass them and
    // reach the conversion to int, which is undefined for it.
    const std::optional<float> size = numberOf(call, 2);
    if (!size || std::isnan(*size))
        return refuseStatement(state,
                               statementSyntaxMessage("Expected numeric value", "3rd", keyword));
    // Rounded half to even and at least 3. A window wider than the image
    // adds no cell, so the largest size is the one the filter engine takes
    // for the run's images; the bound is tested before the size becomes a
    // whole number, so that no size overflows.
    double rounded = nearestEven(static_cast<double>(*size));
    if (rounded < 3.0) rounded = 3.0;
    // The bound depends on the rows and columns of the run, so the same statement can be accepted
    // for a large image and refused for a small one; the message quotes the bound that applied.
    const int largest = maxFilterSize(state.calcRows, state.calcCols);
    if (rounded > static_cast<double>(largest))
        return refuseStatement(state, statementSyntaxMessage("Expected a filter size of at most " +
                                                                 std::to_string(largest),
                                                             "3rd", keyword));
    // The value now lies between 3 and an int, so the conversion is exact and cannot overflow.
    const int filterSize = static_cast<int>(rounded);
    return runStatementProcedure(state, keyword, {0}, [&](const Images& in, fs::path& out) {
        return filterImage(in[0], out, call.texts[1], filterSize, call.texts[3]);
    });
}

// Uses the variant with a reason flag: convertToZScores receives its address and can mark a
// refusal it has already explained, so that the general failure text does not follow it.
bool solveZScore(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "ZSCORE";
    const StatementCall& call = state.statement;
    if (call.references.size() != 1) return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    return runStatementProcedureWithReason(state, keyword, {0},
                                           [&](const Images& in, fs::path& out, bool& reason) {
                                               return convertToZScores(in[0], out, &reason);
                                           });
}

bool solveExtractStats(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "EXTRACTSTATS";
    const StatementCall& call = state.statement;
    const std::size_t count = call.references.size();
    // The third component decides how many there must be, so it is read before the count is
    // settled; the count >= 3 test comes first to keep texts[2] within bounds.
    const bool percentile =
        count >= 3 && isOneOf(call.texts[2], {"percentile", "Percentile", "PERCENTILE"});
    // A percentile needs a sixth component for its value and the other statistics must not have
    // one. "percentile" with five components is therefore refused for its count, before any image
    // is looked at.
    if (count != (percentile ? 6u : 5u))
        return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    if (!statementIsImage(state, 1))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "second", keyword));
    // Passed on in the spelling the user wrote, not reduced to one form. Apart from "all", which
    // is refused here, an unknown word is left for extractStats to judge.
    const std::string& statType = call.texts[2];
    if (isOneOf(statType, {"all", "All", "ALL"}))
        return refusePlainStatement(state, kTitleError,
                                    "Statistic type not recognized. Please check syntax.");
    // Uses conversionBoolean where the patch statements use wordBoolean, so the two sets of
    // accepted texts need not be the same; exchanging them could change which statements pass.
    const std::optional<bool> textOutput = conversionBoolean(call.texts[3]);
    if (!textOutput)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected true or false", "4th", keyword));
    const std::optional<float> background = numberOf(call, 4);
    if (!background)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected numeric value", "5th", keyword));
    float fraction = 0.0f;
    if (percentile) {
        const std::optional<float> p = numberOf(call, 5);
        if (!p)
            return refuseStatement(
                state, statementSyntaxMessage("Expected numeric value", "6th", keyword));
        // The percentage becomes a fraction and is clamped instead of refused: 25 gives 0.25, 150
        // gives 1 and -5 gives 0. For the other statistics it stays 0.
        fraction = *p > 100.0f ? 1.0f : *p < 0.0f ? 0.0f : *p / 100.0f;
    }
    Images images;
    if (!statementImages(state, {0, 1}, images)) return false;

    // The image is the statement's scratch pair. The text table is written
    // under a scratch name beside the run's output and moved to the
    // output's name with ".txt" once the run has written its output.
    const std::string output = state.statement.output.string();
    // Cuts the last four characters, so the output's name must end in a dot and a three-letter
    // extension; extractStats takes base names without one.
    const fs::path imageBase = output.substr(0, output.size() - 4);
    fs::path table;
    if (*textOutput) {
        // Left empty when no table is wanted, and the emptiness of this path is what the later
        // steps test.
        table = newScratchName(state, "xTmpTable", ".txt");
    }
    const std::string tableText = table.string();
    // The scratch name ends in ".txt", again four characters to cut. Without a table the image's
    // base is passed, so the argument is a usable path in both cases.
    const fs::path tableBase =
        table.empty() ? imageBase : fs::path(tableText.substr(0, tableText.size() - 4));
    // The output path the runner offers is left unnamed because the procedure writes to imageBase,
    // which was cut from that same output name.
    const bool written = runOnStatementOutputWithReason(
        state, unexpectedStatementProblem(keyword), [&](fs::path&, bool& reason) {
            return extractStats(images[0], images[1], imageBase, tableBase, statType, true,
                                *textOutput, *background, fraction, &reason);
        });
    // After a success the table is queued in pendingTables for its later move. After a failure it
    // is deleted, so no half-written scratch file stays beside the output.
    if (!table.empty()) {
        if (written) {
            state.pendingTables.push_back(table);
        } else {
            std::error_code ec;
            // The error_code form does not throw on a failed removal, so a table that was not
            // created, or cannot be deleted, does not replace the statement's own failure.
            fs::remove(table, ec);
        }
    }
    return written;
}

// The method word is looked up before the count is checked, since the count depends on it, but an
// unknown word is reported only after the count and the image have passed.
bool solveStretch(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "STRETCH";
    const StatementCall& call = state.statement;
    const std::size_t count = call.references.size();
    std::string method;
    if (count >= 2) {
        if (isOneOf(call.texts[1], {"linear", "Linear", "LINEAR"}))
            method = "linear";
        else if (isOneOf(call.texts[1], {"histo", "Histo", "HISTO"}))
            method = "histo";
        else if (isOneOf(call.texts[1],
                         {"linearSat", "LinearSat", "LINEARSAT", "Linearsat", "linearsat"}))
            method = "linear saturation";
    }
    const bool saturation = method == "linear saturation";
    // With a known method the count must be exact: 6 for linear saturation, 4 for the others. With
    // an unknown word either count passes, so that the message about the word can be shown. Fewer
    // than two components leave the method empty and fail here, which protects the reads below.
    const bool countFits =
        method.empty() ? (count == 4 || count == 6) : count == (saturation ? 6u : 4u);
    if (!countFits) return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    if (method.empty())
        return refuseStatement(state, statementSyntaxMessage("Expected linear, linearSat or histo",
                                                             "second", keyword));
    const std::optional<float> minimum = numberOf(call, 2);
    if (!minimum)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected numeric value", "third", keyword));
    const std::optional<float> maximum = numberOf(call, 3);
    if (!maximum)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected numeric value", "fourth", keyword));
    // These defaults go to contrastStretch unchanged for the two methods that have no fifth and
    // sixth component.
    float percent = 0.0f;
    bool includeZeros = false;
    if (saturation) {
        const std::optional<float> p = numberOf(call, 4);
        if (!p)
            return refuseStatement(
                state, statementSyntaxMessage("Expected numeric value", "5th", keyword));
        // texts[5] is within bounds because saturation has already forced the count to 6.
        const std::optional<bool> zeros = conversionBoolean(call.texts[5]);
        if (!zeros)
            return refuseStatement(
                state, statementSyntaxMessage("Expected true or false", "6th", keyword));
        percent = *p;
        includeZeros = *zeros;
    }
    return runStatementProcedureWithReason(
        state, keyword, {0}, [&](const Images& in, fs::path& out, bool& reason) {
            // The maximum goes before the minimum here, the reverse of their order in the
            // statement. Both are floats, so the compiler would not notice a swap.
            return contrastStretch(in[0], out, method, *maximum, *minimum, percent, includeZeros,
                                   &reason);
        });
}

}  // namespace kuv
