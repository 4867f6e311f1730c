/*
 * Checks how Windows paths inside a Wine prefix become host paths, and which folders are accepted
 * as a user's roaming, local and temp folders. The profile tests build a prefix in a temporary
 * home, arrange its folders, links or user.reg, and compare all that the search returns. Folders
 * named by the registry are preferred; when they can't be used, the search turns to the folders
 * below drive_c/users. A folder counts only if it exists and resolves to a place inside the
 * prefix.
 */
#include "inventory/wine_profiles.h"
#include "support/temp_home.h"
#include "support/wine_prefix_fixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace vantora {
namespace {

using testing::makeWinePrefix;
using testing::TempHome;
using testing::wineUserRegistry;

} // namespace

// Stands in vantora itself because GoogleTest finds PrintTo by argument-dependent lookup, which
// does not look into an unnamed namespace. Moved there, failed comparisons would lose this
// readable form.
void PrintTo(const WineProfile& profile, std::ostream* out) {
    *out << "{" << profile.roaming << ", " << profile.local << ", " << profile.temp << "}";
}

namespace {

TEST(UnixPathInPrefix, MapsDriveLettersIntoThePrefix) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {R"(C:\users\alice\AppData\Roaming)", "/p/drive_c/users/alice/AppData/Roaming"},
        {R"(c:/users//alice\\x\)", "/p/drive_c/users/alice/x"},
        {R"(C:)", "/p/drive_c"},
        {R"(D:\Cache)", "/p/dosdevices/d:/Cache"},
        {R"(Z:\)", "/p/dosdevices/z:"},
        {R"(\\server\share)", std::nullopt},
        {R"(users\alice)", std::nullopt},
        {R"(1:\x)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [windows, expected] : cases) EXPECT_EQ(unixPathInPrefix("/p", windows), expected) << windows;
}

std::vector<WineProfile> profilesOf(const std::string& prefix) {
    ScanContext context("/nonexistent");
    return findWineProfiles(context, prefix);
}

TEST(FindWineProfiles, TakesTheFoldersTheRegistryNames) {
    TempHome home;
    const std::string prefix = makeWinePrefix(home, "p");
    home.makeDir("p/drive_c/users/Ren\xC3\xA9/Roaming");
    home.makeDir("p/drive_c/users/Ren\xC3\xA9/Local");
    // Wine writes characters beyond ASCII as UTF-16 escapes.
    home.writeFile("p/user.reg", "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders]\n"
                                 "\"AppData\"=\"C:\\\\users\\\\Ren\\xe9\\\\Roaming\"\n"
                                 "\"Local AppData\"=\"c:\\\\users\\\\Ren\\xe9\\\\Local\"\n");
    // Only this profile is expected, although the fixture's alice exists too: usable registry
    // folders keep the fallback out. The temp member stays empty because Local has no Temp folder
    // here.
    EXPECT_EQ(profilesOf(prefix), (std::vector<WineProfile>{{prefix + "/drive_c/users/Ren\xC3\xA9/Roaming",
                                                             prefix + "/drive_c/users/Ren\xC3\xA9/Local"}}));
}

TEST(FindWineProfiles, FallsBackToTheUsersFoldersInBothForms) {
    TempHome home;
    const std::string prefix = makeWinePrefix(home, "p");
    home.makeDir("p/drive_c/users/old/Application Data");
    home.makeDir("p/drive_c/users/old/Local Settings/Application Data");
    // Public has a roaming folder as well, yet must not appear in the result.
    home.makeDir("p/drive_c/users/Public/AppData/Roaming");
    const std::string alice = prefix + "/drive_c/users/alice/AppData/";
    const std::string old = prefix + "/drive_c/users/old/";
    const std::vector<WineProfile> both{{alice + "Roaming", alice + "Local", alice + "Local/Temp"},
                                        {old + "Application Data", old + "Local Settings/Application Data"}};
    // Each registry text is unusable for its own reason, so all must give the same fallback.
    // C:\..\.. climbs from drive_c past the prefix to the temporary home, a folder that does
    // exist, so existence alone is not enough.
    const std::string registries[] = {
        "",                                                                   // no shell folders
        wineUserRegistry(R"(\\server\x)", R"(users\relative)"),               // no drive paths
        wineUserRegistry(R"(C:\missing)", R"(C:\users\alice\AppData\Local)"), // one missing
        wineUserRegistry(R"(Z:\etc)", R"(Z:\tmp)"),                           // outside, through a drive
        wineUserRegistry(R"(C:\..\..)", R"(C:\users\..\..\..)"),              // outside, upwards
    };
    for (const std::string& registry : registries) {
        home.writeFile("p/user.reg", registry);
        // With z: leading to the root, Z:\etc and Z:\tmp name real folders and can be refused only
        // for lying outside.
        home.makeSymlink("p/dosdevices/z:", "/");
        auto profiles = profilesOf(prefix);
        // The search promises no order between users, so sort before comparing.
        std::ranges::sort(profiles, {}, &WineProfile::roaming);
        EXPECT_EQ(profiles, both) << registry;
        std::filesystem::remove(home.at("p/dosdevices/z:"));
    }
}

// The TEMP folder that user.reg names, where it is a folder inside the prefix; else the one
// below the local profile folder.
TEST(FindWineProfiles, TakesTheTempFolderTheRegistryNamesInsideThePrefix) {
    TempHome home;
    const std::string prefix = makeWinePrefix(home, "p");
    home.makeDir("p/drive_c/users/alice/Temp");
    home.makeDir("p/drive_c/users/alice/AppData/Local/Scratch");
    home.makeDir("outside");
    home.makeSymlink("p/dosdevices/z:", "/");
    home.makeSymlink("p/drive_c/users/alice/linked", home.at("outside"));
    home.writeFile("p/drive_c/users/alice/file", "");
    const std::string alice = prefix + "/drive_c/users/alice/";
    const std::string usual = alice + "AppData/Local/Temp";
    // A refused temp folder never costs the profile itself; it only brings back the usual one. The
    // linked case has a path inside the prefix but a target outside it.
    const std::pair<std::string, std::string> cases[] = {
        {R"(%USERPROFILE%\AppData\Local\Temp)", usual},
        {R"(C:\users\alice\Temp)", alice + "Temp"},
        {R"(%LOCALAPPDATA%\Scratch)", alice + "AppData/Local/Scratch"},
        {R"(%WINDIR%\Temp)", usual},
        {R"(Z:\tmp)", usual},
        {"Z:" + home.at("outside"), usual},
        {R"(C:\users\alice\linked)", usual},
        {R"(C:\users\alice\file)", usual},
        {R"(C:\users\alice\missing)", usual},
        {R"(\\server\temp)", usual},
    };
    for (const auto& [temp, expected] : cases) {
        home.writeFile("p/user.reg",
                       wineUserRegistry(R"(C:\users\alice\AppData\Roaming)", R"(C:\users\alice\AppData\Local)", temp));
        const auto profiles = profilesOf(prefix);
        ASSERT_EQ(profiles.size(), 1u) << temp;
        EXPECT_EQ(profiles[0].temp, expected) << temp;
    }
}

TEST(FindWineProfiles, NeverTakesAFolderThatLeadsOutOfThePrefix) {
    TempHome home;
    const std::string prefix = makeWinePrefix(home, "p");
    home.makeDir("outside/Roaming");
    // The real folder must go first so that the link can take its name. The target holds a Roaming
    // folder, so only its location speaks against it.
    std::filesystem::remove_all(home.at("p/drive_c/users/alice/AppData"));
    home.makeSymlink("p/drive_c/users/alice/AppData", home.at("outside"));
    // A profile folder linked within the prefix is fine.
    home.makeDir("p/drive_c/users/bob/Data");
    home.makeSymlink("p/drive_c/users/bob/Application Data", "Data");
    // The path keeps the link's own name, not its target Data, and bob has no local folder to
    // report.
    EXPECT_EQ(profilesOf(prefix), (std::vector<WineProfile>{{prefix + "/drive_c/users/bob/Application Data", ""}}));
}

} // namespace
} // namespace vantora
