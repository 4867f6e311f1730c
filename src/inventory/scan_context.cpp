/*
 * Keeps the state that one scan shares: its warning lines, and a cache of folder listings in which
 * a failed listing is remembered like a good one and not tried again.
 */
#include "scan_context.h"

#include "platform/lower_cased.h"

#include <cerrno>

namespace vantora {

void ScanContext::addWarningUnlessMissing(const std::string& path, const PosixError& error) {
    // A place that does not exist is simply not there to measure.
    if (error.code == ENOENT) return;
    addWarning(path, error);
}

// The returned reference survives later calls, since an unordered_map does not move its elements
// when it rehashes.
const PosixResult<ScanContext::Listing>& ScanContext::listing(const std::string& folder) {
    if (const auto known = listings_.find(folder); known != listings_.end()) return known->second;
    auto entries = listDirectory(folder);
    if (!entries) return listings_.emplace(folder, std::unexpected(entries.error())).first->second;
    Listing listed{std::move(*entries), {}};
    listed.lowerCasedNames.reserve(listed.entries.size());
    // Filled in entry order, so index i means the same entry in both vectors.
    for (const DirectoryEntry& entry : listed.entries) listed.lowerCasedNames.push_back(lowerCased(entry.name));
    return listings_.emplace(folder, std::move(listed)).first->second;
}

void ScanContext::addWarning(const std::string& path, const PosixError& error) {
    warnings_.push_back(problemLine(path, error.description()));
}

} // namespace vantora
