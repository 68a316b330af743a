// The Boolean sections of the evaluator: AND, OR, XR (exclusive or) and NOT
// (the first true and the second false) overlay two images cell by cell. A
// cell above 0 is true and a cell of 0 false; a negative or NaN cell is an
// error, met in row order, the first image's cell before the second's. Both
// operands must be images; the result holds only 1.0 and 0.0.
#include <memory>
#include <string>

#include "calculator/bedmas.h"
#include "calculator/bedmas_frame.h"

namespace kuv {

namespace {

enum class Logic { And, Or, Xor, Not };

struct BooleanFunction {
    const char* name;
    Logic kind;
    const char* operandMessage;
    const char* cellMessage;
};

constexpr BooleanFunction kFunctions[] = {
    {"AND", Logic::And, "AND is a boolean comparison between two images.",
     "Images in a boolean comparison contain only 1's and 0's."},
    {"OR", Logic::Or, "OR is a boolean comparison between two images.",
     "Images in a boolean comparison must be 1 or 0."},
    {"XR", Logic::Xor, "XOR is a boolean comparison between two images.",
     "Images in a boolean comparison must be 1 or 0."},
    {"NOT", Logic::Not, "NOT is a boolean comparison between two images.",
     "Images in a boolean comparison must be 1 or 0."},
};

// Loads component k, which must be an image.
bool loadImage(CalcState& state, std::int32_t k, const BooleanFunction& f, CalcOperand& operand) {
    const bool known = k >= 1 && static_cast<std::size_t>(k) <= state.components.size();
    if (!known ||
        (state.grids.count(k) == 0 &&
         state.components[static_cast<std::size_t>(k) - 1].find('\'') == std::string::npos)) {
        refuseOperation(state, f.operandMessage);
        return false;
    }
    return loadOperand(state, k, operand);
}

// The truth of a cell: 1, 0, or -1 for a cell that is neither.
inline int truth(float v) {
    if (v > 0.0f) return 1;
    if (v == 0.0f) return 0;
    return -1;
}

SectionResult overlay(CalcState& state, std::string& expression, std::size_t at,
                      const BooleanFunction& f) {
    const std::string name = f.name;
    const auto arguments = callArguments(expression, at, name.size());
    if (!arguments || arguments->size() != 2) return refuseOperation(state, f.operandMessage);
    CalcOperand a, b;
    if (!loadImage(state, (*arguments)[0], f, a) || !loadImage(state, (*arguments)[1], f, b))
        return SectionResult::Left;

    ownCells(a);
    std::shared_ptr<CalcGrid> out = a.grid;
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    const float* bc = b.grid->data();
    float* ac = out->data();
    for (int r = 1; r <= state.calcRows; ++r) {
        const std::size_t row = static_cast<std::size_t>(r - 1) * cols;
        for (std::size_t c = 0; c < cols; ++c) {
            const int v = truth(ac[row + c]);
            if (v < 0) return refuseOperation(state, f.cellMessage);
            const int w = truth(bc[row + c]);
            if (w < 0) return refuseOperation(state, f.cellMessage);
            bool result = false;
            switch (f.kind) {
                case Logic::And:
                    result = v == 1 && w == 1;
                    break;
                case Logic::Or:
                    result = v == 1 || w == 1;
                    break;
                case Logic::Xor:
                    result = v != w;
                    break;
                case Logic::Not:
                    result = v == 1 && w == 0;
                    break;
            }
            ac[row + c] = result ? 1.0f : 0.0f;
        }
        reportRowProgress(state, r);
    }
    storeImageResult(state, expression, callText(name, *arguments), std::move(out));
    return SectionResult::Left;
}

}  // namespace

SectionResult booleanSection(CalcState& state, std::string& expression) {
    for (const BooleanFunction& f : kFunctions)
        if (const std::size_t at = expression.find(std::string(f.name) + "(");
            at != std::string::npos)
            return overlay(state, expression, at, f);
    return SectionResult::NotFound;
}

}  // namespace kuv
