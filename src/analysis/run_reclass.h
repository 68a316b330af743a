#pragma once
// The Reclass tool's run procedure.

#include <functional>
#include <string>

namespace kuv {

enum class ReclassMethod { UserDefined, AutoDefine, NumberOfClasses };

// What the Reclass dialog's controls hold, as typed.
struct ReclassOptions {
    std::string demName;     // txtDEM
    std::string outputName;  // txtOutput
    ReclassMethod method = ReclassMethod::UserDefined;
    std::string rulesText;          // Text1
    std::string classSizeText;      // txtClassSize
    std::string startingValueText;  // txtStartingValue
    std::string numClassesText;     // txtNumClass
};

// Checks the entries ("Image file does not exist.", the method's number
// boxes, a blank output name, a rule line that cannot be read), each
// refusal leaving the dialog as it was; calls `onAccepted`; reads the image
// as stored, classes it by the chosen method with progress per row, and
// writes the output (named by resolveName) with the input's header as
// template ("min:" TAB). Auto-define stops before writing when its class
// bounds stop growing below a value of the image. The status label is
// cleared on every path. True once the output is in place.
bool runReclass(ReclassOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
