#include "cli/clear_command.h"
#include "cli/command_line.h"
#include "cli/headless_session.h"
#include "cli/printable_text.h"
#include "cli/scan_report.h"
#include "cli/scan_watch.h"
#include "vantora_version.h"

#include <cstdio>
#include <unistd.h>

#ifdef VANTORA_WITH_GUI
#include "shell/tray_application.h"
#endif

namespace {

using namespace vantora;

int runScan(const ScanCommand& command) {
    if (command.watch) return runScanWatch(command.json);
    HeadlessSession session;
    session.scanOnce();
    const PublishedState& state = session.manager().state();
    const std::string output =
        command.json ? jsonText(scanJson(state)) : scanTable(state, ::isatty(STDOUT_FILENO) == 1);
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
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
    const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "vantora: %s\n\n%s", error->message.c_str(), usageText().c_str());
        return 2;
    }
    const Command& command = std::get<Command>(parsed);
    if (std::holds_alternative<HelpCommand>(command)) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (std::holds_alternative<VersionCommand>(command)) {
        std::printf("vantora %s\n", kVersion);
        return 0;
    }
    if (const auto* scan = std::get_if<ScanCommand>(&command)) return runScan(*scan);
    if (const auto* clear = std::get_if<ClearCommand>(&command)) {
        HeadlessSession session;
        return runClearCommand(session, *clear);
    }
    return runTray(argc, argv);
}
