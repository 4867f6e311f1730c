#include "system_memory.h"

#include "platform/memory_info.h"

#include <cmath>
#include <optional>

namespace vantora {

SystemMemoryInfo getSystemMemory(const std::string& procRoot) {
    const std::uint64_t total = physicalMemoryBytes();
    const std::optional<std::uint64_t> used = usedMemoryBytes(procRoot);
    // Without the counters nothing is known of used or free memory; both stay 0.
    if (!used) return {total, 0, 0};
    // The counters can add up to more than the physical size; free memory then is none.
    return {total, *used, total > *used ? total - *used : 0};
}

double physicalMemoryGB() {
    return std::ldexp(static_cast<double>(physicalMemoryBytes()), -30);
}

} // namespace vantora
