#include "measured_cache_folder.h"

#include "inventory/directory_size.h"

namespace vantora {
namespace {

// The size of the first non-empty regular file found below `path`; 0 when it holds none.
std::uint64_t firstFileBytes(const std::string& path) {
    std::uint64_t found = 0;
    const auto visit = [&](const WalkEntry& entry) {
        if (entry.kind != EntryKind::regularFile || entry.size == 0) return WalkDecision::proceed;
        found = entry.size;
        return WalkDecision::stop;
    };
    walkDirectoryTree(path, {visit, nullptr});
    return found;
}

} // namespace

std::optional<CacheItem> measuredCacheFolder(ScanContext& context, std::string name, std::string path) {
    // Taken before measuring: should the folder be swapped meanwhile, a clear finds that out.
    const auto identity = folderIdentityAt(path);
    if (!identity) return std::nullopt; // missing, unreachable or not a folder: nothing to warn about
    const std::uint64_t size = context.findsFoldersOnly() ? firstFileBytes(path) : directorySize(context, path);
    if (size == 0) return std::nullopt;
    return CacheItem{std::move(name), std::move(path), size, *identity};
}

} // namespace vantora
