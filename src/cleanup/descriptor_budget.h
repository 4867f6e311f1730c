#pragma once

#include <cstddef>

namespace vantora {

// The descriptors one step of a clear (a plan's walk, the removal of its files or of its folders)
// may hold at once, all its threads together: half of what the process may open, the other half
// being left to what it holds already and to its other threads, which go on meanwhile.
std::size_t clearDescriptorBudget();

} // namespace vantora
