#pragma once

#include "inventory/cache_records.h"

#include <cstdint>
#include <optional>

namespace vantora {

SystemMemoryInfo getSystemMemory();

// The snapshot from the physical size and the used figure (absent when unavailable); free
// memory never goes below 0.
SystemMemoryInfo systemMemoryFrom(std::uint64_t total, std::optional<std::uint64_t> used);

// Physical memory in gigabytes (bytes × 2^-30).
double physicalMemoryGB();

} // namespace vantora
