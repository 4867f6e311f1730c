#pragma once

#include "inventory/scan_context.h"

#include <cstdint>
#include <string>

namespace vantora {

// The sum of the logical lengths of the regular files below `path` (links never followed and
// counting nothing). Reports progress per counted file and stops at the first element after
// the scan is cancelled, returning what it counted so far. Unreadable entries become warnings.
// Folders are walked on two threads (the caller's and a helper joined before returning); the
// progress sink is called on the calling thread only.
std::uint64_t directorySize(ScanContext& context, const std::string& path);

} // namespace vantora
