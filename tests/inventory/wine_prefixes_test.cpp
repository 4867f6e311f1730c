/*
 * Checks that findWinePrefixes discovers the prefixes of the various Wine front ends.
 * WinePrefixPlaces::forHome works out the base folders from the home and, if given, an environment
 * look-up; the search then goes through them with a ScanContext. Some prefixes lie in known
 * folders, others are named by configuration files or menu entries. The tests build these files in
 * a temporary home and compare the paths found, including their order.
 */
#include "inventory/wine_prefixes.h"
#include "support/temp_home.h"
#include "support/wine_prefix_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace vantora {
namespace {

using testing::makeWinePrefix;
using testing::TempHome;

// Makes a new context for each call, so no listing is carried over from an earlier search, and
// keeps the order in which the prefixes were found.
std::vector<std::string> foundPaths(const std::string& home, const WinePrefixPlaces& places) {
    ScanContext context(home);
    std::vector<std::string> paths;
    for (const WinePrefix& prefix : findWinePrefixes(context, places)) paths.push_back(prefix.path);
    return paths;
}

struct FrontEndCase {
    const char* what;
    // Makes the front end's files in the home and returns the prefix it should be found at.
    std::function<std::string(const TempHome&)> make;
};

TEST(FindWinePrefixes, FindsThePrefixOfEachFrontEnd) {
    // Each case creates one complete prefix, plus the file that points to it where its folder
    // alone would not lead there.
    const FrontEndCase cases[] = {
        {"plain Wine's default", [](const TempHome& home) { return makeWinePrefix(home, ".wine"); }},
        {"wineprefixes",
         [](const TempHome& home) { return makeWinePrefix(home, ".local/share/wineprefixes/photoshop"); }},
        {"Bottles", [](const TempHome& home) { return makeWinePrefix(home, ".local/share/bottles/bottles/Adobe"); }},
        {"Bottles' custom folder",
         [](const TempHome& home) {
             // The setting names the folder that holds the bottles, not a prefix: the prefix
             // expected is the Photoshop folder inside it.
             home.writeFile(".local/share/bottles/data.yml", "custom_bottles_path: '" + home.at("Bottles") + "'\n");
             return makeWinePrefix(home, "Bottles/Photoshop");
         }},
        {"Bottles as a Flatpak",
         [](const TempHome& home) {
             return makeWinePrefix(home, ".var/app/com.usebottles.bottles/data/bottles/bottles/Adobe");
         }},
        {"the Flatpak's custom folder, written below the home",
         [](const TempHome& home) {
             // The "~" must be replaced by the home handed to the search, here the temporary one.
             home.writeFile(".var/app/com.usebottles.bottles/data/bottles/data.yml", "custom_bottles_path: ~/B\n");
             return makeWinePrefix(home, "B/Ps");
         }},
        {"CrossOver",
         [](const TempHome& home) {
             home.writeFile(".cxoffice/Adobe/cxbottle.conf", "[Bottle]\n\"Template\" = \"win10_64\"\n");
             return makeWinePrefix(home, ".cxoffice/Adobe");
         }},
        {"PlayOnLinux", [](const TempHome& home) { return makeWinePrefix(home, ".PlayOnLinux/wineprefix/Ps"); }},
        {"a Lutris game in the configuration folder",
         [](const TempHome& home) {
             home.writeFile(".config/lutris/games/photoshop-1700000000.yml",
                            "game:\n  exe: x.exe\n  prefix: " + home.at("Games/photoshop") + "\n");
             return makeWinePrefix(home, "Games/photoshop");
         }},
        {"a Lutris game in the data folder, below the home",
         [](const TempHome& home) {
             home.writeFile(".local/share/lutris/games/ps.yml", "game:\n  prefix: ~/Games/ps\n");
             return makeWinePrefix(home, "Games/ps");
         }},
        {"a desktop entry of Wine's menu",
         [](const TempHome& home) {
             // The space in the folder name makes the quotes necessary; without them the value
             // would end at "adobe".
             home.writeFile(".local/share/applications/wine/Programs/Adobe/Photoshop.desktop",
                            "[Desktop Entry]\nExec=env WINEPREFIX=\"" + home.at("adobe prefix") + "\" wine ps.exe\n");
             return makeWinePrefix(home, "adobe prefix");
         }},
    };
    for (const FrontEndCase& test : cases) {
        TempHome home;
        const std::string expected = test.make(home);
        // The expected list has one element, so a front end that is found twice, or that brings in
        // a folder which is no prefix, fails too.
        EXPECT_EQ(foundPaths(home.path(), WinePrefixPlaces::forHome(home.path())), std::vector<std::string>{expected})
            << test.what;
    }
}

TEST(FindWinePrefixes, TakesOnlyFoldersThatAreWholePrefixesEachOnce) {
    TempHome home;
    // Expected under this path, although a link and a game file lead to it as well.
    const std::string wine = makeWinePrefix(home, ".wine");
    // The same prefix reached through a link, and named again by a Lutris game.
    home.makeSymlink(".local/share/wineprefixes/again", wine);
    home.writeFile(".config/lutris/games/a.yml", "game:\n  prefix: " + wine + "\n");
    // Half prefixes: no user.reg; drive_c a link; user.reg a folder.
    home.makeDir(".local/share/wineprefixes/no-registry/drive_c");
    // This one has a proper user.reg, and its drive_c leads to a folder that exists, so being a
    // link is all that can rule it out.
    home.makeDir(".local/share/wineprefixes/linked-drive");
    home.makeSymlink(".local/share/wineprefixes/linked-drive/drive_c", "/");
    home.writeFile(".local/share/wineprefixes/linked-drive/user.reg", "");
    // Here drive_c is in order and user.reg alone is of the wrong kind.
    home.makeDir(".local/share/wineprefixes/registry-folder/drive_c");
    home.makeDir(".local/share/wineprefixes/registry-folder/user.reg");
    // Relative paths name nothing.
    home.writeFile(".config/lutris/games/b.yml", "game:\n  prefix: Games/x\n");
    // A whole prefix at the very place the relative path would mean below the home. Its absence
    // from the result shows that the path was not completed that way.
    makeWinePrefix(home, "Games/x");

    EXPECT_EQ(foundPaths(home.path(), WinePrefixPlaces::forHome(home.path())), std::vector<std::string>{wine});
}

TEST(FindWinePrefixes, FollowsTheEnvironmentsFolders) {
    TempHome home;
    // Nothing is put in the default folders of this home, so each prefix can be found only through
    // its variable.
    const std::string variablePrefix = makeWinePrefix(home, "elsewhere/prefix");
    const std::string data = makeWinePrefix(home, "data/wineprefixes/a");
    home.writeFile("config/lutris/games/a.yml", "game:\n  prefix: " + home.at("games/b") + "\n");
    const std::string game = makeWinePrefix(home, "games/b");
    const std::map<std::string, std::string> environment{
        {"WINEPREFIX", variablePrefix}, {"XDG_DATA_HOME", home.at("data")}, {"XDG_CONFIG_HOME", home.at("config")}};
    // Answers as getenv does, with a null pointer for an unset name. The pointers lead into the
    // map, which has to outlive their use.
    const auto lookUp = [&](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };
    // The order is part of the check: the prefix from WINEPREFIX first, then the one below the
    // data folder, then the Lutris game's.
    EXPECT_EQ(foundPaths(home.path(), WinePrefixPlaces::forHome(home.path(), lookUp)),
              (std::vector<std::string>{variablePrefix, data, game}));

    // Relative values count as unset, as the XDG folders' rules say.
    const auto relative = [](const char*) { return "relative/folder"; };
    EXPECT_EQ(WinePrefixPlaces::forHome("/h", relative), WinePrefixPlaces::forHome("/h"));
    // The defaults spelled out, with an empty last field when no WINEPREFIX is given. The
    // comparison above relies on them: with each variable relative, the same four values must
    // result.
    EXPECT_EQ(WinePrefixPlaces::forHome("/h"), (WinePrefixPlaces{"/h", "/h/.local/share", "/h/.config", ""}));
}

TEST(FindWinePrefixes, StopsAtItsLimits) {
    TempHome home;
    // Three more than the limit, each complete with drive_c and user.reg, so nothing but the limit
    // can leave any out.
    for (std::size_t index = 0; index < kMaxWinePrefixes + 3; ++index) {
        const std::string prefix = ".local/share/wineprefixes/p" + std::to_string(index);
        home.makeDir(prefix + "/drive_c");
        home.writeFile(prefix + "/user.reg", "");
    }
    // The count must be met exactly; which of the prefixes are kept is left open.
    EXPECT_EQ(foundPaths(home.path(), WinePrefixPlaces::forHome(home.path())).size(), kMaxWinePrefixes);
}

} // namespace
} // namespace vantora
