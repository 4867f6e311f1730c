/*
 * Collects a scan's warning lines, keeps folder listings for reuse and tells the discovery watch,
 * if one is set, what is about to be read. The announcements must come before the read they
 * describe, or a change between the two could go unseen.
 */
#include "scan_context.h"

#include "inventory/discovery_watch.h"
#include "platform/lower_cased.h"

#include <cerrno>

namespace vantora {

void ScanContext::addWarningUnlessMissing(const std::string& path, const PosixError& error) {
    // A place that does not exist is simply not there to measure.
    if (error.code == ENOENT) return;
    addWarning(path, error);
}

const PosixResult<ScanContext::Listing>& ScanContext::listing(const std::string& folder) {
    if (const auto known = listings_.find(folder); known != listings_.end()) return known->second;
    willList(folder);
    auto entries = listDirectory(folder);
    // A failure is kept as well: the folder gives the same error for the rest of the scan, without
    // a second try.
    if (!entries) return listings_.emplace(folder, std::unexpected(entries.error())).first->second;
    Listing listed{std::move(*entries), {}};
    listed.lowerCasedNames.reserve(listed.entries.size());
    for (const DirectoryEntry& entry : listed.entries) listed.lowerCasedNames.push_back(lowerCased(entry.name));
    // References to elements of an unordered_map survive later insertions, so a caller may hold
    // one while other folders are listed.
    return listings_.emplace(folder, std::move(listed)).first->second;
}

void ScanContext::addWarning(const std::string& path, const PosixError& error) {
    warnings_.push_back(problemLine(path, error.description()));
}

void ScanContext::willLookAt(const std::string& path) {
    if (discoveryWatch_) discoveryWatch_->wayTo(path, false);
}

void ScanContext::willFollow(const std::string& path) {
    if (discoveryWatch_) discoveryWatch_->wayTo(path, true);
}

void ScanContext::willList(const std::string& folder) {
    if (discoveryWatch_) discoveryWatch_->entriesOf(folder);
}

std::function<void(int, std::size_t)> ScanContext::willWalk(const std::string& root) {
    if (!discoveryWatch_) return nullptr;
    discoveryWatch_->walkBelow(root);
    // The function holds only a copy of the pointer, so the watch must still exist whenever the
    // walk calls it.
    return [watch = discoveryWatch_](int descriptor, std::size_t) { watch->entriesOfOpen(descriptor); };
}

} // namespace vantora
