#include "platform/directory_walk.h"
#include "support/temp_home.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace vantora {
namespace {

using testing::TempHome;

struct Seen {
    std::vector<std::string> order; // relative paths, in walk order
    std::map<std::string, EntryKind> kinds;
    std::map<std::string, std::uint64_t> sizes;
    std::vector<std::pair<std::string, WalkFailure>> errors;
};

Seen walk(const std::string& root, std::function<WalkDecision(const WalkEntry&)> decide = nullptr) {
    Seen seen;
    walkDirectoryTree(root, {[&](const WalkEntry& entry) {
                                 const std::string relative(entry.relativePath);
                                 EXPECT_EQ(std::string(entry.path), root + "/" + relative);
                                 seen.order.push_back(relative);
                                 seen.kinds[relative] = entry.kind;
                                 seen.sizes[relative] = entry.size;
                                 return decide ? decide(entry) : WalkDecision::proceed;
                             },
                             [&](std::string_view path, PosixError, WalkFailure where) {
                                 seen.errors.emplace_back(std::string(path), where);
                             }});
    return seen;
}

std::ptrdiff_t indexOf(const Seen& seen, const std::string& relative) {
    return std::find(seen.order.begin(), seen.order.end(), relative) - seen.order.begin();
}

TEST(DirectoryWalk, ReportsEveryEntryPreOrderWithLogicalSizesAndNeverFollowsLinks) {
    TempHome home;
    home.makeFile("root/a/b/deep.bin", 5'000'000'000); // sparse: logical length counts
    home.makeFile("root/.hidden", 7);
    home.makeDir("root/.hiddenDir/inner");
    home.makeFile("outside/target.bin", 100);
    home.makeSymlink("root/linkToDir", home.at("outside"));
    home.makeSymlink("root/linkToFile", home.at("outside/target.bin"));
    home.makeFifo("root/pipe");

    const Seen seen = walk(home.at("root"));

    EXPECT_LT(indexOf(seen, "a"), indexOf(seen, "a/b"));
    EXPECT_LT(indexOf(seen, "a/b"), indexOf(seen, "a/b/deep.bin"));
    EXPECT_EQ(seen.sizes.at("a/b/deep.bin"), 5'000'000'000u);
    EXPECT_EQ(seen.sizes.at(".hidden"), 7u);
    EXPECT_EQ(seen.kinds.at(".hiddenDir/inner"), EntryKind::directory);
    EXPECT_EQ(seen.kinds.at("linkToDir"), EntryKind::symbolicLink);
    EXPECT_EQ(seen.kinds.at("linkToFile"), EntryKind::symbolicLink);
    EXPECT_EQ(seen.sizes.at("linkToFile"), 0u);
    EXPECT_EQ(seen.kinds.at("pipe"), EntryKind::other);
    EXPECT_FALSE(seen.kinds.contains("linkToDir/target.bin"));
    EXPECT_TRUE(seen.errors.empty());
}

TEST(DirectoryWalk, SkipsContentsAndStopsOnRequest) {
    TempHome home;
    home.makeFile("root/skip/inside.txt", 1);
    home.makeFile("root/keep/inside.txt", 1);

    const Seen skipped = walk(home.at("root"), [](const WalkEntry& entry) {
        return entry.name == "skip" ? WalkDecision::skipContents : WalkDecision::proceed;
    });
    EXPECT_TRUE(skipped.kinds.contains("skip"));
    EXPECT_FALSE(skipped.kinds.contains("skip/inside.txt"));
    EXPECT_TRUE(skipped.kinds.contains("keep/inside.txt"));

    const Seen stopped = walk(home.at("root"), [](const WalkEntry&) { return WalkDecision::stop; });
    EXPECT_EQ(stopped.order.size(), 1u);
}

TEST(DirectoryWalk, ReportsAnUnreadableFolderAndGoesOn) {
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    TempHome home;
    home.makeFile("root/locked/secret.bin", 10);
    home.makeFile("root/open/visible.bin", 10);
    home.setMode("root/locked", 0);

    const Seen seen = walk(home.at("root"));

    ASSERT_EQ(seen.errors.size(), 1u);
    EXPECT_EQ(seen.errors[0].first, home.at("root/locked"));
    EXPECT_EQ(seen.errors[0].second, WalkFailure::openDirectory);
    EXPECT_TRUE(seen.kinds.contains("open/visible.bin"));
}

TEST(DirectoryWalk, RefusesARootThatIsALinkOrMissing) {
    TempHome home;
    home.makeFile("real/file.bin", 1);
    home.makeSymlink("link", home.at("real"));

    for (const std::string& root : {home.at("link"), home.at("missing")}) {
        const Seen seen = walk(root);
        EXPECT_TRUE(seen.order.empty()) << root;
        ASSERT_EQ(seen.errors.size(), 1u) << root;
        EXPECT_EQ(seen.errors[0].first, root);
    }
}

TEST(DirectoryWalk, FromAnOpenFolderListsThatFolderEvenAfterItsPathWasSwapped) {
    TempHome home;
    home.makeFile("root/pinned.bin", 1);
    home.makeFile("other/impostor.bin", 1);
    const int pinned = ::open(home.at("root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(pinned, 0);
    std::filesystem::rename(home.at("root"), home.at("moved"));
    std::filesystem::rename(home.at("other"), home.at("root"));

    Seen seen;
    walkDirectoryTree(pinned, home.at("root"),
                      {[&](const WalkEntry& entry) {
                           seen.order.emplace_back(entry.relativePath);
                           return WalkDecision::proceed;
                       },
                       [&](std::string_view path, PosixError, WalkFailure where) {
                           seen.errors.emplace_back(std::string(path), where);
                       }});
    ::close(pinned);
    EXPECT_EQ(seen.order, std::vector<std::string>{"pinned.bin"});
    EXPECT_TRUE(seen.errors.empty());
}

TEST(ListDirectory, ListsKindsWithoutFollowingLinksAndFailsOnMissingFolders) {
    TempHome home;
    home.makeDir("dir/sub");
    home.makeFile("dir/file", 3);
    home.makeSymlink("dir/link", home.at("dir/sub"));

    auto listed = listDirectory(home.at("dir"));
    ASSERT_TRUE(listed.has_value());
    std::map<std::string, EntryKind> kinds;
    for (const auto& entry : *listed) kinds[entry.name] = entry.kind;
    EXPECT_EQ(kinds,
              (std::map<std::string, EntryKind>{
                  {"sub", EntryKind::directory}, {"file", EntryKind::regularFile}, {"link", EntryKind::symbolicLink}}));

    auto missing = listDirectory(home.at("nothing"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
}

} // namespace
} // namespace vantora
