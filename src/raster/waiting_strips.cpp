#include "raster/waiting_strips.h"

#include <chrono>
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

// A wait goes in three steps. It spins first: a wavefront strip 4,096
// pauses, as the strip before is usually a chunk ahead; a worker without a
// ready task kQuickLooks looks a pause apart. Then it gives its core away
// between looks (a yield) for up to kYieldFor, for the strip before or the
// tasks a little held up, their thread waiting for a core: waking from a
// sleep costs the one that wakes a system call and the sleeper its time to
// be scheduled again, which such short waits would pay often (the
// realization fill at 1,000² took 102-134 ms sleeping right after the spin,
// 91-104 ms yielding first, in one sitting). A wait longer than that (held
// up for about as long as a strip takes) sleeps until what it waits for
// changes, leaving the core to the threads that have work.
constexpr int kSpinsBeforeYield = 4096;
constexpr int kQuickLooks = 64;
constexpr std::chrono::microseconds kYieldFor{1000};

std::atomic<int> asleep{0};

// Counts its thread among the sleeping ones for its lifetime.
class Asleep {
  public:
    Asleep() { asleep.fetch_add(1, std::memory_order_relaxed); }
    ~Asleep() { asleep.fetch_sub(1, std::memory_order_relaxed); }
    Asleep(const Asleep&) = delete;
    Asleep& operator=(const Asleep&) = delete;
};

}  // namespace

int detail::sleepingWaits() {
    return asleep.load(std::memory_order_relaxed);
}

void WavefrontStrip::Progress::wake() {
    wakes.fetch_add(1, std::memory_order_seq_cst);
    wakes.notify_all();
}

void WavefrontStrip::waitFor(long long progress) const {
    if (!before_) return;
    Progress& before = *before_;
    std::chrono::steady_clock::time_point yieldUntil;
    for (int spins = 0; before.value.load(std::memory_order_acquire) < progress; ++spins) {
        if (stopped_->load(std::memory_order_acquire)) throw detail::StripsStopped{};
        if (spins < kSpinsBeforeYield) {
            cpuRelax();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (spins == kSpinsBeforeYield) yieldUntil = now + kYieldFor;
        if (now < yieldUntil) {
            std::this_thread::yield();
            continue;
        }
        // Asleep until the strip before reports `progress` or the pass stops
        // (either bumps `wakes` after its store; `seen` is read first, so a
        // bump after the checks below ends the wait at once). Only this
        // strip sleeps on the strip before. A wake for anything else finds
        // the value still short and sleeps again.
        const std::uint32_t seen = before.wakes.load(std::memory_order_acquire);
        before.wanted.store(progress, std::memory_order_seq_cst);
        if (before.value.load(std::memory_order_seq_cst) < progress &&
            !stopped_->load(std::memory_order_seq_cst)) {
            const Asleep counted;
            before.wakes.wait(seen, std::memory_order_acquire);
        }
        before.wanted.store(0, std::memory_order_relaxed);
    }
}

void forEachWavefrontStrip(long long count, long long minPerStrip,
                           const std::function<void(WavefrontStrip&)>& work, int threads) {
    if (count <= 0) return;
    const detail::StripPlan plan = detail::planStrips(count, minPerStrip, threads);
    std::atomic<bool> stopped{false};
    if (plan.threads <= 1) {
        WavefrontStrip::Progress progress;
        WavefrontStrip strip(0, count, nullptr, &progress, &stopped);
        work(strip);
        return;
    }
    const auto progress = std::make_unique<WavefrontStrip::Progress[]>(plan.strips);
    detail::runStrips(plan, stopped, [&](long long s) {
        WavefrontStrip strip(plan.first(s), plan.first(s + 1), s > 0 ? &progress[s - 1] : nullptr,
                             &progress[s], &stopped);
        try {
            work(strip);
        } catch (const detail::StripsStopped&) {
            throw;
        } catch (...) {
            // The pass stops here: every strip asleep in its wait is woken
            // and finds `stopped` set (stored before the wakes).
            stopped.store(true, std::memory_order_seq_cst);
            for (long long k = 0; k < plan.strips; ++k) progress[k].wake();
            throw;
        }
    });
}

void forEachReadyTask(long long tasks, const std::function<bool(int worker)>& runOne, int threads) {
    if (tasks <= 0) return;
    const int workers = threadCount(threads);
    std::atomic<long long> remaining{tasks};
    std::atomic<bool> stopped{false};
    // Bumped when a task ends or the pass stops, after `remaining` or
    // `stopped` is stored; the workers that found no ready task sleep on it.
    std::atomic<std::uint32_t> ended{0};
    std::atomic<int> sleepers{0};
    const auto wakeSleepers = [&] {
        // The bump before the count is read, the count bumped before `ended`
        // is read again by a worker going to sleep: either that worker sees
        // the bump and looks again, or this sees the worker and wakes it.
        ended.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers.load(std::memory_order_seq_cst) != 0) ended.notify_all();
    };
    const auto work = [&](int worker) {
        std::chrono::steady_clock::time_point yieldUntil;
        for (int looks = 0; remaining.load(std::memory_order_acquire) > 0;) {
            if (stopped.load(std::memory_order_relaxed)) return;
            // Read before the look: a task that ends during it makes the
            // sleep below end at once.
            const std::uint32_t seen = ended.load(std::memory_order_acquire);
            bool ran;
            try {
                ran = runOne(worker);
            } catch (...) {
                stopped.store(true, std::memory_order_seq_cst);
                wakeSleepers();
                throw;
            }
            if (ran) {
                remaining.fetch_sub(1, std::memory_order_acq_rel);
                wakeSleepers();
                looks = 0;
                continue;
            }
            if (++looks <= kQuickLooks) {
                cpuRelax();
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            if (looks == kQuickLooks + 1) yieldUntil = now + kYieldFor;
            // A worker alone has no other to wake it (and finds a task ready
            // at every look): it never sleeps.
            if (workers <= 1 || now < yieldUntil) {
                std::this_thread::yield();
                continue;
            }
            // No task ready since `seen`: none becomes ready until one ends.
            sleepers.fetch_add(1, std::memory_order_seq_cst);
            if (ended.load(std::memory_order_seq_cst) == seen &&
                remaining.load(std::memory_order_acquire) > 0 &&
                !stopped.load(std::memory_order_acquire)) {
                const Asleep counted;
                ended.wait(seen, std::memory_order_acquire);
            }
            sleepers.fetch_sub(1, std::memory_order_relaxed);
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
