#include "cli/scan_watch.h"

#include "cli/headless_session.h"
#include "cli/printable_text.h"
#include "cli/scan_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

namespace vantora {

int runScanWatch(bool json) {
    HeadlessSession session(HeadlessSession::TerminationSignals::endRun);
    CacheManager& manager = session.manager();
    const bool colour = !json && ::isatty(STDOUT_FILENO) == 1;
    std::string shown;
    std::optional<int> writeError;

    const auto showChange = [&] {
        const PublishedState& state = manager.state();
        if (!state.hasCompletedScan) return;
        std::string text = json ? jsonLine(scanJson(state)) : scanTable(state, colour);
        if (text == shown) return;
        // A blank line between tables; JSON objects are one a line already.
        const std::string output = json || shown.empty() ? text : "\n" + text;
        if (std::fwrite(output.data(), 1, output.size(), stdout) != output.size() || std::fflush(stdout) != 0)
            writeError = errno;
        shown = std::move(text);
    };
    session.run([&] { manager.startRefreshing(); }, [&] { return writeError.has_value(); }, showChange);
    manager.stopRefreshing();

    if (writeError) {
        std::fprintf(stderr, "vantora: cannot write the scan: %s\n", std::strerror(*writeError));
        return 1;
    }
    return 0;
}

} // namespace vantora
