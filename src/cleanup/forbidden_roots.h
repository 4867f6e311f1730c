#pragma once

#include "platform/folder_identity.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantora {

// Why the folder `root` may never be emptied, whatever discovery made of a preference file or a
// link: the file system's root, the home folder `home`, or a folder that holds the home folder.
// Nothing when it is none of them. Compared by identity, so no spelling or link gets past it.
std::optional<std::string_view> forbiddenRootReason(const FolderIdentity& root, const std::string& home);

} // namespace vantora
