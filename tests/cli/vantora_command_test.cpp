/*
 * Runs the built program through a shell against a home folder filled for the test, and checks
 * what comes out: text or JSON, exit status, files left on disk and the report sent to a local
 * HTTP server. vantoraRedirected starts the program and separates its status from its output;
 * vantora is the short form most fixture tests use. Expected totals are sums of the file sizes the
 * fixtures create, so changing a fixture file means changing those totals too. Status 0 stands for
 * success, 1 for a failed removal or write, 2 for a usage error.
 */
#include "backend/http_test_server.h"
#include "platform/utf8_text.h"
#include "support/process_launcher.h"
#include "support/temp_home.h"
#include "support/wine_prefix_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

namespace vantora {
namespace {

namespace fs = std::filesystem;
// Binary megabytes, the unit the program prints: 3 * kMB shows as "3.0 MB".
constexpr std::uint64_t kMB = 1024 * 1024;

// The status is the shell's $?, so a program killed by a signal shows up as a value above 128
// rather than as a missing result.
struct Outcome {
    int status;
    std::string output;
};

// Runs the built program as a new user would, with HOME set to the fixture home or to a folder
// inside it; `redirections` say where its output goes, and what reaches the shell's standard
// output is the outcome's output.
Outcome vantoraRedirected(const testing::TempHome& home, const std::string& arguments, const std::string& redirections,
                          const std::string& homeFolder = {}) {
    // The runner's own Wine prefixes are no part of the fixture.
    const std::string script = "HOME='" + home.at(homeFolder) + "' XDG_CONFIG_HOME='" + home.at(".config") +
                               "' XDG_DATA_HOME= WINEPREFIX= '" + VANTORA_BINARY + "' " + arguments + " " +
                               redirections + "; echo \"<$?>\"";
    const auto output = runProcessCapturingOutput("/bin/sh", {"-c", script});
    EXPECT_TRUE(output.has_value());
    // The status mark is the last thing printed, so searching from the end finds it even if the
    // program's own output holds a '<'. stoi stops at the closing '>': "<2>" gives 2.
    const std::size_t mark = output->rfind('<');
    return {std::stoi(output->substr(mark + 1)), output->substr(0, mark)};
}

// The same with its standard output as the outcome's output, and its standard error dropped.
Outcome vantora(const testing::TempHome& home, const std::string& arguments, const std::string& homeFolder = {}) {
    return vantoraRedirected(home, arguments, "2>/dev/null", homeFolder);
}

// Everything below the home folder with its size, except what lies inside the given folders.
std::map<std::string, std::uintmax_t> snapshotOutside(const testing::TempHome& home,
                                                      const std::vector<std::string>& skip) {
    std::map<std::string, std::uintmax_t> entries;
    // The iterator does not follow links to folders by default, so toProject is one entry and
    // Documents is walked only under its own path.
    for (auto it = fs::recursive_directory_iterator(home.path()); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        bool inside = false;
        // The added slash keeps the skipped folder itself in the map, so its disappearance would
        // show, and keeps a sibling whose name merely starts the same from being skipped.
        for (const auto& folder : skip) inside = inside || path.starts_with(home.at(folder) + "/");
        if (inside) continue;
        // is_regular_file looks through a link to its target, hence the second test. Folders and
        // links count as 0, so for them only presence is compared; a file rewritten at the same
        // size would go unnoticed.
        entries[path] = it->is_regular_file() && !it->is_symlink() ? it->file_size() : 0;
    }
    return entries;
}

// A home with two applications, a shared cache and a document that must survive. SetUp builds it
// anew for each test, so a clear in one test cannot affect another.
class VantoraCommand : public ::testing::Test {
protected:
    void SetUp() override {
        home.makeDir("Applications/Adobe After Effects 2025");
        home.makeDir("Applications/Adobe Photoshop 2025");
        // After Effects holds 3 + 1 MB in one folder and 1 MB in another, Photoshop 2 MB and the
        // shared cache 5 MB: 12 MB in five files. The 7 MB project is no cache and must not appear
        // in a total.
        home.makeFile("Library/Caches/Adobe/After Effects/25.0/Cache/a.bin", 3 * kMB);
        home.makeFile("Library/Caches/Adobe/After Effects/25.0/Cache/deep/b.bin", kMB);
        home.makeFile("Library/Caches/com.adobe.AfterEffects.2025/c.bin", kMB);
        home.makeFile("Library/Caches/Adobe/Photoshop/p.bin", 2 * kMB);
        home.makeFile("Library/Application Support/Adobe/Common/Media Cache Files/m.cfa", 5 * kMB);
        home.makeFile("Documents/project.aep", 7 * kMB);
        // A link out of the cache to the user's documents: following it would add 7 MB to a scan
        // and, in a clear, delete the project. It counts as a file of no size, which is why file
        // counts are one higher than the files made above.
        home.makeSymlink("Library/Caches/Adobe/After Effects/25.0/Cache/toProject", home.at("Documents"));
    }
    testing::TempHome home;
};

TEST_F(VantoraCommand, ScanPrintsThePublishedStateAsJson) {
    const Outcome run = vantora(home, "scan --json");
    ASSERT_EQ(run.status, 0);
    const auto json = nlohmann::json::parse(run.output);
    // Stops here if an application is missing, since the checks below go by position: After
    // Effects first, Photoshop second.
    ASSERT_EQ(json["apps"].size(), 2u);
    EXPECT_EQ(json["apps"][0]["appName"], "After Effects");
    EXPECT_TRUE(json["apps"][0]["diskCacheLimitGB"].is_null());
    EXPECT_EQ(json["apps"][0]["cacheItems"].size(), 2u);
    // 3 MB plus the 1 MB in the nested folder; the link's target adds nothing.
    EXPECT_EQ(json["apps"][0]["cacheItems"][0]["size"], 4 * kMB);
    EXPECT_TRUE(json["apps"][0]["cacheItems"][0]["size"].is_number_integer());
    EXPECT_EQ(json["apps"][1]["shortName"], "Ps");
    EXPECT_EQ(json["sharedCaches"][0]["name"], "Media Cache Files");
    // Depends on the machine running the test, so only a value above zero can be asked for.
    EXPECT_GT(json["systemMemory"]["totalRAM"].get<std::uint64_t>(), 0u);
    EXPECT_TRUE(json["scanWarnings"].empty());
}

TEST_F(VantoraCommand, ScanTableShowsTotalApplicationsAndFolders) {
    const Outcome run = vantora(home, "scan");
    ASSERT_EQ(run.status, 0);
    // The headline is the sum over both applications and the shared cache: 5 + 2 + 5 MB.
    EXPECT_TRUE(run.output.starts_with("12.0 MB cached")) << run.output;
    EXPECT_NE(run.output.find("After Effects"), std::string::npos);
    EXPECT_NE(run.output.find("5.0 mb"), std::string::npos) << "rows use lower-case sizes";
    EXPECT_EQ(run.output.find("\033["), std::string::npos) << "no colours when not on a terminal";
}

TEST_F(VantoraCommand, ScanNamesTheWinePrefixOfEachItemFoundInOne) {
    const std::string prefix = testing::makeWinePrefix(home, ".wine");
    home.makeFile(".wine/drive_c/users/alice/AppData/Roaming/Adobe/Common/Peak Files/p.pek", kMB);

    const auto json = nlohmann::json::parse(vantora(home, "scan --json").output);
    // The fixture's own Media Cache Files come first and the prefix's Peak Files second; the
    // checks by index rely on that order.
    ASSERT_EQ(json["sharedCaches"].size(), 2u);
    EXPECT_TRUE(json["sharedCaches"][0]["prefix"].is_null()) << "the home's own folder";
    EXPECT_EQ(json["sharedCaches"][1]["prefix"], prefix);
    EXPECT_EQ(json["sharedCaches"][1]["path"], prefix + "/drive_c/users/alice/AppData/Roaming/Adobe/Common/Peak Files");

    const Outcome table = vantora(home, "scan");
    // The line break in the searched text makes the prefix note the end of its row.
    EXPECT_NE(table.output.find("Peak Files  (Wine prefix " + prefix + ")\n"), std::string::npos) << table.output;
}

// Photoshop's scratch files are the only part of the TEMP folder that is listed, planned or cleared.
TEST_F(VantoraCommand, ScanAndClearTakeOnlyPhotoshopsScratchFilesFromAWineTempFolder) {
    const std::string prefix = testing::makeWinePrefix(home, ".wine");
    const std::string temp = prefix + "/drive_c/users/alice/AppData/Local/Temp";
    home.makeFile(".wine/drive_c/users/alice/AppData/Local/Temp/~PST0001.tmp", kMB);
    // An unrelated file beside the scratch file, larger than it, so that taking the whole folder
    // would show in both size and count.
    home.makeFile(".wine/drive_c/users/alice/AppData/Local/Temp/setup.log", 2 * kMB);

    const auto json = nlohmann::json::parse(vantora(home, "scan --json").output);
    ASSERT_EQ(json["apps"][1]["shortName"], "Ps");
    const auto& items = json["apps"][1]["cacheItems"];
    ASSERT_EQ(items.size(), 2u) << "the home's own cache folder, then the scratch files";
    EXPECT_TRUE(items[0]["files"].is_null()) << "a whole folder";
    EXPECT_EQ(items[1]["path"], temp);
    EXPECT_EQ(items[1]["size"], kMB);
    // The item's path is the whole Temp folder, so these patterns are what tells a reader of the
    // JSON that only matching files are meant.
    EXPECT_EQ(items[1]["files"], nlohmann::json({"Photoshop Temp*", "~PST*.tmp"}));
    EXPECT_NE(vantora(home, "scan").output.find(temp + " (Photoshop Temp*, ~PST*.tmp)  (Wine prefix "),
              std::string::npos);

    const auto plan = nlohmann::json::parse(vantora(home, "clear --app ps --dry-run --json").output);
    // 2 MB from the home's Photoshop folder and 1 MB of scratch file. With setup.log it would be 5
    // MB in three files.
    EXPECT_EQ(plan["totalBytes"], 3 * kMB);
    EXPECT_EQ(plan["totalFiles"], 2);

    // The dry run above left everything in place, so the real clear must report the same 3 MB and
    // two files it planned.
    const Outcome run = vantora(home, "clear --app ps");
    EXPECT_EQ(run.output, "Removed 3.0 MB \u00b7 2 files\nVerified 0 B remaining\n");
    EXPECT_FALSE(std::filesystem::exists(temp + "/~PST0001.tmp"));
    EXPECT_TRUE(std::filesystem::exists(temp + "/setup.log"));
}

TEST_F(VantoraCommand, ClearOfOneApplicationEmptiesItsFoldersAndNothingElse) {
    const std::vector<std::string> aeFolders = {"Library/Caches/Adobe/After Effects",
                                                "Library/Caches/com.adobe.AfterEffects.2025"};
    // Taken before the clear for comparison afterwards. It includes the project file the link
    // points to, and the two cache folders themselves but not their contents.
    const auto before = snapshotOutside(home, aeFolders);

    const Outcome run = vantora(home, "clear --app ae");

    EXPECT_EQ(run.status, 0) << run.output;
    // The files are a.bin, b.bin, c.bin and the link, which is removed as an entry of its own: 3 +
    // 1 + 1 + 0 MB.
    EXPECT_EQ(run.output, "Removed 5.0 MB \u00b7 4 files\nVerified 0 B remaining\n");
    for (const auto& folder : aeFolders) {
        EXPECT_TRUE(fs::is_directory(home.at(folder))) << folder << " stays";
        // Subfolders such as 25.0 must be gone as well, not just the files in them.
        EXPECT_TRUE(fs::is_empty(home.at(folder))) << folder << " is empty";
    }
    // Equality works both ways: a file lost, resized or newly created elsewhere in the home fails
    // it.
    EXPECT_EQ(snapshotOutside(home, aeFolders), before) << "nothing outside the cache folders changed";
}

TEST_F(VantoraCommand, DryRunPlansWithoutRemoving) {
    // Nothing is skipped here, so the cache contents themselves must also be unchanged after the
    // plan.
    const auto before = snapshotOutside(home, {});
    const Outcome run = vantora(home, "clear --all --dry-run --json");
    ASSERT_EQ(run.status, 0);
    const auto json = nlohmann::json::parse(run.output);
    EXPECT_EQ(json["totalBytes"], 12 * kMB);
    EXPECT_EQ(json["totalFiles"], 6u); // five files and the link
    EXPECT_EQ(snapshotOutside(home, {}), before);
}

TEST_F(VantoraCommand, ClearJsonCarriesTheFinalProgress) {
    const Outcome run = vantora(home, "clear --shared --json");
    ASSERT_EQ(run.status, 0);
    const auto json = nlohmann::json::parse(run.output);
    EXPECT_EQ(json["progress"]["phase"], "idle");
    EXPECT_EQ(json["progress"]["removedBytes"], 5 * kMB);
    EXPECT_EQ(json["progress"]["remainingBytes"], 0u);
    // The same two lines the text output prints, but without the final line break, and with "file"
    // in the singular for one.
    EXPECT_EQ(json["lastResult"], "Removed 5.0 MB \u00b7 1 file\nVerified 0 B remaining");
    EXPECT_TRUE(json["purgeErrors"].empty());
}

// A full disk or a closed standard output once passed for success, and a clear's report was
// lost; now each is one line on standard error and status 1, and a clear that removed files
// still says there what it removed.
TEST(VantoraOutput, AFailedWriteOrCloseIsOneLineOnStandardErrorAndStatusOne) {
    // /dev/full accepts being opened but fails every write for lack of space; >&- starts the
    // program with no standard output at all, so the system reports a bad descriptor.
    const struct {
        const char* redirection;
        const char* error;
    } outputs[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
    // `removes` marks the commands that delete files; a dry run counts as one that does not.
    const struct {
        const char* arguments;
        bool removes;
    } commands[] = {
        {"scan", false},       {"scan --json", false}, {"clear --all --dry-run", false}, {"clear --all --json", true},
        {"clear --all", true}, {"--version", false},
    };
    const std::string cache = "Library/Caches/Adobe/After Effects/25.0/a.bin";
    for (const auto& output : outputs) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.arguments) + " " + output.redirection);
            // Each run gets a home of its own, because a clear that removes the cache would leave
            // the next command nothing to do.
            const testing::TempHome home;
            home.makeDir("Applications/Adobe After Effects 2025");
            home.makeFile(cache, 3 * kMB);

