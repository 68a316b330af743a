/*
 * Publishes the hook of a living ScopedPairStepHook through one process-wide atomic pointer, which
 * pairStepGoesAhead reads on the thread taking the step.
 */
#include "raster/pair_steps.h"

#include <atomic>
#include <utility>

namespace kuv::detail {

namespace {

std::atomic<const ScopedPairStepHook::Hook*> currentHook{nullptr};

}  // namespace

bool pairStepGoesAhead(PairStep step, const std::filesystem::path& target) {
    const ScopedPairStepHook::Hook* hook = currentHook.load(std::memory_order_acquire);
    return !hook || (*hook)(step, target);
}

ScopedPairStepHook::ScopedPairStepHook(Hook hook) : hook_(std::move(hook)) {
    currentHook.store(&hook_, std::memory_order_release);
}

ScopedPairStepHook::~ScopedPairStepHook() {
    // Back to null, not to a hook set earlier.
    currentHook.store(nullptr, std::memory_order_release);
}

}  // namespace kuv::detail
