#include "platform/folder_identity.h"
#include "support/bind_mount.h"
#include "support/temp_home.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace vantora {
namespace {

using testing::TempHome;

// A folder reached again by its name is taken only if it is the one recorded before; what stands
// there otherwise says whether it is gone (the open's error, a link never followed) or replaced.
TEST(OpenExpectedFolderBelow, TakesOnlyTheFolderRecordedAndTellsGoneFromReplaced) {
    const struct {
        const char* what;
        std::function<void(const TempHome&)> change;
        int error; // 0: taken
        bool openedAnother;
    } cases[] = {
        {"nothing changed", [](auto&) {}, 0, false},
        {"removed", [](auto& h) { std::filesystem::remove_all(h.at("parent/child")); }, ENOENT, false},
        {"replaced by a link to itself",
         [](auto& h) {
             std::filesystem::rename(h.at("parent/child"), h.at("moved"));
             h.makeSymlink("parent/child", h.at("moved"));
         },
         ENOTDIR, false}, // not followed, so no folder there
        {"replaced by a file",
         [](auto& h) {
             std::filesystem::remove_all(h.at("parent/child"));
             h.makeFile("parent/child", 5);
         },
         ENOTDIR, false},
        {"replaced by another folder",
         [](auto& h) {
             std::filesystem::rename(h.at("parent/child"), h.at("moved"));
             h.makeDir("parent/child");
         },
         ESTALE, true},
    };
    for (const auto& c : cases) {
        TempHome home;
        home.makeFile("parent/child/f.bin", 3);
        const auto recorded = folderIdentityAt(home.at("parent/child"));
        const auto parent = openFolder(home.at("parent"));
        ASSERT_TRUE(recorded && parent) << c.what;
        c.change(home);

        const auto reached = openExpectedFolderBelow(parent->get(), "child", *recorded);
        if (c.error == 0) {
            ASSERT_TRUE(reached) << c.what << ": " << reached.error().error.description();
            EXPECT_EQ(identityOf(reached->get()), *recorded) << c.what;
        } else {
            ASSERT_FALSE(reached) << c.what;
            EXPECT_EQ(reached.error().error.code, c.error) << c.what << ": " << reached.error().error.description();
            EXPECT_EQ(reached.error().openedAnother, c.openedAnother) << c.what;
        }
    }
}

// A check of its own decides what counts as the folder expected, and its answer is the refusal's.
TEST(OpenExpectedFolderBelow, AFolderMountedOverIsRefusedAsTheCheckSays) {
    TempHome home;
    home.makeFile("parent/child/f.bin", 3);
    home.makeFile("outside/g.bin", 4);
    const auto parentIdentity = folderIdentityAt(home.at("parent"));
    const auto recorded = folderIdentityAt(home.at("parent/child"));
    const auto parent = openFolder(home.at("parent"));
    ASSERT_TRUE(parentIdentity && recorded && parent);
    const ExpectedFolderCheck onTheParentsMount = [&](const FolderIdentity& found) -> PosixResult<void> {
        if (!found.sharesMountWith(*parentIdentity)) return std::unexpected(PosixError::fromCode(EXDEV));
        if (found.inode != recorded->inode) return std::unexpected(PosixError::fromCode(ESTALE));
        return {};
    };
    EXPECT_TRUE(openExpectedFolderBelow(parent->get(), "child", onTheParentsMount));

    const testing::BindMount mount(home.at("outside"), home.at("parent/child"));
    if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
    const auto checked = openExpectedFolderBelow(parent->get(), "child", onTheParentsMount);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().error.code, EXDEV);
    EXPECT_TRUE(checked.error().openedAnother);
    const auto exact = openExpectedFolderBelow(parent->get(), "child", *recorded);
    ASSERT_FALSE(exact);
    EXPECT_EQ(exact.error().error.code, ESTALE);
    EXPECT_TRUE(exact.error().openedAnother);
}

// A path resolved inside a folder never leaves it: no link on the way, no mount crossed, no way
// up or out.
TEST(OpenFolderBeneath, ReachesOnlyWhatLiesInsideByPlainNames) {
    TempHome home;
    home.makeFile("root/a/b/c/f.bin", 3);
    home.makeFile("outside/b/c/g.bin", 4);
    home.makeSymlink("root/link", home.at("root/a"));
    home.makeSymlink("root/a/linkedB", "b");
    const auto root = openFolder(home.at("root"));
    ASSERT_TRUE(root);
    if (const auto probe = openFolderBeneath(root->get(), "a"); !probe && probe.error().code == ENOSYS)
        GTEST_SKIP() << "this kernel cannot resolve paths beneath a folder";

    const struct {
        const char* path;
        int error; // 0: reached
    } cases[] = {
        {"a/b/c", 0},
        {"link/b/c", ELOOP},  // a link on the way
        {"a/linkedB", ELOOP}, // a link in the last place
        {"a/linkedB/c", ELOOP},
        {"a/b/f.bin", ENOENT}, // not there
        {"a/b/c/f.bin", ENOTDIR},
        {"a/../../outside/b/c", EXDEV}, // out of the root by ".."
        {"a/b/../b/c", 0},              // ".." that stays inside is no way out
    };
    for (const auto& c : cases) {
        const auto reached = openFolderBeneath(root->get(), c.path);
        if (c.error == 0) {
            ASSERT_TRUE(reached) << c.path << ": " << reached.error().description();
            EXPECT_EQ(identityOf(reached->get()), folderIdentityAt(home.at("root/a/b/c"))) << c.path;
        } else {
            ASSERT_FALSE(reached) << c.path;
            EXPECT_EQ(reached.error().code, c.error) << c.path << ": " << reached.error().description();
        }
    }
    const auto absolute = openFolderBeneath(root->get(), home.at("outside"));
    ASSERT_FALSE(absolute);
    EXPECT_EQ(absolute.error().code, EXDEV);

    const testing::BindMount mount(home.at("outside/b"), home.at("root/a/b"));
    if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
    const auto crossed = openFolderBeneath(root->get(), "a/b/c");
    ASSERT_FALSE(crossed);
    EXPECT_EQ(crossed.error().code, EXDEV);
}

} // namespace
} // namespace vantora
