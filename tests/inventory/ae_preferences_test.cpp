/*
 * Checks the After Effects preference reader from the inside out: the text of one file, the choice
 * of a file in a version folder, the choice of the newest version folder, the walk for disk-cache
 * folders, and last the two readers that join these steps for a whole home. The tests build their
 * folders in a temporary home and hand its path to a ScanContext, through which the code under
 * test finds its files and reports its problems. Warnings pile up in a context, so a test that
 * reuses one must expect the earlier lines as well. What is missing is expected to be silent; what
 * exists but can't be used is expected to give a warning that names it.
 */
#include "inventory/ae_preferences.h"
#include "platform/posix_error.h"
#include "support/temp_home.h"

#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vantora {
namespace {

using namespace std::string_literals;
using testing::TempHome;

// Both paths are relative to the home. The whole-home readers are given nothing but the context,
// so the tests must put version folders at exactly these places to have them found.
constexpr const char* kReleaseFolder = "Library/Preferences/Adobe/After Effects";
constexpr const char* kBetaFolder = "Library/Preferences/Adobe/After Effects (Beta)";

// A preference file's disk-cache section naming `folder` and `maxSize`.
std::string diskCacheSection(const std::string& folder, const std::string& maxSize = "20") {
    // The folder goes in without any escaping, so a stray Latin-1 byte or a NUL reaches the parser
    // just as the test wrote it.
    return "[\"Disk Cache Controls\"]\n\t\"Folder\" = \"" + folder + "\"\n\t\"Max Size\" = \"" + maxSize + "\"\n";
}

// Each call gets its own home and context, so no case can see another's file or warnings. The
// check on warnings also makes every caller assert that its text, however malformed, is skipped in
// silence.
AEDiskCacheSettings parseText(const std::string& contents) {
    TempHome home;
    ScanContext context(home.path());
    const AEDiskCacheSettings settings = parseAEDiskCacheSettings(context, home.writeFile("Prefs.txt", contents));
    EXPECT_TRUE(context.warnings().empty());
    return settings;
}

// A continued value is joined from its quoted pieces: "/a/", "b/" and "c", with a backslash after
// the first two, give /a/b/c, and the line ends and indentation between them are dropped. The
// section may appear more than once, and a later value then replaces an earlier one.
TEST(AEPreferences, ParsesTheDiskCacheSectionWhateverTheLineEnds) {
    struct Case {
        const char* name;
        std::string contents;
        // The two settings are judged apart. In the case without spaces round the equals sign, the
        // second Folder line wipes out /a without setting /b, while Max Size is still read as 3.
        std::optional<std::string> folder;
        std::optional<double> maxSize;
    } cases[] = {
        {"quoted header", "[\"Disk Cache Controls\"]\n\t\"Folder\" = \"/Volumes/Fast/AE\"\n\t\"Max Size\" = \"20\"\n",
         "/Volumes/Fast/AE", 20.0},
        {"plain header", "[Disk Cache Controls]\n\"Folder\" = \"/a\"\n\"Max Size\" = \"35.5\"", "/a", 35.5},
        {"header with inner spaces", "[ Disk Cache Controls ]\n\"Folder\" = \"/a\"\n\"Max Size\" = \"20\"\n",
         std::nullopt, std::nullopt},
        {"CRLF", "[Disk Cache Controls]\r\n\t\"Folder\" = \"/a\"\r\n\t\"Max Size\" = \"20\"\r\n", "/a", 20.0},
        {"CR", "[Disk Cache Controls]\r\t\"Folder\" = \"/a\"\r\t\"Max Size\" = \"20\"\r", "/a", 20.0},
        {"continued value", "[Disk Cache Controls]\n\t\"Folder\" = \"/Volumes/Fast/\"\\\n\t\t  \"AE Cache\"\n",
         "/Volumes/Fast/AE Cache", std::nullopt},
        {"continued value, CRLF", "[Disk Cache Controls]\r\n\"Folder\" = \"/a/\"\\\r\n \"b/\"\\\r\n\"c\"\r\n", "/a/b/c",
         std::nullopt},
        {"continued value, CR", "[Disk Cache Controls]\r\"Folder\" = \"/a/\"\\\r\t\"b\"\r", "/a/b", std::nullopt},
        {"lines outside the section",
         "\"Folder\" = \"/before\"\n[Disk Cache Controls]\n\"Folder\" = \"/in\"\n[Other]\n\"Folder\" = "
         "\"/after\"\n"
         "\"Max Size\" = \"9\"\n",
         "/in", std::nullopt},
        {"last line wins, across sections",
         "[Disk Cache Controls]\n\"Folder\" = \"/one\"\n\"Max Size\" = \"1\"\n[Other]\n"
         "[\"Disk Cache Controls\"]\n\"Folder\" = \"/two\"\n\"Max Size\" = \"2\"\n",
         "/two", 2.0},
        {"Folder line without separator clears",
         "[Disk Cache Controls]\n\"Folder\" = \"/a\"\n\"Folder\"=\"/b\"\n\"Max Size\" = \"3\"\n", std::nullopt, 3.0},
        {"Enabled 2 lines ignored",
         "[Disk Cache Controls]\n\"Folder\" = \"/a\"\n\"Max Size\" = \"4\"\n\"Folder Enabled 2\" = \"01\"\n"
         "\"Max Size Enabled 2\" = \"x\"\n",
         "/a", 4.0},
        {"no section", "\"Folder\" = \"/a\"\n\"Max Size\" = \"20\"\n", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const AEDiskCacheSettings settings = parseText(c.contents);
        EXPECT_EQ(settings.folder, c.folder) << c.name;
        EXPECT_EQ(settings.maxSize, c.maxSize) << c.name;
    }
}

// The whole value must be a number: "20 GB" fails on what follows the digits, " 20" on the leading
// space and "1,5" on the comma. Signs, exponents and hexadecimal forms are accepted, so "0x1p4" is
// 1 times 2 to the 4th, or 16.
TEST(AEPreferences, ReadsMaxSizeOnlyAsACompleteCLocaleNumber) {
    struct Case {
        const char* value;
        std::optional<double> expected;
    } cases[] = {
        {"20", 20.0},
        {"-1.5e2", -150.0},
        {"+3", 3.0},
        {"0x1p4", 16.0},
        {".5", 0.5},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"20 GB", std::nullopt},
        {" 20", std::nullopt},
        {"1,5", std::nullopt},
        {"inf", std::numeric_limits<double>::infinity()},
        {"-Infinity", -std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseText(diskCacheSection("/a", c.value)).maxSize, c.expected) << '"' << c.value << '"';

    // NaN is unequal even to itself, so as a row of the table it would fail although the parser
    // was right.
    const auto notANumber = parseText(diskCacheSection("/a", "nan")).maxSize;
    ASSERT_TRUE(notANumber.has_value());
    EXPECT_TRUE(std::isnan(*notANumber));
    // A line without an equals sign gives no value, although the number itself is well formed.
    EXPECT_EQ(parseText("[Disk Cache Controls]\n\"Max Size\" 20\n").maxSize, std::nullopt);
}

TEST(AEPreferences, UnreadableFilesAreOneWarningAndMissingOnesNone) {
    TempHome home;
    ScanContext context(home.path());

    // An absent file is an ordinary state, not a problem: the result is empty and nothing is
    // reported.
    EXPECT_EQ(parseAEDiskCacheSettings(context, home.at("missing Prefs.txt")), AEDiskCacheSettings{});
    EXPECT_TRUE(context.warnings().empty());

    // The byte 0xE9 opens a three-byte sequence in UTF-8, but a quote follows it, so the text is
    // invalid. The whole file is then given up: the valid Max Size of 20 is not returned either.
    const std::string notUtf8 = home.writeFile("latin1 Prefs.txt", diskCacheSection("/caf\xE9"));
    EXPECT_EQ(parseAEDiskCacheSettings(context, notUtf8), AEDiskCacheSettings{});
    EXPECT_EQ(context.warnings(),
              std::vector<std::string>{problemLine(notUtf8, PosixError::fromCode(EILSEQ).description())});

    // The skip stands after the checks that don't depend on permissions, so those still run for a
    // process such as root's.
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permissions are not enforced for this process";
    const std::string locked = home.writeFile("locked Prefs.txt", diskCacheSection("/a"));
    home.setMode("locked Prefs.txt", 0);
    EXPECT_EQ(parseAEDiskCacheSettings(context, locked), AEDiskCacheSettings{});
    // The context still holds the line about the Latin-1 file at index 0, so the locked file's
    // warning is the second. The assertion stops the test before the next line could index past
    // the end.
    ASSERT_EQ(context.warnings().size(), 2u);
    EXPECT_EQ(context.warnings()[1], locked + ": Permission denied");
}

// A preference file of 512 MiB (sparse) once took 31 s and 1.6 GB on every scan.
TEST(AEPreferences, AFileLargerThanTheLimitIsOneWarningAndNotRead) {
    TempHome home;
    const std::string section = diskCacheSection("/cache");
    // The newlines fill the file up to exactly the limit: section.size() plus the limit minus
    // section.size(). Blank lines change no setting, so /cache must still be read, which shows
    // that the limit itself is allowed.
    const std::string atLimit =
        home.writeFile("at Prefs.txt", section + std::string(kMaxAEPrefsFileBytes - section.size(), '\n'));
    // One byte more than the file above, the smallest size that must be refused.
    const std::string overLimit =
        home.writeFile("over Prefs.txt", section + std::string(kMaxAEPrefsFileBytes - section.size() + 1, '\n'));
    const std::string sparse = home.makeFile("sparse Prefs.txt", 512ull * 1024 * 1024);
    const std::string tooLarge = PosixError::fromCode(EFBIG).description();
    struct Case {
        std::string file;
        std::optional<std::string> folder;
        std::vector<std::string> warnings;
    } cases[] = {
        {atLimit, "/cache", {}},
        {overLimit, std::nullopt, {problemLine(overLimit, tooLarge)}},
        {sparse, std::nullopt, {problemLine(sparse, tooLarge)}},
    };
    for (const auto& c : cases) {
        // A context for each case lets the warnings be compared as a whole list, so an extra line
        // fails too.
        ScanContext context(home.path());
        EXPECT_EQ(parseAEDiskCacheSettings(context, c.file).folder, c.folder) << c.file;
        EXPECT_EQ(context.warnings(), c.warnings) << c.file;
    }
}

// Secondary files are left out before the greatest name is taken. By bytes "25.0 indep-output"
// sorts after "25.0 Prefs", since 'i' is greater than 'P', so a plain maximum would pick the wrong
// file. In the last case "a prefs.txt" would likewise beat "a Indep Prefs.txt" if the ending were
// matched without regard to case.
TEST(AEPreferences, ChoosesTheGreatestMainPreferenceFile) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::optional<std::string> expected;
    } cases[] = {
        {"main beside indep",
         {"Adobe After Effects 25.0 indep-output Prefs.txt", "Adobe After Effects 25.0 Prefs.txt"},
         "Adobe After Effects 25.0 Prefs.txt"},
        {"only secondary files",
         {"a indep Prefs.txt", "a text Prefs.txt", "a paint Prefs.txt", "a effects Prefs.txt", "notes.txt"},
         std::nullopt},
        {"greater of two",
         {"Adobe After Effects 25.0 Prefs.txt", "Adobe After Effects 24.0 Prefs.txt"},
         "Adobe After Effects 25.0 Prefs.txt"},
        {"markers are case-sensitive", {"a Indep Prefs.txt", "a prefs.txt"}, "a Indep Prefs.txt"},
    };
    for (const auto& c : cases) {
        TempHome home;
        ScanContext context(home.path());
        for (const auto& file : c.files) home.writeFile("25.0/" + file, "");
        const auto found = findAEPrefsFile(context, home.at("25.0"));
        EXPECT_EQ(found, c.expected ? std::optional(home.at("25.0/" + *c.expected)) : std::nullopt) << c.name;
        EXPECT_TRUE(context.warnings().empty()) << c.name;
    }
}

