#include "cleanup/cache_directory_handle.h"
#include "descriptor_check.h"

#include <cerrno>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace vantora {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

// Every entry below `folder`, links not followed, as paths relative to it.
std::set<std::string> entriesBelow(const std::string& folder) {
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        entries.insert(fs::relative(entry.path(), folder).string());
    return entries;
}

class CacheDirectoryHandleTest : public testing::DescriptorCheckedTest {
protected:
    std::shared_ptr<const CacheDirectoryHandle> openRoot(const std::string& root) {
        auto handle = CacheDirectoryHandle::open(root);
        EXPECT_TRUE(handle.has_value()) << root;
        return handle ? *handle : nullptr;
    }
};

TEST_F(CacheDirectoryHandleTest, RefusesEveryPathThatIsNotPlainNamesBelowTheRootAndTouchesNothing) {
    // Wherever a refused path could land if the system resolved it, something removable waits.
    home.makeDir("root/a/b");
    home.makeFile("root/b");
    home.makeFile("a");
    home.makeDir("b");
    const auto handle = openRoot(home.at("root"));
    ASSERT_TRUE(handle);
    const std::set<std::string> before = entriesBelow(home.path());

    for (const std::string_view relative :
         {""sv, "/"sv, "/a"sv, "a/"sv, "a//b"sv, "."sv, ".."sv, "./a"sv, "a/."sv, "a/./b"sv, "../a"sv, "../b"sv,
          "a/.."sv, "a/../b"sv, "..\0/b"sv, "a\0b"sv, "a/b\0"sv}) {
        const auto file = handle->removeFile(relative);
        ASSERT_FALSE(file.has_value()) << relative;
        EXPECT_EQ(file.error().code, EINVAL) << relative;
        const auto folder = handle->removeEmptyDirectory(relative);
        ASSERT_FALSE(folder.has_value()) << relative;
        EXPECT_EQ(folder.error().code, EINVAL) << relative;
    }
    EXPECT_EQ(entriesBelow(home.path()), before);
}

TEST_F(CacheDirectoryHandleTest, TakesNamesMadeOfDotsAndSpacesAsTheyAre) {
    home.makeFile("root/.hidden/...", 1);
    home.makeFile("root/a b/..c/d.", 2);
    home.makeFile("root/.../x", 3);
    const auto handle = openRoot(home.at("root"));
    ASSERT_TRUE(handle);

    for (const auto& [relative, bytes] :
         std::vector<std::pair<std::string, std::uint64_t>>{{".hidden/...", 1}, {"a b/..c/d.", 2}, {".../x", 3}}) {
        EXPECT_EQ(handle->removeFile(relative), bytes) << relative;
        EXPECT_FALSE(exists(home.at("root/" + relative))) << relative;
    }
    for (const std::string folder : {".hidden", "a b/..c", "a b", "..."}) {
        EXPECT_TRUE(handle->removeEmptyDirectory(folder).has_value()) << folder;
        EXPECT_FALSE(exists(home.at("root/" + folder))) << folder;
    }
    EXPECT_EQ(entriesBelow(home.at("root")), std::set<std::string>{});
}

TEST_F(CacheDirectoryHandleTest, RefusesARootThatIsALinkAFileMissingOrHoldsANul) {
    home.makeDir("real");
    home.makeFile("file.bin", 10);
    home.makeSymlink("link", home.at("real"));
    const std::vector<std::pair<std::string, std::vector<int>>> cases{
        {home.at("link"), {ELOOP, ENOTDIR}},
        {home.at("file.bin"), {ENOTDIR}},
        {home.at("missing"), {ENOENT}},
        // Cut at the NUL, the text would name the existing folder above.
        {home.at("real") + "\0/Cache"s, {EINVAL}},
        {home.at("real") + '\0', {EINVAL}},
    };
    for (const auto& [root, codes] : cases) {
        const auto handle = CacheDirectoryHandle::open(root);
        ASSERT_FALSE(handle.has_value()) << root;
        EXPECT_THAT(codes, ::testing::Contains(handle.error().code)) << root;
    }
}

TEST_F(CacheDirectoryHandleTest, FollowsLinksAboveTheRootAndClosesItsDescriptorWhenDropped) {
    home.makeDir("real/Cache");
    home.makeSymlink("alias", home.at("real"));
    const int before = testing::openDescriptorCount();
    {
        const auto handle = openRoot(home.at("alias/Cache"));
        ASSERT_TRUE(handle);
        EXPECT_GE(handle->descriptor(), 0);
        EXPECT_EQ(testing::openDescriptorCount(), before + 1);
    }
    EXPECT_EQ(testing::openDescriptorCount(), before);
}

