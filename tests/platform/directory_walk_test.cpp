/*
 * Walks real directory trees in temporary homes and checks which entries and problems the walk
 * reports, with one thread and with two. Most tests call the walk() helper, in which a Recorder
 * supplies the handlers, gathers what they are told under a lock, and hands back a Seen once the
 * walk is over. The fixture counts open descriptors before and after each test. The tests cover
 * links, unreadable folders, very deep trees, folders swapped during a walk and other mounts; the
 * last ones check listing a single folder and reading a link's text.
 */
#include "platform/directory_walk.h"
#include "platform/folder_identity.h"
#include "support/bind_mount.h"
#include "support/descriptor_limit.h"
#include "support/temp_home.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace vantora {
namespace {

using testing::TempHome;

// What a walk reported, gathered from all of its threads.
struct Seen {
    std::vector<std::string> order; // relative paths, in walk order (meaningful with one thread)
    std::map<std::string, EntryKind> kinds;
    std::map<std::string, std::uint64_t> sizes;
    // Holds folders only, so a lookup here also tells whether an entry is a folder.
    std::map<std::string, std::size_t> numbers;  // folders' own numbers
    std::map<std::string, std::size_t> listedIn; // the number of the folder each entry was listed in
    std::vector<std::pair<std::string, WalkFailure>> problems;
    // Counts calls, so an entry reported twice is noticed; the maps would silently merge the two.
    std::size_t entries = 0;
};

// Turns the walk's callbacks into a Seen, with an optional function that decides how the walk goes
// on. The handlers keep a pointer to the recorder, so it must stay in place and alive until the
// walk has returned.
class Recorder {
public:
    Recorder(std::string root, std::function<WalkDecision(const WalkEntry&)> decide = nullptr)
        : root_(std::move(root)), decide_(std::move(decide)) {}

    WalkHandlers handlers() {
        return {[this](const WalkEntry& entry) {
                    const std::string path = entry.path();
                    // Held until the decision has been made as well, so `decide_` runs in one
                    // thread at a time and may change its captures without a lock.
                    std::lock_guard hold(lock_);
                    EXPECT_TRUE(path.starts_with(root_ + "/")) << path;
                    // Cuts the root and the slash after it: with the root "/t/root", "/t/root/a/b"
                    // becomes "a/b". The root must therefore be given without a slash at its end.
                    const std::string relative = path.substr(root_.size() + 1);
                    seen_.order.push_back(relative);
                    seen_.kinds[relative] = entry.kind;
                    seen_.sizes[relative] = entry.size;
                    seen_.listedIn[relative] = entry.folder;
                    if (entry.kind == EntryKind::directory) seen_.numbers[relative] = entry.number;
                    ++seen_.entries;
                    return decide_ ? decide_(entry) : WalkDecision::proceed;
                },
                [this](const WalkProblem& problem) {
                    std::lock_guard hold(lock_);
                    seen_.problems.emplace_back(problem.path, problem.where);
                }};
    }
    // Takes no lock, so it is to be read only after the walk has returned.
    const Seen& seen() const { return seen_; }

private:
    std::string root_;
    std::function<WalkDecision(const WalkEntry&)> decide_;
    std::mutex lock_;
    Seen seen_;
};

Seen walk(const std::string& root, std::size_t threads = 1,
          std::function<WalkDecision(const WalkEntry&)> decide = nullptr) {
    Recorder recorder(root, std::move(decide));
    walkDirectoryTree(root, recorder.handlers(), threads);
    return recorder.seen();
}

// A path that was not seen gives the size of the list, so a missing parent fails the "before"
// check instead of passing it.
std::ptrdiff_t indexOf(const Seen& seen, const std::string& relative) {
    return std::find(seen.order.begin(), seen.order.end(), relative) - seen.order.begin();
}

// A walk must give back every descriptor it opened, on every path.
class DirectoryWalk : public ::testing::Test {
protected:
    // Runs after the test's own variables are gone, so a descriptor that a test held in one of
    // them is already closed.
    void TearDown() override { EXPECT_EQ(testing::openDescriptorCount(), descriptorsAtStart_) << "descriptor leak"; }

