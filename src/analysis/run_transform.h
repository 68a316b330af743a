#pragma once
// The Rotate and Reflect Image tool's run procedure.

#include <functional>
#include <string>

#include "analysis/rotate_reflect.h"

namespace kuv {

// What the Rotate and Reflect Image dialog's controls hold, as typed.
struct TransformOptions {
    std::string demName;     // txtDEM
    std::string outputName;  // txtOutput
    TransformKind kind = TransformKind::Rotate90CW;
};

// Refuses a missing input ("Image file does not exist."), a blank output
// box and an input header whose extent fails the shared extent check,
// leaving the dialog as it was; calls `onAccepted`; reads the image,
// moves its cells with progress per input row and writes the output (named
// by resolveName; "min:" TAB with the data's minimum and maximum, the moved
// and ordered edges). The status label is cleared on every path. True once
// the output is in place.
bool runTransform(TransformOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
