/*
 * Runs scanSharedCaches against temporary homes and checks both what it returns and the warnings
 * it leaves in the ScanContext. The folders to look at come from two sources: fixed locations
 * under the common folder, and the "Media Cache" dictionary of preference files named
 * com.adobe.common. The helpers build such files with libplist, as XML or binary, and the tests
 * then vary names, formats, links and damaged content. Throughout, a preference file with a
 * readable but unexpected shape is passed over quietly, while one that cannot be read or parsed
 * costs one warning and leaves the rest of the scan working.
 */
#include "inventory/cache_records.h"
#include "inventory/owned_plist.h"
#include "inventory/shared_caches.h"
#include "support/temp_home.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <plist/plist.h>

namespace vantora {
namespace {

using testing::TempHome;

constexpr const char* kCommon = "Library/Application Support/Adobe/Common/";
constexpr const char* kPreferences = "Library/Preferences/";

enum class PlistFormat { xml, binary };

// Turns a property list into the bytes of a file. libplist allocates the buffer and reports its
// length, so the text is copied into a string before the matching free function releases it. The
// length is passed on explicitly because binary property lists contain zero bytes, at which a
// plain C string would end.
std::string serialized(plist_t root, PlistFormat format) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (format == PlistFormat::xml) {
        plist_to_xml(root, &bytes, &length);
        std::string text(bytes, length);
        plist_to_xml_free(bytes);
        return text;
    }
    plist_to_bin(root, &bytes, &length);
    std::string data(bytes, length);
    plist_to_bin_free(bytes);
    return data;
}

// A common preference file whose "Media Cache" dictionary holds the given text entries.
std::string mediaCachePreferences(const std::vector<std::pair<const char*, std::string>>& entries,
                                  PlistFormat format = PlistFormat::xml) {
    // Only the root has an owner. plist_dict_set_item hands a node over to its dictionary, so the
    // nested dictionary and its strings are freed together with the root, and giving them owners
    // of their own would free them twice.
    const OwnedPlist root(plist_new_dict());
    plist_t mediaCache = plist_new_dict();
    for (const auto& [key, value] : entries) plist_dict_set_item(mediaCache, key, plist_new_string(value.c_str()));
    plist_dict_set_item(root.get(), "Media Cache", mediaCache);
    return serialized(root.get(), format);
}

// Drops size and identity, for the tests that care only about which folders are listed and in what
// order.
std::vector<std::pair<std::string, std::string>> namesAndPaths(const std::vector<CacheItem>& items) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& item : items) result.emplace_back(item.name, item.path);
    return result;
}

TEST(SharedCaches, NothingAtAllGivesNothingAndNoWarning) {
    TempHome home;
    ScanContext context(home.path());
    EXPECT_TRUE(scanSharedCaches(context).empty());
    EXPECT_TRUE(context.warnings().empty());
}

TEST(SharedCaches, ListsTheFixedLocationsThatHoldDataLargestFirst) {
    TempHome home;
    // The sizes are chosen for the order: 900, 500, two of 300 and 100. The creation order differs
    // from the expected one, so a result left unsorted would fail.
    home.makeFile(std::string(kCommon) + "Media Cache/a.cfa", 300);
    home.makeFile(std::string(kCommon) + "Media Cache Files/b.pek", 500);
    home.makeFile(std::string(kCommon) + "Peak Files/c.pek", 300);
    home.makeFile(std::string(kCommon) + "Adobe After Effects Audio Previews/d.wav", 900);
    home.makeFile(std::string(kCommon) + "Adobe After Effects (Beta) Audio Previews/e.wav", 100);
    // A folder in the common folder under a name outside the fixed list. It must not appear among
    // the five expected items.
    home.makeDir(std::string(kCommon) + "Unknown/f.bin");

    ScanContext context(home.path());
    const auto items = scanSharedCaches(context);
    const std::string common = home.at(kCommon);
    // Each with the identity of the folder measured, which a clear holds it to.
    const auto measured = [](std::string name, std::string path, std::uint64_t size) {
        // A path without an identity falls back to a default one, so the comparison below still
        // runs and reports the difference.
        const FolderIdentity identity = folderIdentityAt(path).value_or(FolderIdentity{});
        return CacheItem{std::move(name), std::move(path), size, identity};
    };
    // Equal sizes keep the shorter resolved path first: Peak Files before Media Cache.
    EXPECT_EQ(items, (std::vector<CacheItem>{
                         measured("After Effects Audio Previews", common + "Adobe After Effects Audio Previews", 900),
                         measured("Media Cache Files", common + "Media Cache Files", 500),
                         measured("Peak Files", common + "Peak Files", 300),
                         measured("Media Cache", common + "Media Cache", 300),
                         measured("After Effects Beta Audio Previews",
                                  common + "Adobe After Effects (Beta) Audio Previews", 100),
                     }));
    EXPECT_TRUE(context.warnings().empty());
}

