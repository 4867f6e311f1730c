/*
 * Scans and clears a home that holds two Wine prefixes, and checks that their caches join the same
 * application rows and shared caches as the home's own. The fixture's SetUp builds both prefixes,
 * records the paths that a clear must remove or keep, and ends with a completed scan, so each test
 * starts from published results. Whatever a test adds to the home afterwards shows only after
 * another scan. The tests then compare the rows, clear everything, or run the refresh beside a
 * prefix that was created late.
 */
#include "inventory/cache_records.h"
#include "support/manager_harness.h"
#include "support/wine_prefix_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <tuple>

namespace vantora {
namespace {

using testing::appNamed;
using testing::makeWinePrefix;
using testing::ManagerHarness;

constexpr std::uint64_t kMB = 1024 * 1024;

// Items as (path, prefix, size), in order.
using Listed = std::vector<std::tuple<std::string, std::string, std::uint64_t>>;

// Leaves out names and file patterns, so a test that cares about those has to check them
// separately.
Listed listed(const std::vector<CacheItem>& items) {
    Listed result;
    for (const CacheItem& item : items) result.emplace_back(item.path, item.prefix, item.size);
    return result;
}

// Two prefixes as users have them: the default one, with Photoshop installed and running, a media
// cache and Photoshop's scratch files in its TEMP folder, and a Bottles bottle with After Effects
// (its disk cache on drive D:, outside the bottle), InDesign's caches, another media cache and
// Audition in Program Files (x86).
class WinePrefixesScan : public ::testing::Test {
protected:
    void SetUp() override {
        // This prefix has the user alice and the bottle has steamuser; the paths below depend on
        // those user names.
        wine = makeWinePrefix(h.home, ".wine");
        bottle = makeWinePrefix(h.home, ".local/share/bottles/bottles/Adobe", "steamuser");
        const std::string wineRoaming = wine + "/drive_c/users/alice/AppData/Roaming";
        const std::string bottleUser = ".local/share/bottles/bottles/Adobe/drive_c/users/steamuser/";

        h.home.makeDir(".wine/drive_c/Program Files/Adobe/Adobe Photoshop 2024");
        h.home.makeDir(".local/share/bottles/bottles/Adobe/drive_c/Program Files (x86)/Adobe/Adobe Audition CS6");
        h.processes.add(501, {"C:\\Program Files\\Adobe\\Adobe Photoshop 2024\\Photoshop.exe"}, 1000);
        wineMedia =
            h.home.makeFile(".wine/drive_c/users/alice/AppData/Roaming/Adobe/Common/Media Cache Files/a.cfa", 3 * kMB);
        bottlePeaks = h.home.makeFile(bottleUser + "AppData/Roaming/Adobe/Common/Peak Files/b.pek", 2 * kMB);
        // The doubled escapes leave two backslashes each in the file, and there they are escapes
        // again: the folder meant is D:\AE\. "Max Size" is the 42 expected as the disk cache
        // limit.
        h.home.writeFile(bottleUser + "AppData/Roaming/Adobe/After Effects/24.0/Adobe After Effects 24.0 Prefs.txt",
                         "[\"Disk Cache Controls\"]\n\t\"Folder\" = \"D:\\\\AE\\\\\"\n\t\"Max Size\" = \"42\"\n");
        // Drive D: is this link, so D:\AE leads to "AE drive/AE", where the next line puts the
        // disk cache. The scan reports the path through dosdevices, not the link's target.
        h.home.makeSymlink(".local/share/bottles/bottles/Adobe/dosdevices/d:", h.home.at("AE drive"));
        diskCache = h.home.makeFile("AE drive/AE/Disk Cache - machine/24.0/c.bin", 4 * kMB);
        // One folder with two kinds of content: type caches that may go, and recovery data that
        // must stay. Listing the whole folder would delete unsaved work.
        const std::string caches = bottleUser + "AppData/Local/Adobe/InDesign/Version 19.0/en_US/Caches/";
        typeCache = h.home.makeFile(caches + "TypeSupport/t.bin", kMB);
        recovery = h.home.makeFile(caches + "InDesign Recovery/unsaved.idlk", kMB);
        // Shares the Common folder with the media cache but is no cache, so a clear must leave it
        // alone.
        ignored = h.home.makeFile(wineRoaming + "/Adobe/Common/Other/keep.bin", kMB);

        // Photoshop's scratch files among what else the TEMP folder holds, one of them in use.
        const std::string temp = ".wine/drive_c/users/alice/AppData/Local/Temp/";
        scratch = {h.home.makeFile(temp + "Photoshop Temp4242", 5 * kMB), h.home.makeFile(temp + "~PST0001.tmp", kMB)};
        heldScratch = h.home.makeFile(temp + "~PST0002.tmp", 2 * kMB);
        // Gives the Photoshop process an open descriptor on this file, which is what keeps it from
        // being deleted later.
        h.processes.addDescriptor(501, 9, heldScratch);
        // Near misses for the scratch patterns: another name, a matching name inside a folder that
        // matches too, a pipe, and a link. The link's target is listed as well, so deleting
        // through the link would be noticed.
        notScratch = {h.home.makeFile(temp + "wine-install.log", kMB),
                      h.home.makeFile(temp + "Photoshop Temp folder/~PST0004.tmp", kMB),
                      h.home.makeFifo(temp + "Photoshop Temp5"),
                      h.home.makeSymlink(temp + "~PST0003.tmp", h.home.makeFile("outside.psb", kMB)),
                      h.home.at("outside.psb")};
        h.scanToCompletion();
    }

