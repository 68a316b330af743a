#pragma once
// Function statements: a keyword and a bracketed list of components, such
// as DEPFILL('dem',1,true), handed to a procedure that reads its image
// operands from files and writes its result as an image file.
//
// The evaluator's last section finds the first keyword of the table (in the
// table's order, as a whole keyword: the AREA( at the end of CONTAREA( is
// none) and calls the procedure registered for it. Before the call the run
// fills state.statement: the component numbers and texts, and a scratch
// header path in the scratch folder for the result. A procedure checks
// its components, resolves its image components with statementImage(), runs
// its analysis procedure on that output path and returns true once the
// result is written; when it refuses it has shown its message. The run then
// replaces the call by the new component in both expressions, keeps the
// scratch pair as that component's image and advances componentCount.
//
// CROSSTAB, IF and RECLASS are computed in memory instead: their inline
// procedure returns the result grid, which the run stores like an
// operator's result, writing no scratch pair. Every procedure first checks
// its exact number of components.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "calculator/bedmas.h"
#include "calculator/calc_state.h"

namespace kuv {

using StatementProcedure = bool (*)(CalcState& state, const std::string& expression);

// An inline statement computes its result in memory over the run's grid and
// returns it; the dispatch stores it like an operator's result, so that
// CROSSTAB('a','b')*2 writes no scratch pair. Null once it has refused.
using InlineProcedure = std::shared_ptr<CalcGrid> (*)(CalcState& state,
                                                      const std::string& expression);

struct StatementEntry {
    const char* keyword;           // without its bracket
    StatementProcedure procedure;  // null: the statement is not available yet
    // Set instead of `procedure` for the statements computed in memory.
    InlineProcedure inlineProcedure = nullptr;
    bool available() const { return procedure != nullptr || inlineProcedure != nullptr; }
};

// The 29 statement keywords in the order they are tried, each with the
// procedure registered for it.
const std::array<StatementEntry, 29>& statementTable();

// The evaluator's statement section. A call of a statement without a
// procedure is refused with "The '<keyword>' statement is not available.".
// One procedure runs per round; after a statement the end test still
// applies, so a statement that is the whole expression ends the rounds.
SectionResult statementSection(CalcState& state, std::string& expression);

// Where `keyword` followed by "(" stands in `expression` as a whole keyword
// (not the tail of a longer name), or npos.
std::size_t findWholeKeyword(const std::string& expression, const std::string& keyword);

// The folder of the run's scratch pairs and tables: the output's folder
// (which the run must be able to write anyway, and from which the result is
// renamed into place), or the working directory before an output is known.
std::filesystem::path scratchFolder(const CalcState& state);
// A new scratch name in the scratch folder, `base` with a unique suffix and
// `extension` ("xTmp3_0b41e2.dep"), held for the run (CalcState::scratchStems)
// so that no other run takes it for a leftover; empty when none was found.
std::filesystem::path newScratchName(CalcState& state, const std::string& base,
                                     const std::string& extension);
// The bases of the run's scratch names: "xTmp" and a component number,
// "xTmpCheck" (the scratch folder's write test) and "xTmpTable".
bool isCalculatorScratchBase(std::string_view base);
// Whether a file can be made in the scratch folder, tested once a run before
// the first scratch pair is written. A folder that cannot be written is
// refused by name ("The folder <path> cannot be written."), calcOK false.
bool scratchFolderWritable(CalcState& state);

// Whether component `index` (from 0) of the statement is an image: its text
// holds an apostrophe.
bool statementIsImage(const CalcState& state, std::size_t index);
// The header path of image component `index`: an input image gives its own
// path, a statement result its scratch pair; an intermediate held in memory
// is first written as a scratch pair. No value when the component is no
// image or its scratch pair cannot be written (that has been reported).
std::optional<std::filesystem::path> statementImage(CalcState& state, std::size_t index);

// A component text as a Boolean in the conversion form: true or false in
// any letter case, or a number, 0 being false and any other number true.
std::optional<bool> conversionBoolean(const std::string& text);

// The statements built so far.
bool solveDepFill(CalcState& state, const std::string& expression);
bool solveContArea(CalcState& state, const std::string& expression);
bool solveSlope(CalcState& state, const std::string& expression);
bool solveAspect(CalcState& state, const std::string& expression);
bool solveShadedRelief(CalcState& state, const std::string& expression);
bool solvePlanCurv(CalcState& state, const std::string& expression);
bool solveProfCurv(CalcState& state, const std::string& expression);
bool solveTanCurv(CalcState& state, const std::string& expression);
bool solveSlopeD8(CalcState& state, const std::string& expression);
bool solveDeriveNet(CalcState& state, const std::string& expression);
bool solveStreamOrder(CalcState& state, const std::string& expression);
bool solveStreamMag(CalcState& state, const std::string& expression);
bool solveStreamClass(CalcState& state, const std::string& expression);
bool solveLinkIndex(CalcState& state, const std::string& expression);
bool solveFlowLength(CalcState& state, const std::string& expression);
bool solveWatershed(CalcState& state, const std::string& expression);

// The inline statements (calc_statements_inline.cpp).
std::shared_ptr<CalcGrid> solveCrosstab(CalcState& state, const std::string& expression);
std::shared_ptr<CalcGrid> solveIf(CalcState& state, const std::string& expression);
std::shared_ptr<CalcGrid> solveReclass(CalcState& state, const std::string& expression);

// The statistics, patch, spread and filter statements
// (calc_statements_analysis.cpp).
bool solveRandom(CalcState& state, const std::string& expression);
bool solveNeighbourPatch(CalcState& state, const std::string& expression);
bool solvePerimeter(CalcState& state, const std::string& expression);
bool solveArea(CalcState& state, const std::string& expression);
bool solveClump(CalcState& state, const std::string& expression);
bool solveSpread(CalcState& state, const std::string& expression);
bool solveFilter(CalcState& state, const std::string& expression);
bool solveZScore(CalcState& state, const std::string& expression);
bool solveExtractStats(CalcState& state, const std::string& expression);
bool solveStretch(CalcState& state, const std::string& expression);

}  // namespace kuv
