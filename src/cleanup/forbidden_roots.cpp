#include "cleanup/forbidden_roots.h"

#include <cstdlib>
#include <memory>

namespace vantora {
namespace {

bool isAt(const FolderIdentity& root, const std::string& path) {
    const auto identity = identityAt(path, true);
    return identity && identity->isSameEntryAs(root);
}

// Whether `root` is a folder on the way from "/" to `path` (itself excluded).
bool isAbove(const FolderIdentity& root, std::string path) {
    for (auto slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/')) {
        path.resize(slash);
        if (isAt(root, path)) return true;
    }
    return false;
}

std::string realPathOf(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

std::optional<std::string_view> forbiddenRootReason(const FolderIdentity& root, const std::string& home) {
    // Emptying it would erase the whole system.
    if (isAt(root, "/")) return "the root of the file system is never cleared";
    if (home.empty() || home.contains('\0')) return std::nullopt;
    // The user's own files live here, next to the caches.
    if (isAt(root, home)) return "the home folder is never cleared";
    // Emptying a folder above the home folder would take the home folder with it. Both the
    // written and the resolved way up count: the home folder may be reached through a link.
    if (isAbove(root, home) || isAbove(root, realPathOf(home)))
        return "a folder that holds the home folder is never cleared";
    return std::nullopt;
}

} // namespace vantora
