/*
 * Checks small platform helpers one by one: error codes, bounded file reading, path text and link
 * resolution, memory figures, process launching, signal waiting and the home folder. Many tests
 * run a table of cases through one function and print the input on failure, so the failing row can
 * be told. Tests that need files of their own build them in a local TempHome. The signal and HOME
 * tests touch state that outlives a function call, the thread's signal mask and the environment,
 * so their order of steps matters.
 */
#include "platform/file_contents.h"
#include "platform/home_folder.h"
#include "platform/memory_info.h"
#include "platform/path_text.h"
#include "platform/posix_error.h"
#include "platform/signal_waiter.h"
#include "support/process_launcher.h"
#include "support/temp_home.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace vantora {
namespace {

TEST(PosixError, KeepsKnownCodesAndMapsEverythingElseToEIO) {
    struct Case {
        int code;
        int expected;
    } cases[] = {{ENOENT, ENOENT}, {ELOOP, ELOOP}, {0, EIO}, {-3, EIO}, {100000, EIO}};
    // 0, -3 and 100000 name no known error, so each becomes EIO; a PosixError made from a stray
    // value still describes a failure.
    for (const auto& c : cases) EXPECT_EQ(PosixError::fromCode(c.code).code, c.expected) << c.code;
    EXPECT_EQ(PosixError::fromCode(ENOENT).description(), "No such file or directory");
    EXPECT_EQ(problemLine("/a/b", "Permission denied"), "/a/b: Permission denied");
}

// Each reader states how much it takes: a file that is longer, by its size or by what it holds
// (a /proc file states 0), is refused without reading on, or read only as far as asked.
TEST(FileContents, ReadsUpToTheReadersLimitAndNoFurther) {
    testing::TempHome home;
    const std::string fits = home.writeFile("fits", "0123456789");
    // Its stated size of 512 MiB is far over the limit of 1 MiB used below, so the size alone is
    // enough to refuse it.
    const std::string sparse = home.makeFile("sparse", 512ull * 1024 * 1024);
    const std::string tooLarge = PosixError::fromCode(EFBIG).description();
    struct Case {
        std::string path;
        std::size_t limit;
        std::string contents; // or the error's description
    } whole[] =
        {
            {fits, 10, "0123456789"},
            {fits, 9, tooLarge},
            {sparse, 1024 * 1024, tooLarge},
            {"/proc/self/status", 16, tooLarge},
            {home.path(), 1024, PosixError::fromCode(EISDIR).description()},
        },
      start[] = {
          {fits, 4, "0123"},
          {fits, 100, "0123456789"},
          {sparse, 3, std::string(3, '\0')},
          {"/proc/self/status", 5, "Name:"},
      };
    // Flattens a result to one string, so that a single table column can hold either the expected
    // contents or the expected error text.
    const auto text = [](const PosixResult<std::string>& read) { return read ? *read : read.error().description(); };
    // The limit is inclusive: 10 bytes pass with a limit of 10 and give EFBIG with 9. A folder
    // gives EISDIR.
    for (const auto& c : whole)
        EXPECT_EQ(text(readFileContents(c.path, c.limit)), c.contents) << c.path << " " << c.limit;
    // Here the limit cuts instead of refusing: 4 of the 10 bytes give "0123", and a limit of 100
    // simply gives the whole file.
    for (const auto& c : start) EXPECT_EQ(text(readFileStart(c.path, c.limit)), c.contents) << c.path << " " << c.limit;
}

TEST(PathText, StandardizesWithoutTouchingTheFileSystem) {
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"/a/b", "/a/b"}, {"/a//b/", "/a/b"}, {"/a/./b", "/a/b"}, {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},  {"/", "/"},         {"a/../..", ".."},  {"/a/b/..", "/a"},
    };
    // A ".." at the root is dropped, but a relative path keeps what it cannot cancel: in "a/../.."
    // the first ".." removes "a" and the second stays.
    for (const auto& c : cases) EXPECT_EQ(standardizedPath(c.input), c.expected) << c.input;
}

