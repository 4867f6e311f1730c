#pragma once

#include <cstddef>

namespace vantora {

// What one step of a clear (a plan's walk, the removal of its files or of its folders) may use.

// Threads: one for each core, eight at most, since beyond that the system calls of one file
// system mostly wait for each other's locks.
std::size_t clearThreads();

// Descriptors held at once, all its threads together: half of what the process may open, the
// other half being left to what it holds already and to its other threads, which go on meanwhile.
std::size_t clearDescriptorBudget();

} // namespace vantora
