#pragma once
// Rows over the cores, for passes that report progress row by row: the
// rows are split into strips over the threads (speed::forEachStrip), and
// the calling thread, between its own strips and once all are done, hands
// the rows finished so far, in order from the first, to afterRows. With one
// thread each row is done and handed on in turn, as a plain row loop with
// its progress after each row.

#include <functional>

namespace kuv::speed {

// Calls work(first, end) over strips covering [0, count) exactly once, and
// afterRows(first, end) on the calling thread for consecutive ranges of
// finished rows, from row 0 on, until every row is handed on or afterRows
// returns false; then no more strips start, and the call returns false.
// The work must not call the host; afterRows may.
bool forEachStripInOrder(long long count,
                         const std::function<void(long long first, long long end)>& work,
                         const std::function<bool(long long first, long long end)>& afterRows);

}  // namespace kuv::speed
