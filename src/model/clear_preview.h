#pragma once

#include "inventory/cache_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantora {

// What a clear of some cache items would remove: each folder planned as the clear plans it,
// with nothing removed.
struct ClearPreview {
    struct Item {
        std::string name;
        std::string path;
        std::uint64_t bytes = 0;
        std::size_t files = 0;
        std::vector<std::string> errors; // the problems met while planning, one line each
    };
    std::vector<Item> items; // one per folder the clear would work in
    std::uint64_t totalBytes = 0;
    std::size_t totalFiles = 0;

    bool hasProblems() const;
};

// Plans the folders that a clear of `items` would work in (one inside another counts once), on
// the calling thread.
ClearPreview previewClear(const std::vector<CacheItem>& items);

} // namespace vantora
