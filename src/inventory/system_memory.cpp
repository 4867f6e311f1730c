#include "system_memory.h"

#include "platform/memory_info.h"

#include <cmath>

namespace vantora {

SystemMemoryInfo getSystemMemory() {
    return systemMemoryFrom(physicalMemoryBytes(), usedMemoryBytes());
}

SystemMemoryInfo systemMemoryFrom(std::uint64_t total, std::optional<std::uint64_t> used) {
    // Without the counters nothing is known of used or free memory; both stay 0.
    if (!used) return {total, 0, 0};
    // The counters can add up to more than the physical size; free memory then is none.
    return {total, *used, total > *used ? total - *used : 0};
}

double physicalMemoryGB() {
    return std::ldexp(static_cast<double>(physicalMemoryBytes()), -30);
}

} // namespace vantora
