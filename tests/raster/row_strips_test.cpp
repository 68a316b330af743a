// The row-strip loop: every item done exactly once whatever the thread
// count, the plain-path switch and the scoped count obeyed, and a failure on
// a worker thread given back to the caller; rows handed on in order on the
// calling thread.

#include "raster/row_strips.h"

#include <atomic>
#include <new>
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
