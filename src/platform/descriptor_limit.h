#pragma once

#include <cstddef>

namespace vantora {

// How many descriptors this process may have open at once: its soft RLIMIT_NOFILE, read anew at
// each call since it may be changed while the process runs. Where there is no limit (or it cannot
// be read) the answer is large enough for anything this program opens.
std::size_t openDescriptorLimit();

} // namespace vantora
