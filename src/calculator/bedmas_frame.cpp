/*
 * Turns component references such as [3] into operands and puts each result back as a new
 * reference. A section parses the references beside its operator or in its call, loads the
 * operands, picks a grid to write into and stores the result, which shortens both expression
 * texts. Component numbers count from 1 and index the component list, while the cells of
 * intermediates are held under the same numbers in a map. Image files that occur more than once
 * are read once and handed out with a count of the uses still to come.
 */
#include "calculator/bedmas_frame.h"

#include <algorithm>
#include <system_error>

#include "calculator/bedmas.h"
#include "calculator/calc_images.h"
#include "calculator/calc_text.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/row_strips.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

// Accepts one to nine digits and nothing else; nine digits reach 999,999,999 at most, so the
// 32-bit sum can't overflow. Zero and numbers beyond the component list pass here and are caught
// at lookup.
std::optional<std::int32_t> parseReference(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::int32_t k = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        k = k * 10 + (c - '0');
    }
    return k;
}

// Intermediate results whose reference has left the expression.
void releaseUnused(CalcState& state) {
    // The search includes both brackets, so [1] isn't found inside [12]. It must run after the
    // operation's text is replaced, or the operands just used would still count as needed.
    for (auto it = state.grids.begin(); it != state.grids.end();) {
        if (state.componentExpression.find("[" + std::to_string(it->first) + "]") ==
            std::string::npos)
            it = state.grids.erase(it);
        else
            ++it;
    }
}

// The reference takes componentCount before it is advanced, so that count must be one more than
// the list's size: with two components stored and a count of 3, "[1]*[2]" becomes "[3]", and the
// result is appended as the third entry.
std::string replaceOperation(CalcState& state, std::string& expression,
                             const std::string& operationText) {
    const std::string reference = "[" + std::to_string(state.componentCount) + "]";
    expression = replaceAll(expression, operationText, reference);
    state.componentExpression = replaceAll(state.componentExpression, operationText, reference);
    return reference;
}

}  // namespace

std::optional<std::int32_t> leftReference(const std::string& expression, std::size_t p,
                                          std::size_t& begin, bool& missing) {
    missing = false;
    // Position 0 is handled apart because p - 1 would wrap around. In "[12]*[3]" with p = 4, the
    // bracket is found at 0 and the two characters from 1 on give 12.
    const std::size_t open = p == 0 ? std::string::npos : expression.rfind('[', p - 1);
    if (open == std::string::npos) {
        missing = true;
        return std::nullopt;
    }
    if (expression[p - 1] != ']') return std::nullopt;
    begin = open;
    return parseReference(expression.substr(open + 1, p - 2 - open));
}

std::optional<std::int32_t> rightReference(const std::string& expression, std::size_t p,
                                           std::size_t& end) {
    // In "[12]*[3]" with p = 4, the brackets stand at 5 and 7, so the number is 3 and `end`
    // becomes 8, one past the reference.
    if (p + 1 >= expression.size() || expression[p + 1] != '[') return std::nullopt;
    const std::size_t close = expression.find(']', p + 1);
    if (close == std::string::npos) return std::nullopt;
    end = close + 1;
    return parseReference(expression.substr(p + 2, close - p - 2));
}

std::optional<std::vector<std::int32_t>> callArguments(const std::string& expression,
                                                       std::size_t at, std::size_t nameLength) {
    const std::size_t open = at + nameLength;
    if (open >= expression.size() || expression[open] != '(' || expression.back() != ')')
        return std::nullopt;
    // The call's closing bracket must be the last character. For "min([1],[4])" the scan runs from
    // 4 up to 11 and collects 1 and 4.
    const std::size_t close = expression.size() - 1;
    std::vector<std::int32_t> arguments;
    std::size_t i = open + 1;
    while (i < close) {
        if (expression[i] != '[') return std::nullopt;
        const std::size_t end = expression.find(']', i);
        if (end == std::string::npos || end > close) return std::nullopt;
        const auto k = parseReference(expression.substr(i + 1, end - i - 1));
        if (!k) return std::nullopt;
        arguments.push_back(*k);
        i = end + 1;
        if (i < close) {
            if (expression[i] != ',') return std::nullopt;
            ++i;
            // Without this test a trailing comma, as in "min([1],)", would end the loop as a valid
            // call.
            if (i == close) return std::nullopt;
        }
    }
    if (arguments.empty()) return std::nullopt;
    return arguments;
}

