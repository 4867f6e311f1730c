/*
 * Runs one clear from the command line and turns its outcome into text or JSON plus an exit
 * status. The session first finds the cache folders, then the command is matched to a target and a
 * job in the published state. A dry run stops at the plan and prints it; otherwise the session's
 * loop runs the clear while published changes redraw the progress. Progress, warnings and files in
 * use go to stderr, so the StandardOutput carries only the result. The exit status is 2 for an
 * unknown application name, 1 when problems were met and 0 otherwise.
 */
#include "cli/clear_command.h"

#include "backend/purge_history_channel.h"
#include "cli/clear_progress_line.h"
#include "cli/headless_session.h"
#include "cli/printable_text.h"
#include "inventory/cache_records.h"
#include "model/clear_target.h"
#include "size_text/cache_size_text.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace vantora {
namespace {

// The command's target as listed now; nothing for an application that is not listed.
std::optional<ClearTarget> clearTargetOf(const ClearCommand& command, const PublishedState& state) {
    switch (command.target) {
    case ClearCommand::Target::app: return ClearTarget::applicationNamed(state, command.appName);
    case ClearCommand::Target::shared: return ClearTarget::sharedCaches();
    case ClearCommand::Target::all: return ClearTarget::everything();
    }
    // Reached only by a value outside the enumerators; it counts as no target, so nothing is
    // cleared.
    return std::nullopt;
}

// What "nothing to clear for ..." names.
std::string targetText(const ClearCommand& command, const std::optional<ClearJob>& job) {
    switch (command.target) {
    case ClearCommand::Target::app: return job ? job->title : command.appName;
    case ClearCommand::Target::shared: return "the shared caches";
    case ClearCommand::Target::all: return "any application";
    }
    return command.appName;
}

// Redraws the progress line in place on a terminal; elsewhere writes each new line once.
class ProgressPrinter {
public:
    // Asks about stderr because the line is written there: stdout may be piped while progress is
    // still redrawn on the terminal.
    ProgressPrinter() : inPlace_(::isatty(STDERR_FILENO) == 1) {}
    void show(const CleanupProgress& progress) {
        if (progress.phase == CleanupPhase::idle) return;
        const std::string line = terminalText(clearProgressLine(progress));
        // Changes that leave the text the same print nothing, so a log gets no repeated lines.
        if (line == last_) return;
        last_ = line;
        // Returns to the first column and erases the old line, so a shorter text leaves no rest of
        // a longer one; without a newline the next call overwrites it.
        if (inPlace_)
            std::fprintf(stderr, "\r\033[K%s", line.c_str());
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    // Erases the last progress line, so that what is printed next starts on an empty line. Off a
    // terminal each line already ended with a newline.
    void end() {
        if (inPlace_ && !last_.empty()) std::fprintf(stderr, "\r\033[K");
    }

private:
    bool inPlace_;
    // The line shown last; empty until the first one, which tells `end` that there is nothing to
    // erase.
    std::string last_;
};

nlohmann::json progressJson(const CleanupProgress& progress) {
    return {{"phase", rawValue(progress.phase)},
            {"targetName", progress.targetName},
            {"currentPath", progress.currentPath},
            {"totalBytes", progress.totalBytes},
            {"removedBytes", progress.removedBytes},
            {"remainingBytes", progress.remainingBytes ? nlohmann::json(*progress.remainingBytes) : nullptr},
            {"totalFiles", progress.totalFiles},
            {"removedFiles", progress.removedFiles},
            {"inUseFiles", progress.inUseFiles},
            {"checkedFiles", progress.checkedFiles},
            {"checkedBytes", progress.checkedBytes},
            {"elapsedSeconds", progress.elapsedSeconds}};
}

// One line of the dry run's table.
std::string planLine(const ClearPreview::Item& item) {
    // The widths are minimums: a count of 20 digits makes 42 characters with a size text of up to
    // 12, still within the buffer, and snprintf cuts off whatever is longer.
    char counts[64];
    std::snprintf(counts, sizeof counts, " %12s %8zu files  ", CacheSizeText::description(item.bytes).c_str(),
                  item.files);
    std::string line = terminalText(item.name);
    // Pads by bytes: a name of 10 gets 20 spaces, one of 30 or more none, and the space that
    // begins `counts` still parts the columns.
    if (line.size() < 30) line.append(30 - line.size(), ' ');
    return line + counts + terminalText(item.path) + "\n";
}

int printDryRun(const ClearPreview& preview, bool json, StandardOutput& output) {
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : preview.items)
            list.push_back({{"name", item.name},
                            {"path", item.path},
                            {"bytes", item.bytes},
                            {"files", item.files},
                            {"errors", item.errors}});
        output.write(
            jsonText({{"items", list}, {"totalBytes", preview.totalBytes}, {"totalFiles", preview.totalFiles}}));
    } else {
        std::string table;
        for (const auto& item : preview.items) {
            table += planLine(item);
            for (const auto& error : item.errors) table += "    " + terminalText(error) + "\n";
        }
        output.write(table + "Would remove " + CacheSizeText::description(preview.totalBytes) + " in " +
                     std::to_string(preview.totalFiles) + " files\n");
    }
    return preview.hasProblems() ? 1 : 0;
}

} // namespace

