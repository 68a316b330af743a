#pragma once
// Reads of data files that are interrupted, cut short or failed by rule,
// through the readers' read call (seam::ScopedReadCall): which read meets
// which fault depends on its bytes, never on timing.

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

#include "raster/strip_reader.h"

namespace kuv::test {

class FaultyReads {
  public:
    struct Rule {
        // Every other read returns -1 with EINTR before it reads anything.
        bool interrupt = false;
        // A read takes at most this many bytes (0: all it asks for).
        std::size_t most = 0;
        // The failAtRead-th read (1 first) that covers byte failAt of a file
        // fails with EIO (failAt -1: none does).
        long long failAt = -1;
        int failAtRead = 1;
        // A file seems to end at byte endAt (-1: at its own end).
        long long endAt = -1;
    };

    explicit FaultyReads(Rule rule)
        : rule_(rule), scope_([this](int fd, void* into, std::size_t bytes, off_t at) {
              return read(fd, into, bytes, at);
          }) {}
    FaultyReads(const FaultyReads&) = delete;
    FaultyReads& operator=(const FaultyReads&) = delete;

    // Reads asked for, interruptions given and failures given so far.
    long long calls() const { return calls_.load(); }
    long long interruptions() const { return interruptions_.load(); }
    long long failures() const { return failures_.load(); }

  private:
    ssize_t read(int fd, void* into, std::size_t bytes, off_t at) {
        const long long call = calls_++;
        if (rule_.interrupt && call % 2 == 0) {
            ++interruptions_;
            errno = EINTR;
            return -1;
        }
        if (rule_.failAt >= 0 && at <= rule_.failAt &&
            rule_.failAt < at + static_cast<long long>(bytes)) {
            const std::lock_guard<std::mutex> hold(lock_);
            if (++covering_ == rule_.failAtRead) {
                ++failures_;
                errno = EIO;
                return -1;
            }
        }
        if (rule_.most > 0 && bytes > rule_.most) bytes = rule_.most;
        if (rule_.endAt >= 0) {
            if (at >= rule_.endAt) return 0;
            if (at + static_cast<long long>(bytes) > rule_.endAt)
                bytes = static_cast<std::size_t>(rule_.endAt - at);
        }
        return ::pread(fd, into, bytes, at);
    }

    Rule rule_;
    std::atomic<long long> calls_{0}, interruptions_{0}, failures_{0};
    std::mutex lock_;
    int covering_ = 0;
    seam::ScopedReadCall scope_;
};

}  // namespace kuv::test
