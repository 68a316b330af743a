// The numeric function sections of the evaluator: min and max of two
// arguments; log, ln, sqrt, Exp and abs of one. An image argument gives an
// image, computed cell by cell; number arguments fold into a number. log, ln,
// sqrt and Exp work in double precision and round a cell once when it is
// stored; min, max and abs keep the chosen value unchanged.
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "calculator/bedmas.h"
#include "calculator/bedmas_frame.h"
#include "calculator/calc_functions.h"
#include "calculator/calc_text.h"
#include "raster/number_text.h"

namespace kuv {

namespace {

// The largest argument of Exp for a number, and its nearest single-precision
// value for a cell.
constexpr double kExpNumberBound = 709.782712893;
constexpr float kExpCellBound = 709.78271484375f;

constexpr const char* kExpUndefined = "The antilog of values > 709 are undefined.";
constexpr const char* kExpBeyondImage =
    "The antilog of values > 88.72 exceed the range of an image.";
constexpr const char* kSqrtNegative = "Square roots of negative numbers are undefined.";

// min and max: A where A < B, else B; B where A < B, else A (two images) or
// A where A >= b, else b (an image and a number), and so on.
float minimum(float u, float v) {
    return u < v ? u : v;
}
float maximumOfImages(float u, float v) {
    return u < v ? v : u;
}
float maximumWithNumber(float u, float v) {
    return u >= v ? u : v;
}

SectionResult minMax(CalcState& state, std::string& expression, std::size_t at,
                     const std::string& name) {
    const auto arguments = callArguments(expression, at, name.size());
    if (!arguments || arguments->size() != 2)
        return refuseOperation(state, name + " takes two arguments.");
    const std::string text = callText(name, *arguments);
    CalcOperand a, b;
    if (!loadOperand(state, (*arguments)[0], a) || !loadOperand(state, (*arguments)[1], b))
        return SectionResult::Left;
    const bool isMin = name == "min";
    if (!a.isImage() && !b.isImage()) {
        const float v = isMin ? minimum(a.number, b.number) : maximumWithNumber(a.number, b.number);
        storeNumberResult(state, expression, text, formatSingle(v));
        return SectionResult::Left;
    }
    std::shared_ptr<CalcGrid> out = resultGrid(state, {&a, &b});
    const std::size_t cols = static_cast<std::size_t>(state.calcCols);
    const float* ac = a.isImage() ? a.grid->data() : nullptr;
    const float* bc = b.isImage() ? b.grid->data() : nullptr;
    const float x = a.number, y = b.number;
    float* o = out->data();
    for (int r = 1; r <= state.calcRows; ++r) {
        const std::size_t row = static_cast<std::size_t>(r - 1) * cols;
        float* orow = o + row;
        if (ac && bc) {
            for (std::size_t c = 0; c < cols; ++c)
                orow[c] = isMin ? minimum(ac[row + c], bc[row + c])
                                : maximumOfImages(ac[row + c], bc[row + c]);
        } else if (ac) {
            for (std::size_t c = 0; c < cols; ++c)
                orow[c] = isMin ? minimum(ac[row + c], y) : maximumWithNumber(ac[row + c], y);
        } else {
            for (std::size_t c = 0; c < cols; ++c)
                orow[c] = isMin ? minimum(x, bc[row + c]) : maximumWithNumber(x, bc[row + c]);
        }
        reportRowProgress(state, r);
    }
    storeImageResult(state, expression, text, std::move(out));
    return SectionResult::Left;
}

// log and ln: a 0 cell (or a NaN cell) gives -9999, a negative cell NaN;
// the number 0 is refused and a negative number folds to NaN.
SectionResult logarithm(CalcState& state, std::string& expression, std::size_t at,
                        const std::string& name) {
    UnaryCall call;
    if (!readUnaryCall(state, expression, at, name, name, call)) return SectionResult::Left;
    const bool base10 = name == "log";
    const double ln10 = std::log(10.0);
    auto value = [base10, ln10](double x) { return base10 ? std::log(x) / ln10 : std::log(x); };
    if (!call.argument.isImage()) {
        if (call.argument.number == 0.0f)
            return refuseOperation(state, "The " + name + " of 0 does not exist");
        return storeUnaryNumber(state, expression, call, formatDouble(value(call.argument.number)));
    }
    unaryCells(state, *call.argument.grid, [&value](float x) -> std::optional<float> {
        if (x == 0.0f || std::isnan(x)) return -9999.0f;
        return toSingle(value(x));
    });
    return storeUnaryImage(state, expression, call);
}

SectionResult squareRoot(CalcState& state, std::string& expression, std::size_t at) {
    UnaryCall call;
    if (!readUnaryCall(state, expression, at, "sqrt", "sqrt", call)) return SectionResult::Left;
    if (!call.argument.isImage()) {
        if (!(call.argument.number >= 0.0f)) return refuseOperation(state, kSqrtNegative);
        return storeUnaryNumber(state, expression, call,
                                formatDouble(std::sqrt(static_cast<double>(call.argument.number))));
    }
    // A negative or NaN cell refuses at the first one met.
    const bool done = unaryCells(state, *call.argument.grid, [](float x) -> std::optional<float> {
        if (!(x >= 0.0f)) return std::nullopt;
        return toSingle(std::sqrt(static_cast<double>(x)));
    });
    if (!done) return refuseOperation(state, kSqrtNegative);
    return storeUnaryImage(state, expression, call);
}

SectionResult antilog(CalcState& state, std::string& expression, std::size_t at) {
    UnaryCall call;
    if (!readUnaryCall(state, expression, at, "Exp", "Exp", call)) return SectionResult::Left;
    if (!call.argument.isImage()) {
        if (!(static_cast<double>(call.argument.number) <= kExpNumberBound))
            return refuseOperation(state, kExpUndefined);
        return storeUnaryNumber(state, expression, call,
                                formatDouble(std::exp(static_cast<double>(call.argument.number))));
    }
    // The first cell the scan meets that is above the bound (or NaN), or
    // whose antilog a cell cannot hold, refuses with its message.
    const char* refusal = nullptr;
    const bool done =
        unaryCells(state, *call.argument.grid, [&refusal](float x) -> std::optional<float> {
            if (!(x <= kExpCellBound)) {
                refusal = kExpUndefined;
                return std::nullopt;
            }
            const double v = std::exp(static_cast<double>(x));
            if (v > static_cast<double>(std::numeric_limits<float>::max())) {
                refusal = kExpBeyondImage;
                return std::nullopt;
            }
            return toSingle(v);
        });
    if (!done) return refuseOperation(state, refusal);
    return storeUnaryImage(state, expression, call);
}

SectionResult absolute(CalcState& state, std::string& expression, std::size_t at) {
    UnaryCall call;
    if (!readUnaryCall(state, expression, at, "abs", "abs", call)) return SectionResult::Left;
    if (!call.argument.isImage())
        return storeUnaryNumber(state, expression, call,
                                formatSingle(std::fabs(call.argument.number)));
    unaryCells(state, *call.argument.grid,
               [](float x) -> std::optional<float> { return std::fabs(x); });
    return storeUnaryImage(state, expression, call);
}

}  // namespace

SectionResult numericSection(CalcState& state, std::string& expression) {
    for (const char* name : {"min", "max"})
        if (const std::size_t at = expression.find(std::string(name) + "(");
            at != std::string::npos)
            return minMax(state, expression, at, name);
    for (const char* name : {"log", "ln"})
        if (const std::size_t at = expression.find(std::string(name) + "(");
            at != std::string::npos)
            return logarithm(state, expression, at, name);
    if (const std::size_t at = expression.find("sqrt("); at != std::string::npos)
        return squareRoot(state, expression, at);
    return SectionResult::NotFound;
}

SectionResult expAbsSection(CalcState& state, std::string& expression) {
    if (const std::size_t at = expression.find("Exp("); at != std::string::npos)
        return antilog(state, expression, at);
    if (const std::size_t at = expression.find("abs("); at != std::string::npos)
        return absolute(state, expression, at);
    return SectionResult::NotFound;
}

}  // namespace kuv