TEST(SharedCaches, AddsTheFoldersThatXmlAndBinaryPreferencesName) {
    // The same layout is scanned once per format, each time in a new home, so both readers must
    // give the same two folders.
    for (const PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
        TempHome home;
        // FolderPath leads to a "Media Cache Files" subfolder and DatabasePath to a "Media Cache"
        // one. The preferences name the parent, so the scan has to append the subfolder itself.
        const std::string external = home.makeDir("Volumes/External");
        home.makeFile("Volumes/External/Media Cache Files/a.cfa", 40);
        home.makeFile("Volumes/Database/Media Cache/b.db", 20);
        home.makeFile("Volumes/Tilde/Media Cache/c.db", 10);
        // The trailing slash on the external folder must not survive as a double slash: the
        // expected path joins folder and subfolder with a single one.
        home.writeFile(std::string(kPreferences) + "com.adobe.common.plist",
                       mediaCachePreferences(
                           {{"FolderPath", external + "/"}, {"DatabasePath", home.at("Volumes/Database")}}, format));
        // Neither value of the second file adds a folder. The tilde is not expanded to the home,
        // although Volumes/Tilde/Media Cache exists there with 10 bytes, and the empty FolderPath
        // is passed over. Neither gives a warning.
        home.writeFile(std::string(kPreferences) + "com.adobe.common.2025.plist",
                       mediaCachePreferences({{"DatabasePath", "~/Volumes/Tilde"}, {"FolderPath", ""}}, format));

        ScanContext context(home.path());
        // The order again follows size, 40 bytes before 20, and not the order in which the files
        // or keys were read.
        EXPECT_EQ(namesAndPaths(scanSharedCaches(context)),
                  (std::vector<std::pair<std::string, std::string>>{
                      {"Media Cache Files", external + "/Media Cache Files"},
                      {"Media Cache", home.at("Volumes/Database/Media Cache")},
                  }))
            << (format == PlistFormat::xml ? "xml" : "binary");
        EXPECT_TRUE(context.warnings().empty());
    }
}

// The part up to "common" matches in any case, and a version may stand between it and the
// extension. The extension must be ".plist" exactly, with its dot, which rules out both "PLIST"
// and "commonplist".
TEST(SharedCaches, ReadsEveryCommonPreferenceNameButOnlyTheLowerCaseExtension) {
    struct Case {
        const char* file;
        bool read;
    } cases[] = {
        {"com.adobe.common.plist", true},  {"com.Adobe.Common.plist", true}, {"COM.ADOBE.COMMON.2024.plist", true},
        {"com.adobe.common.PLIST", false}, {"com.adobe.commonplist", false}, {"com.adobe.dynamiclink.plist", false},
    };
    for (const auto& c : cases) {
        TempHome home;
        // The folder is reachable only through the preference file and holds data, so one item
        // means the file was read and none means its name was passed over.
        home.makeFile("Volumes/X/Media Cache/a.db", 10);
        home.writeFile(std::string(kPreferences) + c.file,
                       mediaCachePreferences({{"DatabasePath", home.at("Volumes/X")}}));
        ScanContext context(home.path());
        EXPECT_EQ(scanSharedCaches(context).size(), c.read ? 1u : 0u) << c.file;
    }
}

