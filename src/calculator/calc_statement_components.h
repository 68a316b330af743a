#pragma once
// The component tests of the procedure statements that hand their images to
// an analysis procedure: each test reads component `index` (from 0) of the
// statement being performed and, when the text is not of the kind its place
// wants, shows the statement's message for that place ("<start> in <place>
// component of the '<keyword>' statement. Please see syntax.") and returns
// false; and the call of the procedure with its failure message.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "calculator/calc_state.h"

namespace kuv {

// An image: the text holds an apostrophe ("Expected image").
bool imageComponent(CalcState& state, std::size_t index, const std::string& place,
                    const std::string& keyword);
// A finite number in single precision ("Expected numeric value" for a text
// that is no number, "nan", or a number beyond single precision).
bool numberComponent(CalcState& state, std::size_t index, const std::string& place,
                     const std::string& keyword, float& value);
// A conversion factor: a number above 0 (factorMessage's two messages).
bool factorComponent(CalcState& state, std::size_t index, const std::string& place,
                     const std::string& keyword, float& factor);
// A Boolean in the conversion form ("Expected true or false").
bool booleanComponent(CalcState& state, std::size_t index, const std::string& place,
                      const std::string& keyword, bool& value);

// Shows `text` under `title` with no icon, sets calcOK false and returns
// false.
bool refusePlainStatement(CalcState& state, const char* title, const std::string& text);

// The header paths of the image components `indices` (statementImage), in
// order; false when one cannot be had (reported, calcOK false).
bool statementImages(CalcState& state, std::initializer_list<std::size_t> indices,
                     std::vector<std::filesystem::path>& paths);

// Runs `procedure` on the statement's output path and keeps the path it
// hands back (the image writer may correct the name); a false result is
// followed by `failure`.
bool runOnStatementOutput(CalcState& state, const std::string& failure,
                          const std::function<bool(std::filesystem::path& output)>& procedure);
// The same for a procedure that may refuse with a reason of its own: when
// it sets `reasonGiven`, its message stands alone and `failure` does not
// follow.
bool runOnStatementOutputWithReason(
    CalcState& state, const std::string& failure,
    const std::function<bool(std::filesystem::path& output, bool& reasonGiven)>& procedure);

// Runs `procedure` on the image components `indices` and the statement's
// output path, and returns whether it wrote its output. When it returns
// false (after its own message, if any) the statement's failure message
// "There was an unexpected problem with the '<keyword>' statement. Please
// see syntax." follows.
using StatementRun = std::function<bool(const std::vector<std::filesystem::path>& images,
                                        std::filesystem::path& output)>;
bool runStatementProcedure(CalcState& state, const std::string& keyword,
                           std::initializer_list<std::size_t> indices,
                           const StatementRun& procedure);

// The same for a procedure that may refuse with a reason of its own: when
// it sets `reasonGiven`, its message stands alone, as a statement's own
// refusal does, and the failure message does not follow.
using ReasonedStatementRun = std::function<bool(const std::vector<std::filesystem::path>& images,
                                                std::filesystem::path& output, bool& reasonGiven)>;
bool runStatementProcedureWithReason(CalcState& state, const std::string& keyword,
                                     std::initializer_list<std::size_t> indices,
                                     const ReasonedStatementRun& procedure);

}  // namespace kuv
