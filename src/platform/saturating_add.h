#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace vantora {

// Byte counts add up to at most the largest 64-bit count, which then stands for "this much or
// more": a sparse file may claim 2^63 - 1 bytes, and a sum that wrapped round would show a full
// cache as nearly empty.
inline constexpr std::uint64_t kSaturatedBytes = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t saturatingAdd(std::uint64_t total, std::uint64_t bytes) {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(total, bytes, &sum) ? kSaturatedBytes : sum;
}

// The same on a counter that several threads add to.
inline void saturatingAddTo(std::atomic<std::uint64_t>& total, std::uint64_t bytes) {
    std::uint64_t seen = total.load(std::memory_order_relaxed);
    while (!total.compare_exchange_weak(seen, saturatingAdd(seen, bytes), std::memory_order_relaxed)) {
    }
}

} // namespace vantora
