#pragma once

#include "platform/folder_identity.h"

#include <string>

namespace vantora::testing {

// What a scan records of the folder at `path` now, for tests that plan or clear folders they made
// themselves; nothing recorded (no folder's identity) when no folder is there.
inline FolderIdentity measuredIdentity(const std::string& path) {
    return folderIdentityAt(path).value_or(FolderIdentity{});
}

} // namespace vantora::testing