    TempHome home;

private:
    // Declared after `home`, hence set after it is built; descriptors the home itself may hold
    // belong to the baseline.
    int descriptorsAtStart_ = testing::openDescriptorCount();
};

TEST_F(DirectoryWalk, ReportsEveryEntryOnceWithLogicalSizesAndNeverFollowsLinks) {
    // 5,000,000,000 is more than 32 bits can hold, so a size cut short on its way would show.
    home.makeFile("root/a/b/deep.bin", 5'000'000'000); // sparse: logical length counts
    home.makeFile("root/.hidden", 7);
    home.makeDir("root/.hiddenDir/inner");
    home.makeFile("outside/target.bin", 100);
    home.makeSymlink("root/linkToDir", home.at("outside"));
    home.makeSymlink("root/linkToFile", home.at("outside/target.bin"));
    home.makeFifo("root/pipe");

    for (const std::size_t threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        const Seen seen = walk(home.at("root"), threads);

        // The nine are a, a/b, a/b/deep.bin, .hidden, .hiddenDir, .hiddenDir/inner, the two links
        // and the pipe. The root itself is not reported.
        EXPECT_EQ(seen.entries, 9u) << "each entry once";
        EXPECT_EQ(seen.sizes.at("a/b/deep.bin"), 5'000'000'000u);
        EXPECT_EQ(seen.sizes.at(".hidden"), 7u);
        EXPECT_EQ(seen.kinds.at(".hiddenDir/inner"), EntryKind::directory);
        EXPECT_EQ(seen.kinds.at("linkToDir"), EntryKind::symbolicLink);
        EXPECT_EQ(seen.kinds.at("linkToFile"), EntryKind::symbolicLink);
        // A link counts as 0 bytes, neither the length of its text nor the 100 bytes of its
        // target.
        EXPECT_EQ(seen.sizes.at("linkToFile"), 0u);
        EXPECT_EQ(seen.kinds.at("pipe"), EntryKind::other);
        EXPECT_FALSE(seen.kinds.contains("linkToDir/target.bin"));
        EXPECT_TRUE(seen.problems.empty());
        // Each folder before its contents; numbers grow from a folder to its children, and each
        // entry names the folder it was listed in.
        EXPECT_EQ(seen.listedIn.at("a"), 0u);
        for (const auto& [relative, folder] : seen.listedIn) {
            const auto slash = relative.rfind('/');
            // Entries directly in the root have no reported parent to compare with.
            if (slash == std::string::npos) continue;
            const std::string parent = relative.substr(0, slash);
            EXPECT_EQ(folder, seen.numbers.at(parent)) << relative;
            if (seen.numbers.contains(relative)) {
                EXPECT_GT(seen.numbers.at(relative), folder) << relative;
            }
            // With more threads, the order in which the handlers get the lock proves nothing about
            // the walk.
            if (threads == 1) {
                EXPECT_LT(indexOf(seen, parent), indexOf(seen, relative)) << relative;
            }
        }
    }
}

TEST_F(DirectoryWalk, SkipsContentsAndStopsOnRequest) {
    home.makeFile("root/skip/inside.txt", 1);
    home.makeFile("root/keep/inside.txt", 1);

    const Seen skipped = walk(home.at("root"), 2, [](const WalkEntry& entry) {
        return entry.name == "skip" ? WalkDecision::skipContents : WalkDecision::proceed;
    });
    // Skipping applies to what is inside; the folder itself has been reported by then.
    EXPECT_TRUE(skipped.kinds.contains("skip"));
    EXPECT_FALSE(skipped.kinds.contains("skip/inside.txt"));
    EXPECT_TRUE(skipped.kinds.contains("keep/inside.txt"));

    // One entry even with two threads: after a stop no further call reaches the handler.
    const Seen stopped = walk(home.at("root"), 2, [](const WalkEntry&) { return WalkDecision::stop; });
    EXPECT_EQ(stopped.entries, 1u);
}

TEST_F(DirectoryWalk, ReportsAnUnreadableOrUnsearchableFolderOnceAndGoesOn) {
    // The superuser can read folders whatever their mode, and then no problem would arise.
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    const struct {
        unsigned mode;
        WalkFailure where;
    } cases[] = {{0, WalkFailure::openDirectory}, {0644, WalkFailure::readDirectory}};
    // Mode 0 refuses the opening itself. Mode 0644 lets the folder be opened and its names be
    // read, but without the search bit nothing can be learned about the entries. Three entries are
    // affected there, and still only one problem is expected, for the folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempHome tree;
        tree.makeFile("root/locked/secret.bin", 10);
        tree.makeFile("root/locked/other.bin", 10);
        tree.makeFile("root/locked/inner/deeper.bin", 10);
        tree.makeFile("root/open/visible.bin", 10);
        // Comes last, as the files could not be created inside once the folder is locked.
        tree.setMode("root/locked", c.mode);

        const Seen seen = walk(tree.at("root"));

        ASSERT_EQ(seen.problems.size(), 1u);
        EXPECT_EQ(seen.problems[0].first, tree.at("root/locked"));
        EXPECT_EQ(seen.problems[0].second, c.where);
        EXPECT_TRUE(seen.kinds.contains("open/visible.bin"));
        EXPECT_FALSE(seen.kinds.contains("locked/secret.bin"));
    }
}

TEST_F(DirectoryWalk, RefusesARootThatIsALinkMissingOrHoldsANul) {
    home.makeFile("real/file.bin", 1);
    home.makeSymlink("link", home.at("real"));
    // A NUL would cut the path to the home itself.
    for (const std::string& root : {home.at("link"), home.at("missing"), home.path() + std::string(1, '\0') + "x"}) {
        // For the link, a walk that followed it would report file.bin, so the order has to stay
        // empty as well.
        const Seen seen = walk(root);
        EXPECT_TRUE(seen.order.empty()) << root;
        ASSERT_EQ(seen.problems.size(), 1u) << root;
        EXPECT_EQ(seen.problems[0].first, root);
    }
}

TEST_F(DirectoryWalk, FromAnOpenFolderListsThatFolderEvenAfterItsPathWasSwapped) {
    home.makeFile("root/pinned.bin", 1);
    home.makeFile("other/impostor.bin", 1);
    // Opened before the swap, so the descriptor goes on meaning the old folder whatever its former
    // path names later.
    const PosixResult<OwnedDescriptor> pinned = openFolder(home.at("root"));
    ASSERT_TRUE(pinned);
    std::filesystem::rename(home.at("root"), home.at("moved"));
    std::filesystem::rename(home.at("other"), home.at("root"));

    for (int round = 0; round < 2; ++round) { // the pinned descriptor's own position is left alone
        Recorder recorder(home.at("root"));
        // The path serves for the reported names only; the listing comes from the descriptor,
        // which is why pinned.bin appears and impostor.bin does not.
        EXPECT_TRUE(walkDirectoryTree(pinned->get(), home.at("root"), recorder.handlers(), 2));
        EXPECT_EQ(recorder.seen().order, std::vector<std::string>{"pinned.bin"});
        EXPECT_TRUE(recorder.seen().problems.empty());
    }
}

TEST_F(DirectoryWalk, ATreeFarDeeperThanTheDescriptorLimitIsWalkedWhole) {
    // Well above the 64 descriptors allowed below, so holding one open for each level would fail.
    constexpr std::size_t kLevels = 300;
    home.makeChain("root", kLevels, "d", 1000);

    for (const std::size_t threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        std::uint64_t bytes = 0;
        std::size_t files = 0;
        std::vector<WalkProblem> problems;
        {
            // In a block of its own, so the limit covers the walk and not the checks after it.
            const testing::DescriptorLimit limit(64);
            std::mutex lock;
            walkDirectoryTree(home.at("root"),
                              {[&](const WalkEntry& entry) {
                                   std::lock_guard hold(lock);
                                   bytes += entry.size;
                                   files += entry.kind == EntryKind::regularFile;
                                   return WalkDecision::proceed;
                               },
                               [&](const WalkProblem& problem) {
                                   std::lock_guard hold(lock);
                                   problems.push_back(problem);
                               }},
                              threads);
        }
        EXPECT_EQ(files, kLevels);
        // The sum takes in every entry, so 300 * 1000 bytes comes out exactly only if folders
        // report a size of 0.
        EXPECT_EQ(bytes, kLevels * 1000);
        // front() is evaluated only when the check fails, and then the list is not empty.
        EXPECT_TRUE(problems.empty()) << problems.front().path.substr(0, 200) << ": "
                                      << problems.front().error.description();
    }
}

TEST_F(DirectoryWalk, PathsFarBeyondPathMaxAreWalkedExactlyOnEveryRun) {
    // Four branches of 25 levels of 200-byte names: 5,000-byte paths, and folders to hand over.
    const std::string name(200, 'n');
    // The branch names are equally long, so all four reach the same greatest length.
    for (const char* branch : {"root/a", "root/b", "root/c", "root/e"}) home.makeChain(branch, 25, name, 100);

    // Repeated because two threads can share out the branches differently each time.
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        const Seen seen = walk(home.at("root"), 2);
        EXPECT_TRUE(seen.problems.empty());
        std::uint64_t bytes = 0;
        std::size_t longest = 0;
        for (const auto& [relative, size] : seen.sizes) {
            bytes += size;
            longest = std::max(longest, relative.size());
        }
        EXPECT_EQ(bytes, 4u * 25 * 100);
        // That is 2 + 5025 + 1 = 5028 characters below the root, more than the 4096 Linux accepts
        // in one path.
        EXPECT_EQ(longest, 2 + 25 * 201 + 1); // "a/", 25 names with their slashes, "f"
    }
}

TEST_F(DirectoryWalk, AFolderReplacedWhileTheWalkWasAwayIsNotEnteredAgain) {
    // Two deep branches below "top/mid": the walk leaves "mid" far behind in one of them; then
    // "mid" is moved away and an impostor takes its name. Coming back, the walk must notice.
    home.makeChain("root/top/mid/x", 40, "d", 1);
    // As long a path as branch x, so the length test below works whichever branch is walked first.
    home.makeChain("root/top/mid/y", 40, "d", 1);
    home.makeFile("impostor/secret.bin", 7);
    bool swapped = false;
    const Seen seen = walk(home.at("root"), 1, [&](const WalkEntry& entry) {
        // Each level adds the two characters "/d", so this holds once an entry lies more than 78
        // characters below x or y, about 40 levels down.
        if (!swapped && entry.path().size() > home.at("root/top/mid/x").size() + 2 * 39) {
            swapped = true;
            // Done inside the handler of a walk with one thread, so both renames are complete
            // before the walk takes its next step.
            std::filesystem::rename(home.at("root/top/mid"), home.at("moved"));
            std::filesystem::rename(home.at("impostor"), home.at("root/top/mid"));
        }
        return WalkDecision::proceed;
    });
    // Without this the test could pass with no swap at all, if the depth were never reached.
    ASSERT_TRUE(swapped);
    // One problem for the folder as a whole, not one for each entry that could no longer be
    // reached.
    ASSERT_EQ(seen.problems.size(), 1u);
    EXPECT_EQ(seen.problems[0].first, home.at("root/top/mid"));
    EXPECT_EQ(seen.problems[0].second, WalkFailure::folderReplaced);
    for (const auto& [relative, kind] : seen.kinds) EXPECT_FALSE(relative.ends_with("secret.bin")) << relative;
}

TEST_F(DirectoryWalk, AFolderOnAnotherMountIsReportedAndNotEntered) {
    home.makeFile("root/cache.bin", 10);
    home.makeDir("root/mounted");
    home.makeFile("outside/precious.bin", 1000);
    // Stays mounted until the test ends, so the walk and all checks see the mount.
    const testing::BindMount mount(home.at("outside"), home.at("root/mounted"));
    if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);

