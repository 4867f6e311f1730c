#include "cli/scan_watch.h"

#include "cli/headless_session.h"
#include "cli/printable_text.h"
#include "cli/scan_report.h"

#include <string>
#include <unistd.h>

namespace vantora {

int runScanWatch(bool json, StandardOutput& output) {
    HeadlessSession session(HeadlessSession::TerminationSignals::endRun);
    output.giveUpWhenReadable(session.terminationNotice());
    CacheManager& manager = session.manager();
    const bool colour = !json && ::isatty(STDOUT_FILENO) == 1;
    std::string shown;

    const auto showChange = [&] {
        // Each refresh publishes something: a reader that went away is noticed even when the
        // caches stay as they are and nothing is written.
        if (output.readerIsGone()) return;
        const PublishedState& state = manager.state();
        if (!state.hasCompletedScan) return;
        std::string text = json ? jsonLine(scanJson(state)) : scanTable(state, colour);
        if (text == shown) return;
        // A blank line between tables; JSON objects are one a line already.
        output.write(json || shown.empty() ? text : "\n" + text);
        shown = std::move(text);
    };
    session.run([&] { manager.startRefreshing(); }, [&] { return output.failure().has_value(); }, showChange);
    manager.stopRefreshing();
    return 0;
}

} // namespace vantora
