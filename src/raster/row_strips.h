#pragma once
// Row strips over the cores: a pass whose rows (or other items) can be done
// in any order hands them out in strips to a few threads and returns when
// every strip is done. The work of each item must not depend on which
// thread does it or on what other strips have done, so the result is the
// same bits whatever the number of threads.
//
// Worker threads never call the host: progress, captions and messages come
// only from the calling thread, before or after the strips.

#include <functional>

namespace kuv::speed {

// The number of threads a strip loop uses: the machine's cores, 1 when
// KUV_PLAIN_PATHS is set, or what the innermost ScopedThreadCount says.
int threadCount();

// Sets the thread count for its lifetime (tests and benchmarks run a pass
// with 1, 2 and all threads); 0 or less means all cores. Not for use while
// another thread runs a strip loop.
class ScopedThreadCount {
  public:
    explicit ScopedThreadCount(int threads);
    ~ScopedThreadCount();
    ScopedThreadCount(const ScopedThreadCount&) = delete;
    ScopedThreadCount& operator=(const ScopedThreadCount&) = delete;

  private:
    int saved_;
};

// The cores of the machine (at least 1), whatever the thread count says.
int coreCount();

// Calls work(first, end) for strips that cover [0, count) exactly once, on up
// to threadCount() threads (the calling thread among them), with strips of
// at least minPerStrip items. With one thread, or one strip, everything runs
// on the calling thread in order. An exception thrown by the work (an
// allocation failure, say) is caught on its thread and the first one is
// thrown again on the calling thread once every strip has stopped.
void forEachStrip(long long count, long long minPerStrip,
                  const std::function<void(long long first, long long end)>& work);

// forEachStrip over the rows of a grid.
inline void forEachRowStrip(int rows, const std::function<void(int firstRow, int endRow)>& work,
                            int minRowsPerStrip = 1) {
    forEachStrip(rows, minRowsPerStrip, [&](long long first, long long end) {
        work(static_cast<int>(first), static_cast<int>(end));
    });
}

}  // namespace kuv::speed
