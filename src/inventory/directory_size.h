#pragma once

#include "inventory/scan_context.h"
#include "platform/directory_walk.h"
#include "platform/folder_identity.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vantora {

// The sum of the logical lengths of the regular files below `path` (links never followed and
// counting nothing). Reports progress per counted file and stops at the first element after
// the scan is cancelled, returning what it counted so far. Unreadable entries become warnings.
// Folders are walked on two threads (the caller's and a helper joined before returning); the
// progress sink is called on the calling thread only. Where the scan carries an incremental
// sizer, the size comes from it, by the same rules; `seen` is the identity of the folder at `path`
// as the caller has just read it, which saves the sizer another look at the path.
std::uint64_t directorySize(ScanContext& context, const std::string& path,
                            const std::optional<FolderIdentity>& seen = std::nullopt);

// The same, always measured whole.
std::uint64_t wholeDirectorySize(ScanContext& context, const std::string& path);

// The sizing rules for what a walk met: an entry that vanished while the walk went by is
// skipped silently; anything else that could not be measured is a warning, so that no size is
// silently short.
bool isSizingWarning(const WalkProblem& problem);
void addSizingWarning(ScanContext& context, const WalkProblem& problem);

} // namespace vantora
