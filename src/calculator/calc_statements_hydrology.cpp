// DEPFILL and CONTAREA: depression filling and the D8 contributing area of
// a DEM operand, by the same procedures the tool dialogs run.
#include "calculator/bedmas_frame.h"
#include "calculator/calc_statement_checks.h"
#include "calculator/calc_statements.h"
#include "calculator/calc_text.h"
#include "conditioning/run_fill.h"
#include "hydrology/calc_d8_contrib_area.h"

namespace kuv {

namespace fs = std::filesystem;

bool solveDepFill(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "DEPFILL";
    const StatementCall& call = state.statement;
    if (call.references.size() != 3) return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    float factor = 1.0f;
    if (const std::string m = factorMessage(call.texts[1], "second", keyword, factor); !m.empty())
        return refuseStatement(state, m);
    const std::optional<bool> fixFlats = conversionBoolean(call.texts[2]);
    if (!fixFlats)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected true or false", "third", keyword));

    const std::optional<fs::path> dem = statementImage(state, 0);
    if (!dem) {
        state.calcOK = false;
        return false;
    }
    fs::path output = state.statement.output;
    if (!fillDepressions(*dem, output, static_cast<double>(factor), *fixFlats))
        return refuseStatement(state, unexpectedStatementProblem(keyword));
    state.statement.output = output;
    return true;
}

bool solveContArea(CalcState& state, const std::string& /*expression*/) {
    const std::string keyword = "CONTAREA";
    const StatementCall& call = state.statement;
    if (call.references.size() != 6) return refuseStatement(state, wrongComponentCount(keyword));
    if (!statementIsImage(state, 0))
        return refuseStatement(state, statementSyntaxMessage("Expected image", "first", keyword));
    if (call.texts[1] != "D8" && call.texts[1] != "d8")
        return refuseStatement(state, statementSyntaxMessage("Expected D8", "2nd", keyword));
    std::string outputType;
    for (const char* type : {"SCA", "UCA", "NUE"}) {
        std::string lower = type;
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

    const std::optional<fs::path> dem = statementImage(state, 0);
    if (!dem) {
        state.calcOK = false;
        return false;
    }
    if (!calcD8ContribArea(*dem, state.statement.output, outputType, factor, *optMemory, *lnOutput))
        return refuseStatement(state, unexpectedStatementProblem(keyword));
    return true;
}

}  // namespace kuv
