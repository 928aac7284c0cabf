#include "support/HeapCounter.hpp"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

// The tests run on one thread, so plain counters do.
quorevan::testing::HeapCounts counts;

// malloc and free underneath, so a sanitizer's allocator still sees and checks every block.
void* counted(void* block) noexcept {
    if (block == nullptr) return nullptr;
    ++counts.allocations;
    ++counts.liveBlocks;
    counts.liveBytes += malloc_usable_size(block);
    return block;
}

void* allocate(std::size_t size) noexcept { return counted(std::malloc(size == 0 ? 1 : size)); }

void* allocate(std::size_t size, std::align_val_t alignment) noexcept {
    const auto a = static_cast<std::size_t>(alignment);
    return counted(std::aligned_alloc(a, (size + a) / a * a));  // a whole number of alignments, never 0
}

void* orThrow(void* block) {
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

// Kept out of line: inlined into a delete of a new-ed block, the free looks like a mismatch.
[[gnu::noinline]] void deallocate(void* block) noexcept {
    if (block == nullptr) return;
    ++counts.deallocations;
    --counts.liveBlocks;
    counts.liveBytes -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

namespace quorevan::testing {

HeapCounts heapCounts() { return counts; }

}  // namespace quorevan::testing

void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return orThrow(allocate(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return orThrow(allocate(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate(size, a); }
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate(size, a); }
void operator delete(void* block) noexcept { deallocate(block); }
void operator delete[](void* block) noexcept { deallocate(block); }
void operator delete(void* block, std::size_t) noexcept { deallocate(block); }
void operator delete[](void* block, std::size_t) noexcept { deallocate(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { deallocate(block); }
void operator delete(void* block, std::align_val_t) noexcept { deallocate(block); }
void operator delete[](void* block, std::align_val_t) noexcept { deallocate(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { deallocate(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { deallocate(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { deallocate(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { deallocate(block); }
