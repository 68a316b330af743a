#pragma once
// Row strips over the cores: a pass whose rows (or other items) can be done
// in any order hands them out in strips to a few threads and returns when
// every strip is done. The work of each item must not depend on which
// thread does it or on what other strips have done, so the result is the
// same bits whatever the number of threads. Passes whose strips wait for
// one another (a wavefront, a pool of ready tasks, cells handed on by
// counts) use the helpers of raster/waiting_strips.h, each with its own
// contract.
//
// Worker threads never call the host: progress, captions and messages come
// only from the calling thread, before or after the strips.

#include <atomic>
#include <cstddef>
#include <functional>

#include "raster/seams.h"

namespace kuv::seam {

// The read of the calling thread's affinity mask into `bytes` bytes at
// `mask` (a cpu_set_t of that size), in the shape of sched_getaffinity: 0,
// or -1 with errno set (EINVAL when the mask needs more room), with the
// room the last read that succeeded needed. ScopedAffinityRead puts another
// read in place of the system's (tests make it fail or ask for more room);
// not for use while a strip loop runs.
using AffinityRead = int (*)(std::size_t bytes, void* mask);
struct MaskRead {
    explicit MaskRead(AffinityRead read) : read(read) {}
    const AffinityRead read;
    std::atomic<int> roomCpus{1024};  // the CPUs of a cpu_set_t
};
struct AffinityReadSeam;
using ScopedAffinityRead = Scoped<AffinityReadSeam, MaskRead>;

}  // namespace kuv::seam

namespace kuv::speed {

// The number of threads a strip loop uses: the cores the process may run on
// (coreCount()), 1 when KUV_PLAIN_PATHS is set, or what the innermost
// ScopedThreadCount says.
int threadCount();

// The number of threads a strip loop given `threads` uses: `threads` when it
// is above 0, threadCount() otherwise; 1 all the same when KUV_PLAIN_PATHS is
// set. A pass that takes a count of its own passes it to the loop this way
// rather than setting the process-wide count.
int threadCount(int threads);

// Sets the thread count for its lifetime (tests and benchmarks run a pass
// with 1, 2 and all threads); 0 or less means all cores. Not for use while
// another thread runs a strip loop, and not inside an algorithm: a pass with
// a count of its own gives it to the loop (the `threads` arguments).
class ScopedThreadCount {
  public:
    explicit ScopedThreadCount(int threads);
    ~ScopedThreadCount();
    ScopedThreadCount(const ScopedThreadCount&) = delete;
    ScopedThreadCount& operator=(const ScopedThreadCount&) = delete;

  private:
    int saved_;
};

// The cores the calling thread may run on, as its affinity mask has them
// (set with taskset or by a container; the threads it starts inherit it),
// at least 1, whatever the thread count says; the machine's cores when the
// mask cannot be read. The mask is read again at each call (a system call,
// as a pass asks once or a few times), so a mask changed while the program
// runs holds from the next pass on.
int coreCount();

// Calls work(first, end) for strips that cover [0, count) exactly once, on up
// to threadCount(threads) threads (the calling thread among them), in no
// more strips than count / minPerStrip, rounded up. With one thread, or one
// strip, everything runs on the calling thread in order. An exception thrown
// by the work (an allocation failure, say) is caught on its thread, no strip
// starts after it, and the first one is thrown again on the calling thread
// once every strip has stopped.
void forEachStrip(long long count, long long minPerStrip,
                  const std::function<void(long long first, long long end)>& work, int threads = 0);

// forEachStrip over the rows of a grid.
inline void forEachRowStrip(int rows, const std::function<void(int firstRow, int endRow)>& work,
                            int minRowsPerStrip = 1) {
    forEachStrip(rows, minRowsPerStrip, [&](long long first, long long end) {
        work(static_cast<int>(first), static_cast<int>(end));
    });
}

namespace detail {

// How forEachStrip cuts [0, count): `strips` strips (strip s covers
// count × s / strips up to count × (s + 1) / strips) on `threads` threads.
// One thread means one strip over everything.
struct StripPlan {
    int threads;
    long long strips;
    long long count;
    long long first(long long s) const { return count * s / strips; }
};
StripPlan planStrips(long long count, long long minPerStrip, int threads);

// Thrown by a strip that stops because another one failed (a waiting strip
// released); the strip loop takes it as the echo of that failure.
struct StripsStopped {};

// Runs strip(s) for each s in [0, plan.strips) on plan.threads threads, the
// calling thread among them, each thread taking the next strip in order once
// it is free. When a strip throws, `stopped` is set (the waiting shapes look
// at it), no strip starts after that, and the first exception other than
// StripsStopped is thrown again here once every thread has stopped.
void runStrips(const StripPlan& plan, std::atomic<bool>& stopped,
               const std::function<void(long long s)>& strip);

}  // namespace detail

}  // namespace kuv::speed
