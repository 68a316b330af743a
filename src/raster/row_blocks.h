#pragma once
// Rows in blocks over the cores, for passes that report progress row by row:
// the rows of one block are split into strips over the threads
// (speed::forEachStrip), and once the whole block is done the calling thread
// runs afterBlock on it, which can report every row of the block in order,
// then the next block starts. With one thread each block is one row, so the
// pass runs exactly as a plain row loop with its progress after each row.

#include <functional>

namespace kuv::speed {

// Calls work(first, end) over strips covering [0, count) exactly once, block
// by block, and afterBlock(first, end) on the calling thread after each
// block; stops after a block for which afterBlock returns false, and then
// returns false. The work must not call the host.
bool forEachBlockOfStrips(long long count,
                          const std::function<void(long long first, long long end)>& work,
                          const std::function<bool(long long first, long long end)>& afterBlock);

}  // namespace kuv::speed
