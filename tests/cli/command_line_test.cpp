/*
 * Checks how parseCommandLine turns the arguments after the program's name into either a Command
 * or a UsageError. Command is itself a variant, so an accepted line takes two std::get calls to
 * reach the struct that holds the options; each throws when another alternative is held, which
 * fails the test. The first test reads accepted lines, the second pins the exact text of refusals.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(CommandLine, ReadsEveryCommandAndOption) {
    using Args = std::vector<std::string>;
    EXPECT_TRUE(std::holds_alternative<TrayCommand>(std::get<Command>(parseCommandLine({}))));
    EXPECT_TRUE(std::holds_alternative<HelpCommand>(std::get<Command>(parseCommandLine(Args{"--help"}))));
    EXPECT_TRUE(std::holds_alternative<VersionCommand>(std::get<Command>(parseCommandLine(Args{"--version"}))));
    EXPECT_TRUE(std::get<ScanCommand>(std::get<Command>(parseCommandLine(Args{"scan", "--json"}))).json);
    // Both orders must set both flags; the last argument in the failure text tells which order
    // broke.
    for (const Args& arguments : {Args{"scan", "--watch", "--json"}, Args{"scan", "--json", "--watch"}}) {
        const auto watch = std::get<ScanCommand>(std::get<Command>(parseCommandLine(arguments)));
        EXPECT_TRUE(watch.watch && watch.json) << arguments.back();
    }
    EXPECT_FALSE(std::get<ScanCommand>(std::get<Command>(parseCommandLine(Args{"scan", "--watch"}))).json);

    // The name is one argument, kept with its space, and the options after it are still read as
    // options.
    const auto clear = std::get<ClearCommand>(
        std::get<Command>(parseCommandLine(Args{"clear", "--app", "After Effects", "--dry-run", "--json"})));
    EXPECT_EQ(clear.target, ClearCommand::Target::app);
    EXPECT_EQ(clear.appName, "After Effects");
    EXPECT_TRUE(clear.dryRun);
    EXPECT_TRUE(clear.json);
    EXPECT_EQ(std::get<ClearCommand>(std::get<Command>(parseCommandLine(Args{"clear", "--shared"}))).target,
              ClearCommand::Target::shared);
}

TEST(CommandLine, RefusesWhatItDoesNotKnowWithAReason) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"purge"}, "unknown command: purge"},
        {{"--verbose"}, "unknown option: --verbose"},
        {{"scan", "--all"}, "unknown option for scan: --all"},
        {{"clear"}, "clear needs a target: --app NAME, --shared or --all"},
        {{"clear", "--all", "--shared"}, "clear takes one target: --app NAME, --shared or --all"},
        {{"clear", "--app"}, "--app needs an application name"},
        {{"clear", "--all", "--force"}, "unknown option for clear: --force"},
        {{"clear", "--all", "--watch"}, "--watch works only with scan: vantora scan --watch [--json]"},
        {{"--watch"}, "--watch works only with scan: vantora scan --watch [--json]"},
        {{"scan", "--watch", "--dry-run"}, "unknown option for scan: --dry-run"},
        // What was typed is quoted as names are: escapes cannot clear the screen or recolour it.
        {{"--\x1b[2J\xff"}, "unknown option: --\\x1b[2J\\xff"},
        {{"wipe\n\x9b"}, "unknown command: wipe\\n\\x9b"},
        {{"scan", "--\x1b]0;title\x07"}, "unknown option for scan: --\\x1b]0;title\\x07"},
        {{"clear", "--all", "--\u009b31m"}, "unknown option for clear: --\\u009b31m"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto parsed = parseCommandLine(arguments);
        // Stops at the first line wrongly accepted, since std::get below would throw on a Command.
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << message;
        EXPECT_EQ(std::get<UsageError>(parsed).message, message);
    }
}

} // namespace
} // namespace vantora
