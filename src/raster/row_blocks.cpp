#include "raster/row_blocks.h"

#include <atomic>
#include <memory>
#include <thread>

#include "raster/row_strips.h"

namespace kuv::speed {

bool forEachStripInOrder(long long count,
                         const std::function<void(long long first, long long end)>& work,
                         const std::function<bool(long long first, long long end)>& afterRows) {
    if (count <= 0) return true;
    // Asked once: the count follows the cores the process may use, which
    // may change between two asks.
    const int threads = threadCount();
    if (threads <= 1) {
        for (long long i = 0; i < count; ++i) {
            work(i, i + 1);
            if (!afterRows(i, i + 1)) return false;
        }
        return true;
    }
    // A flag a row, set once its strip is done; the calling thread hands on
    // the rows from `next` up to the first that is not done yet.
    const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[count]);
    for (long long i = 0; i < count; ++i) done[i].store(false, std::memory_order_relaxed);
    std::atomic<bool> stopped{false};
    long long next = 0;
    const std::thread::id caller = std::this_thread::get_id();
    const auto handOn = [&] {
        long long end = next;
        while (end < count && done[end].load(std::memory_order_acquire)) ++end;
        if (end == next) return;
        const long long first = next;
        next = end;
        if (!afterRows(first, end)) stopped.store(true, std::memory_order_relaxed);
    };
    forEachStrip(
        count, 1,
        [&](long long first, long long end) {
            if (stopped.load(std::memory_order_relaxed)) return;
            work(first, end);
            for (long long i = first; i < end; ++i) done[i].store(true, std::memory_order_release);
            if (std::this_thread::get_id() == caller) handOn();
        },
        threads);
    if (stopped.load()) return false;
    handOn();
    return !stopped.load();
}

}  // namespace kuv::speed
