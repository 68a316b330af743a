#include "raster/write_faults.h"

#include <algorithm>

namespace kuv::detail {

namespace {

// The OneOutput scopes open on this thread, and what the first finish
// under them decided for ScopedWriteFault (-1: none yet).
thread_local int openScopes = 0;
thread_local int scopeDecision = -1;

bool outputFails() {
    if (openScopes > 0 && scopeDecision >= 0) return scopeDecision == 1;
    seam::OutputFault* fault = seam::ScopedWriteFault::current();
    if (!fault) return false;
    const bool fails = fault->finished.fetch_add(1) + 1 == fault->failing;
    if (openScopes > 0) scopeDecision = fails ? 1 : 0;
    return fails;
}

// Takes `bytes` from the room left when they all fit; false, taking
// nothing, when they do not.
bool takeWhole(seam::FreeRoom& room, long long bytes) {
    long long left = room.left.load();
    do {
        if (bytes > left) return false;
    } while (!room.left.compare_exchange_weak(left, left - bytes));
    return true;
}

}  // namespace

bool finishFails(unsigned long long bytes) {
    if (outputFails()) return true;
    seam::FreeRoom* room = seam::ScopedFreeRoom::current();
    return room && !takeWhole(*room, static_cast<long long>(bytes));
}

std::size_t roomFor(std::size_t bytes) {
    seam::FreeRoom* room = seam::ScopedFreeRoom::current();
    if (!room) return bytes;
    long long left = room->left.load();
    long long take = 0;
    do {
        take = std::min(left, static_cast<long long>(bytes));
        if (take <= 0) return 0;
    } while (!room->left.compare_exchange_weak(left, left - take));
    return static_cast<std::size_t>(take);
}

void giveBackRoom(std::size_t bytes) {
    if (seam::FreeRoom* room = seam::ScopedFreeRoom::current())
        room->left.fetch_add(static_cast<long long>(bytes));
}

OneOutput::OneOutput() {
    if (openScopes++ == 0) scopeDecision = -1;
}

OneOutput::~OneOutput() {
    --openScopes;
}

}  // namespace kuv::detail
