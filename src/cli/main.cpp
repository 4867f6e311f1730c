/*
 * Parses the command line and runs the one command it names. A usage error ends with status 2
 * before any command starts, and the tray branches off before the output is set up. The remaining
 * commands share one StandardOutput, and closing it decides the final exit status.
 */
#include "cli/clear_command.h"
#include "cli/command_line.h"
#include "cli/headless_session.h"
#include "cli/scan_report.h"
#include "cli/scan_watch.h"
#include "cli/standard_output.h"
#include "vantora_version.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

#ifdef VANTORA_WITH_GUI
#include "shell/tray_application.h"
#endif

namespace {

using namespace vantora;

int runScanCommand(const ScanCommand& command, StandardOutput& output) {
    // Watching comes first because it makes a session of its own, so the one below serves a single
    // scan.
    if (command.watch) return runScanWatch(command.json, output);
    HeadlessSession session;
    session.scanOnce();
    const PublishedState& state = session.manager().state();
    // Colour goes only to a terminal, so a table sent to a file or pipe holds no colour codes.
    output.write(command.json ? scanJson(state, JsonWriter::Layout::indented)
                              : scanTable(state, ::isatty(STDOUT_FILENO) == 1));
    return 0;
}

// A command that writes to standard output; its exit status before the output is closed.
int runWriting(const Command& command, StandardOutput& output) {
    if (std::holds_alternative<HelpCommand>(command)) {
        output.write(usageText());
        return 0;
    }
    if (std::holds_alternative<VersionCommand>(command)) {
        output.write(std::string("vantora ") + kVersion + "\n");
        return 0;
    }
    if (const auto* scan = std::get_if<ScanCommand>(&command)) return runScanCommand(*scan, output);
    // Help and version have returned by now and need no session. std::get throws on any
    // alternative but ClearCommand, so a new command needs its branch above this line.
    HeadlessSession session;
    return runClearCommand(session, std::get<ClearCommand>(command), output);
}

int runTray([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef VANTORA_WITH_GUI
    return runTrayApplication(argc, argv);
#else
    std::fputs("vantora: built without the tray application; try `vantora scan`.\n\n", stderr);
    std::fputs(usageText().c_str(), stderr);
    return 2;
#endif
}

} // namespace

int main(int argc, char** argv) {
    occupyClosedStandardDescriptors();
    const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "vantora: %s\n\n%s", error->message.c_str(), usageText().c_str());
        return 2;
    }
    const Command& command = std::get<Command>(parsed);
    // Leaves before SIGPIPE is ignored, so the tray application keeps the signal handling the
    // process started with.
    if (std::holds_alternative<TrayCommand>(command)) return runTray(argc, argv);
    // A reader that went away is a failed write like any other, reported and exit status 1.
    std::signal(SIGPIPE, SIG_IGN);
    StandardOutput output;
    const int status = runWriting(command, output);
    return output.close(status);
}
