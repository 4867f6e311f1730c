#include "cli/scan_report.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

CacheItem item(std::string name, std::string path, std::uint64_t size) {
    return CacheItem{std::move(name), std::move(path), size, {}};
}

// `scan --watch --json` keeps the text of the cache items between lines: each line must still be
// what a writer without that memory gives, before and after the findings change.
TEST(ScanJson, KeptItemListsWriteWhatAFreshWriterWrites) {
    PublishedState state;
    state.apps = {AdobeApp{"After Effects", "Ae", "ae", true, 2048, {item("Disk Cache", "/h/ae", 10)}, 2.0},
                  AdobeApp{"Photoshop", "Ps", "ps", false, 0, {}, std::nullopt}};
    state.sharedCaches = {item("Media Cache", "/h/common/\xff", 5)};
    state.findingsRevision = 1;
    CacheItemsJson kept;
    const auto fresh = [&] { return scanJson(state, JsonWriter::Layout::oneLine); };

    EXPECT_EQ(scanJson(state, JsonWriter::Layout::oneLine, &kept), fresh());
    state.systemMemory.usedRAM = 7; // what changes every second
    state.apps[0].liveRAMBytes = 4096;
    EXPECT_EQ(scanJson(state, JsonWriter::Layout::oneLine, &kept), fresh());

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a size", [&] { state.apps[0].cacheItems[0].size = 3; }},
        {"an item more", [&] { state.apps[1].cacheItems.push_back(item("CT Font Cache", "/h/ps", 1)); }},
        {"an application less", [&] { state.apps.erase(state.apps.begin()); }},
        {"no shared caches", [&] { state.sharedCaches.clear(); }},
    };
    for (const auto& change : changes) {
        change.change();
        ++state.findingsRevision;
        EXPECT_EQ(scanJson(state, JsonWriter::Layout::oneLine, &kept), fresh()) << change.what;
    }
}

} // namespace
} // namespace vantora
