#include "platform/open_files.h"
#include "platform/owned_descriptor.h"
#include "support/fake_proc_tree.h"
#include "support/process_launcher.h"
#include "support/temp_home.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {
namespace {

namespace fs = std::filesystem;

FileIdentity identityAt(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_dev, info.st_ino};
}

// Every way a process folder may look, in one /proc tree: only the regular files that the
// readable descriptor folders show are found, and nothing else stops the search.
TEST(OpenFiles, FindsTheRegularFilesThatReadableProcessFoldersShow) {
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    const testing::TempHome files;
    const testing::FakeProcTree proc;
    const struct Case {
        const char* what;
        std::string target;
        bool found;
    } cases[] = {
        {"a regular file", files.makeFile("open.bin", 10), true},
        {"a later process's file", files.makeFile("later.bin", 10), true},
        {"a folder", files.makeDir("folder"), false},
        {"a fifo", files.makeFifo("fifo"), false},
        {"a file behind an unreadable descriptor folder", files.makeFile("hidden.bin", 10), false},
        {"a file of a folder that is no process", files.makeFile("not-a-process.bin", 10), false},
        {"a file no process holds", files.makeFile("closed.bin", 10), false},
    };
    proc.addDescriptor(100, 3, cases[0].target);
    proc.addDescriptor(100, 4, cases[2].target);
    proc.addDescriptor(100, 5, cases[3].target);
    proc.addDescriptor(100, 6, "pipe:[4242]"); // what a pipe's descriptor shows: it leads nowhere here
    proc.add(101, {"ended"}, 0);               // no descriptor folder: the process has gone
    proc.addDescriptor(102, 0, cases[1].target);
    proc.addDescriptor(103, 1, cases[4].target);
    fs::permissions(proc.path() + "/103/fd", fs::perms::none);
    fs::create_directories(proc.path() + "/12abc/fd");
    fs::create_symlink(cases[5].target, proc.path() + "/12abc/fd/0");
    files.writeFile("104", "a file where a process folder would be");
    fs::copy_file(files.at("104"), proc.path() + "/104");

    const OpenFiles open = findOpenFiles(proc.path());
    for (const Case& c : cases) EXPECT_EQ(open.contains(identityAt(c.target)), c.found) << c.what;
    EXPECT_EQ(open.size(), 2u);
}

// The search stops at its limits however the processes are listed: each case counts the files
// found when every descriptor of every process holds a file of its own.
TEST(OpenFiles, StopsAtItsLimits) {
    const struct Case {
        int processes;
        int descriptorsEach;
        OpenFileSearchLimits limits;
        std::size_t found;
    } cases[] = {
        {3, 2, {}, 6}, {5, 1, {2, 100}, 2}, {1, 10, {100, 4}, 4}, {4, 3, {100, 7}, 7}, {4, 3, {0, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.processes << " processes of " << c.descriptorsEach << " descriptors");
        const testing::TempHome files;
        const testing::FakeProcTree proc;
        for (int process = 1; process <= c.processes; ++process)
            for (int descriptor = 0; descriptor < c.descriptorsEach; ++descriptor)
                proc.addDescriptor(process, descriptor,
                                   files.makeFile(std::to_string(process) + "-" + std::to_string(descriptor)));
        EXPECT_EQ(findOpenFiles(proc.path(), c.limits).size(), c.found);
    }
}

// Another user's processes are not ours to judge, even where their descriptors can be read.
TEST(OpenFiles, PassesOverTheProcessesOfOtherUsers) {
    const testing::TempHome files;
    const testing::FakeProcTree proc;
    const std::string theirs = files.makeFile("theirs.bin", 10);
    proc.addDescriptor(200, 3, theirs);
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    if (::lchown((proc.path() + "/200").c_str(), other, other) != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    EXPECT_FALSE(findOpenFiles(proc.path()).contains(identityAt(theirs)));
}

TEST(OpenFiles, ReadsWhatRealProcessesHoldUntilTheyLetGo) {
    const testing::TempHome files;
    const std::string ownFile = files.makeFile("own.bin", 10);
    const std::string childFile = files.makeFile("child's.bin", 10);
    {
        OwnedDescriptor own(::open(ownFile.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(own.get(), 0);
        const ChildHoldingFile child(childFile);
        ASSERT_TRUE(child.started());
        const OpenFiles open = findOpenFiles("/proc");
        EXPECT_TRUE(open.contains(identityAt(ownFile))) << "this process's own descriptor";
        EXPECT_TRUE(open.contains(identityAt(childFile))) << "a child's standard input";
    }
    const OpenFiles open = findOpenFiles("/proc");
    EXPECT_FALSE(open.contains(identityAt(ownFile)));
    EXPECT_FALSE(open.contains(identityAt(childFile)));
}

} // namespace
} // namespace vantora
