#pragma once

#include <cstddef>
#include <cstdint>

namespace quorevan::testing {

// What the heap saw since the program started. HeapCounter.cpp replaces the global
// allocation functions to count it, so only an executable of its own links it in.
struct HeapCounts {
    std::uint64_t allocations = 0;
    std::uint64_t deallocations = 0;
    std::size_t liveBlocks = 0;
    std::size_t liveBytes = 0;  // as the allocator rounds them up

    // Allocations and frees between an earlier count and this one.
    std::uint64_t callsSince(const HeapCounts& earlier) const {
        return allocations - earlier.allocations + deallocations - earlier.deallocations;
    }
};

HeapCounts heapCounts();

}  // namespace quorevan::testing
