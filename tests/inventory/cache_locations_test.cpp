/*
 * Checks which folders a scan offers as caches for each supported application, in what order, and
 * with which warnings. The tests fill a temporary home with files of chosen sizes, run
 * scanCachesFor or scanTypeCaches on it through a ScanContext, and compare the names and sizes of
 * the items. Three ways of finding caches are covered: by folder name in the two cache folders, by
 * type-cache name for InDesign, and through the preference files for After Effects. The sizes tell
 * the folders apart, so a wrong match, a double count or a wrong order shows up in the list.
 */
#include "inventory/cache_locations.h"
#include "inventory/cache_records.h"
#include "inventory/supported_apps.h"
#include "support/temp_home.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>

namespace vantora {
namespace {

using testing::TempHome;

// These are relative to the home. The first lies inside the second, and the rules for names differ
// between them, so the tests place folders in both.
constexpr const char* kAdobeCaches = "Library/Caches/Adobe";
constexpr const char* kUserCaches = "Library/Caches";
constexpr const char* kInDesignCaches = "Library/Caches/Adobe InDesign";

// Items as (name, size) pairs, in order, for compact expectations.
using Listed = std::vector<std::pair<std::string, std::uint64_t>>;

// The order is kept because it is part of what the scan promises. Paths and identities are left
// out and checked separately where they matter.
Listed listed(const std::vector<CacheItem>& items) {
    Listed result;
    for (const CacheItem& item : items) result.emplace_back(item.name, item.size);
    return result;
}

// The key must be the cacheMatch of an entry in supportedApps(), since the result of the search is
// dereferenced without a check.
const SupportedApp& appMatching(std::string_view cacheMatch) {
    return *std::ranges::find(supportedApps(), cacheMatch, &SupportedApp::cacheMatch);
}

std::string denied(const std::string& path) {
    return path + ": " + PosixError::fromCode(EACCES).description();
}

// An After Effects preference file of version `version` whose disk cache is `folder`.
void writeAEPreferences(const TempHome& home, const std::string& product, const std::string& version,
                        const std::string& folder) {
    // The product picks between the release's and the beta's preferences, and the version must
    // appear in both the folder's and the file's name.
    home.writeFile("Library/Preferences/Adobe/" + product + "/" + version + "/Adobe After Effects " + version +
                       " Prefs.txt",
                   "[\"Disk Cache Controls\"]\n\t\"Folder\" = \"" + folder + "\"\n\t\"Max Size\" = \"20\"\n");
}

TEST(ScanCachesFor, SelectsEachApplicationsFoldersByName) {
    TempHome home;
    // The sizes from 996 to 999 mark near misses that no application may claim. Directly in
    // Library/Caches a name must carry the com.adobe prefix, so "after effects" counts there for
    // nothing, while "After Effects" in the Adobe folder is a cache. Premiere Pro has the right
    // name but holds 0 bytes.
    const std::pair<std::string, std::uint64_t> entries[] = {
        {std::string(kAdobeCaches) + "/After Effects", 700},
        {std::string(kAdobeCaches) + "/Premiere Pro", 0},
        {std::string(kAdobeCaches) + "/Media Encoder", 300},
        {std::string(kAdobeCaches) + "/Photoshop", 400},
        {std::string(kAdobeCaches) + "/Audition", 200},
        {std::string(kAdobeCaches) + "/Common", 999},
        {std::string(kUserCaches) + "/com.adobe.AfterEffects.2025", 600},
        {std::string(kUserCaches) + "/com.adobe.Premiere Pro.25", 500},
        {std::string(kUserCaches) + "/com.adobe.Photoshop.z", 450},
        {std::string(kUserCaches) + "/com.adobe.ame.application.25", 310},
        {std::string(kUserCaches) + "/com.adobe.AMEBeta.preview", 320},
        {std::string(kUserCaches) + "/com.adobe.mediaencoder.x", 330},
        {std::string(kUserCaches) + "/com.adobe.Audition.w", 210},
        {std::string(kUserCaches) + "/com.adobe.illustrator", 998},
        {std::string(kUserCaches) + "/Adobe After Effects Cache", 997},
        {std::string(kUserCaches) + "/after effects", 996},
    };
    for (const auto& [folder, size] : entries) home.makeFile(folder + "/data.bin", size);
    // A file or a link with a cache's name is not a cache: it could only ever fail to clear.
    home.makeFile(std::string(kAdobeCaches) + "/Photoshop 2025 crash.log", 5);
    home.makeSymlink(std::string(kAdobeCaches) + "/Photoshop link", home.at(std::string(kAdobeCaches) + "/Photoshop"));

    // Items come largest first, whichever of the two folders they lie in. Premiere's empty folder
    // is absent, and Media Encoder is known by three different identifiers as well as by its plain
    // name.
    const std::map<std::string, Listed> expected{
        {"after effects", {{"After Effects", 700}, {"com.adobe.AfterEffects.2025", 600}}},
        {"premiere", {{"com.adobe.Premiere Pro.25", 500}}},
        {"photoshop", {{"com.adobe.Photoshop.z", 450}, {"Photoshop", 400}}},
        {"media encoder",
         {{"com.adobe.mediaencoder.x", 330},
          {"com.adobe.AMEBeta.preview", 320},
          {"com.adobe.ame.application.25", 310},
          {"Media Encoder", 300}}},
        {"audition", {{"com.adobe.Audition.w", 210}, {"Audition", 200}}},
        {"indesign", {}},
    };
    for (const SupportedApp& app : supportedApps()) {
        ScanContext context(home.path());
        const std::vector<CacheItem> items = scanCachesFor(context, app);
        // The lookup throws for an application that has no entry, so one added to supportedApps()
        // needs a line in this map, even an empty one.
        EXPECT_EQ(listed(items), expected.at(app.cacheMatch)) << app.cacheMatch;
        EXPECT_TRUE(context.warnings().empty()) << app.cacheMatch;
    }

    ScanContext context(home.path());
    const std::vector<CacheItem> items = scanCachesFor(context, appMatching("after effects"));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().path, home.at(std::string(kAdobeCaches) + "/After Effects"));
    // What a clear holds the folder to: this very folder, wherever its path leads later.
    EXPECT_EQ(items.front().identity, folderIdentityAt(items.front().path));
}

// Size decides first, which puts the 5000 bytes on top. Between the two folders of 100 bytes the
// shorter path wins, although the Adobe folder's name would come first by alphabet.
TEST(ScanCachesFor, EqualSizesKeepTheShorterResolvedPathFirst) {
    TempHome home;
    home.makeFile(std::string(kAdobeCaches) + "/Premiere Pro Cache With A Long Name/a.bin", 100);
    home.makeFile(std::string(kUserCaches) + "/com.adobe.premiere/a.bin", 100);
    home.makeFile(std::string(kUserCaches) + "/com.adobe.Premiere.big/a.bin", 5000);
    ScanContext context(home.path());

    EXPECT_EQ(listed(scanCachesFor(context, appMatching("premiere"))),
              (Listed{{"com.adobe.Premiere.big", 5000},
                      {"com.adobe.premiere", 100},
                      {"Premiere Pro Cache With A Long Name", 100}}));
}

TEST(ScanCachesFor, WarnsAboutUnreadableCacheFoldersButNotMissingOnes) {
    // This home has no Adobe folder at all, which must neither warn nor hide what the other cache
    // folder holds.
    TempHome withoutAdobeFolder;
    withoutAdobeFolder.makeFile(std::string(kUserCaches) + "/com.adobe.Photoshop/a.bin", 1);
    ScanContext missing(withoutAdobeFolder.path());
    EXPECT_EQ(listed(scanCachesFor(missing, appMatching("photoshop"))), (Listed{{"com.adobe.Photoshop", 1}}));
    EXPECT_TRUE(missing.warnings().empty());

    ScanContext noHome("/nonexistent-home-for-tests");
    EXPECT_TRUE(scanCachesFor(noHome, appMatching("indesign")).empty());
    EXPECT_TRUE(noHome.warnings().empty());

    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    TempHome home;
    home.makeFile(std::string(kAdobeCaches) + "/Photoshop/a.bin", 1);
    home.makeFile(std::string(kUserCaches) + "/com.adobe.Photoshop/a.bin", 1);
    home.setMode(kAdobeCaches, 0);
    ScanContext context(home.path());

    // The locked folder costs only its own caches: the scan goes on to the second place and
    // reports the first.
    EXPECT_EQ(listed(scanCachesFor(context, appMatching("photoshop"))), (Listed{{"com.adobe.Photoshop", 1}}));
    EXPECT_EQ(context.warnings(), std::vector<std::string>{denied(home.at(kAdobeCaches))});
}

// Only the folders that hold type data are offered, because the recovery data beside them must
// never be cleared as a cache. The word "recovery" anywhere in a folder's name, in any case, keeps
// the walk out of it.
TEST(ScanCachesFor, ListsInDesignTypeCachesInsteadOfWholeFolders) {
    TempHome home;
    const std::string version = std::string(kInDesignCaches) + "/Version 19.0";
    home.makeFile(version + "/en_US/TypeSupport/fonts.db", 100);
    home.makeFile(version + "/InDesign Recovery/TypeSupport/fonts.db", 5000);
    home.makeFile(version + "/Document RECOVERY data/TypeQuestCache/q.db", 5000);
    home.makeFile("elsewhere/TypeSupport/fonts.db", 5000);
    // If the link were followed, its 5000 bytes would head the list.
    home.makeSymlink(version + "/fr_FR/TypeSupport", home.at("elsewhere/TypeSupport"));
    home.makeFile(version + "/TypeQuestCache/q.db", 200);
    // A type cache inside another one is counted with the outer one and not listed again: 200 and
    // 50 bytes give the single item of 250.
    home.makeFile(version + "/TypeQuestCache/inner/TypeSupport/nested.db", 50);
    home.makeDir(version + "/de_DE/TypeSupport"); // empty: not listed
    home.makeFile(version + "/other.db", 7000);   // measured only inside type caches
    // These two reach the other places where InDesign's folders may lie, and their spelling shows
    // that case doesn't matter for a match but is kept in the item's name.
    home.makeFile(std::string(kAdobeCaches) + "/InDesign/Version 20/typesupport/a.db", 30);
    home.makeFile(std::string(kUserCaches) + "/com.adobe.InDesign.2025/x/TYPESUPPORT/a.db", 40);
    ScanContext context(home.path());

    const std::vector<CacheItem> items = scanCachesFor(context, appMatching("indesign"));

    EXPECT_EQ(listed(items),
              (Listed{{"TypeQuestCache", 250}, {"TypeSupport", 100}, {"TYPESUPPORT", 40}, {"typesupport", 30}}));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].path, home.at(version + "/en_US/TypeSupport"));
    EXPECT_TRUE(context.warnings().empty());
}