            // Standard error to the shell's output first, then standard output away.
            const Outcome run = vantoraRedirected(home, command.arguments, std::string("2>&1 ") + output.redirection);

            EXPECT_EQ(run.status, 1);
            const std::string failure = std::string("vantora: cannot write to standard output: ") + output.error + "\n";
            const std::string removed = "Removed 3.0 MB \u00b7 1 file\nVerified 0 B remaining\n";
            // The removal report follows the failure line, and is the same plain text for clear
            // --all --json as for clear --all.
            EXPECT_TRUE(run.output.ends_with(command.removes ? failure + removed : failure)) << run.output;
            // First and last match being the same place means the failure is reported once, not
            // again for each write or at the close.
            EXPECT_EQ(run.output.find("vantora: "), run.output.rfind("vantora: ")) << run.output;
            // A lost report does not undo the work: the clear has removed the file although its
            // status is 1.
            EXPECT_EQ(fs::exists(home.at(cache)), !command.removes);
        }
    }
}

// Two files of 2^63 - 1 bytes and one of 2 once added up to 0: the cache vanished from the scan
// and a clear found nothing to do.
TEST(VantoraHugeFiles, SizesPastTheLargestCountReadAsThatMuchOrMoreAndAreCleared) {
    // An empty path means that no folder able to hold such files was found.
    const std::string parent = testing::hugeFileParent();
    if (parent.empty()) GTEST_SKIP() << "no file system here takes files of 2^63 - 1 bytes";
    // 2^63 - 1 is the largest size a signed 64-bit file offset can express. Two such files make
    // 2^64 - 2, which still fits an unsigned count; the third file's 2 bytes reach 2^64, one past
    // kLargest.
    constexpr std::uint64_t kHuge = std::numeric_limits<std::int64_t>::max();
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    const testing::TempHome home(parent);
    home.makeDir("Applications/Adobe After Effects 2025");
    // The first element spells out std::pair so that the type of the list can be deduced; the
    // others are converted to it.
    for (const auto& [name, size] : {std::pair{"one.bin", kHuge}, {"two.bin", kHuge}, {"three.bin", 2}})
        home.makeFile(std::string("Library/Caches/Adobe/After Effects/25.0/") + name, size);

    const Outcome scan = vantora(home, "scan --json");
    ASSERT_EQ(scan.status, 0) << scan.output;
    // The sum stops at the largest count instead of wrapping round.
    EXPECT_EQ(nlohmann::json::parse(scan.output)["apps"][0]["cacheItems"][0]["size"], kLargest);
    // 2^64 bytes are 2^34 GB, or 17179869184. The sign in front says that the stopped count is
    // only a lower bound.
    EXPECT_TRUE(vantora(home, "scan").output.starts_with("\u2265 17179869184.00 GB cached\n"));

    const Outcome plan = vantora(home, "clear --all --dry-run --json");
    EXPECT_EQ(nlohmann::json::parse(plan.output)["totalBytes"], kLargest) << plan.output;

    const Outcome clear = vantora(home, "clear --all");
    EXPECT_EQ(clear.status, 0);
    EXPECT_EQ(clear.output, "Removed \u2265 17179869184.00 GB \u00b7 3 files\nVerified 0 B remaining\n");
    EXPECT_TRUE(fs::is_empty(home.at("Library/Caches/Adobe/After Effects")));
}

