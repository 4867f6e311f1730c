#include "inventory/supported_apps.h"
#include "model/refresh_scanner.h"
#include "platform/folder_identity.h"
#include "support/bind_mount.h"
#include "support/fake_proc_tree.h"
#include "support/temp_home.h"
#include "support/wine_prefix_fixture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace vantora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::uint64_t kMB = 1024 * 1024;

// After Effects preferences naming `folder` as the disk cache's.
std::string aePreferences(const std::string& folder) {
    return "[\"Disk Cache Controls\"]\n\t\"Folder\" = \"" + folder + "\"\n";
}

// Adobe's common preferences, naming `folder` as the folder of the media cache.
std::string commonPreferences(const std::string& folder) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>Media Cache</key><dict><key>FolderPath</key><string>" +
           folder + "</string></dict></dict></plist>\n";
}

constexpr const char* kAEPreferences =
    "Library/Preferences/Adobe/After Effects/25.0/Adobe After Effects 25.0 Prefs.txt";
constexpr const char* kCommonPreferences = "Library/Preferences/com.adobe.common.plist";
constexpr const char* kPrefixRoaming = ".wine/drive_c/users/alice/AppData/Roaming";
constexpr const char* kPrefixTemp = ".wine/drive_c/users/alice/AppData/Local/Temp";
constexpr const char* kPrefixAEPreferences =
    ".wine/drive_c/users/alice/AppData/Roaming/Adobe/After Effects/24.0/Adobe After Effects 24.0 Prefs.txt";

// What a scan found.
struct Findings {
    std::vector<AdobeApp> apps;
    std::vector<CacheItem> sharedCaches;

    friend bool operator==(const Findings&, const Findings&) = default;
};

// Each application's items, then the shared ones, as path and size.
void PrintTo(const Findings& findings, std::ostream* out) {
    const auto print = [&](const std::vector<CacheItem>& items) {
        for (const CacheItem& item : items) *out << " " << item.path << " (" << item.size << ")";
    };
    for (const AdobeApp& app : findings.apps) {
        *out << "\n  " << app.appName << ":";
        print(app.cacheItems);
    }
    *out << "\n  shared:";
    print(findings.sharedCaches);
}

// The refresh scanner on a home that holds one of each input discovery reads: application and
// shared cache folders, the After Effects and common preferences with the folders they name, a
// Wine prefix with its own preferences and TEMP folder. The scanner is driven as the refresh
// drives it, on a fake clock: a visible scan, then one silent scan a second.
class RefreshScan {
public:
    // `notifications` gives the scanner's way to them for the home's path.
    using Notifications = std::function<FolderWatchEnvironment(const std::string& home)>;

    explicit RefreshScan(const Notifications& notifications = nullptr)
        : scanner(clock, notifications ? notifications(home.path()) : FolderWatchEnvironment{}) {
        home.makeFile("Library/Caches/Adobe/After Effects/a.bin", kMB);
        home.makeFile("Library/Caches/Adobe/Photoshop/b.bin", 2 * kMB);
        home.makeFile("Library/Application Support/Adobe/Common/Media Cache Files/c.cfa", 3 * kMB);
        home.makeFile("disk one/Disk Cache - one/d.bin", 4 * kMB);
        home.makeFile("disk two/Disk Cache - two/e.bin", 5 * kMB);
        home.writeFile(kAEPreferences, aePreferences(home.at("disk one")));
        home.makeFile("media one/Media Cache Files/f.cfa", 6 * kMB);
        home.makeFile("media two/Media Cache Files/g.cfa", 7 * kMB);
        home.writeFile(kCommonPreferences, commonPreferences(home.at("media one")));
        testing::makeWinePrefix(home, ".wine");
        home.makeFile(".wine/drive_c/AE one/Disk Cache - w/h.bin", 8 * kMB);
        home.makeFile(".wine/drive_c/AE two/Disk Cache - w/i.bin", 9 * kMB);
        home.writeFile(kPrefixAEPreferences, aePreferences("C:\\\\AE one"));
        home.makeFile(std::string(kPrefixTemp) + "/~PST0001.tmp", kMB);
        home.makeFile("elsewhere/Application Support/Adobe/Common/Media Cache Files/j.cfa", 10 * kMB);
        home.makeFile("Library/Caches/Adobe/After Effects (Beta)/k.bin", kMB);
        home.makeDir("other caches/After Effects");
        home.makeFile("other caches/After Effects/l.bin", 11 * kMB);
        // Media caches reached through a link, and up from one: "links/.." is the home.
        home.makeFile("media three/Media Cache Files/n.cfa", 12 * kMB);
        home.makeFile("media four/Media Cache Files/o.cfa", 13 * kMB);
        home.makeSymlink("links/media", "../media three");
        home.writeFile("Library/Preferences/com.adobe.common.linked.plist", commonPreferences(home.at("links/media")));
        home.writeFile("Library/Preferences/com.adobe.common.up.plist",
                       commonPreferences(home.at("links/media/../media four")));
    }

