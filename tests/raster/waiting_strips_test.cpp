// The shapes of strips that wait for one another, each held to its
// contract with 1, 2 and all threads: the wavefront's strips handed out in
// order and each seeing what the strip before wrote once its wait returns;
// the ready tasks each run once after the tasks they wait for, by workers
// of the given count; the ready cells each done once after the cells they
// wait for, in the scan's order on one thread. In each shape a throwing
// strip, task or cell ends the pass with its exception within two seconds,
// the waiting ones released. A wait that sleeps wakes for what it waits
// for, and only that, and is released from its sleep when the pass fails.

#include "raster/waiting_strips.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "raster/row_strips.h"
#include "raster/speed_paths.h"

namespace kuv {
namespace {

constexpr int kThreadCounts[] = {1, 2, 0};

// Runs `call` on a thread of its own and gives back the message of what it
// threw ("(nothing thrown)" when it returned). A call still running after
// two seconds fails the test and ends the program, whose threads would wait
// on: a hang fails instead of holding up the suite.
template <class Call>
std::string endsWithinTwoSeconds(Call call) {
    auto ended = std::make_shared<std::promise<std::string>>();
    std::future<std::string> result = ended->get_future();
    std::thread([ended, call]() mutable {
        std::string message = "(nothing thrown)";
        try {
            call();
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "(not an exception)";
        }
        ended->set_value(message);
    }).detach();
    if (result.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        ADD_FAILURE() << "the pass did not end within two seconds";
        std::fflush(stdout);
        std::_Exit(1);
    }
    return result.get();
}

// --- the wavefront --------------------------------------------------------

// A sweep over lines × positions in which a cell needs the cell before it
// in its line and the one after it in the line before (as the water-surface
// scans' visits do): each strip takes its lines one position behind the
// line before and waits for the strip before to be two positions ahead.
// Any cell read before it is written holds kUnset and spoils every cell
// after it.
constexpr std::uint32_t kUnset = 0xDEADBEEF;

std::uint32_t cellRule(std::uint32_t before, std::uint32_t aboveAhead, int line) {
    return before * 31u + aboveAhead * 17u + static_cast<std::uint32_t>(line) + 1u;
}

std::vector<std::uint32_t> sweepInOneLoop(int lines, int n) {
    std::vector<std::uint32_t> v(static_cast<std::size_t>(lines) * n);
    for (int i = 0; i < lines; ++i)
        for (int q = 0; q < n; ++q) {
            const std::uint32_t before = q > 0 ? v[static_cast<std::size_t>(i) * n + q - 1] : 7u;
            const std::uint32_t above =
                i > 0 && q + 1 < n ? v[static_cast<std::size_t>(i - 1) * n + q + 1] : 5u;
            v[static_cast<std::size_t>(i) * n + q] = cellRule(before, above, i);
        }
    return v;
}

void sweepStrip(speed::WavefrontStrip& strip, int n, std::vector<std::uint32_t>& v) {
    const int first = static_cast<int>(strip.first()), h = static_cast<int>(strip.end()) - first;
    for (int step = 0; step < n + h - 1; ++step) {
        // Line 0 of the strip takes position `step`, which needs the line
        // before done up to step + 1.
        strip.waitFor(std::min(step + 2, n));
        for (int k = 0; k < h; ++k) {
            const int q = step - k, i = first + k;
            if (q < 0 || q >= n) continue;
            const std::atomic_ref<std::uint32_t> here(v[static_cast<std::size_t>(i) * n + q]);
            const std::uint32_t before =
                q > 0 ? std::atomic_ref<std::uint32_t>(v[static_cast<std::size_t>(i) * n + q - 1])
                            .load(std::memory_order_relaxed)
                      : 7u;
            const std::uint32_t above =
                i > 0 && q + 1 < n
                    ? std::atomic_ref<std::uint32_t>(v[static_cast<std::size_t>(i - 1) * n + q + 1])
                          .load(std::memory_order_relaxed)
                    : 5u;
            here.store(cellRule(before, above, i), std::memory_order_relaxed);
        }
        strip.report(std::clamp(step - (h - 1) + 1, 0, n));
    }
    strip.report(n);
}

// The strips cover the lines once, and every strip waits for the one
// before it only: strips handed out out of order would leave a strip
// waiting for one that no thread takes, and the bound ends the test.
TEST(WavefrontStrips, StripsComeInOrderAndSeeWhatTheStripBeforeWrote) {
    for (const int threads : kThreadCounts)
        for (const int lines : {1, 2, 7, 40, 203})
            for (const int least : {1, 3, 16}) {
                speed::ScopedThreadCount count(threads);
                const int n = 57;
                std::vector<std::uint32_t> v(static_cast<std::size_t>(lines) * n, kUnset);
                std::mutex lock;
                std::vector<std::pair<long long, long long>> strips;
                const std::string message = endsWithinTwoSeconds([&] {
                    speed::forEachWavefrontStrip(lines, least, [&](speed::WavefrontStrip& strip) {
                        {
                            const std::lock_guard<std::mutex> hold(lock);
                            strips.emplace_back(strip.first(), strip.end());
                        }
                        sweepStrip(strip, n, v);
                    });
                });
                const std::string what = "threads " + std::to_string(threads) + ", lines " +
                                         std::to_string(lines) + ", least " + std::to_string(least);
                ASSERT_EQ(message, "(nothing thrown)") << what;
                std::sort(strips.begin(), strips.end());
                ASSERT_FALSE(strips.empty()) << what;
                EXPECT_EQ(strips.front().first, 0) << what;
                for (std::size_t s = 1; s < strips.size(); ++s)
                    EXPECT_EQ(strips[s].first, strips[s - 1].second) << what;
                EXPECT_EQ(strips.back().second, lines) << what;
                if (speed::threadCount() == 1) {
                    EXPECT_EQ(strips.size(), 1u) << what;
                }
                EXPECT_EQ(v, sweepInOneLoop(lines, n)) << what;
            }
}

// A strip that throws, with strips after it waiting for it (directly or
// through others) and strips before it still going: the pass ends with its
// exception and no strip starts after it.
TEST(WavefrontStrips, AThrowingStripReleasesTheWaitingOnesAndEndsThePass) {
    for (const int threads : kThreadCounts)
        for (const bool firstStrip : {true, false}) {
            speed::ScopedThreadCount count(threads);
            const int lines = 600, n = 40;
            const int failing = firstStrip ? 0 : lines / 2;
            std::atomic<int> startedAfterFailure{0}, waitingForIt{0};
            std::atomic<bool> thrown{false};
            const std::string message = endsWithinTwoSeconds([&] {
                std::vector<std::uint32_t> v(static_cast<std::size_t>(lines) * n, kUnset);
                speed::forEachWavefrontStrip(lines, 8, [&](speed::WavefrontStrip& strip) {
                    if (thrown.load()) ++startedAfterFailure;
                    if (strip.first() > failing) ++waitingForIt;
                    if (strip.first() <= failing && failing < strip.end()) {
                        // Some progress first; on threads, a strip after it
                        // waiting; then the failure.
                        strip.waitFor(1);
                        strip.report(1);
                        const auto until =
                            std::chrono::steady_clock::now() + std::chrono::seconds(1);
                        while (speed::threadCount() > 1 && waitingForIt.load() == 0 &&
                               std::chrono::steady_clock::now() < until)
                            std::this_thread::yield();
                        thrown = true;
                        throw std::runtime_error("strip failed");
                    }
                    sweepStrip(strip, n, v);
                });
            });
            const std::string what = "threads " + std::to_string(threads) +
                                     (firstStrip ? ", the first strip" : ", a middle strip");
            EXPECT_EQ(message, "strip failed") << what;
            if (speed::threadCount() > 1) {
                EXPECT_GT(waitingForIt.load(), 0) << what;
            }
            // At most the strips handed out while the failure was being
            // caught; not the many still to come.
            EXPECT_LE(startedAfterFailure.load(), speed::threadCount()) << what;
        }
}

// Waits, a second at most, until `count` threads sleep in a wait of the
// helpers; whether they came to.
bool untilAsleep(int count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (speed::detail::sleepingWaits() < count)
        if (std::chrono::steady_clock::now() >= until)
            return false;
        else
            std::this_thread::yield();
    return true;
}

// Two strips on two threads, the second asleep waiting for the first to
// reach 10: a report of 5 leaves it asleep, and once it returns it sees what
// the first wrote before reporting 10.
TEST(WavefrontStrips, ASleepingStripWakesForWhatItWaitsForAndSeesWhatWasWritten) {
    const speed::ScopedThreadCount count(2);
    if (speed::threadCount() < 2) GTEST_SKIP() << "one thread: no strip waits";
    std::atomic<bool> slept{false}, sleptOn{false}, early{false};
    int written = 0;
    const std::string message = endsWithinTwoSeconds([&] {
        speed::forEachWavefrontStrip(2, 1, [&](speed::WavefrontStrip& strip) {
            if (strip.first() == 1) {
                strip.waitFor(10);
                if (written != 42) early = true;
                return;
            }
            slept = untilAsleep(1);
            strip.report(5);
            // Still asleep: a wake for 5 would have let it look and sleep
            // again, or run on.
            sleptOn = untilAsleep(1);
            written = 42;
            strip.report(10);
        });
    });
    EXPECT_EQ(message, "(nothing thrown)");
    EXPECT_TRUE(slept);
    EXPECT_TRUE(sleptOn);
    EXPECT_FALSE(early);
}

// A strip that fails while the strips after it sleep, one waiting for it
// and one for that one: both are released (their waits throw, none
// returns), and the pass ends with the failure.
TEST(WavefrontStrips, AFailureReleasesTheStripsAsleepAfterIt) {
    const speed::ScopedThreadCount count(3);
    if (speed::threadCount() < 3) GTEST_SKIP() << "one thread: no strip waits";
    std::atomic<bool> slept{false};
    std::atomic<int> returned{0}, released{0};
    const std::string message = endsWithinTwoSeconds([&] {
        speed::forEachWavefrontStrip(3, 1, [&](speed::WavefrontStrip& strip) {
            if (strip.first() > 0) {
                try {
                    strip.waitFor(1);
                } catch (...) {
                    ++released;
                    throw;
                }
                ++returned;
                strip.report(1);
                return;
            }
            slept = untilAsleep(2);
            throw std::runtime_error("strip failed");
        });
    });
    EXPECT_EQ(message, "strip failed");
    EXPECT_TRUE(slept);
    EXPECT_EQ(returned.load(), 0);
    EXPECT_EQ(released.load(), 2);
}

// --- the ready tasks ------------------------------------------------------

// Tasks in lanes of tiles, as the viewshed's: tile b of lane l is ready once
// tile b − 1 of its lane and tile b of lane l − 1 are done.
struct TileTasks {
    int lanes, tiles;
    std::vector<std::atomic<int>> next;  // a lane's next tile
    std::vector<std::atomic<bool>> busy;
    std::atomic<long long> clock{0};
    std::vector<long long> began, ended;  // by task, from the clock
    std::vector<int> ranBy;

