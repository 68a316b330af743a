#pragma once
// Named pipes in place of a file, and a bound on a call that might wait on
// one for ever, so that a reader which blocks makes its test fail rather
// than hang the test run.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace kuv::test {

// Replaces whatever is at `path` by a named pipe (mkfifo); false when it
// cannot be made.
bool makeNamedPipe(const std::filesystem::path& path);

// Runs `call` on a thread of its own and waits up to `bound` for it. A call
// still running then is taken to wait on the pipe at `pipe` for a writer:
// the pipe is opened for writing and closed again, which ends that wait,
// and the call's result is dropped. The call's result, or no value when it
// had to be freed so.
std::optional<bool> callWithin(const std::function<bool()>& call, const std::filesystem::path& pipe,
                               std::chrono::milliseconds bound = std::chrono::seconds(2));

}  // namespace kuv::test