    ScanSources sources() const {
        return {home.path(),
                supportedApps(),
                {home.at("Applications")},
                processes.path(),
                WinePrefixPlaces::forHome(home.path())};
    }

    ScanResult scan(ScanSizing sizing) {
        return scanner.scan(sources(), sizing, std::make_shared<CacheScanCancellation>(), nullptr);
    }
    // The refresh's silent scan one second after the last.
    ScanResult tick() {
        clock.advance(1s);
        return scan(ScanSizing::changes);
    }
    // What a scan that remembers nothing finds now.
    Findings foundNow() const {
        KnownWinePrefixes prefixes;
        const ScanResult result = runScan(sources(), nullptr, nullptr, ScanSizing::everything, prefixes,
                                          std::make_shared<CacheScanCancellation>(), nullptr);
        return {result.apps, result.sharedCaches};
    }

    testing::TempHome home;
    testing::FakeProcTree processes;
    FakeClock clock;
    RefreshScanner scanner;
};

bool isReused(const ScanResult& result) {
    return result.activityOfPublishedApps.has_value();
}

Findings findingsOf(const ScanResult& result) {
    return {result.apps, result.sharedCaches};
}

// A change to anything discovery read makes the next silent scan a whole one, which finds what a
// scan from nothing finds: the sizer's notifications alone vouch for none of these.
TEST(RefreshScanner, AChangeToWhatDiscoveryReadEndsTheReuseAtTheNextTick) {
    const struct {
        const char* what;
        std::function<void(const testing::TempHome&)> change;
    } cases[] = {
        {"a new application cache folder",
         [](const auto& home) { home.makeFile("Library/Caches/Adobe/Premiere Pro/m.bin", kMB); }},
        {"an application's cache folder removed",
         [](const auto& home) { fs::remove_all(home.at("Library/Caches/Adobe/Photoshop")); }},
        {"the After Effects preferences edited",
         [](const auto& home) { home.writeFile(kAEPreferences, aePreferences(home.at("disk two"))); }},
        {"the common preferences replaced by a rename",
         [](const auto& home) {
             home.writeFile("staged.plist", commonPreferences(home.at("media two")));
             fs::rename(home.at("staged.plist"), home.at(kCommonPreferences));
         }},
        {"the common preferences removed", [](const auto& home) { fs::remove(home.at(kCommonPreferences)); }},
        {"a Wine prefix's After Effects preferences edited",
         [](const auto& home) { home.writeFile(kPrefixAEPreferences, aePreferences("C:\\\\AE two")); }},
        {"a scratch file in a Wine prefix's TEMP folder",
         [](const auto& home) { home.makeFile(std::string(kPrefixTemp) + "/Photoshop Temp42", 3 * kMB); }},
        {"an ancestor of a shared cache folder renamed",
         [](const auto& home) {
             fs::rename(home.at("Library/Application Support/Adobe"), home.at("Library/Application Support/Old"));
         }},
        {"an ancestor of a shared cache folder swapped for a link",
         [](const auto& home) {
             fs::rename(home.at("Library/Application Support"), home.at("Library/Old Support"));
             home.makeSymlink("Library/Application Support", home.at("elsewhere/Application Support"));
         }},
        {"a listed folder above application caches swapped for a link",
         [](const auto& home) {
             fs::rename(home.at("Library/Caches/Adobe"), home.at("Library/Caches/Old"));
             home.makeSymlink("Library/Caches/Adobe", home.at("other caches"));
         }},
        {"the folder a link on the way leads to renamed",
         [](const auto& home) { fs::rename(home.at("media three"), home.at("media moved")); }},
        {"a folder reached up from a link renamed",
         [](const auto& home) { fs::rename(home.at("media four"), home.at("media moved")); }},
        {"a disk cache folder's parent renamed",
         [](const auto& home) { fs::rename(home.at("disk one"), home.at("disk gone")); }},
        {"a folder of installed applications made where there was none",
         [](const auto& home) { home.makeDir("Applications/Adobe Premiere Pro 2025"); }},
        {"a folder of preferences made where there was none",
         [](const auto& home) {
             home.writeFile("Library/Preferences/Adobe/After Effects (Beta)/25.1/Adobe After Effects 25.1 Prefs.txt",
                            aePreferences(home.at("disk two")));
         }},
    };
    for (const auto& c : cases) {
        RefreshScan refresh;
        const Findings before = findingsOf(refresh.scan(ScanSizing::everything));
        ASSERT_TRUE(isReused(refresh.tick())) << c.what;
        const int descriptors = testing::openDescriptorCount();

        c.change(refresh.home);
        const ScanResult after = refresh.tick();
        EXPECT_FALSE(isReused(after)) << c.what;
        EXPECT_EQ(findingsOf(after), refresh.foundNow()) << c.what;
        EXPECT_NE(findingsOf(after), before) << c.what << ": the change shows";
        EXPECT_TRUE(isReused(refresh.tick())) << c.what << ": the whole scan watches anew";
        EXPECT_EQ(testing::openDescriptorCount(), descriptors) << c.what << ": the new watches replace the old";
    }
}

