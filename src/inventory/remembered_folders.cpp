/*
 * Frees, totals and names the nodes of a remembered folder tree, in which parents own their
 * children and each child points back up.
 */
#include "remembered_folders.h"

#include "platform/saturating_add.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vantora {

// Trees go thousands of levels deep: taken apart level by level, not by recursion.
RememberedFolder::~RememberedFolder() {
    std::vector<std::unique_ptr<RememberedFolder>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<RememberedFolder> folder = std::move(pending.back());
        pending.pop_back();
        std::ranges::move(folder->children, std::back_inserter(pending));
        // The moved-from entries are null and must go: this folder's own destructor, run at the
        // end of the pass, would otherwise collect them and follow a null pointer.
        folder->children.clear();
    }
}

// Adds up one level only, so the children must have been summed up before their parent.
void RememberedFolder::sumUp() {
    totalBytes = ownBytes;
    totalFiles = ownFiles;
    problemsBelow = !problems.empty();
    for (const auto& child : children) {
        totalBytes = saturatingAdd(totalBytes, child->totalBytes);
        totalFiles += child->totalFiles;
        problemsBelow = problemsBelow || child->problemsBelow;
    }
}

// For `b` inside `a` inside the cache folder `/c`, the names are gathered as b, a and written in
// reverse as `/c/a/b`. The top folder has no parent and gives `/c`.
std::string pathOf(const std::string& cacheFolderPath, const RememberedFolder& folder) {
    std::vector<const std::string*> names;
    for (const RememberedFolder* at = &folder; at->parent != nullptr; at = at->parent) names.push_back(&at->name);
    std::string path = cacheFolderPath;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        path.push_back('/');
        path.append(**name);
    }
    return path;
}

} // namespace vantora