    TileTasks(int l, int t)
        : lanes(l),
          tiles(t),
          next(static_cast<std::size_t>(l)),
          busy(static_cast<std::size_t>(l)),
          began(static_cast<std::size_t>(l) * t, -1),
          ended(static_cast<std::size_t>(l) * t, -1),
          ranBy(static_cast<std::size_t>(l) * t, -1) {}
    std::size_t task(int l, int b) const { return static_cast<std::size_t>(l) * tiles + b; }

    // One ready tile run by `worker`, or false.
    bool runOne(int worker, const std::function<void(int, int)>& work = {}) {
        for (int l = 0; l < lanes; ++l) {
            const int b = next[l].load(std::memory_order_acquire);
            if (b >= tiles) continue;
            if (l > 0 && next[l - 1].load(std::memory_order_acquire) <= b) continue;
            if (busy[l].exchange(true, std::memory_order_acq_rel)) continue;
            if (next[l].load(std::memory_order_acquire) != b) {
                busy[l].store(false, std::memory_order_release);
                continue;
            }
            began[task(l, b)] = clock.fetch_add(1);
            ranBy[task(l, b)] = worker;
            if (work) work(l, b);
            ended[task(l, b)] = clock.fetch_add(1);
            next[l].store(b + 1, std::memory_order_release);
            busy[l].store(false, std::memory_order_release);
            return true;
        }
        return false;
    }
};

TEST(ReadyTasks, EachTaskRunsOnceAfterTheTasksItWaitsForOnTheGivenWorkers) {
    for (const int threads : kThreadCounts)
        for (const int given : {0, 2, 3}) {
            speed::ScopedThreadCount count(threads);
            TileTasks t(9, 13);
            const int workers = speed::threadCount(given);
            std::vector<std::atomic<int>> onThreads(static_cast<std::size_t>(workers));
            std::atomic<bool> overlapped{false}, outside{false};
            speed::forEachReadyTask(
                static_cast<long long>(t.lanes) * t.tiles,
                [&](int worker) {
                    if (worker < 0 || worker >= workers) {
                        outside = true;
                        return false;
                    }
                    // One thread at a time for each worker.
                    if (onThreads[worker].fetch_add(1) != 0) overlapped = true;
                    const bool ran = t.runOne(worker);
                    onThreads[worker].fetch_sub(1);
                    return ran;
                },
                given);
            const std::string what =
                "threads " + std::to_string(threads) + ", given " + std::to_string(given);
            EXPECT_FALSE(outside) << what;
            EXPECT_FALSE(overlapped) << what;
            for (int l = 0; l < t.lanes; ++l)
                for (int b = 0; b < t.tiles; ++b) {
                    const std::size_t k = t.task(l, b);
                    ASSERT_GE(t.ended[k], 0) << what << ": lane " << l << ", tile " << b;
                    if (b > 0) {
                        EXPECT_GT(t.began[k], t.ended[t.task(l, b - 1)]) << what;
                    }
                    if (l > 0) {
                        EXPECT_GT(t.began[k], t.ended[t.task(l - 1, b)]) << what;
                    }
                }
        }
}

// A task that throws while other workers look for tasks that wait for it:
// they stop and the pass ends with its exception.
TEST(ReadyTasks, AThrowingTaskStopsTheWorkersAndEndsThePass) {
    for (const int threads : kThreadCounts) {
        speed::ScopedThreadCount count(threads);
        auto t = std::make_shared<TileTasks>(6, 20);
        // The failing task waits until a second worker looks for tasks, so
        // that one is left looking for the tasks that wait for it.
        const int workers = std::min(2, speed::threadCount());
        std::atomic<int> looking{0};
        const std::string message = endsWithinTwoSeconds([&] {
            std::vector<std::atomic<bool>> seen(static_cast<std::size_t>(speed::threadCount()));
            speed::forEachReadyTask(static_cast<long long>(t->lanes) * t->tiles, [&](int worker) {
                if (!seen[worker].exchange(true)) ++looking;
                return t->runOne(worker, [&](int l, int b) {
                    if (l != 2 || b != 3) return;
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                    while (looking.load() < workers && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                    throw std::runtime_error("task failed");
                });
            });
        });
        EXPECT_GE(looking.load(), workers) << "threads " << threads;
        EXPECT_EQ(message, "task failed") << "threads " << threads;
        // The tasks that wait for the failed one never ran.
        EXPECT_LT(t->ended[t->task(2, 4)], 0) << "threads " << threads;
        EXPECT_LT(t->ended[t->task(3, 3)], 0) << "threads " << threads;
    }
}

// Two tasks on two workers, the second ready once the first has ended; the
// first holds on until the other worker, finding nothing ready, sleeps, and
// then ends or throws. The sleeper wakes: for the second task, which runs
// once, or to stop, the second never run.
TEST(ReadyTasks, ASleepingWorkerWakesWhenATaskEndsOrThePassFails) {
    for (const bool fails : {false, true}) {
        const speed::ScopedThreadCount count(2);
        if (speed::threadCount() < 2) GTEST_SKIP() << "one thread: no worker sleeps";
        // 0 the first task to run, 1 running, 2 ended, 3 the second taken.
        std::atomic<int> stage{0}, secondRuns{0};
        std::atomic<bool> slept{false};
        const std::string message = endsWithinTwoSeconds([&] {
            speed::forEachReadyTask(2, [&](int) {
                int expected = 0;
                if (stage.compare_exchange_strong(expected, 1)) {
                    slept = untilAsleep(1);
                    if (fails) throw std::runtime_error("task failed");
                    stage = 2;
                    return true;
                }
                expected = 2;
                if (!stage.compare_exchange_strong(expected, 3)) return false;
                ++secondRuns;
                return true;
            });
        });
        const char* what = fails ? "the first task throws" : "the first task ends";
        EXPECT_EQ(message, fails ? "task failed" : "(nothing thrown)") << what;
        EXPECT_TRUE(slept) << what;
        EXPECT_EQ(secondRuns.load(), fails ? 0 : 1) << what;
    }
}

// --- the ready cells ------------------------------------------------------

// A grid with its ring whose interior cells wait for their strictly higher
// interior neighbours, from random levels: many waits cross the strips.
struct LevelGrid {
    int rows, cols;
    std::size_t width;
    std::vector<int> level;  // -1 on the ring

    LevelGrid(int r, int c, unsigned seed)
        : rows(r),
          cols(c),
          width(static_cast<std::size_t>(c) + 2),
          level(static_cast<std::size_t>(r + 2) * width, -1) {
        std::mt19937 gen(seed);
        for (int i = 1; i <= rows; ++i)
            for (int j = 1; j <= cols; ++j) level[index(i, j)] = static_cast<int>(gen() % 5);
    }
    std::size_t index(int r, int c) const {
        return static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c);
    }
    // The neighbours of interior cell j, row above first, from the west.
    template <class Visit>
    void forNeighbours(std::size_t j, Visit&& visit) const {
        for (const std::ptrdiff_t dr : {-1, 0, 1})
            for (const std::ptrdiff_t dc : {-1, 0, 1})
                if (dr != 0 || dc != 0)
                    visit(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(j) +
                                                   dr * static_cast<std::ptrdiff_t>(width) + dc));
    }
    // Whether interior cell j waits for its neighbour n.
    bool waitsFor(std::size_t j, std::size_t n) const {
        return level[j] >= 0 && level[n] > level[j];
    }
    // The counts of cells each interior cell waits for; the ring is done.
    std::vector<std::uint8_t> pending() const {
        std::vector<std::uint8_t> p(level.size(), 0x80);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const std::size_t j = index(r, c);
                int count = 0;
                forNeighbours(j, [&](std::size_t n) { count += waitsFor(j, n); });
                p[j] = static_cast<std::uint8_t>(count);
            }
        return p;
    }
};

