// The trigonometric sections of the evaluator: sine, cosine and tangent of
// an angle in degrees, and arcsine, arccosine and arctangent giving degrees.
// The angle conversions use pi as 3.141592654, each factor formed from that
// value when the operation runs. The arcsine and arccosine form 1 - x^2 in
// single precision and take their limits at x = -1 and 1; the arccosine adds
// its quarter turn as 2 arctan(1). An image cell is rounded to single
// precision once; a number folds with 15 significant digits.
#include <cmath>
#include <optional>
#include <string>

#include "calculator/bedmas.h"
#include "calculator/bedmas_frame.h"
#include "calculator/calc_functions.h"
#include "calculator/calc_text.h"
#include "host/host.h"
#include "raster/number_text.h"

namespace kuv {

namespace {

// The range messages carry a title of their own.
constexpr const char* kTitleRange = "An Error Has occurred";

enum class Trig { Sine, Cosine, Tangent, ArcSine, ArcCosine, ArcTangent };

struct TrigFunction {
    const char* name;   // as the evaluator finds it
    const char* typed;  // as the user types it, for the argument message
    Trig kind;
};

constexpr TrigFunction kFunctions[] = {
    {"sin", "sin", Trig::Sine},        {"cos", "cos", Trig::Cosine},
    {"tan", "tan", Trig::Tangent},     {"as", "arcsin", Trig::ArcSine},
    {"ac", "arccos", Trig::ArcCosine}, {"at", "arctan", Trig::ArcTangent},
};

struct Factors {
    double toRadians;
    double toDegrees;
    double quarterTurn;
};

Factors factors() {
    // Formed at run time from the ten-digit value of pi.
    volatile double pi = 3.141592654;
    volatile double halfTurn = 180.0;
    return {pi / halfTurn, halfTurn / pi, 2.0 * std::atan(1.0)};
}

// The arctangent term of the arcsine at x in -1..1.
double arcSineTerm(float x, const Factors& f) {
    const float t = 1.0f - x * x;
    const double root = std::sqrt(static_cast<double>(t));
    if (root == 0.0) return x > 0 ? f.quarterTurn : -f.quarterTurn;
    return std::atan(static_cast<double>(x) / root);
}

double value(Trig kind, float x, const Factors& f) {
    const double d = static_cast<double>(x);
    switch (kind) {
        case Trig::Sine:
            return std::sin(f.toRadians * d);
        case Trig::Cosine:
            return std::cos(f.toRadians * d);
        case Trig::Tangent:
            return std::tan(f.toRadians * d);
        case Trig::ArcSine:
            return f.toDegrees * arcSineTerm(x, f);
        // arctan(-x / sqrt(1 - x^2)) is the arcsine term of -x.
        case Trig::ArcCosine:
            return f.toDegrees * (arcSineTerm(-x, f) + f.quarterTurn);
        case Trig::ArcTangent:
            return f.toDegrees * std::atan(d);
    }
    return 0.0;
}

bool inRange(Trig kind, float x) {
    if (kind != Trig::ArcSine && kind != Trig::ArcCosine) return true;
    return x >= -1.0f && x <= 1.0f;
}

SectionResult refuseRange(CalcState& state, Trig kind) {
    host().message(MessageIcon::Exclamation, kTitleRange,
                   kind == Trig::ArcSine
                       ? "Value detected outside the defined range for Arc Sine."
                       : "Value detected outside the defined range for Arc Cosine.");
    state.calcOK = false;
    return SectionResult::Left;
}

SectionResult trigonometric(CalcState& state, std::string& expression, std::size_t at,
                            const TrigFunction& function) {
    UnaryCall call;
    if (!readUnaryCall(state, expression, at, function.name, function.typed, call))
        return SectionResult::Left;
    const Factors f = factors();
    const Trig kind = function.kind;
    if (!call.argument.isImage()) {
        const float x = call.argument.number;
        if (!inRange(kind, x)) return refuseRange(state, kind);
        return storeUnaryNumber(state, expression, call, formatDouble(value(kind, x, f)));
    }
    const bool done =
        unaryCells(state, *call.argument.grid, [kind, &f](float x) -> std::optional<float> {
            if (!inRange(kind, x)) return std::nullopt;
            return toSingle(value(kind, x, f));
        });
    if (!done) return refuseRange(state, kind);
    return storeUnaryImage(state, expression, call);
}

}  // namespace

SectionResult trigonometricSection(CalcState& state, std::string& expression) {
    for (const TrigFunction& function : kFunctions)
        if (const std::size_t at = expression.find(std::string(function.name) + "(");
            at != std::string::npos)
            return trigonometric(state, expression, at, function);
    return SectionResult::NotFound;
}

}  // namespace kuv
