#pragma once

#include "inventory/cache_records.h"

#include <string>

namespace vantora {

// The physical size, and the memory in use and free by meminfo in `procRoot` (the system's is
// "/proc"): both 0 when its figures are unavailable, and free memory never below 0.
SystemMemoryInfo getSystemMemory(const std::string& procRoot);

// Physical memory in gigabytes (bytes × 2^-30).
double physicalMemoryGB();

} // namespace vantora
