#pragma once
// Strips that wait for one another. forEachStrip (raster/row_strips.h) is
// for strips whose work does not depend on other strips; the passes below
// have strips or tasks that must come after others, and each shape has its
// helper here, with what it hands out in which order, what a strip may wait
// for, and what becomes of the waiting ones when a strip's work throws: they
// are released, the pass fails, and the first exception is thrown again on
// the calling thread; no shape hangs on a failed strip. A wait spins a
// little, then yields its core between looks for up to about a
// millisecond, then sleeps (std::atomic::wait) until what it waits for
// changes or the pass stops, so that a thread held up for long leaves its
// core to the others (a core shared with other programs, or more threads
// than the process's cores). As with
// forEachStrip, `threads` above 0 is the count for the call alone
// (speed::threadCount(threads)), and worker threads never call the host.
//
// - forEachWavefrontStrip: strips in order, strip k waiting for strip
//   k − 1's progress (the water-surface scans after the first).
// - forEachReadyTask: workers that take whichever task is ready until all
//   are done (the viewshed's tiles of lanes).
// - scanReadyCells: row strips whose cells wait for counts of other cells,
//   a cell done by the thread that finishes the last of them (the drainage
//   modeller's areas).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "raster/row_strips.h"

namespace kuv::speed {

// One strip of a wavefront, as its work sees it.
class WavefrontStrip {
  public:
    long long first() const { return first_; }
    long long end() const { return end_; }
    // Waits until the strip before this one has reported `progress` or more;
    // the first strip never waits. What the strip before wrote before its
    // report is seen here once this returns. When another strip of the pass
    // has failed, throws instead (a type of the strip loop's own), so that
    // no strip waits for one that will not go on: the work lets it pass.
    // Spins, yields, then sleeps until a report reaches `progress` or the
    // pass stops.
    void waitFor(long long progress) const;
    // Tells the strip after this one how far this strip has got; the value
    // only grows, from 0 at the start of the pass. Wakes the strip after
    // when it sleeps for no more than `progress`.
    void report(long long progress) {
        // Stored before `wanted` is read, and `wanted` stored before the
        // value is read again in the wait (both in one order for all
        // threads): either the strip after sees this value and does not
        // sleep, or this sees what it sleeps for.
        mine_->value.store(progress, std::memory_order_seq_cst);
        const long long wanted = mine_->wanted.load(std::memory_order_seq_cst);
        if (wanted != 0 && progress >= wanted) mine_->wake();
    }

  private:
    friend void forEachWavefrontStrip(long long, long long,
                                      const std::function<void(WavefrontStrip&)>&, int);
    // A strip's progress and the sleep of the one strip that waits for it
    // (the strip after), on a cache line of their own.
    struct alignas(64) Progress {
        std::atomic<long long> value{0};
        // The progress the strip after sleeps for, 0 while it does not.
        std::atomic<long long> wanted{0};
        // What the strip after sleeps on: bumped to wake it.
        std::atomic<std::uint32_t> wakes{0};
        void wake();
    };
    WavefrontStrip(long long first, long long end, Progress* before, Progress* mine,
                   const std::atomic<bool>* stopped)
        : first_(first), end_(end), before_(before), mine_(mine), stopped_(stopped) {}

