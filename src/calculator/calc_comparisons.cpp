// The comparison sections of the evaluator. Each comparison yields exactly 1
// where its relation holds and 0 where it does not: cells 1.0 and 0.0 when an
// operand is an image, the number "1" or "0" when both are numbers. The
// operators are tried in a fixed order, which is their precedence among
// themselves, and each is taken at its rightmost occurrence, so a chain of
// one operator is evaluated from the right. The comparison is exact between
// single-precision values; a NaN cell compares as IEEE arithmetic does.
#include <functional>
#include <memory>
#include <string_view>

#include "calculator/bedmas.h"
#include "calculator/bedmas_frame.h"

namespace kuv {

namespace {

constexpr const char* kMissingOperand = "Expected value or image in logical expression";

template <class Relation>
SectionResult compare(CalcState& state, std::string& expression, std::size_t p, Relation holds) {
    std::size_t begin = 0, end = 0;
    bool missing = false;
    const auto ka = leftReference(expression, p, begin, missing);
    if (missing) return refuseOperation(state, kMissingOperand);
    if (!ka) return refuseExpressionError(state);
    const auto kb = rightReference(expression, p, end);
    if (!kb) return refuseOperation(state, kMissingOperand);
    const std::string text = expression.substr(begin, end - begin);

    CalcOperand a, b;
    if (!loadOperand(state, *ka, a) || !loadOperand(state, *kb, b)) return SectionResult::Left;
    if (!a.isImage() && !b.isImage()) {
        storeNumberResult(state, expression, text, holds(a.number, b.number) ? "1" : "0");
        return SectionResult::Left;
    }
    // The result goes into an operand's cells: nothing needs them afterwards.
    std::shared_ptr<CalcGrid> out = resultGrid(state, {&a, &b});
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    const float* ac = a.isImage() ? a.grid->data() : nullptr;
    const float* bc = b.isImage() ? b.grid->data() : nullptr;
    const float x = a.number, y = b.number;
    float* o = out->data();
    forEachCalcRow(state, [&](int r) {
        const std::size_t at = static_cast<std::size_t>(r - 1) * cols;
        float* orow = o + at;
        if (ac && bc) {
            for (std::size_t c = 0; c < cols; ++c)
                orow[c] = holds(ac[at + c], bc[at + c]) ? 1.0f : 0.0f;
        } else if (ac) {
            for (std::size_t c = 0; c < cols; ++c) orow[c] = holds(ac[at + c], y) ? 1.0f : 0.0f;
        } else {
            for (std::size_t c = 0; c < cols; ++c) orow[c] = holds(x, bc[at + c]) ? 1.0f : 0.0f;
        }
    });
    storeImageResult(state, expression, text, std::move(out));
    return SectionResult::Left;
}

}  // namespace

SectionResult comparisonSection(CalcState& state, std::string& expression) {
    // The normaliser has turned "<>", "<=" and ">=" into "?", "|" and "&".
    if (const std::size_t p = expression.rfind('='); p != std::string::npos)
        return compare(state, expression, p, std::equal_to<float>());
    if (const std::size_t p = expression.rfind('?'); p != std::string::npos)
        return compare(state, expression, p, std::not_equal_to<float>());
    if (const std::size_t p = expression.rfind('<'); p != std::string::npos)
        return compare(state, expression, p, std::less<float>());
    if (const std::size_t p = expression.rfind('>'); p != std::string::npos)
        return compare(state, expression, p, std::greater<float>());
    if (const std::size_t p = expression.rfind('|'); p != std::string::npos)
        return compare(state, expression, p, std::less_equal<float>());
    if (const std::size_t p = expression.rfind('&'); p != std::string::npos)
        return compare(state, expression, p, std::greater_equal<float>());
    return SectionResult::NotFound;
}

}  // namespace kuv
