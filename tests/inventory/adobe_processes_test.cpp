/*
 * Checks how Adobe processes are found, in three layers. Table cases feed raw cmdline and statm
 * text to parseProcessRecord with a fixed page size; a fake proc tree then runs getAdobeProcesses
 * over whole directories, including broken ones; finally a real child process is looked up in
 * /proc. The fake trees use the running system's page size, because getAdobeProcesses takes only a
 * path.
 */
#include "inventory/adobe_processes.h"
#include "support/fake_proc_tree.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program; the spawned child is given this environment.
extern char** environ;

namespace vantora {
namespace {

using namespace std::string_literals;
using testing::FakeProcTree;

constexpr const char* kPremiere = "/Applications/Adobe Premiere Pro 2025/Adobe Premiere Pro "
                                  "2025.app/Contents/MacOS/Adobe Premiere Pro 2025";
// In bytes, while results are in kB: 131072 resident pages make 131072 * 4096 / 1024 = 524288.
constexpr std::uint64_t kPage = 4096;

// The second statm number is the resident page count. The limit lies in the byte product, not in
// the kB result: 4503599627370495 pages are 2^64 - 4096 bytes and still fit, while one page more
// is exactly 2^64 and gives no record.
TEST(ProcessRecord, TakesTheCommandAsStartedAndTheResidentPages) {
    const struct {
        const char* name;
        std::string cmdline;
        std::string statm;
        std::optional<ProcInfo> expected;
    } cases[] = {
        {"whole path with spaces", kPremiere + "\0"s, "262144 131072 100 10 0 5000 0\n", ProcInfo{kPremiere, 524288}},
        {"arguments are not the command", "/usr/bin/du\0-sb\0/x/Adobe/After Effects\0"s, "10 2 1 1 0 1 0\n",
         ProcInfo{"/usr/bin/du", 8}},
        {"a rewritten title without NULs is one command", "/opt/After Effects/aerender -project x.aep"s, "1 75",
         ProcInfo{"/opt/After Effects/aerender -project x.aep", 300}},
        {"blanks are part of the command", " Media Encoder \0"s, "1 1\n", ProcInfo{" Media Encoder ", 4}},
        {"odd bytes in an argument only", "/opt/Adobe/x\0\xFF\0"s, "1 1\n", ProcInfo{"/opt/Adobe/x", 4}},
        {"UTF-8 command", "/opt/Adobe/Pr\xC3\xA9miere\0"s, "1 1\n", ProcInfo{"/opt/Adobe/Pr\xC3\xA9miere", 4}},
        {"largest size that fits", "/a\0"s, "1 4503599627370495 0\n", ProcInfo{"/a", 18014398509481980}},
        {"kernel thread: no command", "", "0 0 0 0 0 0 0\n", std::nullopt},
        {"empty first argument", "\0/opt/Adobe/x\0"s, "1 1\n", std::nullopt},
        {"command not UTF-8", "/opt/Adobe/x\xFF\0"s, "1 1\n", std::nullopt},
        {"statm empty", "/a\0"s, "", std::nullopt},
        {"statm one number", "/a\0"s, "12\n", std::nullopt},
        {"statm not numbers", "/a\0"s, "12 abc\n", std::nullopt},
        {"statm negative", "/a\0"s, "12 -5\n", std::nullopt},
        {"statm first field bad", "/a\0"s, "x 5\n", std::nullopt},
        {"statm leading blank", "/a\0"s, " 1 5\n", std::nullopt},
        {"size beyond 64 bits of bytes", "/a\0"s, "1 4503599627370496\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseProcessRecord(c.cmdline, c.statm, kPage), c.expected) << c.name;
    // 3 pages of 16 kB are 48 kB, where the table's page size would give 12.
    EXPECT_EQ(parseProcessRecord("/a\0"s, "1 3\n", 16384), (ProcInfo{"/a", 48})) << "the page size counts";
}

// Process ids order the result as numbers: 9, 12, 300. As text, 9 would come last.
TEST(AdobeProcesses, ReadsTheProcTreeInProcessIdOrderAndKeepsAdobeCommandsOnly) {
    const FakeProcTree proc;
    // Sizes below are whole multiples of this, so page counts in statm can express them exactly.
    // With 4096-byte pages it is 4, and 75 pages are 300 kB.
    const auto pageKB = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
    proc.add(300, {"/opt/After Effects/aerender", "-project", "x.aep"}, 75 * pageKB);
    proc.add(12, {kPremiere}, 131072 * pageKB);
    proc.add(1, {"/sbin/init"}, pageKB);
    proc.add(9, {"/opt/Adobe/Photoshop 2025/Photoshop", "--type=gpu"}, 512 * pageKB);
    // Adobe's name appears only in an argument here, and the command itself is du, so the process
    // is left out.
    proc.add(2000, {"/usr/bin/du", "-sb", "/home/u/Library/Caches/Adobe/After Effects"}, pageKB);
    proc.add(2001, {"grep", "Premiere"}, pageKB);
    proc.add(45, {"/usr/local/bin/photoshop-tool"}, pageKB);
    proc.addRaw(77, "", "0 0 0 0 0 0 0\n");
    // The command alone would qualify, but a size that cannot be parsed drops the whole record.
    proc.addRaw(78, "/opt/Adobe/unreadable size\0"s, "garbage");
    proc.add(79, {"/opt/Adobe/ended"}, pageKB);
    std::filesystem::remove(proc.path() + "/79/statm"); // the process ended while being read
    proc.add(80, {"/opt/Adobe/ended early"}, pageKB);
    std::filesystem::remove_all(proc.path() + "/80");
    std::filesystem::create_directories(proc.path() + "/self/x");
    std::filesystem::copy_file(proc.path() + "/12/cmdline", proc.path() + "/self/cmdline");

    EXPECT_EQ(getAdobeProcesses(proc.path()), (std::vector<ProcInfo>{
                                                  {"/opt/Adobe/Photoshop 2025/Photoshop", 512 * pageKB},
                                                  {kPremiere, 131072 * pageKB},
                                                  {"/opt/After Effects/aerender", 75 * pageKB},
                                              }));
}

// The error text is compared whole, so a second log line would fail the test too.
TEST(AdobeProcesses, AProcTreeThatCannotBeListedIsOneLogLineAndNoProcesses) {
    const FakeProcTree proc;
    ::testing::internal::CaptureStderr();
    const auto processes = getAdobeProcesses(proc.path() + "/missing");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[Vantora] Failed to get processes: No such file or directory\n");
    EXPECT_TRUE(processes.empty());
}

TEST(AdobeProcesses, FindsARunningProcessOnThisSystemByTheCommandItWasStartedAs) {
    const std::string command = "/opt/Adobe Premiere Pro 2025/Adobe Premiere Pro 2025";
    std::string program = "/bin/sleep";
    std::string duration = "60";
    // argv[0] is chosen apart from the program that runs: /bin/sleep executes, but its cmdline
    // starts with the Adobe path.
    char* argv[] = {const_cast<char*>(command.c_str()), duration.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);

    // The child shows its own command only once its exec is done, which a busy machine delays.
    std::vector<ProcInfo> found;
    // Shorter than the child's 60 seconds of sleep, so the child does not end by itself during the
    // polling.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (found.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const ProcInfo& process : getAdobeProcesses("/proc"))
            if (process.name == command) found.push_back(process);
        if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    // Asserted only after the child is killed and reaped, since a failing ASSERT leaves the test
    // at once and would otherwise leave the child running.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GT(found[0].rssKB, 0u);
}

} // namespace
} // namespace vantora
