#include "calculator/find_components.h"

#include <cstdint>
#include <string>
#include <vector>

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

std::string_view trimBlanks(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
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

// For each first character, the delimiters that start with it, in the
// order they are searched; most characters start none.
const std::array<std::vector<std::uint8_t>, 256>& delimitersByFirstCharacter() {
    static const std::array<std::vector<std::uint8_t>, 256> table = [] {
        std::array<std::vector<std::uint8_t>, 256> t;
        for (std::size_t k = 0; k < kDelimiters.size(); ++k)
            t[static_cast<unsigned char>(kDelimiters[k][0])].push_back(
                static_cast<std::uint8_t>(k));
        return t;
    }();
    return table;
}

// The delimiter nearest to `from` in `text` outside names, with its
// position; npos when there is none. `from` is never inside a name (a token
// starts after a delimiter found outside one). The operand in front of a
// sign is text[from, i), so no tail of the text is copied.
std::size_t nearestDelimiter(std::string_view text, std::size_t from, std::string_view& found) {
    const auto& byFirst = delimitersByFirstCharacter();
    bool inName = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\'') inName = !inName;
        if (inName || text[i] == '\'') continue;
        for (const std::uint8_t k : byFirst[static_cast<unsigned char>(text[i])]) {
            const std::string_view d = kDelimiters[k];
            if (text.compare(i, d.size(), d) != 0) continue;
            // A signed exponent belongs to its number.
            if ((d == "+" || d == "-") && i + 1 < text.size() && isDigit(text[i + 1]) &&
                isExponentStem(trimBlanks(text.substr(from, i - from))))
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
    // One pass: `from` moves along the text, each token a view of it.
    const std::string_view text = state.normalisedExpression;
    std::size_t from = 0;

    auto reference = [&] { return "[" + std::to_string(state.componentCount) + "]"; };
    auto addComponent = [&](std::string_view token) {
        state.components.emplace_back(token);
        ++state.componentCount;
    };

    for (;;) {
        std::string_view delimiter;
        const std::size_t nearest = nearestDelimiter(text, from, delimiter);
        if (nearest == std::string_view::npos) {
            const std::string_view token = trimBlanks(text.substr(from));
            if (!token.empty()) {
                state.componentExpression += reference();
                addComponent(token);
            }
            return;
        }
        const std::string_view token = trimBlanks(text.substr(from, nearest - from));
        if (token.empty()) {
            // Leading blanks before a delimiter make no component.
            state.componentExpression += delimiter;
        } else if (isSymbol(delimiter)) {
            state.componentExpression += reference();
            state.componentExpression += delimiter;
            addComponent(token);
        } else if (isFunctionOpener(delimiter)) {
            state.componentExpression += delimiter;
            state.componentExpression += reference();
            addComponent(token);
        } else {
            state.componentExpression += delimiter;
            state.componentExpression += reference();
            state.componentExpression += ',';
            addComponent(token);
        }
        from = nearest + delimiter.size();
        while (from < text.size() && text[from] == ' ') ++from;
    }
}

}  // namespace kuv
