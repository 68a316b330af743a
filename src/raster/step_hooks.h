#pragma once
// The optional callbacks through which an algorithm reports how far it has
// come: a fraction 0..1 while a step runs, and the caption of each pass. An
// empty callback reports nothing (and the step does not yield, as the
// breaching passes want it). Run procedures give the host adapters below.

#include <functional>
#include <string>

namespace kuv {

using ProgressFn = std::function<void(float)>;

// A callback that hands every fraction to the host's progress bar.
ProgressFn hostProgress();

// The status caption and progress callbacks of a step that runs in passes;
// empty callbacks report nothing.
struct StepHooks {
    std::function<void(const std::string& caption)> caption;
    ProgressFn progress;
};

// Hooks that hand captions and fractions to the host: the captions as the
// status caption (hostStepHooks) or as the whole status text
// (hostStatusHooks).
StepHooks hostStepHooks();
StepHooks hostStatusHooks();

}  // namespace kuv
