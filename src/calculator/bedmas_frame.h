#pragma once
// The steps every section of the evaluator shares: reading the component
// references beside an operator, looking up and classifying the operands,
// and storing a result as a new component.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calculator/bedmas.h"
#include "calculator/calc_state.h"

namespace kuv {

// An operand: an image (its cells, which the operation may overwrite when
// nothing else needs them) or a number.
struct CalcOperand {
    std::int32_t component = 0;
    std::shared_ptr<CalcGrid> grid;  // set for an image
    float number = 0.0f;
    // The cells are an image file's that a later occurrence of the file
    // still needs: they must not be overwritten.
    bool shared = false;
    bool isImage() const { return grid != nullptr; }
};

// The grid an operation writes its result into: the cells of the first of
// `operands` that is an image it may overwrite, else a new grid of the
// run's size. Every cell of the result is written, and a cell's operands
// are read before it is, so the result may be an operand's own cells.
std::shared_ptr<CalcGrid> resultGrid(const CalcState& state,
                                     std::initializer_list<const CalcOperand*> operands);
// Makes an image operand's cells its own (a copy of shared cells), for an
// operation that overwrites them in place.
void ownCells(CalcOperand& operand);

// The component reference that ends directly before position p ("[a]" with
// its "]" at p - 1). No value when there is no "[" before p at all
// (`missing` true), or when the text before p is not a reference.
std::optional<std::int32_t> leftReference(const std::string& expression, std::size_t p,
                                          std::size_t& begin, bool& missing);
// The component reference that starts directly after position p.
std::optional<std::int32_t> rightReference(const std::string& expression, std::size_t p,
                                           std::size_t& end);

// The component references of a call whose name (without its bracket)
// starts at `at`: "name([a],[b],...)" running to the end of `expression`.
// No value when the text between the call's brackets is anything but
// references separated by commas (an empty call included).
std::optional<std::vector<std::int32_t>> callArguments(const std::string& expression,
                                                       std::size_t at, std::size_t nameLength);

// The rebuilt call text "name([a],[b])" of a call's references.
std::string callText(const std::string& name, const std::vector<std::int32_t>& arguments);

// Looks up component k and classifies it: an intermediate result, an image
// named between apostrophes (read whole with prepareDEM, once a run for
// all the occurrences of its file: see CalcState::sharedImages) or a
// number. A
// reference to no component, a text that is neither image nor number, and a
// failed read refuse (message shown, state.calcOK false) and return false.
bool loadOperand(CalcState& state, std::int32_t k, CalcOperand& operand);

// "An error exists in the expression.": refuses and returns Left.
SectionResult refuseExpressionError(CalcState& state);
// Shows `text` (exclamation, "An Error Has Occurred"), sets calcOK false.
SectionResult refuseOperation(CalcState& state, const std::string& text);

// Replaces `operationText` by a reference to the new component
// (state.componentCount) in `expression` and state.componentExpression,
// stores the result as that component and advances componentCount. An image
// result's cells are kept under its number; intermediate operands that no
// longer stand in the expression are let go.
void storeImageResult(CalcState& state, std::string& expression, const std::string& operationText,
                      std::shared_ptr<CalcGrid> cells);
// The same for a statement's result: the scratch pair `header` becomes the
// image of the new component.
void storeStatementResult(CalcState& state, std::string& expression,
                          const std::string& operationText, const std::filesystem::path& header);
void storeNumberResult(CalcState& state, std::string& expression, const std::string& operationText,
                       const std::string& numberText);

// The progress of an operation's cell loop after row `row` of the run's rows.
void reportRowProgress(const CalcState& state, int row);

// Runs work(r) for the rows 1..calcRows of an operation whose cells depend
// on nothing but their operands' same cells, in strips of rows over the
// cores, then shows the progress of every row in order on the calling
// thread (the work calls no host function).
void forEachCalcRow(const CalcState& state, const std::function<void(int row)>& work);

}  // namespace kuv