TEST(SharedCaches, LocationsReachedTwiceAreListedOnce) {
    TempHome home;
    home.makeFile(std::string(kCommon) + "Media Cache Files/a.cfa", 50);
    home.makeFile("Volumes/Shared/Media Cache/b.db", 20);
    // The link gives the common folder a second spelling, so the paths must be resolved before
    // they can be recognised as the same place.
    home.makeSymlink("Common Link", home.at(kCommon));
    // One file names the default folder through a link, two files name the same external folder.
    home.writeFile(
        std::string(kPreferences) + "com.adobe.common.plist",
        mediaCachePreferences({{"FolderPath", home.at("Common Link")}, {"DatabasePath", home.at("Volumes/Shared")}}));
    home.writeFile(std::string(kPreferences) + "com.adobe.common.2025.plist",
                   mediaCachePreferences({{"DatabasePath", home.at("Volumes/Shared")}}, PlistFormat::binary));

    ScanContext context(home.path());
    // Four ways in lead to two folders. The expected path for the first is the fixed location and
    // not the spelling through the link.
    EXPECT_EQ(namesAndPaths(scanSharedCaches(context)),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Media Cache Files", home.at(kCommon) + "Media Cache Files"},
                  {"Media Cache", home.at("Volumes/Shared/Media Cache")},
              }));
}

TEST(SharedCaches, ContentOfAnotherShapeIsIgnoredSilently) {
    TempHome home;
    // A real cache with data lies behind the path used below, so a path accepted from the wrong
    // place in a file would show up as an item.
    home.makeFile("Volumes/X/Media Cache/a.db", 10);
    // First shape: the root is an array, so there is no dictionary in which to look up "Media
    // Cache".
    const OwnedPlist array(plist_new_array());
    plist_array_append_item(array.get(), plist_new_string(home.at("Volumes/X").c_str()));
    // Second shape: the root is right, but "Media Cache" is a string where a dictionary belongs.
    const OwnedPlist flat(plist_new_dict());
    plist_dict_set_item(flat.get(), "Media Cache", plist_new_string(home.at("Volumes/X").c_str()));
    // Third shape: both keys are present under the right dictionary, but hold a number and a
    // boolean instead of text.
    const OwnedPlist notText(plist_new_dict());
    plist_t mediaCache = plist_new_dict();
    plist_dict_set_item(mediaCache, "DatabasePath", plist_new_uint(7));
    plist_dict_set_item(mediaCache, "FolderPath", plist_new_bool(1));
    plist_dict_set_item(notText.get(), "Media Cache", mediaCache);

    home.writeFile(std::string(kPreferences) + "com.adobe.common.1.plist", serialized(array.get(), PlistFormat::xml));
    home.writeFile(std::string(kPreferences) + "com.adobe.common.2.plist", serialized(flat.get(), PlistFormat::binary));
    home.writeFile(std::string(kPreferences) + "com.adobe.common.3.plist", serialized(notText.get(), PlistFormat::xml));
    // Fourth shape: everything is well formed, but the key is neither FolderPath nor DatabasePath,
    // so its valid path goes unused.
    home.writeFile(std::string(kPreferences) + "com.adobe.common.4.plist",
                   mediaCachePreferences({{"MediaCachePath", home.at("Volumes/X")}}));

    ScanContext context(home.path());
    EXPECT_TRUE(scanSharedCaches(context).empty());
    // A property list that parses but says nothing useful is no problem to report. Warnings are
    // kept for files that cannot be read or parsed.
    EXPECT_TRUE(context.warnings().empty());
}

TEST(SharedCaches, FilesThatCannotBeReadOrParsedAreOneWarningEach) {
    TempHome home;
    // One good cache among the failures shows that the broken files do not end the scan.
    home.makeFile(std::string(kCommon) + "Peak Files/a.pek", 10);
    const std::string malformed = home.writeFile(std::string(kPreferences) + "com.adobe.common.1.plist", "not a plist");
    const std::string empty = home.writeFile(std::string(kPreferences) + "com.adobe.common.2.plist", "");
    // The first 20 bytes of a valid binary file: it starts like a property list but lacks the
    // trailer at the end, which a binary reader needs to find its objects.
    const std::string truncated =
        home.writeFile(std::string(kPreferences) + "com.adobe.common.3.plist",
                       mediaCachePreferences({{"FolderPath", "/x"}}, PlistFormat::binary).substr(0, 20));
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. The scan
    // has to turn it away without waiting, or this test would hang.
    const std::string fifo = home.makeFifo(std::string(kPreferences) + "com.adobe.common.4.plist");
    const std::string folder = home.makeDir(std::string(kPreferences) + "com.adobe.common.5.plist");
    // A link whose target is missing counts as no file at all: it has no line among the expected
    // warnings.
    home.makeSymlink(std::string(kPreferences) + "com.adobe.common.6.plist", home.at("nowhere"));
    // One byte over the limit, the smallest size that must be refused.
    const std::string huge =
        home.makeFile(std::string(kPreferences) + "com.adobe.common.7.plist", kMaxCommonPreferencesBytes + 1);

    ScanContext context(home.path());
    EXPECT_EQ(scanSharedCaches(context).size(), 1u);
    const std::string notAPropertyList = ": The file couldn't be read because it isn't in the correct format.";
    std::vector<std::string> warnings = context.warnings();
    // The order in which a folder lists its entries is not fixed, so the warnings are sorted. The
    // paths differ first in the digit before the extension, which gives the order 1, 2, 3, 4, 5,
    // 7.
    std::ranges::sort(warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            malformed + notAPropertyList,
                            empty + notAPropertyList,
                            truncated + notAPropertyList,
                            fifo + ": Invalid argument",
                            folder + ": Is a directory",
                            huge + ": File too large",
                        }));
}

