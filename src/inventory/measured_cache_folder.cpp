/*
 * Turns a folder path into a cache item with a size and an identity, either for the whole folder
 * or for just the files a filter selects directly in it. Both ways tell the scan context what they
 * are about to read, take the folder's identity, then measure, and both return nothing when the
 * size comes to 0. In a scan that only finds folders, the whole-folder way stops at the first
 * non-empty file instead of adding everything up.
 */
#include "measured_cache_folder.h"

#include "inventory/directory_size.h"
#include "inventory/sizing_progress.h"

#include <functional>
#include <utility>
#include <vector>

namespace vantora {
namespace {

// The size of the first non-empty regular file found below `path`; 0 when it holds none.
std::uint64_t firstFileBytes(const std::string& path) {
    std::uint64_t found = 0;
    const auto visit = [&](const WalkEntry& entry) {
        // Empty files are passed over, because a result of 0 makes the caller treat the folder as
        // holding nothing.
        if (entry.kind != EntryKind::regularFile || entry.size == 0) return WalkDecision::proceed;
        found = entry.size;
        return WalkDecision::stop;
    };
    walkDirectoryTree(path, {visit, nullptr});
    return found;
}

std::uint64_t selectedFilesSize(ScanContext& context, const std::string& path, const FileNameFilter& files,
                                std::function<void(int, std::size_t)> listing) {
    SizingProgress progress(context, path);
    std::vector<WalkProblem> problems;
    const WalkHandlers handlers{[&](const WalkEntry& entry) {
                                    if (context.isCancelled()) return WalkDecision::stop;
                                    if (files.selects(entry)) progress.count(entry.thread, entry.size);
                                    return entry.kind == EntryKind::directory ? WalkDecision::skipContents
                                                                              : WalkDecision::proceed;
                                },
                                [&](const WalkProblem& problem) {
                                    if (files.concerns(problem) && isSizingWarning(problem))
                                        problems.push_back(problem);
                                },
                                std::move(listing)};
    walkDirectoryTree(path, handlers);
    progress.finish();
    for (const WalkProblem& problem : problems) addSizingWarning(context, problem);
    return progress.bytes();
}

} // namespace

std::optional<CacheItem> measuredCacheFolder(ScanContext& context, std::string name, std::string path) {
    // Taken before measuring: should the folder be swapped meanwhile, a clear finds that out.
    context.willLookAt(path);
    const auto identity = folderIdentityAt(path);
    if (!identity) return std::nullopt; // missing, unreachable or not a folder: nothing to warn about
    // With files of 0, 300 and 5000 bytes, a folders-only scan reports 300 or 5000, whichever the
    // walk meets first, and never 0.
    const std::uint64_t size =
        context.findsFoldersOnly() ? firstFileBytes(path) : directorySize(context, path, *identity);
    if (size == 0) return std::nullopt;
    return CacheItem{std::move(name), std::move(path), size, *identity};
}

std::optional<CacheItem> measuredFilesInFolder(ScanContext& context, std::string name, std::string path,
                                               FileNameFilter files) {
    // Which files it holds is found anew by every scan: the folder's listing is discovery's.
    auto listing = context.willWalk(path);
    const auto identity = folderIdentityAt(path);
    if (!identity || context.isCancelled()) return std::nullopt;
    const std::uint64_t size = selectedFilesSize(context, path, files, std::move(listing));
    if (size == 0) return std::nullopt;
    CacheItem item{std::move(name), std::move(path), size, *identity};
    // Moved only now, since selectedFilesSize above still reads the filter by reference.
    item.files = std::move(files);
    return item;
}

} // namespace vantora
