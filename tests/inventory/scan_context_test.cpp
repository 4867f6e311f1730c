/*
 * Checks that a ScanContext keeps the first outcome of listing a folder, success or failure, for
 * as long as the context lives. The test lists a folder, changes it on disk, then asks the same
 * context and a new one again: the old one must repeat itself and the new one must see the change.
 */
#include "inventory/scan_context.h"
#include "support/temp_home.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace vantora {
namespace {

// Every application looks through the same cache folders: each is listed once per scan, so that
// they all see one state of it, and each name's lower-cased form stands at the entry's own place.
TEST(ScanContext, ListsEachFolderOncePerScanWithEachEntrysOwnLowerCasedName) {
    testing::TempHome home;
    const std::map<std::string, std::string> lowered{{"Photoshop", "photoshop"},
                                                     {"AFTER Effects", "after effects"},
                                                     {"com.Adobe.Premiere", "com.adobe.premiere"},
                                                     {"lower", "lower"}};
    for (const auto& [name, lower] : lowered) home.makeDir("caches/" + name);
    ScanContext scan(home.path());

    const auto& first = scan.listing(home.at("caches"));
    ASSERT_TRUE(first.has_value());
    // Both sizes are settled before the loop, which reads the two vectors at the same index.
    ASSERT_EQ(first->entries.size(), lowered.size());
    ASSERT_EQ(first->lowerCasedNames.size(), lowered.size());
    for (std::size_t index = 0; index < first->entries.size(); ++index)
        EXPECT_EQ(first->lowerCasedNames[index], lowered.at(first->entries[index].name)) << index;

    // One folder is added and one removed, so an old and a fresh listing differ in both
    // directions.
    home.makeDir("caches/Audition");
    std::filesystem::remove(home.at("caches/lower"));
    const auto& again = scan.listing(home.at("caches"));
    // Comparing addresses shows that the second call hands back the same object, not an equal
    // copy, and that the first reference still refers to it.
    EXPECT_EQ(&again, &first) << "the same listing for the rest of the scan";
    const auto holds = [](const ScanContext::Listing& listing, const std::string& name) {
        return std::ranges::find(listing.lowerCasedNames, name) != listing.lowerCasedNames.end();
    };
    EXPECT_TRUE(holds(*again, "lower"));
    EXPECT_FALSE(holds(*again, "audition"));
    ScanContext nextScan(home.path());
    const auto& next = nextScan.listing(home.at("caches"));
    ASSERT_TRUE(next.has_value());
    EXPECT_TRUE(holds(*next, "audition")) << "the next scan lists anew";
    EXPECT_FALSE(holds(*next, "lower"));

    const auto& missing = scan.listing(home.at("nothing"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
    // The folder exists from here on, so a second attempt at listing it would succeed.
    home.makeDir("nothing");
    EXPECT_FALSE(scan.listing(home.at("nothing")).has_value()) << "a failure holds for the scan as well";
}

} // namespace
} // namespace vantora
