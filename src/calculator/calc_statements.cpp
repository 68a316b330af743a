/*
 * Finds a function statement in the expression, performs it and puts its result in place of the
 * call. statementSection handles at most one statement per call: it fills state.statement, which
 * the procedures and statementImage read, then either stores a grid computed in memory or checks
 * and registers the image pair a procedure wrote. Scratch names come from newScratchName, which
 * keeps each one reserved in state.scratchStems, while state.scratchPairs lists the files to
 * remove. Both must be kept in step when a statement fails or an output name changes.
 */
#include "calculator/calc_statements.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>

#include "calculator/bedmas_frame.h"
#include "calculator/calc_images.h"
#include "calculator/calc_statement_checks.h"
#include "calculator/calc_text.h"
#include "raster/image_header.h"
#include "raster/scratch_files.h"
#include "raster/tool_input.h"
#include "settings/working_directory.h"

namespace kuv {

namespace fs = std::filesystem;

// The order of the rows decides which statement runs first, wherever the calls stand in the
// expression: with a SLOPE call before an IF call, the IF is performed first. The array size must
// change with the number of rows.
const std::array<StatementEntry, 29>& statementTable() {
    // A statement becomes available by registering its procedure here.
    static const std::array<StatementEntry, 29> table = {{
        {"CROSSTAB", nullptr, solveCrosstab},
        {"IF", nullptr, solveIf},
        {"RECLASS", nullptr, solveReclass},
        {"RANDOM", solveRandom},
        {"NEIGHBOURPATCH", solveNeighbourPatch},
        {"PERIMETER", solvePerimeter},
        {"CLUMP", solveClump},
        {"SLOPE", solveSlope},
        {"ASPECT", solveAspect},
        {"SHADEDRELIEF", solveShadedRelief},
        {"PLANCURV", solvePlanCurv},
        {"PROFCURV", solveProfCurv},
        {"TANCURV", solveTanCurv},
        {"SLOPED8", solveSlopeD8},
        {"SPREAD", solveSpread},
        {"DERIVENET", solveDeriveNet},
        {"DEPFILL", solveDepFill},
        {"CONTAREA", solveContArea},
        {"STREAMORDER", solveStreamOrder},
        {"STREAMMAG", solveStreamMag},
        {"STRETCH", solveStretch},
        {"AREA", solveArea},
        {"FLOWLENGTH", solveFlowLength},
        {"LINKINDEX", solveLinkIndex},
        {"ZSCORE", solveZScore},
        {"STREAMCLASS", solveStreamClass},
        {"FILTER", solveFilter},
        {"EXTRACTSTATS", solveExtractStats},
        {"WATERSHED", solveWatershed},
    }};
    return table;
}

std::size_t findWholeKeyword(const std::string& expression, const std::string& keyword) {
    const std::string opener = keyword + "(";
    for (std::size_t p = expression.find(opener); p != std::string::npos;
         p = expression.find(opener, p + 1)) {
        if (p == 0) return p;
        const unsigned char before = static_cast<unsigned char>(expression[p - 1]);
        // A hit inside a longer name is passed over and the search goes on one character later. In
        // "CONTAREA(" the keyword AREA is found at 4, but the T before it rules it out; in
        // "2*AREA(" it is found at 2 after a star and accepted.
        if (!std::isalnum(before) && before != '_') return p;
    }
    return std::string::npos;
}

namespace {

// Component numbers start at 1. A number outside the list gives an empty text, which keeps `texts`
// as long as `references`.
std::string componentTextOf(const CalcState& state, std::int32_t k) {
    if (k < 1 || static_cast<std::size_t>(k) > state.components.size()) return {};
    return state.components[static_cast<std::size_t>(k) - 1];
}

// Records a scratch pair for removal at the end of the run.
void keepScratch(CalcState& state, const fs::path& header) {
    // A name is often recorded twice, before the write and again after it, so a path already
    // listed is not added again.
    if (std::find(state.scratchPairs.begin(), state.scratchPairs.end(), header) ==
        state.scratchPairs.end())
        state.scratchPairs.push_back(header);
}

void removePair(const fs::path& header) {
    // The error code overload keeps a missing file from throwing, as when a procedure failed
    // before writing anything.
    std::error_code ec;
    fs::remove(header, ec);
    fs::remove(dataPathOf(header), ec);
}

// Lets the scratch name `path` go before the run's end (its statement
// failed): its files and its lock file are removed.
void releaseScratchName(CalcState& state, const fs::path& path) {
    std::erase_if(state.scratchStems, [&](const auto& stem) { return stem->path() == path; });
}

}  // namespace

SectionResult statementSection(CalcState& state, std::string& expression) {
    for (const StatementEntry& entry : statementTable()) {
        const std::string keyword = entry.keyword;
        const std::size_t at = findWholeKeyword(expression, keyword);
        if (at == std::string::npos) continue;
        if (!entry.available())
            return refuseOperation(state, "The '" + keyword + "' statement is not available.");

        StatementCall call;
        call.keyword = keyword;
        // When no argument list can be read the procedure is still called, with no components, and
        // its own count test has to refuse.
        if (const auto arguments = callArguments(expression, at, keyword.size()))
            call.references = *arguments;
        for (std::int32_t k : call.references) call.texts.push_back(componentTextOf(state, k));

        if (entry.inlineProcedure) {
            state.statement = std::move(call);
            std::shared_ptr<CalcGrid> cells = entry.inlineProcedure(state, expression);
            // Null means the procedure has refused, so nothing is stored and the expression is
            // left as it was.
            if (!cells) {
                state.calcOK = false;
                return SectionResult::Left;
            }
            storeImageResult(state, expression, callText(keyword, state.statement.references),
                             std::move(cells));
            return SectionResult::Statement;
        }

        if (!scratchFolderWritable(state)) return SectionResult::Left;
        // The name carries the number the result will receive: with componentCount 4 the base is
        // "xTmp4".
        call.output = newScratchName(state, "xTmp" + std::to_string(state.componentCount), ".dep");
        keepScratch(state, call.output);
        // Kept apart because the procedure may replace state.statement.output, while the
        // reservation can only be found under the name first given.
        const fs::path scratchName = call.output;
        state.statement = std::move(call);

        bool written = false;
        // Running out of memory is passed on to the caller instead of being reported as a problem
        // of the statement. These two handlers must stand before the general one, which would
        // otherwise catch both. Other exceptions become a refusal, shown only if calcOK is still
        // true, so that a procedure's own message is not followed by another.
        try {
            written = entry.procedure(state, expression);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::length_error&) {
            throw;
        } catch (const std::exception&) {
            written = false;
            if (state.calcOK) refuseOperation(state, unexpectedStatementProblem(keyword));
        }
        const fs::path output = state.statement.output;
        // Success is believed only if the header file exists; otherwise a later operation would be
        // given a path with nothing behind it.
        if (written && !fs::exists(output)) {
            written = false;
            refuseOperation(state, unexpectedStatementProblem(keyword));
        }
        if (!written) {
            state.calcOK = false;
            // The files go first and the reservation after them, so the name is not free while its
            // files may still exist.
            removePair(output);
            releaseScratchName(state, scratchName);
            return SectionResult::Left;
        }
        // The procedure may have written under a corrected name.
        keepScratch(state, output);
        storeStatementResult(state, expression, callText(keyword, state.statement.references),
                             output);
        return SectionResult::Statement;
    }
    return SectionResult::NotFound;
}

fs::path newScratchName(CalcState& state, const std::string& base, const std::string& extension) {
    // The stem is stored in the state before its path is returned, because the name is reserved
    // only as long as the stem lives.
    state.scratchStems.push_back(
        std::make_shared<const ScratchStem>(scratchFolder(state), base, extension));
    return state.scratchStems.back()->path();
}

bool isCalculatorScratchBase(std::string_view base) {
    if (base == "xTmpCheck" || base == "xTmpTable") return true;
    // At least one character must follow "xTmp", and all that follow must be digits: "xTmp12" is
    // accepted, "xTmp" and "xTmp3a" are not.
    if (base.size() <= 4 || !base.starts_with("xTmp")) return false;
    return std::all_of(base.begin() + 4, base.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

fs::path scratchFolder(const CalcState& state) {
    return state.outputHeader.empty() ? state.workingDirectory : state.outputHeader.parent_path();
}

bool scratchFolderWritable(CalcState& state) {
    const fs::path folder = scratchFolder(state);
    // The remembered folder is compared with the present one, so the write test is repeated if the
    // scratch folder changes.
    if (!state.writableScratchFolder.empty() && state.writableScratchFolder == folder) return true;
    if (!folderIsWritable(folder, "xTmpCheck")) {
        refuseOperation(state, folderNotWritableText(folder));
        return false;
    }
    state.writableScratchFolder = folder;
    return true;
}

bool statementIsImage(const CalcState& state, std::size_t index) {
    const StatementCall& call = state.statement;
    // An index past the end counts as no image, which lets callers ask about a component that was
    // not given.
    return index < call.texts.size() && call.texts[index].find('\'') != std::string::npos;
}

std::optional<fs::path> statementImage(CalcState& state, std::size_t index) {
    if (!statementIsImage(state, index)) return std::nullopt;
    const std::int32_t k = state.statement.references[index];
    // Results are looked up by component number before the text is taken as a file name: first
    // pairs already on disk, then grids in memory, which have to be written out for the procedure
    // to read.
    if (const auto it = state.statementResults.find(k); it != state.statementResults.end())
        return it->second;
    if (const auto it = state.grids.find(k); it != state.grids.end()) {
        if (!scratchFolderWritable(state)) return std::nullopt;
        fs::path header = newScratchName(state, "xTmp" + std::to_string(k), ".dep");
        // Recorded before the write so that a pair left half written is removed too, and again
        // afterwards in case the writer changed `header`.
        keepScratch(state, header);
        if (!outputBinary2(state, *it->second, header, "float")) return std::nullopt;
        keepScratch(state, header);
        return header;
    }
    const std::string& text = state.statement.texts[index];
    // Strips the quotes around the name: 'dem' has 5 characters, so 3 are taken from position 1. A
    // text shorter than 2 gives an empty name, as the subtraction would wrap around.
    return calcImagePath(state, text.size() >= 2 ? text.substr(1, text.size() - 2) : "");
}

std::optional<bool> conversionBoolean(const std::string& text) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true") return true;
    if (lower == "false") return false;
    const std::optional<float> v = calcNumber(text);
    // NaN is the one value unequal to itself; without this test it would count as true, since it
    // also differs from 0. So "0" is false, "0.5" and "-1" are true, and "nan" has no value.
    if (!v || *v != *v) return std::nullopt;
    return *v != 0.0f;
}

}  // namespace kuv
