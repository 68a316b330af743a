#pragma once
// Where grids keep their cells. A grid of a few MB and more takes its memory
// in blocks aligned to 2 MiB and asks the kernel for transparent huge pages
// there: a 4,000² grid then costs 32 page faults instead of 16,000, which
// was about as long as reading the image into it. Smaller grids take the
// ordinary heap. Where the kernel gives no huge pages the request does
// nothing and the grid behaves as before.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace kuv {

namespace grid_memory {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From this size a grid takes huge-page blocks.
inline constexpr std::size_t kHugeFrom = std::size_t{4} << 20;

// `bytes` (at least kHugeFrom) rounded up to whole huge pages, aligned to
// one, with the kernel asked to back it by huge pages; throws
// std::bad_alloc when there is no memory.
void* allocateLarge(std::size_t bytes);
void releaseLarge(void* p) noexcept;

}  // namespace grid_memory

template <class T>
struct GridAllocator {
    using value_type = T;

    GridAllocator() = default;
    template <class U>
    GridAllocator(const GridAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < grid_memory::kHugeFrom) return std::allocator<T>{}.allocate(n);
        return static_cast<T*>(grid_memory::allocateLarge(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < grid_memory::kHugeFrom)
            std::allocator<T>{}.deallocate(p, n);
        else
            grid_memory::releaseLarge(p);
    }

    // A cell made without a value is left unset (default-initialised), so
    // that Grid::allocateUnset writes nothing; every other cell is made as
    // the standard allocator makes it.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const GridAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace kuv
