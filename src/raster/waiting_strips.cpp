#include "raster/waiting_strips.h"

#include <memory>
#include <thread>

namespace kuv::speed {

namespace {

// A pause while spinning on another thread's progress.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void WavefrontStrip::waitFor(long long progress) const {
    if (!before_) return;
    // A few thousand pauses before giving the core away: the strip before is
    // usually a chunk ahead, and a yield at every chunk made a loaded
    // machine's waits twice as long.
    for (int spins = 0; before_->load(std::memory_order_acquire) < progress; ++spins) {
        if (stopped_->load(std::memory_order_acquire)) throw detail::StripsStopped{};
        if (spins < 4096)
            cpuRelax();
        else
            std::this_thread::yield();
    }
}

void forEachWavefrontStrip(long long count, long long minPerStrip,
                           const std::function<void(WavefrontStrip&)>& work, int threads) {
    if (count <= 0) return;
    const detail::StripPlan plan = detail::planStrips(count, minPerStrip, threads);
    std::atomic<bool> stopped{false};
    if (plan.threads <= 1) {
        WavefrontStrip::Progress progress;
        WavefrontStrip strip(0, count, nullptr, &progress.value, &stopped);
        work(strip);
        return;
    }
    const auto progress = std::make_unique<WavefrontStrip::Progress[]>(plan.strips);
    detail::runStrips(plan, stopped, [&](long long s) {
        WavefrontStrip strip(plan.first(s), plan.first(s + 1),
                             s > 0 ? &progress[s - 1].value : nullptr, &progress[s].value,
                             &stopped);
        work(strip);
    });
}

void forEachReadyTask(long long tasks, const std::function<bool(int worker)>& runOne, int threads) {
    if (tasks <= 0) return;
    const int workers = threadCount(threads);
    std::atomic<long long> remaining{tasks};
    std::atomic<bool> stopped{false};
    const auto work = [&](int worker) {
        for (int spin = 0; remaining.load(std::memory_order_acquire) > 0;) {
            if (stopped.load(std::memory_order_relaxed)) return;
            if (runOne(worker)) {
                remaining.fetch_sub(1, std::memory_order_acq_rel);
                spin = 0;
            } else if (++spin > 64) {
                std::this_thread::yield();
            }
        }
    };
    if (workers <= 1) {
        work(0);
        return;
    }
    // One strip a worker; a worker whose thread could not be started is run
    // by another after its own, and finds nothing left.
    detail::runStrips({workers, workers, workers}, stopped,
                      [&](long long w) { work(static_cast<int>(w)); });
}

}  // namespace kuv::speed