TEST_F(CacheDirectoryHandleTest, RemovesFilesAndLinksButNeverWhatLinksPointAtOrWhatLiesOutside) {
    home.makeFile("root/a/b/data.bin", 5'000'000'000); // sparse: the logical length is reported
    home.makeFile("root/empty.bin");
    home.makeFifo("root/pipe");
    home.makeDir("root/folder");
    home.makeFile("root/plain.txt", 3);
    home.makeFile("outside/target.bin", 77);
    home.makeFile("outside/inner/data.bin", 11);
    home.makeSymlink("root/linkToFile", home.at("outside/target.bin"));
    home.makeSymlink("root/linkToFolder", home.at("outside"));
    const auto handle = openRoot(home.at("root"));
    ASSERT_TRUE(handle);

    struct Case {
        std::string relative;
        std::optional<std::uint64_t> bytes; // nothing: the removal must fail with one of `codes`
        std::vector<int> codes;
    };
    const std::vector<Case> cases{
        {"a/b/data.bin", 5'000'000'000, {}},
        {"empty.bin", 0, {}},
        {"pipe", 0, {}},
        {"linkToFile", 0, {}},
        {"linkToFolder", 0, {}},
        {"folder", std::nullopt, {EISDIR}},
        {"a", std::nullopt, {EISDIR}},
        {"missing", std::nullopt, {ENOENT}},
        {"plain.txt/x", std::nullopt, {ENOTDIR}},
        {"../outside/target.bin", std::nullopt, {EINVAL}},
        {"a/../../outside/target.bin", std::nullopt, {EINVAL}},
        {"..\0/outside/target.bin"s, std::nullopt, {EINVAL}}, // the system calls would read ".."
    };
    for (const Case& c : cases) {
        const auto removed = handle->removeFile(c.relative);
        if (c.bytes) {
            ASSERT_TRUE(removed.has_value()) << c.relative << ": " << removed.error().description();
            EXPECT_EQ(*removed, *c.bytes) << c.relative;
        } else {
            ASSERT_FALSE(removed.has_value()) << c.relative;
            EXPECT_THAT(c.codes, ::testing::Contains(removed.error().code)) << c.relative;
        }
    }
    for (const std::string gone : {"a/b/data.bin", "empty.bin", "pipe", "linkToFile", "linkToFolder"})
        EXPECT_FALSE(exists(home.at("root/" + gone))) << gone;
    for (const std::string kept : {"root/folder", "root/a/b", "root/plain.txt", "outside/inner/data.bin"})
        EXPECT_TRUE(exists(home.at(kept))) << kept;
    EXPECT_EQ(fs::file_size(home.at("outside/target.bin")), 77u);
}

TEST_F(CacheDirectoryHandleTest, NeverWalksThroughALinkOnTheWay) {
    home.makeFile("outside/inner/data.bin", 11);
    home.makeFile("outside/data.bin", 12);
    home.makeSymlink("root/linkToFolder", home.at("outside"));
    home.makeSymlink("root/a", home.at("outside"));
    home.makeDir("root/real");
    home.makeSymlink("root/real/b", home.at("outside/inner"));
    const auto handle = openRoot(home.at("root"));
    ASSERT_TRUE(handle);

    for (const std::string relative :
         {"linkToFolder/data.bin", "linkToFolder/inner/data.bin", "a/data.bin", "real/b/data.bin"}) {
        const auto removed = handle->removeFile(relative);
        ASSERT_FALSE(removed.has_value()) << relative;
        EXPECT_THAT((std::vector{ELOOP, ENOTDIR}), ::testing::Contains(removed.error().code)) << relative;
        const auto emptied = handle->removeEmptyDirectory(relative);
        ASSERT_FALSE(emptied.has_value()) << relative;
        EXPECT_THAT((std::vector{ELOOP, ENOTDIR}), ::testing::Contains(emptied.error().code)) << relative;
    }
    EXPECT_TRUE(exists(home.at("outside/data.bin")));
    EXPECT_TRUE(exists(home.at("outside/inner/data.bin")));
    // The root's own descriptor survives all those failures.
    home.makeFile("root/real/after.bin", 5);
    EXPECT_EQ(handle->removeFile("real/after.bin"), 5u);
}

TEST_F(CacheDirectoryHandleTest, RemovesOnlyEmptyFoldersAndLeavesTheOthersWithoutAnError) {
    home.makeDir("root/empty");
    home.makeDir("root/a/emptyInside");
    home.makeFile("root/full/keep.bin", 1);
    home.makeFile("root/file.bin", 1);
    home.makeDir("outside/empty");
    home.makeSymlink("root/linkToEmpty", home.at("outside/empty"));
    const auto handle = openRoot(home.at("root"));
    ASSERT_TRUE(handle);

    struct Case {
        std::string relative;
        std::optional<int> code; // nothing: success
        bool entryRemains;
    };
    const std::vector<Case> cases{
        {"empty", std::nullopt, false}, {"a/emptyInside", std::nullopt, false},
        {"full", std::nullopt, true},   {"missing", ENOENT, false},
        {"file.bin", ENOTDIR, true},    {"linkToEmpty", ENOTDIR, true},
        {"..", EINVAL, true},           {"", EINVAL, true},
    };
    for (const Case& c : cases) {
        const auto result = handle->removeEmptyDirectory(c.relative);
        if (c.code) {
            ASSERT_FALSE(result.has_value()) << c.relative;
            EXPECT_EQ(result.error().code, *c.code) << c.relative;
        } else {
            EXPECT_TRUE(result.has_value()) << c.relative << ": " << result.error().description();
        }
        if (c.code != EINVAL) {
            EXPECT_EQ(exists(home.at("root/" + c.relative)), c.entryRemains) << c.relative;
        }
    }
    EXPECT_TRUE(exists(home.at("root/full/keep.bin")));
    EXPECT_TRUE(exists(home.at("outside/empty")));
    EXPECT_TRUE(exists(home.at("root")));
}

} // namespace
} // namespace vantora