    ManagerHarness h;
    std::string wine, bottle, wineMedia, bottlePeaks, diskCache, typeCache, recovery, ignored, heldScratch;
    std::vector<std::string> scratch, notScratch;
};

TEST_F(WinePrefixesScan, CountsEachPrefixsCachesTowardTheSameRows) {
    const PublishedState& state = h.state();
    const AdobeApp& photoshop = appNamed(state, "Photoshop");
    EXPECT_TRUE(photoshop.isRunning) << "installed and running in the prefix";
    // 8 MB is 5 + 1 for the two free scratch files plus 2 for the one in use, which is listed
    // although a clear will skip it.
    EXPECT_EQ(listed(photoshop.cacheItems), (Listed{{wine + "/drive_c/users/alice/AppData/Local/Temp", wine, 8 * kMB}}))
        << "its scratch files only, none but regular files";
    ASSERT_EQ(photoshop.cacheItems.size(), 1u);
    EXPECT_EQ(photoshop.cacheItems[0].files.patterns, (std::vector<std::string>{"Photoshop Temp*", "~PST*.tmp"}));

    EXPECT_NO_THROW(appNamed(state, "Audition")) << "installed in Program Files (x86)";
    // appNamed throws when there is no row of that name, so this checks that Premiere Pro is
    // absent.
    EXPECT_THROW(appNamed(state, "Premiere Pro"), std::runtime_error) << "installed nowhere";

    const AdobeApp& afterEffects = appNamed(state, "After Effects");
    EXPECT_EQ(listed(afterEffects.cacheItems),
              (Listed{{bottle + "/dosdevices/d:/AE/Disk Cache - machine", bottle, 4 * kMB}}));
    EXPECT_EQ(afterEffects.diskCacheLimitGB, 42.0) << "from the preferences in the bottle";
    EXPECT_EQ(listed(appNamed(state, "InDesign").cacheItems),
              (Listed{{std::filesystem::path(typeCache).parent_path(), bottle, kMB}}))
        << "the type caches only: the caches folder holds the recovery data too";
    // Ordered with the default prefix first. Each prefix keeps an entry of its own; the two are
    // not added together.
    EXPECT_EQ(listed(state.sharedCaches),
              (Listed{{std::filesystem::path(wineMedia).parent_path(), wine, 3 * kMB},
                      {std::filesystem::path(bottlePeaks).parent_path(), bottle, 2 * kMB}}));
}

TEST_F(WinePrefixesScan, TheHomesOwnDiskCacheLimitComesBeforeAPrefixs) {
    // The bottle still says 42. SetUp has already published that, so another scan is needed before
    // 10 can show.
    h.home.writeFile("Library/Preferences/Adobe/After Effects/25.0/Adobe After Effects 25.0 Prefs.txt",
                     "[\"Disk Cache Controls\"]\n\t\"Max Size\" = \"10\"\n");
    h.scanToCompletion();
    EXPECT_EQ(appNamed(h.state(), "After Effects").diskCacheLimitGB, 10.0);
}

TEST_F(WinePrefixesScan, AClearEmptiesTheCachesInEveryPrefixAndNothingElse) {
    h.manager->purgeAll();
    h.waitForClear();
    EXPECT_TRUE(h.state().purgeErrors.empty());
    for (const std::string& cleared : {wineMedia, bottlePeaks, diskCache, typeCache})
        EXPECT_FALSE(std::filesystem::exists(cleared)) << cleared;
    for (const std::string& kept : {recovery, ignored}) EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    for (const std::string& cleared : scratch) EXPECT_FALSE(std::filesystem::exists(cleared)) << cleared;
    // symlink_status looks at the entry itself. A plain exists() would follow the link and could
    // not tell whether the link is still there.
    for (const std::string& kept : notScratch)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kept))) << kept;
    EXPECT_TRUE(std::filesystem::exists(heldScratch)) << "held open by Photoshop";
    EXPECT_EQ(h.state().filesInUse, std::vector<std::string>{heldScratch});
    // A clear empties the folders but leaves them standing.
    for (const std::string& folder : {wineMedia, bottlePeaks})
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder).parent_path())) << folder;
}

TEST_F(WinePrefixesScan, OnlyScansThatMeasureEverythingLookForPrefixesAgain) {
    using namespace std::chrono_literals;
    // The refresh's first scan has to be over before the new prefix is made, so that only later
    // scans could find it.
    h.manager->startRefreshing();
    ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; }));
    const std::string later = makeWinePrefix(h.home, ".local/share/wineprefixes/later");
    h.home.makeFile(".local/share/wineprefixes/later/drive_c/users/alice/AppData/Roaming/Adobe/Common/Media Cache/m",
                    kMB);
    // A set, because one prefix can own several shared caches and their order does not matter
    // here.
    const auto prefixesShown = [&] {
        std::set<std::string> prefixes;
        for (const CacheItem& item : h.state().sharedCaches) prefixes.insert(item.prefix);
        return prefixes;
    };

    // A grown cache file makes the refresh's next silent scan a whole one.
    h.home.makeFile(".wine/drive_c/users/alice/AppData/Roaming/Adobe/Common/Media Cache Files/a.cfa", 4 * kMB);
    h.queue.advance(1s);
    ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; }));
    ASSERT_FALSE(h.state().sharedCaches.empty());
    EXPECT_EQ(h.state().sharedCaches[0].size, 4 * kMB) << "measured again";
    // The new prefix is still absent, although this scan did measure the grown file again.
    EXPECT_EQ(prefixesShown(), (std::set<std::string>{wine, bottle}));

    h.scanToCompletion();
    EXPECT_EQ(prefixesShown(), (std::set<std::string>{wine, bottle, later}));
    h.manager->stopRefreshing();
}

} // namespace
} // namespace vantora
