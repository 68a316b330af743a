// The row-strip loop: every item done exactly once whatever the thread
// count, the plain-path switch and the scoped count obeyed, the count of all
// cores following the calling thread's affinity mask as it changes (and the
// machine's cores when the mask cannot be read), and a failure on a worker
// thread given back to the caller; rows handed on in order on the calling
// thread.

#include "raster/row_strips.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "raster/row_blocks.h"
#include "raster/speed_paths.h"

namespace kuv {
namespace {

TEST(RowStrips, EveryItemIsDoneOnceWithAnyThreadCount) {
    for (const int threads : {1, 2, 3, 0}) {
        speed::ScopedThreadCount count(threads);
        for (const long long items : {0LL, 1LL, 2LL, 7LL, 64LL, 1001LL}) {
            for (const long long least : {1LL, 3LL, 500LL}) {
                std::vector<std::atomic<int>> done(static_cast<size_t>(items));
                speed::forEachStrip(items, least, [&](long long first, long long end) {
                    ASSERT_LE(0, first);
                    ASSERT_LE(first, end);
                    ASSERT_LE(end, items);
                    for (long long i = first; i < end; ++i) ++done[static_cast<size_t>(i)];
                });
                for (long long i = 0; i < items; ++i)
                    ASSERT_EQ(done[static_cast<size_t>(i)], 1)
                        << "threads " << threads << ", items " << items << ", item " << i;
            }
        }
    }
}

TEST(RowStrips, TheThreadCountFollowsTheScopeAndThePlainSwitch) {
    const int all = speed::threadCount();
    EXPECT_EQ(all, speed::plainPaths() ? 1 : speed::coreCount());
    {
        speed::ScopedThreadCount two(2);
        EXPECT_EQ(speed::threadCount(), speed::plainPaths() ? 1 : 2);
        {
            speed::ScopedThreadCount one(1);
            EXPECT_EQ(speed::threadCount(), 1);
        }
        EXPECT_EQ(speed::threadCount(), speed::plainPaths() ? 1 : 2);
    }
    EXPECT_EQ(speed::threadCount(), all);
}

// An affinity mask with room for `cpus` CPUs, none set.
struct CpuMask {
    explicit CpuMask(int room) : cpus(room), set(CPU_ALLOC(room)) {
        if (!set) throw std::bad_alloc();
        CPU_ZERO_S(bytes(), set.get());
    }
    std::size_t bytes() const { return CPU_ALLOC_SIZE(cpus); }
    int count() const { return CPU_COUNT_S(bytes(), set.get()); }

    int cpus;
    struct Free {
        void operator()(cpu_set_t* s) const { CPU_FREE(s); }
    };
    std::unique_ptr<cpu_set_t, Free> set;
};

// The calling thread's mask, in as much room as the kernel asks for.
CpuMask threadMask() {
    for (int cpus = CPU_SETSIZE;; cpus *= 2) {
        CpuMask mask(cpus);
        if (sched_getaffinity(0, mask.bytes(), mask.set.get()) == 0) return mask;
        if (errno != EINVAL) throw std::runtime_error("the affinity mask cannot be read");
    }
}

// Holds the calling thread to `mask` for its lifetime and puts its own mask
// back after, also when an assertion ends the test early.
class ScopedThreadMask {
  public:
    explicit ScopedThreadMask(const CpuMask& mask) : saved_(threadMask()) {
        held_ = sched_setaffinity(0, mask.bytes(), mask.set.get()) == 0;
    }
    ~ScopedThreadMask() { sched_setaffinity(0, saved_.bytes(), saved_.set.get()); }
    ScopedThreadMask(const ScopedThreadMask&) = delete;
    ScopedThreadMask& operator=(const ScopedThreadMask&) = delete;
    bool held() const { return held_; }