TEST(PathText, TellsTheSameFolderOrOneInsideItFromASharedPrefix) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/a/b", "/a/b", true},   {"/a/b/c", "/a/b", true}, {"/a/bc", "/a/b", false}, {"/a", "/a/b", false},
        {"/a/b", "/a/b/", false}, {"/a", "/", false},       {"/", "/", true},         {"/a/b", "", true},
    };
    // "/a/bc" begins with "/a/b" but has no separator after it, so it is outside. The folder must
    // come without a trailing slash: "/a/b/" and "/" hold nothing below them here, while the empty
    // text stands for the root.
    for (const auto& c : cases) EXPECT_EQ(isSameOrInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;

    int asked = 0;
    // The comma operator counts the call and then answers false, so the search cannot stop early.
    // For "/x/y/z" the texts asked about are "/x/y/z", "/x/y", "/x" and "".
    EXPECT_FALSE(isSameOrInsideAny("/x/y/z", [&](std::string_view) { return ++asked, false; }));
    EXPECT_EQ(asked, 4) << "the path itself and the text before each of its three separators";
}

TEST(PathText, ResolvesLinksAlsoBelowAMissingTail) {
    testing::TempHome home;
    home.makeDir("real/inside");
    home.makeSymlink("link", home.at("real"));
    // Resolved as well, because the temporary home may itself lie below a link.
    const std::string real = resolvedPath(home.at("real"));
    EXPECT_EQ(resolvedPath(home.at("link/inside")), real + "/inside");
    EXPECT_EQ(resolvedPath(home.at("link/missing/x")), real + "/missing/x");
    // Cut at the NUL or standardised, the text would name an existing folder.
    const std::string withNul = home.at("link") + std::string("\0/..", 4);
    // The explicit length of 4 keeps the NUL and the "/.." after it in the string. Such a path
    // must come back unchanged.
    EXPECT_EQ(resolvedPath(withNul), withNul);
}

TEST(PathText, AppliesDotDotAfterTheLinkBeforeIt) {
    testing::TempHome home;
    home.makeDir("elsewhere/deep/target");
    home.makeDir("dir/sibling");
    home.makeSymlink("dir/link", home.at("elsewhere/deep/target"));
    // "dir/link/.." is the folder above the link's target, not "dir", which is what cancelling the
    // names as text would give.
    const std::string deep = resolvedPath(home.at("elsewhere/deep"));
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {home.at("dir/link/.."), deep},
        {home.at("dir/link/../target/./"), deep + "/target"},
        {home.at("dir/link/../missing/x"), deep + "/missing/x"},
        {home.at("dir/link/../missing/../y"), deep + "/y"},
        {home.at("dir/sibling/.."), resolvedPath(home.at("dir"))},
    };
    for (const auto& c : cases) EXPECT_EQ(resolvedPath(c.path), c.expected) << c.path;
}

// The resolver resolves each folder above the paths once, and must give exactly what
// resolvedPath gives, whatever the last name is and whatever lies above it.
TEST(PathText, TheResolverAgreesWithResolvedPathForEveryKindOfPath) {
    testing::TempHome home;
    home.makeDir("real/inside/deeper");
    home.makeFile("real/file.bin", 1);
    home.makeSymlink("link", home.at("real"));
    home.makeSymlink("real/last", home.at("real/inside"));
    home.makeSymlink("dangling", home.at("nowhere/at/all"));
    const std::string paths[] = {
        home.at("real/inside"),
        home.at("real/inside/deeper"),
        home.at("link/inside"),
        home.at("link/inside/deeper"),
        home.at("real/last"),
        home.at("link/last"),
        home.at("real/missing"),
        home.at("link/missing/x"),
        home.at("dangling/x"),
        home.at("real/file.bin/x"),
        home.at("link/inside/.."),
        home.at("link/inside/."),
        home.at("link/../real/inside"),
        home.at("real/inside/"),
        home.at("real//inside"),
        "/",
        "/tmp",
        "relative/path",
    };
    // One resolver serves both passes, since a new one per pass would remember nothing. The files
    // stay unchanged meanwhile, so remembered answers must still match.
    PathResolver resolver;
    for (int pass = 0; pass < 2; ++pass) // the second pass from what the first remembered
        for (const auto& path : paths) EXPECT_EQ(resolver.resolved(path), resolvedPath(path)) << path;
}

