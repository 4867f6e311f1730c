#include "cleanup/cache_directory_handle.h"
#include "descriptor_check.h"
#include "support/bind_mount.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantora {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

class CacheDirectoryHandleTest : public testing::DescriptorCheckedTest {
protected:
    std::shared_ptr<const CacheDirectoryHandle> openRoot(const std::string& root) {
        auto handle = CacheDirectoryHandle::open(root);
        EXPECT_TRUE(handle.has_value()) << root;
        return handle ? *handle : nullptr;
    }
};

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

TEST_F(CacheDirectoryHandleTest, ConfirmsItsPlaceOnlyWhileItsPathStillLeadsToThePinnedFolder) {
    struct Case {
        std::string change;
        std::function<void()> apply;
        int code; // 0: still in place
    };
    const std::string root = home.at("caches/Cache");
    const std::vector<Case> cases{
        {"nothing", [] {}, 0},
        {"a link put above it that leads to the same folder",
         [&] {
             fs::rename(home.at("caches"), home.at("moved"));
             home.makeSymlink("caches", home.at("moved"));
         },
         0},
        {"renamed away", [&] { fs::rename(home.at("moved/Cache"), home.at("moved/Gone")); }, ESTALE},
        {"another folder in its place", [&] { home.makeDir("moved/Cache"); }, ESTALE},
        {"a link to it in its place",
         [&] {
             fs::remove(home.at("moved/Cache"));
             home.makeSymlink("moved/Cache", home.at("moved/Gone"));
         },
         ESTALE},
    };
    home.makeDir("caches/Cache");
    const auto handle = openRoot(root);
    ASSERT_TRUE(handle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        const auto inPlace = handle->confirmInPlace();
        EXPECT_EQ(inPlace.has_value() ? 0 : inPlace.error().code, c.code);
    }
}

TEST_F(CacheDirectoryHandleTest, AFileSystemMountedOverItsPathIsNotItsPlace) {
    home.makeDir("root");
    home.makeDir("elsewhere");
    const auto handle = openRoot(home.at("root"));
    ASSERT_TRUE(handle);
    const testing::BindMount mount(home.at("elsewhere"), home.at("root"));
    if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
    const auto inPlace = handle->confirmInPlace();
    ASSERT_FALSE(inPlace.has_value());
    EXPECT_EQ(inPlace.error().code, EXDEV);
}

} // namespace
} // namespace vantora