  private:
    CpuMask saved_;
    bool held_ = false;
};

// Narrowed to two of its cores, the process counts two, a strip loop then
// runs on two threads at most, and the count of all cores is back once the
// mask is: the mask is read as it is, not as it was.
TEST(RowStrips, AllCoresAreTheCoresTheCallingThreadMayRunOn) {
    const CpuMask all = threadMask();
    const int allowed = all.count();
    EXPECT_EQ(speed::coreCount(), allowed);
    if (allowed < 2) GTEST_SKIP() << "the process may run on " << allowed << " core";
    CpuMask two(all.cpus);
    for (int cpu = 0, taken = 0; taken < 2; ++cpu)
        if (CPU_ISSET_S(cpu, all.bytes(), all.set.get())) {
            CPU_SET_S(cpu, two.bytes(), two.set.get());
            ++taken;
        }
    {
        const ScopedThreadMask held(two);
        ASSERT_TRUE(held.held());
        EXPECT_EQ(speed::coreCount(), 2);
        EXPECT_EQ(speed::threadCount(), speed::plainPaths() ? 1 : 2);
        {
            const speed::ScopedThreadCount allCores(0);
            EXPECT_EQ(speed::threadCount(), speed::plainPaths() ? 1 : 2);
        }
        // A count given to a call is not bound by the cores.
        EXPECT_EQ(speed::threadCount(3), speed::plainPaths() ? 1 : 3);
        std::mutex lock;
        std::set<std::thread::id> seen;
        speed::forEachStrip(64, 1, [&](long long, long long) {
            const std::lock_guard<std::mutex> hold(lock);
            seen.insert(std::this_thread::get_id());
        });
        EXPECT_LE(seen.size(), 2u);
    }
    EXPECT_EQ(speed::coreCount(), allowed);
    EXPECT_EQ(speed::threadCount(), speed::plainPaths() ? 1 : allowed);
}

// A read of the mask in place of the system's: it asks for more room while
// the room is under `room` CPUs, fails with `error` when that is not 0, and
// sets the first `set` CPUs otherwise. The room of each ask is kept.
struct FakeMask {
    int room = CPU_SETSIZE;
    int set = 0;
    int error = 0;
    std::vector<std::size_t> asked;
};
FakeMask fake;

int readFakeMask(std::size_t bytes, void* mask) {
    fake.asked.push_back(bytes);
    if (fake.error != 0) {
        errno = fake.error;
        return -1;
    }
    if (bytes * 8 < static_cast<std::size_t>(fake.room)) {
        errno = EINVAL;
        return -1;
    }
    for (int cpu = 0; cpu < fake.set; ++cpu) CPU_SET_S(cpu, bytes, static_cast<cpu_set_t*>(mask));
    return 0;
}

// The mask read in room enough for the kernel's CPUs, from that of a
// cpu_set_t up, and that room kept for the next read; an empty mask counts
// one core; a read that fails, or asks for room without end, gives the
// machine's cores.
TEST(RowStrips, TheMaskIsReadInRoomEnoughOrTheMachinesCoresAreTaken) {
    const unsigned hardware = std::thread::hardware_concurrency();
    const int machine = hardware == 0 ? 1 : static_cast<int>(hardware);
    struct Case {
        const char* what;
        int room, set, error;
        int cores;
        std::vector<std::size_t> asked;  // by the first read
        std::vector<std::size_t> again;  // by the second
    };
    const Case cases[] = {
        {"five CPUs of a cpu_set_t", CPU_SETSIZE, 5, 0, 5, {128}, {128}},
        {"3,000 of 4,096 CPUs", 4096, 3000, 0, 3000, {128, 256, 512}, {512}},
        {"an empty mask", CPU_SETSIZE, 0, 0, 1, {128}, {128}},
        {"a read refused", CPU_SETSIZE, 5, EPERM, machine, {128}, {128}},
        {"room asked for without end",
         1 << 30,
         5,
         0,
         machine,
         {128, 256, 512, 1024, 2048, 4096, 8192},
         {128, 256, 512, 1024, 2048, 4096, 8192}},
    };
    for (const Case& c : cases) {
        fake = FakeMask{c.room, c.set, c.error, {}};
        const seam::ScopedAffinityRead read(readFakeMask);
        EXPECT_EQ(speed::coreCount(), c.cores) << c.what;
        EXPECT_EQ(fake.asked, c.asked) << c.what;
        fake.asked.clear();
        EXPECT_EQ(speed::threadCount(), speed::plainPaths() ? 1 : c.cores) << c.what;
        EXPECT_EQ(fake.asked, speed::plainPaths() ? std::vector<std::size_t>{} : c.again) << c.what;
    }
    // The system's read is back, in the room of a cpu_set_t.
    EXPECT_EQ(speed::coreCount(), threadMask().count());
}

TEST(RowStrips, OneThreadRunsOneStripOnTheCallingThreadInOrder) {
    speed::ScopedThreadCount one(1);
    std::vector<std::pair<int, int>> calls;
    speed::forEachRowStrip(10, [&](int first, int end) { calls.emplace_back(first, end); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(0, 10));
}

TEST(RowStrips, AFailureOnAStripReachesTheCaller) {
    speed::ScopedThreadCount many(4);
    EXPECT_THROW(speed::forEachRowStrip(100,
                                        [](int first, int end) {
                                            if (first <= 57 && 57 < end) throw std::bad_alloc();
                                        }),
                 std::bad_alloc);
}

// The rows are handed on from the first, each once, in consecutive ranges
// of rows already done, on the calling thread; a false from the caller
// stops the pass before the rows after that range are handed on.
TEST(RowStrips, RowsAreHandedOnInOrderOnTheCallingThread) {
    for (const int threads : {1, 2, 3, 0}) {
        speed::ScopedThreadCount count(threads);
        for (const long long rows : {0LL, 1LL, 7LL, 1001LL}) {
            for (const long long stopAfter : {-1LL, 0LL, rows / 2}) {
                std::vector<std::atomic<int>> done(static_cast<size_t>(rows));
                long long next = 0;
                bool ordered = true;
                const auto caller = std::this_thread::get_id();
                const bool whole = speed::forEachStripInOrder(
                    rows,
                    [&](long long first, long long end) {
                        for (long long i = first; i < end; ++i) ++done[static_cast<size_t>(i)];
                    },
                    [&](long long first, long long end) {
                        ordered = ordered && first == next && end > first &&
                                  std::this_thread::get_id() == caller;
                        for (long long i = first; i < end; ++i)
                            ordered = ordered && done[static_cast<size_t>(i)] == 1;
                        next = end;
                        return !(stopAfter >= 0 && end > stopAfter);
                    });
                EXPECT_TRUE(ordered) << threads << " " << rows;
                if (stopAfter < 0 || stopAfter >= rows) {
                    EXPECT_TRUE(whole || rows == 0);
                    EXPECT_EQ(next, rows);
                } else {
                    EXPECT_FALSE(whole);
                    EXPECT_GT(next, stopAfter);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kuv
