/*
 * Turns the program's arguments into either a command or a message about wrong usage. The first
 * argument picks the command and the rest go to that command's own parser, which stops at the
 * first option it cannot accept. Nothing is printed or run here; the caller gets the variant and
 * acts on it.
 */
#include "cli/command_line.h"

#include "cli/printable_text.h"

namespace vantora {
namespace {

// Shared by two places: `--watch` given to clear, and `--watch` given without a command.
constexpr const char* kWatchOnlyWithScan = "--watch works only with scan: vantora scan --watch [--json]";

std::variant<Command, UsageError> parseScan(const std::vector<std::string>& options) {
    ScanCommand command;
    // Options may come in any order, and repeating one changes nothing.
    for (const auto& option : options) {
        if (option == "--json")
            command.json = true;
        else if (option == "--watch")
            command.watch = true;
        else
            return UsageError{"unknown option for scan: " + terminalText(option)};
    }
    return Command{command};
}

std::variant<Command, UsageError> parseClear(const std::vector<std::string>& options) {
    ClearCommand command;
    // Counts target options rather than distinct targets, so `--all --all` is refused just like
    // `--app ae --all`.
    int targets = 0;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& option = options[i];
        if (option == "--app") {
            // Keeps the `++i` below inside the list when `--app` is the last argument.
            if (i + 1 == options.size()) return UsageError{"--app needs an application name"};
            command.target = ClearCommand::Target::app;
            // The next argument is taken as the name whatever it looks like, and the extra step
            // keeps the loop from reading it as an option.
            command.appName = options[++i];
            ++targets;
        } else if (option == "--shared") {
            command.target = ClearCommand::Target::shared;
            ++targets;
        } else if (option == "--all") {
            command.target = ClearCommand::Target::all;
            ++targets;
        } else if (option == "--dry-run") {
            command.dryRun = true;
        } else if (option == "--json") {
            command.json = true;
        } else if (option == "--watch") {
            return UsageError{kWatchOnlyWithScan};
        } else {
            return UsageError{"unknown option for clear: " + terminalText(option)};
        }
    }
    // Tested after the loop, so a wrong option is reported ahead of a missing or second target.
    if (targets == 0) return UsageError{"clear needs a target: --app NAME, --shared or --all"};
    if (targets > 1) return UsageError{"clear takes one target: --app NAME, --shared or --all"};
    return Command{command};
}

} // namespace

std::variant<Command, UsageError> parseCommandLine(const std::vector<std::string>& arguments) {
    // Must come first, since `front()` needs at least one argument. The list starts with the
    // command, not with the program's name.
    if (arguments.empty()) return Command{TrayCommand{}};
    const std::string& first = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // Help and version ignore whatever follows them.
    if (first == "--help" || first == "-h" || first == "help") return Command{HelpCommand{}};
    if (first == "--version") return Command{VersionCommand{}};
    if (first == "scan") return parseScan(rest);
    if (first == "clear") return parseClear(rest);
    if (first == "--watch") return UsageError{kWatchOnlyWithScan};
    // The leading dash only chooses the wording; both cases are usage errors.
    return UsageError{first.starts_with("-") ? "unknown option: " + terminalText(first)
                                             : "unknown command: " + terminalText(first)};
}

std::string usageText() {
    // The text brings its own line breaks, the last one included.
    return "usage: vantora                      start the tray application\n"
           "       vantora scan [--json]        measure the Adobe caches of this user\n"
           "       vantora scan --watch [--json]\n"
           "                                    measure them again and again, printing each change,\n"
           "                                    one JSON object a line with --json, until interrupted\n"
           "       vantora clear (--app NAME | --shared | --all) [--dry-run] [--json]\n"
           "                                    clear one application's caches, the shared caches or all\n"
           "       vantora --help | --version\n"
           "\n"
           "NAME is an application's name or short name, in any letter case: \"After Effects\", ae,\n"
           "\"Premiere Pro\", pr, Photoshop, ps, \"Media Encoder\", me, Audition, au, InDesign, id.\n";
}

} // namespace vantora
