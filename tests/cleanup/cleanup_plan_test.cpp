#include "cleanup/cleanup_plan.h"
#include "cleanup/empty_folder_removal.h"
#include "cleanup/parallel_file_removal.h"
#include "descriptor_check.h"
#include "plan_clearing.h"
#include "platform/owned_descriptor.h"
#include "support/measured_identity.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantora {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

struct PlanRun {
    CleanupPlan plan;
    std::vector<std::pair<std::string, std::uint64_t>> progressCalls;
};

// The plan of `path`, measured as it is now unless `measured` says otherwise.
PlanRun planFor(const std::string& path, std::optional<FolderIdentity> measured = std::nullopt) {
    PlanRun run;
    run.plan = makeCleanupPlan(path, measured.value_or(testing::measuredIdentity(path)),
                               [&run](std::uint64_t bytes, const std::function<std::string()>& entry) {
                                   run.progressCalls.emplace_back(entry(), bytes);
                               });
    return run;
}

std::map<std::string, std::uint64_t> plannedFiles(const CleanupPlan& plan) {
    std::map<std::string, std::uint64_t> files;
    for (const PlannedFile& file : plan.files) files[plan.relativePathOf(file)] = file.bytes;
    return files;
}

// The planned folders below the root, in the plan's order.
std::vector<std::string> plannedFolders(const CleanupPlan& plan) {
    std::vector<std::string> folders;
    for (std::size_t folder = 1; folder < plan.folders.size(); ++folder)
        folders.push_back(plan.relativePathOfFolder(folder));
    return folders;
}

std::string makeSocket(const testing::TempHome& home, const std::string& relative) {
    const std::string path = home.at(relative);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const OwnedDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind " + path);
    return path;
}

class CleanupPlanTest : public testing::DescriptorCheckedTest {};

TEST_F(CleanupPlanTest, RefusesARootThatIsMissingAFileOrALinkWithOneLineAndNoHandle) {
    home.makeFile("file.bin", 100);
    home.makeFile("real/inside.bin", 100);
    home.makeSymlink("link", home.at("real"));
    const std::vector<std::pair<std::string, std::string>> cases{
        {home.at("missing"), "No such file or directory"},
        {home.at("file.bin"), "Operation not permitted"},
        {home.at("link"), "Operation not permitted"},
    };
    for (const auto& [path, description] : cases) {
        const PlanRun run = planFor(path);
        EXPECT_EQ(run.plan.root, path);
        EXPECT_EQ(run.plan.directoryHandle, nullptr) << path;
        EXPECT_THAT(run.plan.files, IsEmpty()) << path;
        EXPECT_THAT(plannedFolders(run.plan), IsEmpty()) << path;
        EXPECT_EQ(run.plan.bytes, 0u) << path;
        EXPECT_THAT(run.plan.errors, ElementsAre(path + ": " + description));
        EXPECT_THAT(run.progressCalls, IsEmpty()) << path;
    }
}