TEST(SharedCaches, AFolderHoldingANulIsIgnoredWithOneWarningPerFile) {
    TempHome home;
    // These two folders are the trap: they sit directly in the home and would be listed if a value
    // were cut short at its NUL.
    home.makeFile("Media Cache Files/a.cfa", 10);
    home.makeFile("Media Cache/b.db", 20);
    home.makeFile("Volumes/X/Media Cache/c.db", 30);
    // Cut at the NUL, each value names the home, which holds both subfolders.
    const auto preferences = [&](const std::string& folderPath, const std::string& databasePath) {
        // The XML is put together by hand because plist_new_string takes a C string and would
        // itself stop at the NUL, so the character would not reach the file.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Media Cache</key>"
               "<dict><key>FolderPath</key><string>" +
               folderPath + "</string><key>DatabasePath</key><string>" + databasePath +
               "</string></dict></dict></plist>\n";
    };
    // Both values of this file hold a NUL, yet a single warning is expected: they are counted per
    // file and not per value.
    const std::string both = home.writeFile(std::string(kPreferences) + "com.adobe.common.1.plist",
                                            preferences(home.path() + '\0', home.path() + '\0' + "/x"));
    // Here only FolderPath is bad. DatabasePath in the same file must still be followed, which
    // gives the one item expected below.
    const std::string one = home.writeFile(std::string(kPreferences) + "com.adobe.common.2.plist",
                                           preferences(home.path() + '\0' + "/y", home.at("Volumes/X")));

    ScanContext context(home.path());
    EXPECT_EQ(namesAndPaths(scanSharedCaches(context)), (std::vector<std::pair<std::string, std::string>>{
                                                            {"Media Cache", home.at("Volumes/X/Media Cache")},
                                                        }));
    std::vector<std::string> warnings = context.warnings();
    std::ranges::sort(warnings);
    const std::string ignored = ": A folder it names contains a NUL character and is ignored.";
    EXPECT_EQ(warnings, (std::vector<std::string>{both + ignored, one + ignored}));
}

TEST(SharedCaches, UnreadablePreferenceFileOrFolderIsOneWarning) {
    // Without enforced permissions the files would simply be read, and the expected warnings would
    // not appear.
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permissions are not enforced for this process";
    TempHome home;
    const std::string locked = home.writeFile(std::string(kPreferences) + "com.adobe.common.plist",
                                              mediaCachePreferences({{"FolderPath", "/x"}}));
    home.setMode(std::string(kPreferences) + "com.adobe.common.plist", 0);
    // Each scan gets its own context, so the warning of the first does not mix with that of the
    // second.
    ScanContext fileContext(home.path());
    EXPECT_TRUE(scanSharedCaches(fileContext).empty());
    EXPECT_EQ(fileContext.warnings(), std::vector<std::string>{locked + ": Permission denied"});

    // With the folder itself closed, the file names in it cannot be listed. The one warning
    // therefore names the folder, without a trailing slash, and says nothing of the file inside.
    home.setMode(kPreferences, 0);
    ScanContext folderContext(home.path());
    EXPECT_TRUE(scanSharedCaches(folderContext).empty());
    EXPECT_EQ(folderContext.warnings(),
              std::vector<std::string>{home.at("Library/Preferences") + ": Permission denied"});
}

} // namespace
} // namespace vantora