    long long first_, end_;
    Progress* before_;  // null for the first strip
    Progress* mine_;
    const std::atomic<bool>* stopped_;
};

// Calls work(strip) for strips that cover [0, count) exactly once, cut as
// forEachStrip cuts them (no more strips than count / minPerStrip, rounded
// up), on up to threadCount(threads) threads, the calling thread among them.
// - Order: the strips are handed out in order, each to the next thread that
//   is free, so strip k starts only after strip k − 1 has started, and a
//   thread takes a new strip only once its own is done.
// - Waiting: strip k may wait only for strip k − 1 (strip.waitFor); it then
//   waits for a strip that is running or done, so the pass always goes on.
//   A strip must report its progress as it goes and must not wait for any
//   strip after it. With one thread, or one strip, the work runs once over
//   [0, count) on the calling thread and never waits.
// - Failure: when a strip's work throws, every strip that waits or comes to
//   wait, asleep or spinning, is released (its waitFor throws), no strip
//   starts after that, and the first exception is thrown again here once
//   every strip has stopped.
void forEachWavefrontStrip(long long count, long long minPerStrip,
                           const std::function<void(WavefrontStrip& strip)>& work, int threads = 0);

// Runs `tasks` tasks on up to threadCount(threads) workers, the calling
// thread among them: each worker calls runOne(worker) again and again until
// `tasks` calls in all have returned true. runOne runs one task that is
// ready and returns true, or returns false when none is ready just then (the
// worker looks again, a pause and then a yield apart, and after about a
// millisecond sleeps until a task ends, another call returning true, or the
// pass stops). `worker` is in
// [0, threadCount(threads)) and each worker runs on one thread at a time, so
// state kept by worker needs no lock.
// - Order: whichever ready task runOne takes; with one thread, one worker
//   on the calling thread.
// - Waiting: a task may wait only for other tasks of the pool (runOne takes
//   it once they are done, and tells so through state it keeps itself), so
//   a task becomes ready only when another ends; runOne must never block,
//   may pass over a ready task only while another worker's call is taking
//   it, and the tasks must be such that one is ready while any is left.
// - Failure: when runOne throws, every worker stops at its next look or is
//   woken from its sleep, no task starts after that, and the first
//   exception is thrown again here.
void forEachReadyTask(long long tasks, const std::function<bool(int worker)>& runOne,
                      int threads = 0);

// Cells over row strips, each done once every cell it waits for is done: a
// grid of (rows + 2) × (cols + 2) cells with a ring, `pending` holding for
// each interior cell not yet done the count of cells it waits for, 0 when
// it waits for none. The rows are cut into strips as forEachRowStrip cuts
// them. A strip scans its interior cells row by row, each from the west, and
// does every cell at 0 that it meets; the thread whose hand-over brings a
// cell's count to 0 does it at once (pending then holds kClaimed until it is
// done), except a cell of its own strip ahead of its scan, which the scan
// meets in order as on one thread.
// - Order: the strips as forEachRowStrip hands them out; on one thread the
//   cells are done in the scan's order with each cell made ready behind the
//   scan done at once (the last made ready first).
// - Waiting: no strip waits; a cell of one strip may be done on another
//   strip's thread, after every cell it waits for.
// - The worker, makeWorker() made once a strip, is called as worker(j, scan)
//   for each cell j; it stores the cell's own mark in pending[j] (anything
//   but 0 and kClaimed) with scan.at(j) and calls scan.handOn(n) once for
//   each cell n that waited for j, after j's results are written. Every
//   access to pending of another thread's cells goes through scan.at.
// - Failure: when a worker throws, the other strips finish their scans (the
//   cells that wait for the failed one are left undone), no strip starts
//   after that, and the first exception is thrown again here.
template <class Index>
class ReadyCellScan {
  public:
    static constexpr std::uint8_t kClaimed = 0x20;

    ReadyCellScan(std::uint8_t* pending, std::size_t end) : pending_(pending), end_(end) {}

    std::atomic_ref<std::uint8_t> at(std::size_t i) const {
        return std::atomic_ref<std::uint8_t>(pending_[i]);
    }
    // One of the cells that interior cell n waits for is done.
    void handOn(std::size_t n) {
        const auto p = at(n);
        const bool ahead = n > scan_ && n < end_;
        std::uint8_t old = p.load(std::memory_order_relaxed), next;
        do {
            next = old == 1 ? (ahead ? std::uint8_t{0} : kClaimed)
                            : static_cast<std::uint8_t>(old - 1);
        } while (!p.compare_exchange_weak(old, next, std::memory_order_acq_rel,
                                          std::memory_order_relaxed));
        if (next == kClaimed) ready_.push_back(static_cast<Index>(n));
    }

    // The strip's scan: every cell at 0 in order, and after each the cells
    // its doing made ready.
    template <class Worker>
    void scanRows(int first, int end, int cols, Worker& worker) {
        const std::size_t width = static_cast<std::size_t>(cols) + 2;
        for (int r = first + 1; r <= end; ++r)
            for (int c = 1; c <= cols; ++c) {
                scan_ = static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c);
                if (at(scan_).load(std::memory_order_acquire) != 0) continue;
                worker(scan_, *this);
                while (!ready_.empty()) {
                    const std::size_t j = ready_.back();
                    ready_.pop_back();
                    worker(j, *this);
                }
            }
    }

  private:
    std::uint8_t* pending_;
    std::size_t end_;       // one past the strip's last cell
    std::size_t scan_ = 0;  // the cell the scan has reached
    std::vector<Index> ready_;
};

template <class Index, class MakeWorker>
void scanReadyCells(int rows, int cols, std::uint8_t* pending, const MakeWorker& makeWorker) {
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    forEachRowStrip(rows, [&](int first, int end) {
        ReadyCellScan<Index> scan(pending, static_cast<std::size_t>(end + 1) * width);
        auto worker = makeWorker();
        scan.scanRows(first, end, cols, worker);
    });
}

namespace detail {

// The threads asleep in a wait of these helpers just now (a wavefront
// strip's waitFor, a worker finding no ready task); tests look at it to make
// a strip fail or report while another sleeps.
int sleepingWaits();

}  // namespace detail

}  // namespace kuv::speed
