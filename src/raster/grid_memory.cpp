#include "raster/grid_memory.h"

#include <cstdlib>

#include <sys/mman.h>

namespace kuv::grid_memory {

void* allocateLarge(std::size_t bytes) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
    // Advice only: a kernel without transparent huge pages refuses it and
    // the block stays in ordinary pages.
    ::madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void releaseLarge(void* p) noexcept {
    std::free(p);
}

}  // namespace kuv::grid_memory
