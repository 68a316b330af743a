#include "raster/row_blocks.h"

#include <algorithm>

#include "raster/row_strips.h"

namespace kuv::speed {

bool forEachBlockOfStrips(long long count,
                          const std::function<void(long long first, long long end)>& work,
                          const std::function<bool(long long first, long long end)>& afterBlock) {
    const int threads = threadCount();
    // About sixteen blocks a pass, each with a few items a thread: enough
    // progress steps for the eye while the threads are started a few times
    // only.
    const long long block =
        threads <= 1 ? 1 : std::max<long long>(2LL * threads, (count + 15) / 16);
    for (long long first = 0; first < count; first += block) {
        const long long end = std::min(count, first + block);
        if (threads <= 1)
            work(first, end);
        else
            forEachStrip(end - first, 1,
                         [&](long long a, long long b) { work(first + a, first + b); });
        if (!afterBlock(first, end)) return false;
    }
    return true;
}

}  // namespace kuv::speed
