#include "model/clear_preview.h"

#include "cleanup/cleanup_plan.h"
#include "inventory/unique_cache_items.h"
#include "platform/saturating_add.h"

#include <algorithm>

namespace vantora {

bool ClearPreview::hasProblems() const {
    return std::ranges::any_of(items, [](const Item& item) { return !item.errors.empty(); });
}

ClearPreview previewClear(const std::vector<CacheItem>& items) {
    ClearPreview preview;
    for (const CacheItem& item : uniqueCacheItems(items)) {
        CleanupPlan plan = makeCleanupPlan(item.path, item.identity, nullptr, item.files);
        preview.totalBytes = saturatingAdd(preview.totalBytes, plan.bytes);
        preview.totalFiles += plan.files.size();
        preview.items.push_back({item.name, item.path, plan.bytes, plan.files.size(), std::move(plan.errors)});
    }
    return preview;
}

} // namespace vantora
