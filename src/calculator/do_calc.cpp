#include "calculator/do_calc.h"

#include <string>
#include <string_view>
#include <system_error>

#include "calculator/bedmas.h"
#include "calculator/calc_images.h"
#include "calculator/calc_statements.h"
#include "calculator/calc_text.h"
#include "calculator/find_components.h"
#include "calculator/find_subexpress.h"
#include "calculator/normalise_expression.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/run_outputs.h"
#include "raster/scratch_files.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr int kRoundLimit = 100;
constexpr std::string_view kOutputNameCharacters = "+-*/()'";

// Refuses the run: the message, the status cleared; the boxes keep their text.
bool refuseRun(const std::string& text) {
    refuse(kTitleError, text);
    host().clearStatus();
    return false;
}

// The output header path: the trimmed name under the working directory
// with ".dep" appended unless present. No value for a name that would leave
// the working directory (an absolute path or a ".." component).
std::optional<fs::path> outputHeaderPath(const CalcState& state, const std::string& name) {
    const fs::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return std::nullopt;
    for (const fs::path& part : p)
        if (part == "..") return std::nullopt;
    fs::path header = state.workingDirectory / p;
    if (!hasExtension(header, ".dep")) header = fs::path(header.string() + ".dep");
    return header;
}

// The first bracket or apostrophe message that applies, or empty. Only the
// text outside names is counted.
std::string bracketMessage(const std::string& expression) {
    const std::vector<bool> inside = insideNames(expression);
    int opens = 0, closes = 0, apostrophes = 0, depth = 0;
    bool closedTooEarly = false;
    for (std::size_t i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        if (c == '\'') ++apostrophes;
        if (inside[i]) continue;
        if (c == '(') {
            ++opens;
            ++depth;
        } else if (c == ')') {
            ++closes;
            if (depth == 0) closedTooEarly = true;
            if (depth > 0) --depth;
        }
    }
    if (opens > closes) return "Expected ).";
    if (opens < closes || closedTooEarly) return "Expected (.";
    if (apostrophes % 2 != 0) return "Expected '.";
    return {};
}

// Whether the image's header is usable and its data file holds every cell.
bool imageReadable(const fs::path& header, ImageHeader& h) {
    if (!readHeader(header, h)) return false;
    std::error_code ec;
    const fs::path data = dataPathOf(header);
    if (!fs::is_regular_file(data, ec)) return false;
    const auto size = fs::file_size(data, ec);
    return !ec && size >= 4ull * static_cast<unsigned long long>(h.rows) *
                              static_cast<unsigned long long>(h.cols);
}

// The image check: every name between apostrophes is an image of the same
// rows, columns and cell size; the run's size and georeference are those of
// the last one. A missing or unreadable image selects its name in the box as
// the user typed it.
bool checkImages(CalcState& state, CalcUi& ui) {
    state.calcRows = state.calcCols = 0;
    state.calcGridRes = 0.0f;
    const std::vector<NameSpan> names = namesBetweenApostrophes(state.normalisedExpression);
    const std::vector<NameSpan> typed = namesBetweenApostrophes(ui.expressionText());
    auto selectName = [&](std::size_t n) {
        const NameSpan& span = n < typed.size() ? typed[n] : names[n];
        ui.selectExpression(static_cast<int>(span.start), static_cast<int>(span.name.size()));
        ui.setFocus(CalcBox::Expression);
    };
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::int32_t rows = state.calcRows, cols = state.calcCols;
        const float res = state.calcGridRes;
        const fs::path header = calcImagePath(state, names[n].name);
        if (!fileExists(header)) {
            refuse(kTitleError, kImageFileMissing);
            selectName(n);
            host().clearStatus();
            return false;
        }
        ImageHeader h;
        if (!imageReadable(header, h)) {
            host().message(MessageIcon::None, kTitleError, kFileNotRead);
            selectName(n);
            host().clearStatus();
            return false;
        }
        state.calcCols = h.cols;
        state.calcRows = h.rows;
        state.calcNorth = h.north;
        state.calcSouth = h.south;
        state.calcEast = h.east;
        state.calcWest = h.west;
        state.calcGridRes = h.gridRes;
        if (n > 0 && (state.calcRows != rows || state.calcCols != cols || state.calcGridRes != res))
            return refuseRun("Image rows, columns, or resolution do not match");
    }
    if (names.empty()) return refuseRun("No images have been specified.");
    return true;
}

