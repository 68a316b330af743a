#include "raster/row_strips.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "raster/speed_paths.h"

namespace kuv::speed {

namespace {

// 0: all cores. Set only by ScopedThreadCount, between passes.
int requestedThreads = 0;

}  // namespace

int coreCount() {
    static const int cores = [] {
        const unsigned n = std::thread::hardware_concurrency();
        return n == 0 ? 1 : static_cast<int>(n);
    }();
    return cores;
}

int threadCount() {
    if (plainPaths()) return 1;
    return requestedThreads > 0 ? requestedThreads : coreCount();
}

ScopedThreadCount::ScopedThreadCount(int threads) : saved_(requestedThreads) {
    requestedThreads = threads > 0 ? threads : 0;
}

ScopedThreadCount::~ScopedThreadCount() {
    requestedThreads = saved_;
}

void forEachStrip(long long count, long long minPerStrip,
                  const std::function<void(long long, long long)>& work) {
    if (count <= 0) return;
    minPerStrip = std::max<long long>(1, minPerStrip);
    const long long most = (count + minPerStrip - 1) / minPerStrip;
    const int threads = static_cast<int>(std::min<long long>(threadCount(), most));
    if (threads <= 1) {
        work(0, count);
        return;
    }
    // A few strips a thread, handed out in order as threads come free, so
    // that one slow strip does not hold the others back.
    const long long strips = std::min<long long>(most, 4LL * threads);
    std::atomic<long long> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    std::atomic<bool> failed{false};
    auto run = [&] {
        for (;;) {
            if (failed.load(std::memory_order_relaxed)) return;
            const long long s = next.fetch_add(1, std::memory_order_relaxed);
            if (s >= strips) return;
            const long long first = count * s / strips;
            const long long end = count * (s + 1) / strips;
            try {
                work(first, end);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
                failed = true;
                return;
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(threads - 1));
    try {
        for (int t = 1; t < threads; ++t) pool.emplace_back(run);
    } catch (...) {
        // No more threads to be had: the strips still get done by those
        // that started and by this one.
    }
    run();
    for (auto& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kuv::speed
