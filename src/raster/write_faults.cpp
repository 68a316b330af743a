#include "raster/write_faults.h"

#include <mutex>

namespace kuv {

namespace {

std::mutex hookMutex;
int failingOutput = 0;  // 0: no hook lives
int finishedOutputs = 0;

// The OneOutput scopes open on this thread, and what the first finish
// under them decided (-1: none yet).
thread_local int openScopes = 0;
thread_local int scopeDecision = -1;

}  // namespace

ScopedWriteFault::ScopedWriteFault(int failing) {
    std::lock_guard<std::mutex> lock(hookMutex);
    failingOutput = failing;
    finishedOutputs = 0;
}

ScopedWriteFault::~ScopedWriteFault() {
    std::lock_guard<std::mutex> lock(hookMutex);
    failingOutput = 0;
    finishedOutputs = 0;
}

int ScopedWriteFault::finished() const {
    std::lock_guard<std::mutex> lock(hookMutex);
    return finishedOutputs;
}

namespace detail {

bool finishFails() {
    if (openScopes > 0 && scopeDecision >= 0) return scopeDecision == 1;
    std::lock_guard<std::mutex> lock(hookMutex);
    if (failingOutput == 0) return false;
    const bool fails = ++finishedOutputs == failingOutput;
    if (openScopes > 0) scopeDecision = fails ? 1 : 0;
    return fails;
}

OneOutput::OneOutput() {
    if (openScopes++ == 0) scopeDecision = -1;
}

OneOutput::~OneOutput() {
    --openScopes;
}

}  // namespace detail
}  // namespace kuv