// The rounds. True when they ended with the expression reduced.
bool evaluate(CalcState& state, CalcUi& ui) {
    state.notDone = 1;
    for (int round = 1;; ++round) {
        const std::string before = state.componentExpression;
        state.calcOK = true;
        findSubExpress(state, state.componentExpression);
        if (state.calcOK && state.reBracket == 1) findSubExpress(state, state.componentExpression);
        if (state.calcOK) bedmas(state, state.subExpression);

        if (round >= kRoundLimit) {
            refuse(kTitleError, kExpressionError);
            ui.setExpressionText("");
            return false;
        }
        if (!state.calcOK) return false;
        if (state.notDone == 0) return true;
        // A round that changed nothing would repeat itself until the limit.
        if (state.componentExpression == before) {
            refuse(kTitleError, kExpressionError);
            state.calcOK = false;
            return false;
        }
        host().processEvents();
    }
}

// The text tables of the run's statements (EXTRACTSTATS), moved beside the
// written output under its name with ".txt": a later table replaces an
// earlier one, and an old table stays as it was until the run succeeds.
bool placeTables(CalcState& state, const fs::path& outHeader, RunOutputs& outputs) {
    const fs::path table = fs::path(outHeader).replace_extension(".txt");
    for (const fs::path& pending : state.pendingTables) {
        if (!outputs.recordFile(table)) return refuse(kTitleError, fileNotWrittenText(table));
        std::error_code ec;
        fs::rename(pending, table, ec);
        if (ec) return refuse(kTitleError, fileNotWrittenText(table));
    }
    state.pendingTables.clear();
    return true;
}

// The finish: the name check, then the result written as the output pair
// and its tables, as one step: a table that cannot take its place puts
// back the image the output replaced.
bool finish(CalcState& state, fs::path outHeader) {
    RunOutputs outputs;
    checkOutputName(outHeader, kOutputNameCharacters);
    const std::int32_t n = state.componentCount - 1;
    // A statement's result is its scratch pair, renamed into place, so the
    // output carries the header its procedure wrote.
    bool written = false;
    if (const auto pair = state.statementResults.find(n); pair != state.statementResults.end()) {
        written = detail::renameImagePair(pair->second, outHeader);
        if (!written) detail::reportWriteFailure(outHeader);
    } else {
        const auto result = state.grids.find(n);
        if (result == state.grids.end())
            return refuse(kTitleError,
                          "The expression holds no operation. No output image has been written.");
        written = outputBinary2(state, *result->second, outHeader, "float");
    }
    if (!written || !placeTables(state, outHeader, outputs)) return false;
    outputs.keep();
    return true;
}

struct CalcRunScope {
    CalcState& state;
    explicit CalcRunScope(CalcState& s) : state(s) { state.running = true; }
    ~CalcRunScope() {
        state.running = false;
        state.grids.clear();
        state.sharedImages.clear();
        // Every scratch pair a statement wrote or was handed, whatever way
        // the run ended; the result's pair has already been renamed away.
        for (const fs::path& header : state.scratchPairs) {
            std::error_code ec;
            fs::remove(header, ec);
            fs::remove(dataPathOf(header), ec);
        }
        state.scratchPairs.clear();
        state.writableScratchFolder.clear();
        state.statementResults.clear();
        for (const fs::path& table : state.pendingTables) {
            std::error_code ec;
            fs::remove(table, ec);
        }
        state.pendingTables.clear();
        state.scratchStems.clear();
        state.outputHeader.clear();
    }
};

}  // namespace

bool doCalc(CalcState& state, CalcUi& ui) {
    if (state.running) return false;
    CalcRunScope guard(state);

    host().setStatus("Running: Raster Modeller");
    state.workingDirectory = host().workingDirectory();
    state.normalisedExpression.clear();
    state.componentExpression.clear();
    state.sharedImages.clear();
    state.imageReads = 0;

    const std::string outputName = trimmed(ui.outputText());
    if (outputName.empty()) return refuseRun("Output file unspecified");
    const std::optional<fs::path> outHeader = outputHeaderPath(state, outputName);
    if (!outHeader)
        return refuseRun(
            "The output image must be in the working directory or one of its folders.");

    state.outputHeader = *outHeader;
    state.pendingTables.clear();
    // What a killed run left in the scratch folder goes before this run
    // makes its own.
    sweepScratchStems(scratchFolder(state), isCalculatorScratchBase);

    state.normalisedExpression = normaliseExpression(ui.expressionText());
    if (const std::string message = bracketMessage(state.normalisedExpression); !message.empty()) {
        refuseRun(message);
        ui.setFocus(CalcBox::Expression);
        return false;
    }
    if (!checkImages(state, ui)) return false;

    findComponents(state);
    bool written = false;
    try {
        written = evaluate(state, ui) && finish(state, *outHeader);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
    } catch (const std::length_error&) {
        showOutOfMemory();
    }

    ui.setOutputText("");
    host().clearStatus();
    return written;
}

}  // namespace kuv
