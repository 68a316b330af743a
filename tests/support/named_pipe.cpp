#include "support/named_pipe.h"

#include <future>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv::test {

bool makeNamedPipe(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return ::mkfifo(path.c_str(), 0600) == 0;
}

std::optional<bool> callWithin(const std::function<bool()>& call, const std::filesystem::path& pipe,
                               std::chrono::milliseconds bound) {
    std::future<bool> result = std::async(std::launch::async, call);
    if (result.wait_for(bound) == std::future_status::ready) return result.get();
    // A reader waiting in open() for a writer is let go by a writer that
    // comes and goes; it then reads an empty pipe. Tried until the call
    // returns, as the reader may reach the pipe more than once.
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    result.get();
    return std::nullopt;
}

}  // namespace kuv::test