// Discovery looks up one name in each folder on the way to what it reads: the rest of those
// folders may change without a whole scan, as the home does all the time.
TEST(RefreshScanner, ChangesBesideWhatDiscoveryReadKeepTheReuse) {
    const struct {
        const char* what;
        std::function<void(const testing::TempHome&)> change;
    } cases[] = {
        {"a file written in the home", [](const auto& home) { home.writeFile(".bash_history", "ls\n"); }},
        {"a folder made in the home", [](const auto& home) { home.makeDir("Documents/letters"); }},
        {"a folder made beside one on the way", [](const auto& home) { home.makeDir("Library/Other"); }},
        {"a file written beside the prefix's profile",
         [](const auto& home) { home.writeFile(".wine/drive_c/users/alice/notes.txt", "x"); }},
        {"a file written in a folder on the way",
         [](const auto& home) { home.writeFile("Library/Application Support/notes.txt", "x"); }},
    };
    for (const auto& c : cases) {
        RefreshScan refresh;
        refresh.scan(ScanSizing::everything);
        c.change(refresh.home);
        EXPECT_TRUE(isReused(refresh.tick())) << c.what;
    }
}

// The fault this guards against: while nothing changes, every ten seconds brought a whole scan,
// at thousands of cache folders the most of what an idle refresh cost. Now only the backstop does.
TEST(RefreshScanner, WhileNothingChangesOnlyTheBackstopScansWhole) {
    RefreshScan refresh;
    const Findings found = findingsOf(refresh.scan(ScanSizing::everything));
    for (auto waited = 1s; waited < RefreshScanner::kRediscoveryBackstop; waited += 1s)
        ASSERT_TRUE(isReused(refresh.tick())) << waited.count() << " s after the whole scan";
    const ScanResult backstop = refresh.tick();
    EXPECT_FALSE(isReused(backstop));
    EXPECT_EQ(findingsOf(backstop), found);
    EXPECT_TRUE(isReused(refresh.tick())) << "the backstop's scan is the last whole one";
}

// Where a folder discovery depends on could not be watched, its changes may go unseen: the
// findings are reused for kUnwatchedRediscoveryPeriod at most, as before there were such watches.
TEST(RefreshScanner, WhereAnInputCouldNotBeWatchedAWholeScanRunsEveryUnwatchedPeriod) {
    // Whether the folder open at a descriptor is the home.
    const auto isHome = [](const std::string& home) {
        return [identity = *identityAt(home, true)](int descriptor) {
            const auto open = identityOf(descriptor);
            return open && open->isSameEntryAs(identity);
        };
    };
    const struct {
        const char* what;
        RefreshScan::Notifications notifications;
    } cases[] = {
        {"the watch limit",
         [&](const std::string& home) {
             FolderWatchEnvironment limited;
             limited.watchFolder = [isHome = isHome(home)](FolderWatch& watch, int descriptor) -> PosixResult<int> {
                 if (isHome(descriptor)) return std::unexpected(PosixError::fromCode(ENOSPC));
                 return watch.watchOpenFolder(descriptor);
             };
             return limited;
         }},
        {"a file system that notifications do not cover",
         [&](const std::string& home) {
             FolderWatchEnvironment remote;
             remote.notificationsSeeEveryChange = [isHome = isHome(home)](int descriptor) {
                 return !isHome(descriptor);
             };
             return remote;
         }},
    };
    for (const auto& c : cases) {
        RefreshScan refresh(c.notifications);
        refresh.scan(ScanSizing::everything);
        ASSERT_TRUE(isReused(refresh.tick())) << c.what;
        // Only the home's own watch would tell of this.
        refresh.home.makeDir("Applications/Adobe Premiere Pro 2025");
        for (auto waited = 2s; waited < RefreshScanner::kUnwatchedRediscoveryPeriod; waited += 1s)
            ASSERT_TRUE(isReused(refresh.tick())) << c.what << ", " << waited.count() << " s after the whole scan";
        const ScanResult whole = refresh.tick();
        EXPECT_FALSE(isReused(whole)) << c.what;
        EXPECT_EQ(findingsOf(whole), refresh.foundNow()) << c.what;
        EXPECT_TRUE(isReused(refresh.tick())) << c.what;
    }
}

// A mount on a folder discovery lists changes what it holds without a notification of its own.
TEST(RefreshScanner, AMountOnAFolderDiscoveryListsEndsTheReuse) {
    RefreshScan refresh;
    refresh.home.writeFile("mounted/com.adobe.common.plist", commonPreferences(refresh.home.at("media two")));
    refresh.scan(ScanSizing::everything);
    const testing::BindMount mount(refresh.home.at("mounted"), refresh.home.at("Library/Preferences"));
    if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
    const ScanResult after = refresh.tick();
    EXPECT_FALSE(isReused(after));
    EXPECT_EQ(findingsOf(after), refresh.foundNow());
}

} // namespace
} // namespace vantora