// A version folder that is gone is passed over in silence, while a file standing in its place
// can't be listed and is reported under its own path.
TEST(AEPreferences, ListingFailuresOfAVersionFolderAreWarningsExceptWhenMissing) {
    TempHome home;
    ScanContext context(home.path());
    EXPECT_EQ(findAEPrefsFile(context, home.at("missing")), std::nullopt);
    EXPECT_TRUE(context.warnings().empty());

    const std::string file = home.writeFile("plain file", "");
    EXPECT_EQ(findAEPrefsFile(context, file), std::nullopt);
    EXPECT_EQ(context.warnings(), std::vector<std::string>{problemLine(file, "Not a directory")});
}

// The parts between the dots are compared as numbers: 10.0 beats 9.0 and 9.10 beats 9.9, where a
// comparison as text would choose the other one. A name with "Beta" is no release, but the marker
// is case-sensitive, so "26.0 beta" still counts and wins over 25.0.
TEST(AEPreferences, LatestVersionIsTheNumericallyGreatestReleaseFolder) {
    struct Case {
        std::vector<std::string> entries;
        std::optional<std::string> expected;
    } cases[] = {
        {{"24.0", "25.1 Beta", "25.0"}, "25.0"},
        {{"10.0", "9.0"}, "10.0"},
        {{"2025", "2024"}, "2025"},
        {{"9.10", "9.9", "9.09.1"}, "9.10"},
        {{"25.0 Beta", "Beta"}, std::nullopt},
        {{"25.0", "26.0 beta"}, "26.0 beta"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new home for each row keeps the folders of one row from competing in the next.
        TempHome home;
        home.makeDir("prefs");
        for (const auto& entry : c.entries) home.makeDir("prefs/" + entry);
        const auto latest = latestVersionDir(home.at("prefs"));
        EXPECT_EQ(latest, c.expected ? std::optional(home.at("prefs") + "/" + *c.expected) : std::nullopt)
            << ::testing::PrintToString(c.entries);
    }
    TempHome home;
    EXPECT_EQ(latestVersionDir(home.at("missing")), std::nullopt);
}

// Counted from F, a match may lie directly in it, in a numeric folder, or in a numeric folder
// inside that one: F/1/2 is still searched, F/1/2/3 is not.
TEST(AEPreferences, FindsDiskCacheFoldersThreeLevelsDeepThroughNumericNamesOnly) {
    TempHome home;
    const std::string found[] = {
        home.makeDir("F/Disk Cache - Macintosh HD"),
        home.makeDir("F/disk cache - lower case"),
        home.makeDir("F/25.0/Disk Cache - Versioned"),
        home.makeDir("F/1/2/Disk Cache - Deepest"),
        home.makeDir("F/\xE4\xB8\x80/Disk Cache - Ideograph One"),  // U+4E00
        home.makeDir("F/\xD9\xA3/Disk Cache - Arabic-Indic Three"), // U+0663
        home.makeDir("F/\xE2\x85\xAB/Disk Cache - Roman Numeral"),  // U+216B
    };
    // The bare name is no match: the folders that are found all have " - " and more after it.
    home.makeDir("F/Disk Cache");
    home.makeDir("F/a/Disk Cache - Lettered");
    home.makeDir("F/1/2/3/Disk Cache - Too Deep");
    // A folder that was found is not searched further, although the name 25.0 inside it would
    // otherwise be entered.
    home.makeDir("F/Disk Cache - Macintosh HD/25.0/Disk Cache - Inside A Found One");
    // The literal is split because the 9 would otherwise be read as part of the hexadecimal
    // escape. A name that isn't valid UTF-8 is not numeric, even with a digit in it.
    home.makeDir("F/\xFF"
                 "9/Disk Cache - Not UTF-8");
    home.makeDir("elsewhere");
    home.makeSymlink("F/Disk Cache - Link", home.at("elsewhere"));
    // If links were followed, F/7 would bring in the folder below F/1/2 a second time under
    // another path.
    home.makeSymlink("F/7", home.at("F/1"));
    home.writeFile("F/Disk Cache - File", "");

    ScanContext context(home.path());
    std::set<std::string> folders;
    // The walk starts at depth 0 and adds to the caller's set, which also makes the order in which
    // the folders are met irrelevant.
    findDiskCacheDirectories(context, home.at("F"), 0, folders);
    EXPECT_EQ(folders, std::set<std::string>(std::begin(found), std::end(found)));
    EXPECT_TRUE(context.warnings().empty());
}

// A folder that can be listed but not searched is as unreadable: nothing below it can be measured
// or cleared.
TEST(AEPreferences, UnreadableSearchFolderIsOneWarning) {
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permissions are not enforced for this process";
    // With mode 0000 the folder can't even be listed. With 0400 its names can be read, but nothing
    // below them can be reached.
    for (const unsigned mode : {0000u, 0400u}) {
        TempHome home;
        home.makeDir("F/25.0/Disk Cache - Hidden");
        home.makeDir("F/25.0/1/Disk Cache - Deeper");
        home.makeDir("F/Disk Cache - Visible");
        // The mode is set last, since nothing could be created inside the folder afterwards.
        home.setMode("F/25.0", mode);
        ScanContext context(home.path());
        std::set<std::string> folders;
        findDiskCacheDirectories(context, home.at("F"), 0, folders);
        EXPECT_EQ(folders, std::set<std::string>{home.at("F/Disk Cache - Visible")}) << std::oct << mode;
        EXPECT_EQ(context.warnings(), std::vector<std::string>{home.at("F/25.0") + ": Permission denied"})
            << std::oct << mode;
    }
}

// A preference file may name a link, a Wine drive among them: the folder it leads to is searched,
// its results named below the link.
TEST(AEPreferences, AConfiguredFolderThatIsALinkIsSearched) {
    TempHome home;
    home.makeDir("elsewhere/25.0/Disk Cache - Versioned");
    home.makeSymlink("F", home.at("elsewhere"));
    ScanContext context(home.path());
    std::set<std::string> folders;
    // Only the starting folder may be a link. Links met below it are not entered, as the test of
    // the three levels shows.
    findDiskCacheDirectories(context, home.at("F"), 0, folders);
    EXPECT_EQ(folders, std::set<std::string>{home.at("F/25.0/Disk Cache - Versioned")});
    EXPECT_TRUE(context.warnings().empty());
}

// The 25.0, 24.0 and 23.0 files spell one folder in three ways: as a plain path, with "/./" and a
// final slash, and from "~". Their results must collapse into one entry each.
TEST(AEPreferences, CollectsTheFoldersOfReleaseAndBetaSortedAndDistinct) {
    TempHome home;
    const std::string external = home.makeDir("Volumes/Fast");
    home.writeFile(std::string(kReleaseFolder) + "/25.0/Adobe After Effects 25.0 Prefs.txt",
                   diskCacheSection(external));
    home.writeFile(std::string(kReleaseFolder) + "/24.0/Adobe After Effects 24.0 Prefs.txt",
                   diskCacheSection(home.path() + "/Volumes/./Fast/"));
    home.writeFile(std::string(kReleaseFolder) + "/23.0/Adobe After Effects 23.0 Prefs.txt",
                   diskCacheSection("~/Volumes/Fast"));
    home.writeFile(std::string(kBetaFolder) + "/26.0/Adobe After Effects (Beta) 26.0 Prefs.txt",
                   diskCacheSection(home.path() + "/Volumes/Other"));
    // A version folder without a preference file adds no folder and no warning.
    home.makeDir(std::string(kBetaFolder) + "/26.1");

    // Each configured folder is searched in three places: itself, the product's folder in it, and
    // the product's folder under Adobe. The list is compared in order, so its entries must stay
    // sorted by bytes: "Adobe" before "After Effects" before "Disk Cache".
    const std::vector<std::string> expected = {
        home.makeDir("Volumes/Fast/Adobe/After Effects/Disk Cache - Under Adobe"),
        home.makeDir("Volumes/Fast/After Effects/Disk Cache - Under Product"),
        home.makeDir("Volumes/Fast/Disk Cache - Direct"),
        home.makeDir("Volumes/Other/After Effects (Beta)/Disk Cache - Beta"),
    };
    // The product's name follows the preference folder the file came from, so a beta file leads to
    // "After Effects (Beta)" and not to this one.
    home.makeDir("Volumes/Other/After Effects/Disk Cache - Only The Beta's Own Name Is Searched");

    ScanContext context(home.path());
    EXPECT_EQ(readAEDiskCacheFolders(context), expected);
    EXPECT_TRUE(context.warnings().empty()) << ::testing::PrintToString(context.warnings());
}

TEST(AEPreferences, AFolderHoldingANulIsAbsentWithOneWarningNamingTheFile) {
    const std::string file = std::string(kReleaseFolder) + "/25.0/Adobe After Effects 25.0 Prefs.txt";
    // The s suffix keeps the bytes after the NUL. As plain C strings the first two tails would
    // both be empty.
    for (const std::string& tail : {"\0"s, "\0/Volumes"s, "/Volumes\0x"s}) {
        TempHome home;
        home.makeDir("Disk Cache - In The Home");
        home.makeDir("Volumes/Disk Cache - On A Volume");
        // Cut at the NUL, each value names a folder that holds a disk-cache folder.
        const std::string written = home.writeFile(file, diskCacheSection(home.path() + tail));

        ScanContext parsing(home.path());
        // Only the folder is dropped; the size limit in the same section is still returned.
        EXPECT_EQ(parseAEDiskCacheSettings(parsing, written), (AEDiskCacheSettings{std::nullopt, 20.0}));
        ASSERT_EQ(parsing.warnings().size(), 1u);
        EXPECT_TRUE(parsing.warnings()[0].starts_with(written + ": ")) << parsing.warnings()[0];

        ScanContext scanning(home.path());
        EXPECT_TRUE(readAEDiskCacheFolders(scanning).empty());
        // The whole scan must report exactly what the parser did: one line, with no second one
        // from a search of the cut path.
        EXPECT_EQ(scanning.warnings(), parsing.warnings());
    }
}

TEST(AEPreferences, MissingPreferencesGiveNothingButAStrayFileIsAWarning) {
    TempHome home;
    ScanContext context(home.path());
    EXPECT_TRUE(readAEDiskCacheFolders(context).empty());
    EXPECT_EQ(readAEDiskCacheLimit(context), std::nullopt);
    EXPECT_TRUE(context.warnings().empty());

    // Every entry of the preference folder is taken for a version folder.
    const std::string stray = home.writeFile(std::string(kReleaseFolder) + "/notes", "");
    // The same context serves again, and it was still free of warnings, so the stray file's line
    // is the only one expected.
    EXPECT_TRUE(readAEDiskCacheFolders(context).empty());
    EXPECT_EQ(context.warnings(), std::vector<std::string>{problemLine(stray, "Not a directory")});
}

// 10.0 is newer than 9.0 by number, so its 75 is the answer. "11.0 Beta" is not a release name,
// and 12.0 lies in the beta's folder, so neither counts despite the higher number.
TEST(AEPreferences, LimitComesFromTheNewestReleaseOnly) {
    TempHome home;
    home.writeFile(std::string(kReleaseFolder) + "/9.0/Adobe After Effects 9.0 Prefs.txt", diskCacheSection("/a", "5"));
    home.writeFile(std::string(kReleaseFolder) + "/10.0/Adobe After Effects 10.0 Prefs.txt",
                   diskCacheSection("/a", "75"));
    home.writeFile(std::string(kReleaseFolder) + "/11.0 Beta/Adobe After Effects 11.0 Prefs.txt",
                   diskCacheSection("/a", "1"));
    home.writeFile(std::string(kBetaFolder) + "/12.0/Adobe After Effects (Beta) 12.0 Prefs.txt",
                   diskCacheSection("/a", "2"));
    ScanContext context(home.path());
    EXPECT_EQ(readAEDiskCacheLimit(context), 75.0);

    // The newest release now has no preference file. The reader gives no limit then, and does not
    // fall back to the 75 of 10.0.
    home.makeDir(std::string(kReleaseFolder) + "/10.1");
    EXPECT_EQ(readAEDiskCacheLimit(context), std::nullopt);
    EXPECT_TRUE(context.warnings().empty());
}

} // namespace
} // namespace vantora