TEST_F(CleanupPlanTest, PinsOnlyTheVeryFolderThatWasMeasuredWhateverLinksLeadThere) {
    // "caches" is reached through "reached", a link that people use to move caches elsewhere.
    home.makeFile("store/caches/Cache/own.bin", 100);
    home.makeFile("other/caches/Cache/precious.bin", 100);
    home.makeSymlink("reached", home.at("store"));
    const std::string root = home.at("reached/caches/Cache");
    const FolderIdentity measured = testing::measuredIdentity(root);

    struct Case {
        std::string change; // what happens between the scan and the clear
        std::function<void()> apply;
        bool pinned;
    };
    const std::vector<Case> cases{
        {"nothing; the link above stays", [] {}, true},
        {"the folder renamed away and a new one made in its place",
         [&] {
             std::filesystem::rename(home.at("store/caches/Cache"), home.at("store/caches/Moved"));
             home.makeFile("store/caches/Cache/new.bin", 100);
         },
         false},
        {"the link above swapped for one to another tree of the same shape",
         [&] {
             std::filesystem::remove(home.at("reached"));
             home.makeSymlink("reached", home.at("other"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        const PlanRun run = planFor(root, measured);
        if (c.pinned) {
            EXPECT_NE(run.plan.directoryHandle, nullptr);
            EXPECT_THAT(plannedFiles(run.plan), ElementsAre(Pair("own.bin", 100)));
            EXPECT_THAT(run.plan.errors, IsEmpty());
        } else {
            EXPECT_EQ(run.plan.directoryHandle, nullptr);
            EXPECT_THAT(run.plan.files, IsEmpty());
            EXPECT_THAT(run.plan.errors, ElementsAre(root + ": moved or replaced since it was measured; left alone"));
        }
    }
}

// HOME set for one test, and set back.
class HomeFolderScope {
public:
    explicit HomeFolderScope(const std::string& home) {
        if (const char* previous = std::getenv("HOME")) previous_ = previous;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~HomeFolderScope() {
        if (previous_)
            ::setenv("HOME", previous_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    HomeFolderScope(const HomeFolderScope&) = delete;
    HomeFolderScope& operator=(const HomeFolderScope&) = delete;

private:
    std::optional<std::string> previous_;
};

TEST_F(CleanupPlanTest, NeverPinsTheFileSystemRootTheHomeFolderOrAFolderAboveItHoweverSpelt) {
    home.makeFile("users/me/Documents/work.txt", 100);
    home.makeFile("users/me/Library/Caches/Adobe/After Effects/a.bin", 100);
    home.makeSymlink("alias", home.at("users"));
    const HomeFolderScope scope(home.at("alias/me"));
    const std::string onlyHome = "the home folder is never cleared";
    const std::string aboveHome = "a folder that holds the home folder is never cleared";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/", "the root of the file system is never cleared"},
        {"//", "the root of the file system is never cleared"},
        {home.at("alias/me"), onlyHome},
        {home.at("users/me"), onlyHome},
        {home.at("users/me/Library/.."), onlyHome},
        {home.at("alias/me/Library/Caches/Adobe/After Effects/../../../.."), onlyHome},
        {home.at("users"), aboveHome},
        {home.path(), aboveHome},
        {home.at("users/.."), aboveHome},
    };
    for (const auto& [path, reason] : cases) {
        const PlanRun run = planFor(path, testing::measuredIdentity(path));
        EXPECT_EQ(run.plan.directoryHandle, nullptr) << path;
        EXPECT_THAT(run.plan.files, IsEmpty()) << path;
        EXPECT_THAT(run.plan.errors, ElementsAre(path + ": " + reason));
    }
    const PlanRun cache = planFor(home.at("alias/me/Library/Caches/Adobe/After Effects"),
                                  testing::measuredIdentity(home.at("users/me/Library/Caches/Adobe/After Effects")));
    EXPECT_NE(cache.plan.directoryHandle, nullptr) << "a cache folder inside the home folder is cleared as ever";
    EXPECT_THAT(cache.plan.errors, IsEmpty());
}

TEST_F(CleanupPlanTest, RefusesAnUnreadableRootWithOneLine) {
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "file permissions do not apply to this process";
    home.makeFile("locked/inside.bin", 100);
    home.setMode("locked", 0);
    const PlanRun run = planFor(home.at("locked"));
    EXPECT_EQ(run.plan.directoryHandle, nullptr);
    EXPECT_THAT(run.plan.files, IsEmpty());
    EXPECT_THAT(run.plan.errors, ElementsAre(home.at("locked") + ": Permission denied"));
}

TEST_F(CleanupPlanTest, AnEmptyFolderPlansNothingButKeepsItsHandle) {
    home.makeDir("root");
    const PlanRun run = planFor(home.at("root"));
    EXPECT_NE(run.plan.directoryHandle, nullptr);
    EXPECT_THAT(run.plan.files, IsEmpty());
    EXPECT_THAT(plannedFolders(run.plan), IsEmpty());
    EXPECT_EQ(run.plan.bytes, 0u);
    EXPECT_THAT(run.plan.errors, IsEmpty());
    EXPECT_THAT(run.progressCalls, IsEmpty());
}

TEST_F(CleanupPlanTest, PlansEveryEntryOnceWithLinksAsZeroByteFilesNeverEntered) {
    home.makeFile("root/a/b/deep.bin", 5'000'000'000);
    home.makeDir("root/a/c");
    home.makeFile("root/.hidden", 7);
    home.makeFile("root/.hiddenDir/x.bin", 3);
    home.makeFile("root/empty.bin");
    home.makeFifo("root/pipe");
    makeSocket(home, "root/sock");
    home.makeFile("outside/target.bin", 1000);
    home.makeFile("outside/inner/behind.bin", 1000);
    home.makeSymlink("root/linkToFile", home.at("outside/target.bin"));
    home.makeSymlink("root/a/linkToFolder", home.at("outside"));

    const PlanRun run = planFor(home.at("root"));
    const CleanupPlan& plan = run.plan;

    EXPECT_THAT(plan.errors, IsEmpty());
    ASSERT_NE(plan.directoryHandle, nullptr);
    EXPECT_THAT(plannedFiles(plan),
                UnorderedElementsAre(Pair("a/b/deep.bin", 5'000'000'000u), Pair(".hidden", 7u),
                                     Pair(".hiddenDir/x.bin", 3u), Pair("empty.bin", 0u), Pair("pipe", 0u),
                                     Pair("sock", 0u), Pair("linkToFile", 0u), Pair("a/linkToFolder", 0u)));
    EXPECT_EQ(plan.files.size(), 8u); // each once
    const std::vector<std::string> folders = plannedFolders(plan);
    EXPECT_THAT(folders, UnorderedElementsAre("a", "a/b", "a/c", ".hiddenDir"));
    const auto position = [&](const std::string& relative) {
        return std::find(folders.begin(), folders.end(), relative) - folders.begin();
    };
    EXPECT_LT(position("a"), position("a/b"));
    EXPECT_LT(position("a"), position("a/c"));
    EXPECT_EQ(plan.bytes, 5'000'000'010u);

    // Progress: every planned entry except links, once, with the path clearing will show.
    std::vector<std::pair<std::string, std::uint64_t>> expectedCalls;
    std::uint64_t reportedBytes = 0;
    for (const PlannedFile& file : plan.files) {
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(plan.pathOf(file))))
            expectedCalls.emplace_back(plan.pathOf(file), file.bytes);
    }
    for (const auto& call : run.progressCalls) reportedBytes += call.second;
    EXPECT_THAT(run.progressCalls, UnorderedElementsAreArray(expectedCalls));
    EXPECT_EQ(reportedBytes, plan.bytes);
    EXPECT_EQ(plan.pathOf(plan.files.front()), home.at("root/" + plan.relativePathOf(plan.files.front())));

    // Clearing goes by the plan: every file through its folder, then the folders deepest first.
    ParallelFileRemoval removal(plan, 1, testing::kNothingInUse);
    const std::atomic<bool> abandoned{false};
    removal.run([](const PlannedFile&) {}, abandoned);
    EXPECT_THAT(removal.failures(), IsEmpty());
    EXPECT_EQ(removal.removedBytes(), plan.bytes);
    EXPECT_THAT(removeEmptyFolders(plan, nullptr, abandoned), IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(home.at("root")));
    EXPECT_TRUE(std::filesystem::exists(home.at("outside/target.bin")));
}

TEST_F(CleanupPlanTest, AWideTreeSharedBetweenThreadsListsEveryFolderAfterItsParent) {
    // Enough folders that the walk's two threads hand folders to each other.
    std::map<std::string, std::uint64_t> expectedFiles;
    for (int top = 0; top < 10; ++top) {
        for (int middle = 0; middle < 10; ++middle) {
            std::string folder = "d";
            folder.append(std::to_string(top)).append("/e").append(std::to_string(middle)).append("/g");
            for (int file = 0; file < 3; ++file) {
                const std::string relative = folder + "/f" + std::to_string(file);
                const std::uint64_t bytes = std::uint64_t(100 * top + 10 * middle + file + 1);
                home.makeFile("root/" + relative, bytes);
                expectedFiles[relative] = bytes;
            }
        }
    }

    const PlanRun run = planFor(home.at("root"));

    EXPECT_THAT(run.plan.errors, IsEmpty());
    EXPECT_EQ(plannedFiles(run.plan), expectedFiles);
    EXPECT_EQ(run.plan.files.size(), expectedFiles.size()) << "each file once";
    const std::vector<std::string> folders = plannedFolders(run.plan);
    ASSERT_EQ(folders.size(), 210u);
    std::set<std::string> seen;
    for (const std::string& folder : folders) {
        const auto slash = folder.rfind('/');
        if (slash != std::string::npos) {
            EXPECT_TRUE(seen.contains(folder.substr(0, slash))) << folder << " before its parent";
        }
        EXPECT_TRUE(seen.insert(folder).second) << folder << " twice";
    }
    // Depth first, whichever thread listed what: each folder's extent is exactly what lies inside
    // it, and each folder's files come together, in the order of the folders.
    const CleanupPlan& plan = run.plan;
    for (std::size_t outer = 1; outer < plan.folders.size(); ++outer)
        for (std::size_t folder = 1; folder < plan.folders.size(); ++folder)
            EXPECT_EQ(plan.isWithin(folder, outer), (folders[folder - 1] + "/").starts_with(folders[outer - 1] + "/"))
                << folders[folder - 1] << " in " << folders[outer - 1];
    EXPECT_TRUE(std::ranges::is_sorted(plan.files, {}, &PlannedFile::folder));
    std::map<std::string, std::uint64_t> reported;
    for (const auto& [path, bytes] : run.progressCalls) reported[path.substr(home.at("root/").size())] += bytes;
    EXPECT_EQ(reported, expectedFiles) << "every file reported once, with its size";
    std::uint64_t total = 0;
    for (const auto& entry : expectedFiles) total += entry.second;
    EXPECT_EQ(run.plan.bytes, total);
}

TEST_F(CleanupPlanTest, RelativePathsAreCleanHoweverTheItemPathIsWritten) {
    home.makeFile("real/root/sub/x.bin", 9);
    home.makeSymlink("alias", home.at("real"));
    for (const std::string& path : {home.at("real/root/"), home.at("real/root/."), home.at("real//root"),
                                    home.at("alias/root"), home.at("alias/../real/root")}) {
        const PlanRun run = planFor(path);
        EXPECT_THAT(run.plan.errors, IsEmpty()) << path;
        EXPECT_THAT(plannedFolders(run.plan), ElementsAre("sub")) << path;
        ASSERT_EQ(run.plan.files.size(), 1u) << path;
        EXPECT_EQ(run.plan.relativePathOf(run.plan.files[0]), "sub/x.bin") << path;
        EXPECT_EQ(run.plan.pathOf(run.plan.files[0]), path + "/sub/x.bin");
        EXPECT_THAT(run.progressCalls, ElementsAre(Pair(path + "/sub/x.bin", 9u)));
    }
}

TEST_F(CleanupPlanTest, AnUnreadableFolderInsideCostsOneLineAndPlanningGoesOn) {
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "file permissions do not apply to this process";
    home.makeFile("root/locked/hidden.bin", 100);
    home.makeFile("root/open/visible.bin", 5);
    home.setMode("root/locked", 0);

    const PlanRun run = planFor(home.at("root"));
    EXPECT_THAT(run.plan.errors, ElementsAre(home.at("root/locked") + ": Permission denied"));
    EXPECT_NE(run.plan.directoryHandle, nullptr);
    EXPECT_THAT(plannedFolders(run.plan), UnorderedElementsAre("locked", "open"));
    EXPECT_THAT(plannedFiles(run.plan), ElementsAre(Pair("open/visible.bin", 5u)));
    EXPECT_EQ(run.plan.bytes, 5u);
}

// A TEMP folder: Photoshop's scratch files in it go, and nothing else, whatever else bears their
// names (a link to a file elsewhere, a fifo that would block a reader, a folder with its contents,
// a file one level down) or how much else is there.
TEST_F(CleanupPlanTest, AFileNameFilterPlansOnlyTheRegularFilesItSelectsDirectlyInTheFolder) {
    const FileNameFilter scratch{{"Photoshop Temp*", "~PST*.tmp"}};
    home.makeFile("Temp/Photoshop Temp12345", 3'000'000);
    home.makeFile("Temp/~PST1234.tmp", 1'000);
    home.makeFile("Temp/~pst77.TMP", 10);
    const std::string outside = home.makeFile("outside.bin", 500);
    home.makeSymlink("Temp/~PST1.tmp", outside);
    home.makeFifo("Temp/Photoshop Temp1");
    makeSocket(home, "Temp/Photoshop Temp2");
    home.makeFile("Temp/Photoshop Temp folder/~PST2.tmp", 70);
    home.makeFile("Temp/Photoshop Temp folder/keep.bin", 70);
    home.makeFile("Temp/sub/Photoshop Temp3", 70);
    for (const char* name : {"other.tmp", "PST1.tmp", "~PST1.tmpx", "Photoshop.log", "wine.log"})
        home.makeFile(std::string("Temp/") + name, 80);
    constexpr int kOthers = 5000;
    for (int i = 0; i < kOthers; ++i) home.makeFile("Temp/f" + std::to_string(i), 1);
    const std::string temp = home.at("Temp");

    CleanupPlan plan = makeCleanupPlan(temp, testing::measuredIdentity(temp), nullptr, scratch);
    EXPECT_THAT(plan.errors, IsEmpty());
    EXPECT_THAT(plannedFolders(plan), IsEmpty()) << "no folder in it is entered";
    EXPECT_THAT(plannedFiles(plan), UnorderedElementsAre(Pair("Photoshop Temp12345", 3'000'000u),
                                                         Pair("~PST1234.tmp", 1'000u), Pair("~pst77.TMP", 10u)));
    EXPECT_EQ(plan.bytes, 3'001'010u);

    EXPECT_THAT(testing::clearPlan(plan, 2), IsEmpty());
    for (const char* gone : {"Photoshop Temp12345", "~PST1234.tmp", "~pst77.TMP"})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp + "/" + gone))) << gone;
    for (const char* kept : {"~PST1.tmp", "Photoshop Temp1", "Photoshop Temp2", "Photoshop Temp folder/~PST2.tmp",
                             "Photoshop Temp folder/keep.bin", "sub/Photoshop Temp3", "other.tmp", "f4999"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(temp + "/" + kept))) << kept;
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), {}), kOthers + 10);

    plan = makeCleanupPlan(temp, testing::measuredIdentity(temp), nullptr, scratch);
    EXPECT_THAT(plan.files, IsEmpty()) << "verification finds nothing left";
}

// Problems elsewhere in the folder hide none of the selected files and are not the item's own.
TEST_F(CleanupPlanTest, AFileNameFilterTellsOnlyTheProblemsOfItsOwnFiles) {
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "file permissions do not apply to this process";
    home.makeFile("Temp/~PST1.tmp", 5);
    home.makeFile("Temp/locked/~PST2.tmp", 5);
    home.setMode("Temp/locked", 0);
    const std::string temp = home.at("Temp");
    const FileNameFilter scratch{{"~PST*.tmp"}};

    CleanupPlan plan = makeCleanupPlan(temp, testing::measuredIdentity(temp), nullptr, scratch);
    EXPECT_THAT(plan.errors, IsEmpty());
    EXPECT_THAT(plannedFiles(plan), ElementsAre(Pair("~PST1.tmp", 5u)));

    home.setMode("Temp", 0300); // can be searched, not listed
    plan = makeCleanupPlan(temp, testing::measuredIdentity(temp), nullptr, scratch);
    EXPECT_THAT(plan.errors, ElementsAre(temp + ": Permission denied"));
    home.setMode("Temp", 0700);
}

} // namespace
} // namespace vantora
