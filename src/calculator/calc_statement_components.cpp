/*
 * Checks the components of the statement being performed and runs its procedure on the resolved
 * images. The tests read the texts in state.statement, which must be filled before they are
 * called, and hand a converted value back only when they succeed. The run wrappers first turn
 * image components into header paths, then call the procedure through runOnOutput, the one place
 * that decides whether a failure message follows and whether the output path is replaced.
 */
#include "calculator/calc_statement_components.h"

#include <cmath>
#include <optional>

#include "calculator/calc_statement_checks.h"
#include "calculator/calc_statements.h"
#include "calculator/calc_text.h"
#include "host/host.h"

namespace kuv {

namespace fs = std::filesystem;

bool imageComponent(CalcState& state, std::size_t index, const std::string& place,
                    const std::string& keyword) {
    if (statementIsImage(state, index)) return true;
    return refuseStatement(state, statementSyntaxMessage("Expected image", place, keyword));
}

bool numberComponent(CalcState& state, std::size_t index, const std::string& place,
                     const std::string& keyword, float& value) {
    // A number beyond single precision (1e40) or not a number ("nan") is no
    // value a procedure can compare cells with or count by.
    const std::optional<float> v = calcNumber(state.statement.texts.at(index));
    if (!v || !std::isfinite(*v))
        return refuseStatement(state,
                               statementSyntaxMessage("Expected numeric value", place, keyword));
    value = *v;
    return true;
}

bool factorComponent(CalcState& state, std::size_t index, const std::string& place,
                     const std::string& keyword, float& factor) {
    const std::string m = factorMessage(state.statement.texts.at(index), place, keyword, factor);
    // The empty message means the factor was set; otherwise the right side shows the message and
    // its false becomes the result.
    return m.empty() || refuseStatement(state, m);
}

bool booleanComponent(CalcState& state, std::size_t index, const std::string& place,
                      const std::string& keyword, bool& value) {
    const std::optional<bool> v = conversionBoolean(state.statement.texts.at(index));
    if (!v)
        return refuseStatement(state,
                               statementSyntaxMessage("Expected true or false", place, keyword));
    value = *v;
    return true;
}

// Unlike refuseStatement this goes straight to the host so that the caller picks the title, which
// is why calcOK has to be cleared here.
bool refusePlainStatement(CalcState& state, const char* title, const std::string& text) {
    host().message(MessageIcon::None, title, text);
    state.calcOK = false;
    return false;
}

bool statementImages(CalcState& state, std::initializer_list<std::size_t> indices,
                     std::vector<fs::path>& paths) {
    paths.clear();
    for (std::size_t index : indices) {
        // A component that is no image yields no path and no message, so callers test it with
        // imageComponent first. On failure `paths` may already hold the earlier images and must
        // not be used.
        std::optional<fs::path> path = statementImage(state, index);
        if (!path) {
            state.calcOK = false;
            return false;
        }
        paths.push_back(std::move(*path));
    }
    return true;
}

namespace {

// Runs `procedure` on the statement's output path; a false result is
// followed by `failure` unless the procedure gave its own reason.
bool runOnOutput(CalcState& state, const std::string& failure,
                 const std::function<bool(fs::path& output, bool& reasonGiven)>& procedure) {
    // The procedure works on a copy, so a corrected name reaches the statement only after success;
    // after a failure state.statement.output still names the scratch path that statementSection
    // cleans up.
    fs::path output = state.statement.output;
    bool reasonGiven = false;
    if (!procedure(output, reasonGiven)) {
        // With a reason given the user has already seen a message, so only calcOK is cleared and
        // the run stops without a second one.
        if (!reasonGiven) return refuseStatement(state, failure);
        state.calcOK = false;
        return false;
    }
    state.statement.output = output;
    return true;
}

}  // namespace

bool runOnStatementOutput(CalcState& state, const std::string& failure,
                          const std::function<bool(fs::path& output)>& procedure) {
    // The flag is dropped here, so it stays false and each false result is followed by `failure`.
    return runOnOutput(state, failure, [&](fs::path& output, bool&) { return procedure(output); });
}

bool runOnStatementOutputWithReason(
    CalcState& state, const std::string& failure,
    const std::function<bool(fs::path& output, bool& reasonGiven)>& procedure) {
    return runOnOutput(state, failure, procedure);
}

bool runStatementProcedure(CalcState& state, const std::string& keyword,
                           std::initializer_list<std::size_t> indices,
                           const StatementRun& procedure) {
    return runStatementProcedureWithReason(
        state, keyword, indices, [&](const std::vector<fs::path>& images, fs::path& output, bool&) {
            return procedure(images, output);
        });
}

bool runStatementProcedureWithReason(CalcState& state, const std::string& keyword,
                                     std::initializer_list<std::size_t> indices,
                                     const ReasonedStatementRun& procedure) {
    std::vector<fs::path> images;
    // Returns before the procedure is called and without the general failure message, since
    // resolving an image does its own reporting.
    if (!statementImages(state, indices, images)) return false;
    return runOnOutput(state, unexpectedStatementProblem(keyword),
                       [&](fs::path& output, bool& reasonGiven) {
                           return procedure(images, output, reasonGiven);
                       });
}

}  // namespace kuv