TEST(ScanTypeCaches, WalksOnlyRealFoldersAndWarnsAboutUnreadableOnes) {
    TempHome home;
    home.makeFile("real/TypeSupport/a.db", 10);
    home.makeSymlink("link", home.at("real"));
    home.makeFile("file.db", 10);

    // A root that is a link, a file or missing yields nothing, and none of them is worth a
    // warning.
    for (const char* root : {"link", "file.db", "missing"}) {
        ScanContext context(home.path());
        EXPECT_TRUE(scanTypeCaches(context, home.at(root)).empty()) << root;
        EXPECT_TRUE(context.warnings().empty()) << root;
    }

    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    home.makeDir("real/locked");
    home.setMode("real/locked", 0);
    ScanContext context(home.path());
    // A locked folder is reported, and its sibling is still listed.
    EXPECT_EQ(listed(scanTypeCaches(context, home.at("real"))), (Listed{{"TypeSupport", 10}}));
    EXPECT_EQ(context.warnings(), std::vector<std::string>{denied(home.at("real/locked"))});
}

TEST(ScanCachesFor, AddsAfterEffectsDiskCachesUnlessAlreadyListed) {
    TempHome home;
    // The release preferences name two disk-cache locations: one reaches the Adobe caches folder
    // through a link, the other is a scratch volume; the beta's lies inside a listed folder.
    home.makeFile(std::string(kAdobeCaches) + "/Disk Cache - After Effects/a.bin", 100);
    // This folder matches the disk-cache name too, but it lies inside a listed one, so its 50
    // bytes only raise that item to 150.
    home.makeFile(std::string(kAdobeCaches) + "/Disk Cache - After Effects/Disk Cache - inner/b.bin", 50);
    home.makeSymlink("Volumes/Fast", home.at(kAdobeCaches));
    home.makeFile("Volumes/Scratch/Disk Cache - Scratch/c.bin", 300);
    // Through this link the search meets the folder that the name match has already listed, under
    // another path. It must be recognised by where the path leads, not by how it is spelled.
    writeAEPreferences(home, "After Effects", "25.0", home.at("Volumes/Fast"));
    writeAEPreferences(home, "After Effects", "24.0", home.at("Volumes/Scratch"));
    writeAEPreferences(home, "After Effects (Beta)", "26.0",
                       home.at(std::string(kAdobeCaches) + "/Disk Cache - After Effects"));
    ScanContext context(home.path());

    const std::vector<CacheItem> items = scanCachesFor(context, appMatching("after effects"));

    // An item that comes from the preferences is called plainly "Disk Cache", while one matched by
    // name keeps the name of its folder.
    EXPECT_EQ(listed(items), (Listed{{"Disk Cache", 300}, {"Disk Cache - After Effects", 150}}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, home.at("Volumes/Scratch/Disk Cache - Scratch"));
    // Of the two paths to this folder, the one in the Adobe caches is kept, not the one through
    // the link.
    EXPECT_EQ(items[1].path, home.at(std::string(kAdobeCaches) + "/Disk Cache - After Effects"));
    EXPECT_TRUE(context.warnings().empty());

    // Other applications never get disk caches.
    ScanContext other(home.path());
    EXPECT_TRUE(scanCachesFor(other, appMatching("premiere")).empty());
}

} // namespace
} // namespace vantora
