#include "calculator/bedmas_frame.h"

#include "calculator/bedmas.h"
#include "calculator/calc_images.h"
#include "calculator/calc_text.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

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
    for (auto it = state.grids.begin(); it != state.grids.end();) {
        if (state.componentExpression.find("[" + std::to_string(it->first) + "]") ==
            std::string::npos)
            it = state.grids.erase(it);
        else
            ++it;
    }
}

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
    return SectionResult::Left;
}

SectionResult refuseExpressionError(CalcState& state) {
    return refuseOperation(state, "An error exists in the expression.");
}

bool loadOperand(CalcState& state, std::int32_t k, CalcOperand& operand) {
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
        state.grids[k] = cells;
        operand.grid = std::move(cells);
        return true;
    }
    const std::string& text = state.components[static_cast<std::size_t>(k) - 1];
    if (text.find('\'') != std::string::npos) {
        const std::string name = text.size() >= 2 ? text.substr(1, text.size() - 2) : "";
        auto cells = std::make_shared<CalcGrid>(makeCalcGrid(state));
        if (!prepareDEM(calcImagePath(state, name), *cells)) {
            state.calcOK = false;
            return false;
        }
        operand.grid = std::move(cells);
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
    state.grids[k] = std::move(cells);
    ++state.componentCount;
    releaseUnused(state);
}

void storeStatementResult(CalcState& state, std::string& expression,
                          const std::string& operationText, const std::filesystem::path& header) {
    replaceOperation(state, expression, operationText);
    const std::int32_t k = state.componentCount;
    state.components.push_back("'xTmp" + std::to_string(k) + "'");
    state.statementResults[k] = header;
    ++state.componentCount;
    releaseUnused(state);
}

void storeNumberResult(CalcState& state, std::string& expression, const std::string& operationText,
                       const std::string& numberText) {
    replaceOperation(state, expression, operationText);
    state.components.push_back(numberText);
    ++state.componentCount;
    releaseUnused(state);
}

void reportRowProgress(const CalcState& state, int row) {
    float fraction = static_cast<float>(row) / static_cast<float>(state.calcRows);
    updateProgress(fraction);
}

}  // namespace kuv
