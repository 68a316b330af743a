#include "raster/row_strips.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "raster/speed_paths.h"

namespace kuv::speed {

namespace {

// 0: all cores. Set only by ScopedThreadCount, between passes.
int requestedThreads = 0;

int readAffinity(std::size_t bytes, void* mask) {
    return sched_getaffinity(0, bytes, static_cast<cpu_set_t*>(mask));
}

// The system's read. No kernel has more than a few thousand CPUs; the room
// of a mask stops growing well beyond that.
seam::MaskRead systemRead{readAffinity};
static_assert(CPU_SETSIZE == 1024, "MaskRead starts with the room of a cpu_set_t");
constexpr int kMostMaskCpus = 1 << 16;

// The CPUs the calling thread may run on, or -1 when the mask cannot be
// read. A mask too small for the kernel's CPUs fails with EINVAL, and is
// made twice as large until it holds them; the room found is kept for the
// next read.
int allowedCpus() {
    seam::MaskRead* replaced = seam::ScopedAffinityRead::current();
    seam::MaskRead& mask = replaced ? *replaced : systemRead;
    const seam::AffinityRead read = mask.read;
    for (int cpus = mask.roomCpus.load(std::memory_order_relaxed); cpus <= kMostMaskCpus;
         cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) return -1;
        const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(bytes, set);
        const int result = read(bytes, set);
        const int error = errno;
        const int count = result == 0 ? CPU_COUNT_S(bytes, set) : -1;
        CPU_FREE(set);
        if (result == 0) {
            mask.roomCpus.store(cpus, std::memory_order_relaxed);
            return count;
        }
        if (error != EINVAL) return -1;
    }
    return -1;
}

}  // namespace

int coreCount() {
    const int allowed = allowedCpus();
    if (allowed >= 0) return std::max(allowed, 1);
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

int threadCount() {
    if (plainPaths()) return 1;
    return requestedThreads > 0 ? requestedThreads : coreCount();
}

int threadCount(int threads) {
    if (plainPaths()) return 1;
    return threads > 0 ? threads : threadCount();
}

ScopedThreadCount::ScopedThreadCount(int threads) : saved_(requestedThreads) {
    requestedThreads = threads > 0 ? threads : 0;
}

ScopedThreadCount::~ScopedThreadCount() {
    requestedThreads = saved_;
}

namespace detail {

StripPlan planStrips(long long count, long long minPerStrip, int threads) {
    minPerStrip = std::max<long long>(1, minPerStrip);
    const long long most = (count + minPerStrip - 1) / minPerStrip;
    const int used = static_cast<int>(std::min<long long>(threadCount(threads), most));
    if (used <= 1) return {1, 1, count};
    // A few strips a thread, handed out in order as threads come free, so
    // that one slow strip does not hold the others back.
    return {used, std::min<long long>(most, 4LL * used), count};
}

void runStrips(const StripPlan& plan, std::atomic<bool>& stopped,
               const std::function<void(long long s)>& strip) {
    std::atomic<long long> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        for (;;) {
            if (stopped.load(std::memory_order_relaxed)) return;
            const long long s = next.fetch_add(1, std::memory_order_relaxed);
            if (s >= plan.strips) return;
            try {
                strip(s);
            } catch (const StripsStopped&) {
                return;
            } catch (...) {
                std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
                stopped.store(true, std::memory_order_release);
                return;
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(plan.threads - 1));
    try {
        for (int t = 1; t < plan.threads; ++t) pool.emplace_back(run);
    } catch (...) {
        // No more threads to be had: the strips still get done by those
        // that started and by this one.
    }
    run();
    for (auto& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace detail

void forEachStrip(long long count, long long minPerStrip,
                  const std::function<void(long long, long long)>& work, int threads) {
    if (count <= 0) return;
    const detail::StripPlan plan = detail::planStrips(count, minPerStrip, threads);
    if (plan.threads <= 1) {
        work(0, count);
        return;
    }
    std::atomic<bool> stopped{false};
    detail::runStrips(plan, stopped, [&](long long s) { work(plan.first(s), plan.first(s + 1)); });
}

}  // namespace kuv::speed
