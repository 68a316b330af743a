// SLOPE, ASPECT, SHADEDRELIEF, PLANCURV, PROFCURV, TANCURV and SLOPED8: the
// terrain derivatives of a DEM operand, by the same procedures the terrain
// tools run.
#include <string>

#include "calculator/calc_statement_checks.h"
#include "calculator/calc_statement_components.h"
#include "calculator/calc_statements.h"
#include "raster/message_texts.h"
#include "terrain/run_derivatives.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

using FactorProcedure = bool (*)(const fs::path& dem, fs::path& output, double factor);

// The statements of one DEM and its conversion factor.
bool solveDemAndFactor(CalcState& state, const std::string& keyword, FactorProcedure procedure) {
    // The count comes first because the checks below address components by index: 0 is the DEM and
    // 1 the factor.
    if (state.statement.references.size() != 2)
        return refuseStatement(state, wrongComponentCount(keyword));
    float factor = 1.0f;
    // The || runs the checks in the order the components are written and stops at the first that
    // fails, so the factor is not looked at when the DEM is refused.
    if (!imageComponent(state, 0, "first", keyword) ||
        !factorComponent(state, 1, "second", keyword, factor))
        return false;
    // The list {0} picks the DEM, which the lambda receives as images[0]. The lambda holds factor
    // by reference, so it must run before this function returns; the float widens to double at the
    // call.
    return runStatementProcedure(state, keyword, {0},
                                 [&](const std::vector<fs::path>& images, fs::path& output) {
                                     return procedure(images[0], output, factor);
                                 });
}

// The spellings of SLOPE's unit word, and the word calcSlope takes.
std::string slopeUnits(const std::string& text) {
    // The match is exact: "Degree" passes, while "DeGrees" or a word with a blank beside it does
    // not. Every accepted spelling becomes the one lower-case word.
    for (const char* word : {"degrees", "Degrees", "DEGREES", "degree", "Degree", "DEGREE"})
        if (text == word) return "degrees";
    for (const char* word : {"percent", "Percent", "PERCENT"})
        if (text == word) return "percent";
    // Empty stands for an unknown word, and solveSlope turns it into a refusal.
    return {};
}

}  // namespace

// Works like solveDemAndFactor with a third component, the unit word, which its procedure takes as
// an extra argument and so does not fit FactorProcedure.
bool solveSlope(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "SLOPE";
    if (state.statement.references.size() != 3)
        return refuseStatement(state, wrongComponentCount(keyword));
    float factor = 1.0f;
    if (!imageComponent(state, 0, "first", keyword) ||
        !factorComponent(state, 1, "second", keyword, factor))
        return false;
    const std::string units = slopeUnits(state.statement.texts[2]);
    // The unit is settled before the procedure starts, so a misspelt word costs no computation.
    if (units.empty())
        return refuseStatement(
            state, statementSyntaxMessage("Expected degrees or percent", "third", keyword));
    return runStatementProcedure(state, keyword, {0},
                                 [&](const std::vector<fs::path>& images, fs::path& output) {
                                     return calcSlope(images[0], output, factor, units);
                                 });
}

// The procedure is passed as a plain function pointer, so its signature must stay exactly that of
// FactorProcedure; the three curvature statements below depend on the same match.
bool solveAspect(CalcState& state, const std::string& /*expression*/) {
    return solveDemAndFactor(state, "ASPECT", calcAspect);
}

bool solvePlanCurv(CalcState& state, const std::string& /*expression*/) {
    return solveDemAndFactor(state, "PLANCURV", calcPlanCurv);
}

bool solveProfCurv(CalcState& state, const std::string& /*expression*/) {
    return solveDemAndFactor(state, "PROFCURV", calcProfCurv);
}

bool solveTanCurv(CalcState& state, const std::string& /*expression*/) {
    return solveDemAndFactor(state, "TANCURV", calcTanCurv);
}

bool solveShadedRelief(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "SHADEDRELIEF";
    if (state.statement.references.size() != 3)
        return refuseStatement(state, wrongComponentCount(keyword));
    float factor = 1.0f;
    float angle = 0.0f;
    if (!imageComponent(state, 0, "first", keyword) ||
        !factorComponent(state, 1, "second", keyword, factor) ||
        !numberComponent(state, 2, "third", keyword, angle))
        return false;
    // Both ends are excluded: 1 and 90 are refused, 1.5 and 89 pass. Written as a negated range,
    // the test refuses NaN too, since every comparison with NaN is false.
    if (!(angle > 1.0f && angle < 90.0f)) return refuseStatement(state, kSunAngleRange);
    return runStatementProcedure(state, keyword, {0},
                                 [&](const std::vector<fs::path>& images, fs::path& output) {
                                     return calcShadedRelief(images[0], output, factor, angle);
                                 });
}

bool solveSlopeD8(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "SLOPED8";
    if (state.statement.references.size() != 1)
        return refuseStatement(state, wrongComponentCount(keyword));
    // With a single component the message needs no position word, so the image test is made here
    // directly.
    if (!statementIsImage(state, 0))
        return refuseStatement(
            state, "Expected image in the '" + keyword + "' statement. Please see syntax.");
    return runStatementProcedure(state, keyword, {0},
                                 [](const std::vector<fs::path>& images, fs::path& output) {
                                     return calcSlopeD8(images[0], output);
                                 });
}

}  // namespace kuv
