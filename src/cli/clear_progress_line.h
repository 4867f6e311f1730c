#pragma once

#include "model/cleanup_progress.h"

#include <string>

namespace vantora {

// The one-line progress of a running clear: the phase title, a bar while clearing and
// finishing or the checked bytes and files while measuring and verifying, the elapsed seconds.
std::string clearProgressLine(const CleanupProgress& progress);

} // namespace vantora
