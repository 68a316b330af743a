/*
 * Wraps the host's progress and status calls as callbacks; the lambdas capture nothing and ask for
 * host() each time they run.
 */
#include "raster/step_hooks.h"

#include "host/host.h"

namespace kuv {

ProgressFn hostProgress() {
    return [](float fraction) { host().progress(fraction); };
}

StepHooks hostStepHooks() {
    return {[](const std::string& caption) { host().setStatusCaption(caption); }, hostProgress()};
}

StepHooks hostStatusHooks() {
    return {[](const std::string& text) { host().setStatus(text); }, hostProgress()};
}

}  // namespace kuv
