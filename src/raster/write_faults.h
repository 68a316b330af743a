#pragma once
// The seams of writes that do not reach the disk. A write fails where its
// file is finished, as a full disk makes it fail: the file's last bytes do
// not reach the disk, so the writer puts nothing in place and reports the
// failure. ScopedWriteFault fails the Nth output (one output is one image
// pair, its data file and header, or one other file); ScopedFreeRoom gives
// the disk a number of bytes free, which every file finished and every copy
// made draws on.

#include <atomic>
#include <cstddef>

#include "raster/seams.h"

namespace kuv::seam {

struct OutputFault {
    explicit OutputFault(int failing) : failing(failing) {}
    const int failing;  // 1: the first output finished
    std::atomic<int> finished{0};
};
struct WriteFaultSeam;

// While it lives, the `failing`th output finished (1 first) fails; the
// outputs before and after it are written as usual.
class ScopedWriteFault : public Scoped<WriteFaultSeam, OutputFault> {
  public:
    explicit ScopedWriteFault(int failing) : Scoped(failing) {}
    // The outputs finished so far under this hook, the failed one included.
    int finished() const { return hook().finished.load(); }
};

struct FreeRoom {
    explicit FreeRoom(long long bytes) : left(bytes) {}
    std::atomic<long long> left;
};
struct FreeRoomSeam;

// While it lives the disk has `bytes` bytes free. A file finished takes its
// size, and fails when that is more than is left (taking nothing); a copy
// takes what it writes, and fails as a full disk does once nothing is left;
// a copy that fails is removed, which gives its room back. No other room is
// given back: removing a finished file frees nothing here.
class ScopedFreeRoom : public Scoped<FreeRoomSeam, FreeRoom> {
  public:
    explicit ScopedFreeRoom(long long bytes) : Scoped(bytes) {}
    long long left() const { return hook().left.load(); }
};

}  // namespace kuv::seam

namespace kuv::detail {

// Consulted by the writers where a file of `bytes` bytes is finished:
// counts an output for ScopedWriteFault and takes the file's room from
// ScopedFreeRoom; true when either makes the finish fail. False when no
// seam lives.
bool finishFails(unsigned long long bytes);

// How many of `bytes` bytes a copy may write: all of them when no
// ScopedFreeRoom lives, otherwise no more than the room left, which they
// take.
std::size_t roomFor(std::size_t bytes);
// Gives back room taken by roomFor (a copy that failed and was removed).
void giveBackRoom(std::size_t bytes);

// Held by a writer around the finishes of the files of one output (the
// data file and header of an image pair): on this thread they count as one
// output, and the first finish decides for all of them.
class OneOutput {
  public:
    OneOutput();
    ~OneOutput();
    OneOutput(const OneOutput&) = delete;
    OneOutput& operator=(const OneOutput&) = delete;
};

}  // namespace kuv::detail
