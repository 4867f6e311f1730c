/*
 * Checks how uniqueCacheItems reduces a list of cache items so that no data is counted or cleared
 * twice. Paths are compared after links are resolved: an item inside another gives way to the
 * outer one, of equal folders the earlier stays, and the rest are ordered by the length of the
 * resolved path. Items limited to certain file names follow narrower rules, tried in the second
 * test. The fixtures are real folders and links, since resolving depends on what is on disk.
 */
#include "inventory/cache_records.h"
#include "inventory/unique_cache_items.h"
#include "platform/folder_identity.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

using testing::TempHome;

std::vector<std::string> namesOf(const std::vector<CacheItem>& items) {
    std::vector<std::string> names;
    for (const CacheItem& item : items) names.push_back(item.name);
    return names;
}

TEST(UniqueCacheItems, KeepsOneItemPerFolderOutermostAndShortestFirst) {
    TempHome home;
    home.makeDir("c/a/b/inner");
    // "c/a/b" is a prefix of "c/a/bc" as text but not its parent, so containment has to be judged
    // by whole path components.
    home.makeDir("c/a/bc");
    home.makeDir("c/zzzzzzzzzzzz");
    // Three links give the same folders other spellings: a short one and a very long one for
    // c/a/b, and one for its ancestor c. Sorting or comparing by the written path would go wrong
    // in at least one case below.
    home.makeSymlink("link", home.at("c/a/b"));
    home.makeSymlink("linkedParent", home.at("c"));
    home.makeSymlink("a rather long name for a link", home.at("c/a/b"));
    // Size and identity play no part in the choice, so the size is fixed and the identity left at
    // its default.
    const auto item = [&](const char* name, const std::string& relative) {
        return CacheItem{name, home.at(relative), 1};
    };

    const struct {
        const char* name;
        std::vector<CacheItem> items;
        std::vector<std::string> kept;
    } cases[] = {
        {"nested item dropped, whatever the input order", {item("inner", "c/a/b/inner"), item("b", "c/a/b")}, {"b"}},
        {"a sibling that shares a prefix stays", {item("bc", "c/a/bc"), item("b", "c/a/b")}, {"b", "bc"}},
        {"same folder through a link: the shorter resolved path is equal, so the earlier stays",
         {item("through link", "link"), item("direct", "c/a/b")},
         {"through link"}},
        {"nested through a linked parent", {item("b", "c/a/b"), item("inner", "linkedParent/a/b/inner")}, {"b"}},
        {"the same path twice", {item("first", "c/a/b"), item("second", "c/a/b/")}, {"first"}},
        {"ordered by resolved length, not by written length",
         {item("long", "c/zzzzzzzzzzzz"), item("via link", "a rather long name for a link")},
         {"via link", "long"}},
        {"missing folders compare as written", {item("x", "gone/x/y"), item("gone", "gone/x")}, {"gone"}},
        // "link/.." is the folder above the link's target (c/a), not the root of the fixture.
        {"up from a link is the target's parent", {item("b", "c/a/b"), item("up", "link/../b/inner")}, {"b"}},
        {"up from a link, then missing folders", {item("deep", "link/../b/missing/x"), item("b", "c/a/b")}, {"b"}},
        {"nothing", {}, {}},
    };
    // The names are compared in order, so each case checks which items are kept and also where
    // they end up.
    for (const auto& c : cases) EXPECT_EQ(namesOf(uniqueCacheItems(c.items)), c.kept) << c.name;
}

// Some files directly in a folder hold none of the folders in it: they give way only to a whole
// folder that takes them in, or to the same files listed already.
TEST(UniqueCacheItems, FilesInAFolderGiveWayOnlyToAFolderThatHoldsThem) {
    TempHome home;
    // The cache folder lies inside the folder of the loose files, the layout in which plain
    // containment would wrongly drop it.
    home.makeDir("Local/Temp/AE Disk Cache");
    home.makeSymlink("temp link", home.at("Local/Temp"));
    const auto folder = [&](const char* name, const std::string& relative) {
        return CacheItem{name, home.at(relative), 1};
    };
    // Builds an item that stands for the files in a folder whose names match the pattern, not for
    // the folder. Two such items are the same only if both folder and pattern agree, so the last
    // case passes another pattern and keeps both.
    const auto scratch = [&](const char* name, const std::string& relative, const char* pattern = "~PST*.tmp") {
        CacheItem item{name, home.at(relative), 1};
        item.files = FileNameFilter{{pattern}};
        return item;
    };

    const struct {
        const char* name;
        std::vector<CacheItem> items;
        std::vector<std::string> kept;
    } cases[] = {
        {"a folder inside stays beside the files",
         {folder("disk cache", "Local/Temp/AE Disk Cache"), scratch("scratch", "Local/Temp")},
         {"scratch", "disk cache"}},
        {"the folder itself takes the files in, whatever the order",
         {scratch("scratch", "Local/Temp"), folder("temp", "Local/Temp")},
         {"temp"}},
        {"a folder above takes them in", {scratch("scratch", "Local/Temp"), folder("local", "Local")}, {"local"}},
        {"the same files through a link",
         {scratch("direct", "Local/Temp"), scratch("linked", "temp link")},
         {"direct"}},
        {"other files in the same folder stay",
         {scratch("pst", "Local/Temp"), scratch("ps", "Local/Temp", "Photoshop Temp*")},
         {"pst", "ps"}},
    };
    // When both a filtered item and the folder inside it stay, order is still by resolved length:
    // Local/Temp comes before Local/Temp/AE Disk Cache.
    for (const auto& c : cases) EXPECT_EQ(namesOf(uniqueCacheItems(c.items)), c.kept) << c.name;
}

// The kept items are the caller's own records, each whole: written path, size and identity, never
// the resolved path nor fields of the duplicate that was dropped, whatever order they end in.
TEST(UniqueCacheItems, KeptItemsAreTheCallersRecordsEachWhole) {
    TempHome home;
    home.makeDir("real/inner");
    home.makeDir("a folder with a much longer name");
    home.makeSymlink("l", home.at("real"));
    const auto item = [&](const char* name, const std::string& relative, std::uint64_t size) {
        const std::string path = home.at(relative);
        // A real identity and a different size per item make the records distinguishable, so a
        // result mixed from two of them would not compare equal.
        return CacheItem{name, path, size, folderIdentityAt(path).value_or(FolderIdentity{})};
    };
    const std::vector<CacheItem> items{
        item("long", "a folder with a much longer name", 1),
        item("through the link", "l", 2),
        item("direct", "real", 3),
        item("inside", "l/inner", 4),
    };

    // "l" and "real" are one folder, so the earlier record stays, with size 2 and the path through
    // the link. "l/inner" lies inside it and goes. The resolved path of "l" is shorter than the
    // long folder's, so items[1] moves ahead of items[0].
    EXPECT_EQ(uniqueCacheItems(items), (std::vector<CacheItem>{items[1], items[0]}));
}

} // namespace
} // namespace vantora