int runClearCommand(HeadlessSession& session, const ClearCommand& command, StandardOutput& output) {
    if (command.target == ClearCommand::Target::app && !isSupportedAppName(command.appName)) {
        std::fprintf(stderr, "vantora: unknown application: %s\n", terminalText(command.appName).c_str());
        return 2;
    }
    // The clear measures every folder it clears; the scan before it only has to find them.
    session.discoverOnce();
    CacheManager& manager = session.manager();
    // A reference, so the reads after the run below see what the clear published.
    const PublishedState& state = manager.state();

    const std::optional<ClearTarget> target = clearTargetOf(command, state);
    const std::optional<ClearJob> job = target ? resolveClearTarget(state, *target) : std::nullopt;
    for (const auto& listed : state.apps) {
        // The shared caches serve several applications, so any running one may be using them.
        const bool targeted =
            target && (target->kind != ClearTarget::Kind::application || listed.shortName == target->appShortName);
        if (targeted && listed.isRunning)
            std::fprintf(stderr, "vantora: warning: %s is running; it may still be using its caches\n",
                         listed.appName.c_str());
    }
    // Returns before anything can start a clear; without a job an empty list is previewed.
    if (command.dryRun)
        return printDryRun(session.previewClear(job ? job->items : std::vector<CacheItem>{}), command.json, output);

    // The clear is reported exactly as the panel reports it; the report never decides the
    // exit status.
    PurgeHistoryChannel purgeHistory(session.mainQueue(), readSettings(settingsFilePath(), std::cerr));
    ProgressPrinter printer;
    bool started = false;
    session.run(
        [&] {
            // Without a target nothing starts, and `started` stays false to select the answer
            // below.
            if (!target) return;
            started = startClear(manager, *target,
                                 [&](std::uint64_t bytes, std::string_view action, const std::string& appName) {
                                     purgeHistory.reportPurge(bytes, action, appName);
                                 });
        },
        [&] { return !state.isClearing; }, [&] { printer.show(state.cleanupProgress); });
    // Before the lines below, which would otherwise be appended to the progress line on a
    // terminal.
    printer.end();
    for (const auto& path : state.filesInUse)
        std::fprintf(stderr, "vantora: in use, left in place: %s\n", terminalText(path).c_str());
    purgeHistory.waitBeforeExit();

    if (!started) {
        const std::string what = targetText(command, job);
        // The same three keys as after a finished clear, so a reader of the JSON needs only one
        // form.
        if (command.json)
            output.write(jsonText({{"progress", progressJson(state.cleanupProgress)},
                                   {"lastResult", ""},
                                   {"purgeErrors", nlohmann::json::array()}}));
        else
            output.write("Nothing to clear for " + terminalText(what) + ".\n");
        return 0;
    }
    // The result is the program's own two-line text; only the problems quote names.
    std::string result = state.lastResult + "\n";
    for (const auto& problem : state.purgeErrors) result += "    " + terminalText(problem) + "\n";
    // Handed over before the write, and as plain text even when JSON is asked for.
    output.keepOnFailure(result);
    if (command.json)
        output.write(jsonText({{"progress", progressJson(state.cleanupProgress)},
                               {"lastResult", state.lastResult},
                               {"purgeErrors", state.purgeErrors}}));
    else
        output.write(result);
    // Only `purgeErrors` is asked here; the list of files in use does not enter into the status.
    return state.purgeErrors.empty() ? 0 : 1;
}

} // namespace vantora
