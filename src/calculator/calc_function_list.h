#pragma once
// The calculator window's function list: the 29 statements by descriptive
// name, each with the template it inserts into the expression and its
// syntax help.

#include <array>
#include <optional>
#include <string>

namespace kuv {

struct CalcFunction {
    const char* name;   // as listed
    const char* templ;  // inserted into the expression
    int caretBack;      // the caret then stands this far before its end
    std::string help;   // shown in the syntax box; lines end in CR LF
};

// The 29 entries in list order.
const std::array<CalcFunction, 29>& calcFunctions();

// The entry of a listed name; no value for any other text.
std::optional<CalcFunction> calcFunction(const std::string& name);

}  // namespace kuv