constexpr std::uint8_t kDone = 0x80;

// The cells in the order the contract gives on one thread: the scan's
// order, each cell made ready behind the scan done at once, the last made
// ready first.
std::vector<std::size_t> oneThreadOrder(const LevelGrid& g) {
    std::vector<std::uint8_t> p = g.pending();
    std::vector<std::size_t> order, ready;
    std::size_t scan = 0;
    const auto doCell = [&](std::size_t j) {
        order.push_back(j);
        p[j] = kDone;
        g.forNeighbours(j, [&](std::size_t n) {
            if (p[n] == kDone || !g.waitsFor(n, j)) return;
            if (--p[n] == 0 && n < scan) {
                p[n] = 0x20;
                ready.push_back(n);
            }
        });
    };
    for (int r = 1; r <= g.rows; ++r)
        for (int c = 1; c <= g.cols; ++c) {
            scan = g.index(r, c);
            if (p[scan] != 0) continue;
            doCell(scan);
            while (!ready.empty()) {
                const std::size_t j = ready.back();
                ready.pop_back();
                doCell(j);
            }
        }
    return order;
}

TEST(ReadyCells, EachCellIsDoneOnceAfterTheCellsItWaitsFor) {
    for (const int threads : kThreadCounts)
        for (const unsigned seed : {1u, 2u, 3u}) {
            speed::ScopedThreadCount count(threads);
            const LevelGrid g(97, 61, seed);
            std::vector<std::uint8_t> pending = g.pending();
            std::vector<std::atomic<int>> times(pending.size());
            std::atomic<bool> early{false};
            std::mutex lock;
            std::vector<std::size_t> order;
            speed::scanReadyCells<std::uint32_t>(g.rows, g.cols, pending.data(), [&] {
                return [&](std::size_t j, speed::ReadyCellScan<std::uint32_t>& scan) {
                    g.forNeighbours(j, [&](std::size_t n) {
                        if (g.waitsFor(j, n) && times[n].load(std::memory_order_acquire) == 0)
                            early = true;
                    });
                    ++times[j];
                    {
                        const std::lock_guard<std::mutex> hold(lock);
                        order.push_back(j);
                    }
                    scan.at(j).store(kDone, std::memory_order_relaxed);
                    g.forNeighbours(j, [&](std::size_t n) {
                        if (g.waitsFor(n, j)) scan.handOn(n);
                    });
                };
            });
            const std::string what =
                "threads " + std::to_string(threads) + ", seed " + std::to_string(seed);
            EXPECT_FALSE(early) << what;
            for (int r = 1; r <= g.rows; ++r)
                for (int c = 1; c <= g.cols; ++c)
                    ASSERT_EQ(times[g.index(r, c)].load(), 1) << what << ": " << r << ", " << c;
            if (speed::threadCount() == 1) {
                EXPECT_EQ(order, oneThreadOrder(g)) << what;
            }
        }
}