TEST(MemoryInfo, AddsActiveUnevictableAndZswap) {
    // 10 + 2 = 12 kB: "Active(anon)" must not be taken for "Active", and a missing Zswap counts as
    // nothing.
    EXPECT_EQ(usedMemoryBytesFromMeminfo("MemTotal: 100 kB\nActive:   10 kB\nActive(anon): 7 kB\nUnevictable: 2 kB\n"),
              12u * 1024);
    EXPECT_EQ(usedMemoryBytesFromMeminfo("Active: 10 kB\nUnevictable: 2 kB\nZswap: 3 kB\n"), 15u * 1024);
    // Unlike Zswap, Unevictable is required: without it there is no figure, rather than one that
    // is too low.
    EXPECT_EQ(usedMemoryBytesFromMeminfo("Active: 10 kB\n"), std::nullopt);
    EXPECT_EQ(usedMemoryBytesFromMeminfo(""), std::nullopt);
    EXPECT_GT(physicalMemoryBytes(), 0u);
}

TEST(ProcessLauncher, CapturesStandardOutputOnlyAndReportsALaunchFailure) {
    // The exit status 3 does not turn the result into an error; only a program that cannot be
    // started does, as below.
    auto output = runProcessCapturingOutput("/bin/sh", {"-c", "printf 'one\\ntwo'; echo noise >&2; exit 3"});
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, "one\ntwo");

    auto missing = runProcessCapturingOutput("/nonexistent/program", {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
}

bool isBlockedInThisThread(int number) {
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    // sigismember gives -1 for an invalid number, which counts as not blocked.
    return sigismember(&mask, number) == 1;
}

TEST(SignalWaiter, TakesItsSignalsOnItsOwnThreadAndGivesTheMaskBack) {
    // The closing check that the mask was given back means something only if the signal was not
    // blocked beforehand.
    ASSERT_FALSE(isBlockedInThisThread(SIGUSR2));
    {
        // These three are declared before the waiter and so destroyed after it, because its
        // callback uses them by reference from another thread.
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<std::thread::id> callers;
        const SignalWaiter waiter(std::array{SIGUSR1, SIGUSR2}, [&] {
            std::lock_guard lock(mutex);
            callers.push_back(std::this_thread::get_id());
            arrived.notify_one();
        });
        // Must hold before the signal is sent: blocked here, it stays pending for the waiter
        // instead of taking its default action.
        EXPECT_TRUE(isBlockedInThisThread(SIGUSR1) && isBlockedInThisThread(SIGUSR2));
        // Sent to the process, whose default action for it would end the test.
        ASSERT_EQ(::kill(::getpid(), SIGUSR2), 0);
        std::unique_lock lock(mutex);
        // The predicate covers a callback that ran before this wait began, whose notification
        // would otherwise be missed; the timeout keeps a lost signal from hanging the test.
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !callers.empty(); }));
        EXPECT_EQ(callers.size(), 1u);
        EXPECT_NE(callers.front(), std::this_thread::get_id());
    }
    EXPECT_FALSE(isBlockedInThisThread(SIGUSR1) || isBlockedInThisThread(SIGUSR2));
}

TEST(SignalWaiter, EndsWithoutCallingBackWhenNoSignalCame) {
    {
        // Destroyed at once, so its end must not depend on a signal arriving, nor be reported as
        // one.
        const SignalWaiter waiter(std::array{SIGUSR1}, [] { ADD_FAILURE() << "called without a signal"; });
    }
    EXPECT_FALSE(isBlockedInThisThread(SIGUSR1));
}

TEST(HomeFolder, ComesFromHomeWithoutTrailingSlash) {
    const char* saved = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string previous = saved ? saved : "";
    ::setenv("HOME", "/Users/a/", 1);
    EXPECT_EQ(currentHomeFolder(), "/Users/a");
    ::unsetenv("HOME");
    // Without HOME the folder has to come from elsewhere, so only its not being empty can be
    // checked.
    EXPECT_FALSE(currentHomeFolder().empty());
    ::setenv("HOME", previous.c_str(), 1);
}

} // namespace
} // namespace vantora
