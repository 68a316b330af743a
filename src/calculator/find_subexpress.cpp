/*
 * Picks the next piece of the component expression to reduce. The search takes the last "(" and
 * the first ")" behind it, so the pair found holds no further bracket. What stands inside the pair
 * and just in front of it then decides between a plain sub-expression, a redundant pair and a
 * call. The answer goes to state.subExpression, and the caller's text is edited only when a
 * redundant pair is dropped. Failures are shown through the host and clear state.calcOK, which is
 * never set back to true here.
 */
#include "calculator/find_subexpress.h"

#include <array>
#include <string_view>

#include "calculator/calc_text.h"
#include "host/host.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

constexpr std::string_view kOperators = "^*/+-=?<>|&";
// The operators plus "(" and ",": after any of these a bracket pair can only group, so it may go
// once it holds no operator.
constexpr std::string_view kRedundantBefore = "^*/+-=?<>|&(,";

const std::array<std::string_view, 46> kNames = {"min(",          "max(",
                                                 "log(",          "ln(",
                                                 "sqrt(",         "sin(",
                                                 "cos(",          "tan(",
                                                 "as(",           "ac(",
                                                 "at(",           "Exp(",
                                                 "abs(",          "AND(",
                                                 "OR(",           "XR(",
                                                 "NOT(",          "IF(",
                                                 "CROSSTAB(",     "RECLASS(",
                                                 "RANDOM(",       "NEIGHBOURPATCH(",
                                                 "PERIMETER(",    "CLUMP(",
                                                 "SLOPE(",        "ASPECT(",
                                                 "SHADEDRELIEF(", "PLANCURV(",
                                                 "PROFCURV(",     "TANCURV(",
                                                 "SLOPED8(",      "SPREAD(",
                                                 "DERIVENET(",    "DEPFILL(",
                                                 "CONTAREA(",     "STREAMORDER(",
                                                 "STREAMMAG(",    "STRETCH(",
                                                 "AREA(",         "FLOWLENGTH(",
                                                 "LINKINDEX(",    "ZSCORE(",
                                                 "STREAMCLASS(",  "FILTER(",
                                                 "EXTRACTSTATS(", "WATERSHED("};

// What the user wrote in front of the bracket at `s`: the text of the
// component that ends there, or the character itself.
std::string textBefore(const CalcState& state, const std::string& expression, std::size_t s) {
    if (s == 0) return {};
    if (expression[s - 1] == ']') {
        const std::size_t open = expression.rfind('[', s - 1);
        if (open != std::string::npos) {
            int k = 0;
            try {
                // For "[12](" the bracket is at s = 4 and open is 0, so 4 - 2 - 0 = 2 characters
                // are read, giving "12". Component numbers count from 1.
                k = std::stoi(expression.substr(open + 1, s - 2 - open));
            } catch (...) {
                k = 0;
            }
            // An unreadable number has become 0 and fails this test too, so the single character
            // in front of the bracket is reported instead.
            if (k >= 1 && static_cast<std::size_t>(k) <= state.components.size())
                return state.components[static_cast<std::size_t>(k) - 1];
        }
    }
    return std::string(1, expression[s - 1]);
}

}  // namespace

void findSubExpress(CalcState& state, std::string& expression) {
    state.reBracket = 0;
    const std::size_t s = expression.rfind('(');
    if (s == std::string::npos) {
        state.subExpression = expression;
        return;
    }
    const std::size_t e = expression.find(')', s);
    if (e == std::string::npos) {
        // The run's bracket check lets no such text through; never read past the end.
        host().message(MessageIcon::Exclamation, kTitleError, "Expected ).");
        state.calcOK = false;
        return;
    }
    const std::string inner = expression.substr(s + 1, e - s - 1);
    const std::string bracketText = expression.substr(s, e - s + 1);
    state.subExpression = inner;
    // This comes before the call test, so arguments are reduced first: "sin([1]+[2])" yields
    // "[1]+[2]", and the brackets stay in the expression.
    if (inner.find_first_of(kOperators) != std::string::npos) return;

    // Testing s == 0 first keeps expression[s - 1] from reading in front of the text.
    if (s == 0 || kRedundantBefore.find(expression[s - 1]) != std::string_view::npos) {
        expression = replaceAll(expression, bracketText, inner);
        if (expression.find('(') != std::string::npos) state.reBracket = 1;
        return;
    }

    // A call: the longest listed name whose "(" is the bracket at s.
    std::string_view best;
    for (std::string_view name : kNames) {
        // A name longer than s + 1 would begin before the text. Skipping names no longer than the
        // best match lets "CONTAREA(" win over "AREA(", which ends the same way.
        if (name.size() > s + 1 || name.size() <= best.size()) continue;
        if (expression.compare(s + 1 - name.size(), name.size(), name) == 0) best = name;
    }
    if (best.empty()) {
        host().message(
            MessageIcon::Exclamation, kTitleError,
            "Unknown function or missing operator: " + textBefore(state, expression, s) + "(");
        state.calcOK = false;
        return;
    }
    // The name loses its own "(" because bracketText brings one: "sin" and "([1])" give
    // "sin([1])".
    state.subExpression = std::string(best.substr(0, best.size() - 1)) + bracketText;
}

}  // namespace kuv