TEST_F(VantoraCommand, ExitStatusTellsUsageErrorsFromSuccess) {
    // An unknown application name is a usage error just like a bad option, while Audition, which
    // the fixture does not contain, is accepted and simply has nothing to clear.
    const struct {
        const char* arguments;
        int status;
    } cases[] = {
        {"clear --app Illustrator", 2},
        {"clear", 2},
        {"clear --all --shared", 2},
        {"frobnicate", 2},
        {"scan --watch --all", 2},
        {"clear --all --watch", 2},
        {"--version", 0},
        {"--help", 0},
        {"clear --app audition", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(vantora(home, c.arguments).status, c.status) << c.arguments;
}

TEST_F(VantoraCommand, AFileThatCannotBeRemovedIsNamedAndExitsWithOne) {
    // A process running as root passes mode checks, and the removal would then succeed.
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    // Deleting a file needs write permission on the folder that holds it, so the folder is made
    // read-only and not p.bin.
    home.setMode("Library/Caches/Adobe/Photoshop", 0555);
    const Outcome run = vantora(home, "clear --app Photoshop");
    EXPECT_EQ(run.status, 1);
    // The failure must be in the standard output, since vantora drops standard error.
    EXPECT_NE(run.output.find("p.bin: Permission denied"), std::string::npos) << run.output;
}

TEST_F(VantoraCommand, ReportsEachKindOfClearToTheBackendLikeThePanel) {
    // The cases share one home and must run in this order: the first two clear 5 MB each of the 12
    // MB, which leaves Photoshop's 2 MB for --all.
    const struct {
        const char* arguments;
        const char* action;
        const char* appName;
        std::uint64_t bytes;
    } cases[] = {
        {"clear --app ae", "purge_app", "After Effects", 5 * kMB},
        {"clear --shared", "purge_shared", "Shared Cache", 5 * kMB},
        {"clear --all", "purge_all", "All", 2 * kMB}, // what the first two left
    };
    for (const auto& c : cases) {
        // A new server for each case makes request 0 the one from this run. Its origin is known
        // only once it exists, so the settings are written after it, in the folder XDG_CONFIG_HOME
        // points to.
        testing::HttpTestServer server({200, R"({"value":null})"});
        home.writeFile(".config/vantora/settings.json",
                       R"({"backendBaseURL": ")" + server.origin() + R"(", "userId": "user-7"})");
        const Outcome run = vantora(home, c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments;
        // Without a request, at(0) below would throw, so the test ends here with the command's
        // name instead.
        ASSERT_TRUE(server.waitForRequests(1)) << c.arguments;
        const auto request = server.requests().at(0);
        EXPECT_EQ(request.target, "/api/mutation");
        const auto body = nlohmann::json::parse(request.body);
        EXPECT_EQ(body["path"], "history:logPurge");
        // Whole objects are compared, so a missing or additional argument fails too. The extra
        // parentheses keep the macro from splitting the braces at their commas.
        EXPECT_EQ(body["args"],
                  (nlohmann::json{
                      {"userId", "user-7"}, {"action", c.action}, {"appName", c.appName}, {"bytesCleared", c.bytes}}))
            << c.arguments;
    }
}

TEST_F(VantoraCommand, AReportThatFailsInAnyWayLeavesTheClearsResultAlone) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::optional<testing::ScriptedAnswer> answer; // a backend answering so; nothing: none listens
        std::optional<std::string> settings;           // in place of settings that name the backend
    };
    // The number 1e999 follows JSON's grammar but is beyond a double's range. The long answer is
    // nothing but opening brackets, so it is huge and also never becomes complete JSON.
    const Case cases[] = {
        {"connection refused", std::nullopt, std::nullopt},
        {"settings unreadable", std::nullopt, R"({"n": 1e999, "userId": "user-7"})"},
        {"answers 100 MB",
         testing::ScriptedAnswer{.status = 200, .body = std::string(100 * kMB, '['), .neverAnswer = false},
         std::nullopt},
        {"never answers", testing::ScriptedAnswer{.status = 200, .body = {}, .neverAnswer = true}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round's clear removed this file; without it there would be nothing to clear
        // and no 2.0 MB to report.
        home.makeFile("Library/Caches/Adobe/Photoshop/p.bin", 2 * kMB);
        const testing::RefusingPort refusing;
        std::optional<testing::HttpTestServer> server;
        if (c.answer) server.emplace(*c.answer);
        // With no scripted answer the settings point to a port that refuses connections. The
        // unreadable settings replace the whole text, so there the origin goes unused.
        const std::string origin = server ? server->origin() : refusing.origin();
        home.writeFile(".config/vantora/settings.json",
                       c.settings.value_or(R"({"backendBaseURL": ")" + origin + R"(", "userId": "user-7"})"));

        // A steady clock, so that a change of the system time during the run cannot distort the
        // measured wait.
        const auto start = std::chrono::steady_clock::now();
        const Outcome run = vantora(home, "clear --app Photoshop");
        const auto elapsed = std::chrono::steady_clock::now() - start;

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "Removed 2.0 MB \u00b7 1 file\nVerified 0 B remaining\n");
        if (server) {
            // Exactly one request also means that a bad answer or silence did not make the program
            // send the report again.
            EXPECT_EQ(server->requests().size(), 1u) << "the report was sent";
        }
        // The command waits a second for its report; only a wait without end exceeds this.
        EXPECT_LT(elapsed, 30s);
    }
}

// Names on Linux may hold any byte but '/' and NUL. The home folder itself gets a line break,
// a terminal escape and a byte that is not UTF-8, so every path printed carries them.
class VantoraOddNames : public ::testing::Test {
protected:
    void SetUp() override {
        home.makeDir(oddHome + "/Applications/Adobe After Effects 2025");
        // Four files of 1 MB, each with a different trouble: a byte that is not UTF-8, a line
        // break, a terminal escape, and a tab with a backslash.
        for (const char* name : {"bad\xff.bin", "line\nbreak.bin", "esc\x1b[31m.bin", "tab\tand\\.bin"})
            home.makeFile(oddHome + "/Library/Caches/Adobe/After Effects/25.0/" + name, kMB);
    }
    testing::TempHome home;
    // The space after \xfe ends the hex escape. As a member initializer, this is set before SetUp
    // uses it.
    const std::string oddHome = "odd\n\x1b[2J\xfe home";
};

TEST_F(VantoraOddNames, JsonReplacesBytesThatAreNotUtf8AndKeepsTheExitStatus) {
    const Outcome scan = vantora(home, "scan --json", oddHome);
    ASSERT_EQ(scan.status, 0) << scan.output;
    const auto item = nlohmann::json::parse(scan.output)["apps"][0]["cacheItems"][0];
    // Parsing gives back the real line break and escape character; only the byte 0xfe is lost to
    // U+FFFD. The path in the JSON therefore no longer names the folder on disk.
    EXPECT_EQ(item["path"], home.path() + "/odd\n\x1b[2J\ufffd home/Library/Caches/Adobe/After Effects");
    EXPECT_EQ(item["size"], 4 * kMB);

    const Outcome plan = vantora(home, "clear --app ae --dry-run --json", oddHome);
    ASSERT_EQ(plan.status, 0) << plan.output;
    EXPECT_EQ(nlohmann::json::parse(plan.output)["totalFiles"], 4u);

    const Outcome clear = vantora(home, "clear --app ae --json", oddHome);
    ASSERT_EQ(clear.status, 0) << clear.output;
    const auto progress = nlohmann::json::parse(clear.output)["progress"];
    EXPECT_EQ(progress["removedFiles"], 4u);
    EXPECT_EQ(progress["remainingBytes"], 0u);
    // Built from the raw bytes, because the path read from the JSON would not lead to this folder.
    const std::string root = home.at(oddHome + "/Library/Caches/Adobe/After Effects");
    EXPECT_TRUE(fs::is_directory(root) && fs::is_empty(root));
}

TEST_F(VantoraOddNames, TablesShowOddBytesAsEscapesInsideTheirLine) {
    // Neither command removes anything, so both see the same files.
    for (const char* arguments : {"scan", "clear --app ae --dry-run"}) {
        SCOPED_TRACE(arguments);
        const Outcome run = vantora(home, arguments, oddHome);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(isValidUtf8(run.output)) << run.output;
        // The parameter is unsigned char because a plain char may be signed, and the bytes of
        // UTF-8 characters would then be negative and counted as control characters.
        EXPECT_FALSE(std::ranges::any_of(run.output, [](unsigned char c) { return c < 0x20 && c != '\n'; }))
            << run.output;
        // The line break at the end shows that the path closes its row, with nothing cut off or
        // wrapped by the odd bytes.
        EXPECT_NE(run.output.find("/odd\\n\\x1b[2J\\xfe home/Library/Caches/Adobe/After Effects\n"), std::string::npos)
            << run.output;
    }
}

// A file that a running program holds open stays; the result counts it as left and says how
// many, JSON names the count, and standard error names each such file the way other paths are
// printed.
TEST_F(VantoraOddNames, AFileHeldOpenByAProgramStaysAndIsNamed) {
    const std::string cache = oddHome + "/Library/Caches/Adobe/After Effects/25.0/";
    const std::string held = home.at(cache + "line\nbreak.bin");
    // Standard error goes to a folder of its own, so the file that collects it is not part of the
    // home being cleared.
    const testing::TempHome errors;
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        // Restores what the first round cleared. The held file is not made again, since surviving
        // that round is part of the test.
        for (const char* name : {"bad\xff.bin", "esc\x1b[31m.bin", "tab\tand\\.bin"}) home.makeFile(cache + name, kMB);
        // Must live until the program has run: the file counts as in use only while the child
        // holds it open. Each round starts its own child.
        const ChildHoldingFile program(held);
        ASSERT_TRUE(program.started());

        const Outcome run = vantoraRedirected(home, json ? "clear --app ae --json" : "clear --app ae",
                                              "2>'" + errors.at("stderr") + "'", oddHome);

        // A file kept because it is in use is no failure: the status stays 0 and, in JSON,
        // purgeErrors stays empty.
        ASSERT_EQ(run.status, 0) << run.output;
        if (json) {
            const auto result = nlohmann::json::parse(run.output);
            EXPECT_EQ(result["progress"]["inUseFiles"], 1);
            // Of the 4 MB, three files of 1 MB go and the held one remains.
            EXPECT_EQ(result["progress"]["remainingBytes"], kMB);
            EXPECT_TRUE(result["purgeErrors"].empty());
        } else {
            EXPECT_EQ(run.output,
                      "Removed 3.0 MB \u00b7 3 files\nVerified 1.0 MB remaining \u00b7 1 file in use kept\n");
        }
        const std::string printed =
            home.path() + "/odd\\n\\x1b[2J\\xfe home/Library/Caches/Adobe/After Effects/25.0/line\\nbreak.bin";
        std::ifstream stream(errors.at("stderr"));
        const std::string standardError{std::istreambuf_iterator<char>(stream), {}};
        // The line breaks on both sides require a complete line that is not the first one on
        // standard error.
        EXPECT_NE(standardError.find("\nvantora: in use, left in place: " + printed + "\n"), std::string::npos)
            << standardError;
        EXPECT_TRUE(fs::exists(held));
        std::vector<std::string> left;
        // Walks all caches of the odd home and collects files only, so folders left behind do not
        // matter here.
        for (const auto& entry : fs::recursive_directory_iterator(home.at(oddHome + "/Library/Caches")))
            if (entry.is_regular_file()) left.push_back(entry.path().string());
        EXPECT_EQ(left, std::vector<std::string>{held}) << "the rest is cleared";
    }
}

} // namespace
} // namespace vantora
