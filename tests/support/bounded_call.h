#pragma once
// A call that must return within a bound: a hang fails the test program at
// once instead of stalling the suite.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

namespace kuv::test {

// Runs `call` on another thread and gives its result once it returns. A call
// still running after `bound` is reported on the error stream under `what`
// and the test program ends with a failure (the thread cannot be stopped).
template <class Call>
auto withinBound(const char* what, Call call,
                 std::chrono::milliseconds bound = std::chrono::seconds(2)) {
    auto result = std::async(std::launch::async, std::move(call));
    if (result.wait_for(bound) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not return within %lld ms\n", what,
                     static_cast<long long>(bound.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    return result.get();
}

}  // namespace kuv::test
