/*
 * Checks that findInstalledApps recognises applications by the names of the entries it finds, and
 * that its rows follow the table from supportedApps() and not the order of entries or folders.
 * Both tests build real entries in a temporary home and search it. The results are reduced to
 * short names, so a single list comparison covers content, order and repeats.
 */
#include "inventory/installed_apps.h"
#include "inventory/supported_apps.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

using testing::TempHome;

std::vector<std::string> shortNamesOf(const std::vector<SupportedApp>& apps) {
    std::vector<std::string> names;
    for (const SupportedApp& app : apps) names.push_back(app.shortName);
    return names;
}

TEST(FindInstalledApps, MatchesEntryNamesCaseInsensitivelyInTableOrder) {
    const struct {
        const char* name;
        std::vector<std::string> entries;
        std::vector<std::string> installed;
    } cases[] = {
        {"two versions, one row", {"Adobe Premiere Pro 2025", "Adobe Premiere Pro 2024"}, {"Pr"}},
        {"Media Encoder", {"Adobe Media Encoder 2025"}, {"Me"}},
        {"beta and lower case, table order", {"adobe photoshop 2024", "Adobe After Effects (Beta)"}, {"Ae", "Ps"}},
        {"any kind of entry, any case", {"ADOBE INDESIGN 2025.txt", "Audition"}, {"Au", "Id"}},
        {"non-ASCII around the name", {"Übersicht – Adobe Audition ✓"}, {"Au"}},
        {"unrelated entries", {"Adobe Illustrator 2025", "Premiere", "AfterEffects"}, {}},
    };
    for (const auto& c : cases) {
        // A fresh home for each case keeps the entries of one case from matching in the next.
        TempHome home;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            // Alternate folders and files: the kind of entry does not matter.
            if (i % 2 == 0)
                home.makeDir("Applications/" + c.entries[i]);
            else
                home.makeFile("Applications/" + c.entries[i]);
        }
        EXPECT_EQ(shortNamesOf(findInstalledApps(supportedApps(), {home.at("Applications")})), c.installed) << c.name;
    }
}

TEST(FindInstalledApps, SearchesEveryFolderAndSkipsThoseThatCannotBeListed) {
    TempHome home;
    home.makeDir("system/Adobe Audition 2025");
    home.makeDir("user/Adobe Photoshop 2025");
    home.makeFile("notAFolder");
    home.makeDir("locked/Adobe InDesign 2025");
    home.setMode("locked", 0);

    // The two folders that cannot be listed come first, so a search that stopped at a failure
    // would find nothing. Audition's folder also precedes Photoshop's, yet Ps is expected before
    // Au.
    std::vector<std::string> folders{home.at("missing"), home.at("notAFolder"), home.at("system"), home.at("user")};
    // A process that bypasses permission checks could still list the folder and find InDesign, so
    // it joins the search only where mode 0 has an effect.
    if (testing::permissionsAreEnforced()) folders.push_back(home.at("locked"));
    EXPECT_EQ(shortNamesOf(findInstalledApps(supportedApps(), folders)), (std::vector<std::string>{"Ps", "Au"}));
    EXPECT_TRUE(findInstalledApps(supportedApps(), {}).empty());
}

} // namespace
} // namespace vantora
