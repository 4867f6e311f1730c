#include "platform/folder_identity.h"
#include "platform/folder_watch.h"
#include "support/temp_home.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace vantora {
namespace {

using testing::TempHome;

struct Seen {
    FolderChange change;
    std::string name;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Seen& seen) {
        return out << static_cast<int>(seen.change) << ":" << ::testing::PrintToString(seen.name);
    }
};

// Consecutive notifications of the same kind for the same entry as one: a file written may
// give several.
std::vector<Seen> distinct(const std::vector<Seen>& seen) {
    std::vector<Seen> kept;
    for (const Seen& event : seen)
        if (kept.empty() || !(kept.back() == event)) kept.push_back(event);
    return kept;
}

std::vector<Seen> pendingFor(FolderWatch& watch, int watched) {
    auto events = watch.readPending();
    EXPECT_TRUE(events.has_value());
    std::vector<Seen> seen;
    for (const FolderEvent& event : events.value_or(std::vector<FolderEvent>{}))
        if (event.watch == watched) seen.push_back({event.change, event.name});
    return seen;
}

// The watch goes on the folder held open, not on whatever its path names when it is set: a
// link swapped into its place must not redirect it.
TEST(FolderWatch, WatchesTheOpenFolderEvenAfterItsPathWasSwappedForALink) {
    TempHome home;
    home.makeDir("cache");
    home.makeDir("elsewhere");
    auto folder = openFolder(home.at("cache"));
    ASSERT_TRUE(folder.has_value());
    ASSERT_EQ(std::rename(home.at("cache").c_str(), home.at("moved").c_str()), 0);
    home.makeSymlink("cache", home.at("elsewhere"));
    auto watch = FolderWatch::create();
    ASSERT_TRUE(watch.has_value()) << watch.error().description();
    const auto watched = watch->watchOpenFolder(folder->get());
    ASSERT_TRUE(watched.has_value()) << watched.error().description();

    EXPECT_TRUE(pendingFor(*watch, *watched).empty());
    home.makeFile("elsewhere/decoy.bin", 1);
    home.makeFile("moved/new.bin", 1);
    EXPECT_EQ(distinct(pendingFor(*watch, *watched)), (std::vector<Seen>{{FolderChange::entryChanged, "new.bin"}}));
}

TEST(FolderWatch, TellsEntryChangesTheFolderItselfAndItsEnd) {
    TempHome home;
    home.makeFile("cache/data.bin", 10);
    auto watch = FolderWatch::create();
    ASSERT_TRUE(watch.has_value());
    auto folder = openFolder(home.at("cache"));
    ASSERT_TRUE(folder.has_value());
    const auto watched = watch->watchOpenFolder(folder->get());
    ASSERT_TRUE(watched.has_value());
    folder->reset(-1); // the folder's end is told once nothing holds it any more
    // A name of any bytes but '/' and NUL comes back whole.
    const std::string oddName = "\x01\xff odd\n";

    home.writeFile("cache/data.bin", "longer contents");
    home.makeFile("cache/" + oddName, 1);
    home.setMode("cache", 0700);
    std::remove(home.at("cache/data.bin").c_str());
    std::remove(home.at("cache/" + oddName).c_str());
    ASSERT_EQ(std::remove(home.at("cache").c_str()), 0) << std::strerror(errno);
    const std::vector<Seen> seen = pendingFor(*watch, *watched);

    const std::vector<Seen> expected = {{FolderChange::entryChanged, "data.bin"},
                                        {FolderChange::entryChanged, oddName},
                                        {FolderChange::folderChanged, ""},
                                        {FolderChange::entryChanged, "data.bin"},
                                        {FolderChange::entryChanged, oddName},
                                        {FolderChange::folderGone, ""},
                                        {FolderChange::watchEnded, ""}};
    EXPECT_EQ(distinct(seen), expected);
}

} // namespace
} // namespace vantora