// A cell whose work throws: the other strips finish their scans, the cells
// waiting for it stay undone, and the pass ends with its exception.
TEST(ReadyCells, AThrowingCellEndsThePass) {
    for (const int threads : kThreadCounts) {
        speed::ScopedThreadCount count(threads);
        auto g = std::make_shared<LevelGrid>(120, 40, 7u);
        auto pending = std::make_shared<std::vector<std::uint8_t>>(g->pending());
        const std::size_t failing = g->index(60, 20);
        const std::string message = endsWithinTwoSeconds([g, pending, failing] {
            speed::scanReadyCells<std::uint32_t>(g->rows, g->cols, pending->data(), [&] {
                return [&](std::size_t j, speed::ReadyCellScan<std::uint32_t>& scan) {
                    if (j == failing) throw std::runtime_error("cell failed");
                    scan.at(j).store(kDone, std::memory_order_relaxed);
                    g->forNeighbours(j, [&](std::size_t n) {
                        if (g->waitsFor(n, j)) scan.handOn(n);
                    });
                };
            });
        });
        EXPECT_EQ(message, "cell failed") << "threads " << threads;
    }
}

// --- a count given to one call --------------------------------------------

TEST(WaitingStrips, ACountGivenToACallHoldsForItAlone) {
    for (const int threads : kThreadCounts) {
        speed::ScopedThreadCount count(threads);
        const int before = speed::threadCount();
        for (const int given : {1, 2, 3}) {
            EXPECT_EQ(speed::threadCount(given), speed::plainPaths() ? 1 : given);
            std::mutex lock;
            std::set<std::thread::id> seen;
            speed::forEachStrip(
                64, 1,
                [&](long long, long long) {
                    const std::lock_guard<std::mutex> hold(lock);
                    seen.insert(std::this_thread::get_id());
                    EXPECT_EQ(speed::threadCount(), before);
                },
                given);
            EXPECT_LE(static_cast<int>(seen.size()), speed::threadCount(given));
        }
        EXPECT_EQ(speed::threadCount(0), before);
        EXPECT_EQ(speed::threadCount(), before);
    }
}

}  // namespace
}  // namespace kuv