std::string callText(const std::string& name, const std::vector<std::int32_t>& arguments) {
    std::string text = name + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += ",";
        text += "[" + std::to_string(arguments[i]) + "]";
    }
    return text + ")";
}

SectionResult refuseOperation(CalcState& state, const std::string& text) {
    refuse(kTitleError, text);
    state.calcOK = false;
    // Returning Left lets a section return the refusal directly, which ends the evaluator's call.
    return SectionResult::Left;
}

SectionResult refuseExpressionError(CalcState& state) {
    return refuseOperation(state, kExpressionError);
}

namespace {

// The data file of component j when it names an image file (not an
// intermediate result or a statement's result).
std::optional<std::filesystem::path> namedImageData(const CalcState& state, std::int32_t j) {
    if (j < 1 || static_cast<std::size_t>(j) > state.components.size()) return std::nullopt;
    // Results carry a quoted text like 'xTmp5' too, so the apostrophe test below would take them
    // for files; the maps have to be asked first.
    if (state.grids.count(j) != 0 || state.statementResults.count(j) != 0) return std::nullopt;
    const std::string& text = state.components[static_cast<std::size_t>(j) - 1];
    if (text.find('\'') == std::string::npos) return std::nullopt;
    const std::string name = text.size() >= 2 ? text.substr(1, text.size() - 2) : "";
    return dataPathOf(calcImagePath(state, name));
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Compares the files themselves, so two spellings of one path match; a failed comparison
    // counts as different.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The occurrences of the data file `data` that still stand in the
// expression, the one being loaded among them.
int occurrencesOf(const CalcState& state, const std::filesystem::path& data) {
    int count = 0;
    // The whole component expression is searched, not just the current sub-expression. The operand
    // being loaded still stands in it, since text is replaced only when a result is stored.
    const std::string& e = state.componentExpression;
    for (std::size_t i = e.find('['); i != std::string::npos; i = e.find('[', i + 1)) {
        const std::size_t close = e.find(']', i);
        if (close == std::string::npos) break;
        const auto j = parseReference(e.substr(i + 1, close - i - 1));
        if (!j) continue;
        if (const auto other = namedImageData(state, *j); other && sameFile(*other, data)) ++count;
    }
    return count;
}

// The cells of an image file: read once and shared while other occurrences
// of the file stand in the expression; the last one takes them over.
bool loadNamedImage(CalcState& state, const std::filesystem::path& header, CalcOperand& operand) {
    const std::filesystem::path data = dataPathOf(header);
    auto& shared = state.sharedImages;
    auto it = std::find_if(shared.begin(), shared.end(),
                           [&](const CalcState::SharedImage& s) { return sameFile(s.data, data); });
    if (it == shared.end()) {
        auto cells = std::make_shared<CalcGrid>(makeCalcGrid(state));
        if (!prepareDEM(header, *cells)) return false;
        ++state.imageReads;
        const int pending = occurrencesOf(state, data) - 1;
        // A file with no other use never enters the shared list, and its cells may be overwritten
        // at once.
        if (pending <= 0) {
            operand.grid = std::move(cells);
            return true;
        }
        // The count includes the present load, which is taken off below. A file standing three
        // times is stored with 3; the first two loads leave 2 and 1 and are marked shared, the
        // third leaves 0 and may overwrite the cells.
        shared.push_back({data, std::move(cells), pending + 1});
        it = shared.end() - 1;
    }
    // The pointer is copied before the entry may be erased, which keeps the cells alive.
    operand.grid = it->cells;
    if (--it->pending > 0) {
        operand.shared = true;
    } else {
        shared.erase(it);
    }
    return true;
}

}  // namespace

std::shared_ptr<CalcGrid> resultGrid(const CalcState& state,
                                     std::initializer_list<const CalcOperand*> operands) {
    // The grid chosen may also be read through another operand: when both operands name one file,
    // the first is shared and the second is not, yet they point to the same cells. Writing is
    // therefore sound only cell by cell, after both values are read.
    for (const CalcOperand* o : operands)
        if (o->isImage() && !o->shared) return o->grid;
    return std::make_shared<CalcGrid>(makeCalcGrid(state));
}

void ownCells(CalcOperand& operand) {
    if (!operand.isImage() || !operand.shared) return;
    operand.grid = std::make_shared<CalcGrid>(*operand.grid);
    operand.shared = false;
}

bool loadOperand(CalcState& state, std::int32_t k, CalcOperand& operand) {
    // Clears whatever an earlier load left, so a stale grid can't make a number look like an
    // image.
    operand = CalcOperand{};
    operand.component = k;
    if (k < 1 || static_cast<std::size_t>(k) > state.components.size()) {
        refuseExpressionError(state);
        return false;
    }
    if (const auto it = state.grids.find(k); it != state.grids.end()) {
        operand.grid = it->second;
        return true;
    }
    // A statement's result is read from its scratch pair when an operation
    // first needs it, and then held like any intermediate.
    if (const auto it = state.statementResults.find(k); it != state.statementResults.end()) {
        auto cells = std::make_shared<CalcGrid>(makeCalcGrid(state));
        if (!prepareDEM(it->second, *cells)) {
            state.calcOK = false;
            return false;
        }
        // Kept under its number, the result is found by the lookup above next time and isn't read
        // again; it is let go like other intermediates.
        state.grids[k] = cells;
        operand.grid = std::move(cells);
        return true;
    }
    const std::string& text = state.components[static_cast<std::size_t>(k) - 1];
    if (text.find('\'') != std::string::npos) {
        const std::string name = text.size() >= 2 ? text.substr(1, text.size() - 2) : "";
        if (!loadNamedImage(state, calcImagePath(state, name), operand)) {
            state.calcOK = false;
            return false;
        }
        return true;
    }
    if (const std::optional<float> v = calcNumber(text)) {
        operand.number = *v;
        return true;
    }
    refuseOperation(state, "Expected value or image in expression: " + text);
    return false;
}

void storeImageResult(CalcState& state, std::string& expression, const std::string& operationText,
                      std::shared_ptr<CalcGrid> cells) {
    replaceOperation(state, expression, operationText);
    const std::int32_t k = state.componentCount;
    state.components.push_back("'xTmp" + std::to_string(k) + "'");
    // When the operation wrote over an intermediate operand, the old and new numbers point to the
    // same cells for a moment; dropping the old entry below leaves them to the new one.
    state.grids[k] = std::move(cells);
    ++state.componentCount;
    releaseUnused(state);
}

void storeStatementResult(CalcState& state, std::string& expression,
                          const std::string& operationText, const std::filesystem::path& header) {
    replaceOperation(state, expression, operationText);
    const std::int32_t k = state.componentCount;
    state.components.push_back("'xTmp" + std::to_string(k) + "'");
    // Just the path is kept here; the cells are read when an operand asks for them.
    state.statementResults[k] = header;
    ++state.componentCount;
    releaseUnused(state);
}

void storeNumberResult(CalcState& state, std::string& expression, const std::string& operationText,
                       const std::string& numberText) {
    replaceOperation(state, expression, operationText);
    // The text is parsed again when the component is loaded, so it must be one that calcNumber
    // accepts and hold no apostrophe.
    state.components.push_back(numberText);
    ++state.componentCount;
    releaseUnused(state);
}

void forEachCalcRow(const CalcState& state, const std::function<void(int row)>& work) {
    speed::forEachRowStrip(
        state.calcRows,
        [&](int first, int end) {
            // Strips count rows from 0 with an exclusive end, while work counts from 1: a strip of
            // 0 to 20 covers rows 1 to 20.
            for (int r = first + 1; r <= end; ++r) work(r);
        },
        16);
    for (int r = 1; r <= state.calcRows; ++r) reportRowProgress(state, r);
}

void reportRowProgress(const CalcState& state, int row) {
    // Both sides are converted first, as an integer division would give 0 for every row but the
    // last.
    float fraction = static_cast<float>(row) / static_cast<float>(state.calcRows);
    updateProgress(fraction);
}

}  // namespace kuv
