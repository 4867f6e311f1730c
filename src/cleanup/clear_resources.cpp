/*
 * Derives a clear's thread and descriptor limits from the machine's cores and the process's
 * descriptor limit.
 */
#include "cleanup/clear_resources.h"

#include "platform/descriptor_limit.h"

#include <algorithm>
#include <thread>

namespace vantora {

std::size_t clearThreads() {
    // hardware_concurrency may return 0 when unknown, which becomes 1; 12 cores become 8.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

std::size_t clearDescriptorBudget() {
    return openDescriptorLimit() / 2;
}

} // namespace vantora