    const Seen seen = walk(home.at("root"), 2);
    EXPECT_EQ(seen.kinds.size(), 1u) << "the mount point is not an entry of the cache";
    EXPECT_TRUE(seen.kinds.contains("cache.bin"));
    ASSERT_EQ(seen.problems.size(), 1u);
    EXPECT_EQ(seen.problems[0].first, home.at("root/mounted"));
    EXPECT_EQ(seen.problems[0].second, WalkFailure::otherMount);
}

TEST(ListDirectory, ListsKindsWithoutFollowingLinksAndRefusesMissingFoldersAndNuls) {
    TempHome home;
    home.makeDir("dir/sub");
    home.makeFile("dir/file", 3);
    home.makeSymlink("dir/link", home.at("dir/sub"));

    auto listed = listDirectory(home.at("dir"));
    ASSERT_TRUE(listed.has_value());
    std::map<std::string, EntryKind> kinds;
    // Gathered into a map because the order of a listing is not part of the check.
    for (const auto& entry : *listed) kinds[entry.name] = entry.kind;
    EXPECT_EQ(kinds,
              (std::map<std::string, EntryKind>{
                  {"sub", EntryKind::directory}, {"file", EntryKind::regularFile}, {"link", EntryKind::symbolicLink}}));

    // Cut at its NUL, the second path would name the existing folder "dir" and succeed. EINVAL
    // shows that it is refused instead of shortened.
    const std::vector<std::pair<std::string, int>> refused{{home.at("nothing"), ENOENT},
                                                           {home.at("dir") + std::string(1, '\0') + "x", EINVAL}};
    for (const auto& [path, code] : refused) {
        auto missing = listDirectory(path);
        ASSERT_FALSE(missing.has_value());
        EXPECT_EQ(missing.error().code, code);
        auto status = statNoFollow(path);
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error().code, code);
    }
}

// A link's text as written, however long: relative, absolute, or longer than a first read takes.
TEST(LinkTarget, ReadsTheWholeTextOfALinkAndRefusesWhatIsNone) {
    TempHome home;
    for (const std::string& target : {std::string("../elsewhere"), home.at("dir"), std::string(3000, 'n')}) {
        const std::string link = home.makeSymlink("link", target);
        EXPECT_EQ(linkTarget(link), target);
        // Makes room for the next round, which creates a link of the same name.
        std::filesystem::remove(link);
    }
    // The regular file is created in the first element, before the third one uses its path. It
    // exists but is no link, which the system reports as EINVAL, while a missing path gives
    // ENOENT.
    const std::vector<std::pair<std::string, int>> refused{{home.makeFile("file"), EINVAL},
                                                           {home.at("nothing"), ENOENT},
                                                           {home.at("file") + std::string(1, '\0'), EINVAL}};
    for (const auto& [path, code] : refused) {
        const auto target = linkTarget(path);
        ASSERT_FALSE(target.has_value()) << path;
        EXPECT_EQ(target.error().code, code) << path;
    }
}

} // namespace
} // namespace vantora
