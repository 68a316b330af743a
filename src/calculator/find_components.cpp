#include "calculator/find_components.h"

#include <string>

#include "calculator/calc_text.h"

namespace kuv {

const std::array<std::string_view, 60> kDelimiters = {
    // 1 to 7
    "^", "/", "*", "+", "-", "(", ")",
    // 8 to 20
    "min(", "max(", "log(", "ln(", "sqrt(", "sin(", "cos(", "tan(", "as(", "ac(", "at(", "Exp(",
    "abs(",
    // 21
    ",",
    // 22 to 25
    "AND(", "OR(", "XR(", "NOT(",
    // 26 to 31
    "=", "?", "<", ">", "|", "&",
    // 32 to 60
    "IF(", "CROSSTAB(", "RECLASS(", "RANDOM(", "NEIGHBOURPATCH(", "PERIMETER(", "CLUMP(", "SLOPE(",
    "ASPECT(", "SHADEDRELIEF(", "PLANCURV(", "PROFCURV(", "TANCURV(", "SLOPED8(", "SPREAD(",
    "DERIVENET(", "DEPFILL(", "CONTAREA(", "STREAMORDER(", "STREAMMAG(", "STRETCH(", "AREA(",
    "FLOWLENGTH(", "LINKINDEX(", "ZSCORE(", "STREAMCLASS(", "FILTER(", "EXTRACTSTATS(",
    "WATERSHED("};

namespace {

// Openers written as opener + "[k]" after a token; the others (the Boolean
// functions and the other statements) as opener + "[k],".
bool isFunctionOpener(std::string_view d) {
    static constexpr std::array<std::string_view, 15> kFunctions = {
        "min(", "max(", "log(", "ln(",  "sqrt(", "sin(", "cos(",     "tan(",
        "as(",  "ac(",  "at(",  "Exp(", "abs(",  "IF(",  "CROSSTAB("};
    for (std::string_view f : kFunctions)
        if (f == d) return true;
    return false;
}

bool isSymbol(std::string_view d) {
    return d.size() == 1;
}

std::string trimBlanks(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number cut off at its exponent letter: "1.5E", "2e", ".5E".
bool isExponentStem(std::string_view t) {
    if (t.size() < 2 || (t.back() != 'E' && t.back() != 'e')) return false;
    t.remove_suffix(1);
    std::size_t i = 0, digits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    }
    return digits > 0 && i == t.size();
}

// The delimiter nearest to the start of `rest` outside names, with its
// position; npos when there is none.
std::size_t nearestDelimiter(std::string_view rest, std::string_view& found) {
    bool inName = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\'') inName = !inName;
        if (inName || rest[i] == '\'') continue;
        for (std::string_view d : kDelimiters) {
            if (rest.compare(i, d.size(), d) != 0) continue;
            // A signed exponent belongs to its number.
            if ((d == "+" || d == "-") && i + 1 < rest.size() && isDigit(rest[i + 1]) &&
                isExponentStem(trimBlanks(rest.substr(0, i))))
                break;
            found = d;
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

void findComponents(CalcState& state) {
    state.components.clear();
    state.grids.clear();
    state.componentCount = 1;
    std::string rest = state.normalisedExpression;

    auto reference = [&] { return "[" + std::to_string(state.componentCount) + "]"; };
    auto addComponent = [&](std::string text) {
        state.components.push_back(std::move(text));
        ++state.componentCount;
    };

    for (;;) {
        std::string_view delimiter;
        const std::size_t nearest = nearestDelimiter(rest, delimiter);
        if (nearest == std::string_view::npos) {
            const std::string token = trimBlanks(rest);
            if (!token.empty()) {
                state.componentExpression += reference();
                addComponent(token);
            }
            return;
        }
        const std::string token = trimBlanks(std::string_view(rest).substr(0, nearest));
        if (token.empty()) {
            // Leading blanks before a delimiter make no component.
            state.componentExpression += delimiter;
        } else if (isSymbol(delimiter)) {
            state.componentExpression += reference() + std::string(delimiter);
            addComponent(token);
        } else if (isFunctionOpener(delimiter)) {
            state.componentExpression += std::string(delimiter) + reference();
            addComponent(token);
        } else {
            state.componentExpression += std::string(delimiter) + reference() + ",";
            addComponent(token);
        }
        rest = trimBlanks(std::string_view(rest).substr(nearest + delimiter.size()));
    }
}

}  // namespace kuv
