#pragma once
// The Fuzzy Combination tool's run procedure.

#include <functional>
#include <string>

namespace kuv {

// What the Fuzzy Combination dialog holds: the common prefix as typed and
// the number of images in the group (2 to 32,765).
struct FuzzyCombinationOptions {
    std::string prefix;  // txtPrefix
    int count = 2;       // VScroll1
};

// Image k of the group is resolveName(prefix + k). Refuses a blank prefix,
// a missing image ("Image <path>does not exist.") and an image whose rows
// and columns differ from image 1's, all before anything is read (the
// dialog stays open); calls `onAccepted`; reads the images one at a time,
// each once ("Running: Fuzzy Combination (Pass k of n)"), and writes
// resolveName(prefix + " highest fuzzy value") and resolveName(prefix + "
// assigned value") with image n's header lines ("min:" TAB). Stops at the
// first failed read or write. The status label is cleared on every path.
// True once both outputs are in place.
bool runFuzzyCombination(FuzzyCombinationOptions& options,
                         const std::function<void()>& onAccepted = {});

}  // namespace kuv
