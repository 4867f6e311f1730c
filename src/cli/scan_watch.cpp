#include "cli/scan_watch.h"

#include "cli/headless_session.h"
#include "cli/scan_report.h"
#include "inventory/cache_records.h"

#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vantora {
namespace {

// The parts of a published state that the output shows, kept so that a state that shows the same
// is known without writing out thousands of folders again. The table leaves out the memory figures.
class ShownState {
public:
    ShownState(const PublishedState& state, bool withMemory)
        : apps_(state.apps), sharedCaches_(state.sharedCaches), scanWarnings_(state.scanWarnings),
          withMemory_(withMemory), systemMemory_(state.systemMemory), totalRAMGB_(state.totalRAMGB) {}

    bool showsTheSameAs(const PublishedState& state) const {
        return state.apps == apps_ && state.sharedCaches == sharedCaches_ && state.scanWarnings == scanWarnings_ &&
               (!withMemory_ || (state.systemMemory == systemMemory_ && state.totalRAMGB == totalRAMGB_));
    }

private:
    std::vector<AdobeApp> apps_;
    std::vector<CacheItem> sharedCaches_;
    std::vector<std::string> scanWarnings_;
    bool withMemory_;
    SystemMemoryInfo systemMemory_;
    double totalRAMGB_;
};

} // namespace

int runScanWatch(bool json, StandardOutput& output) {
    HeadlessSession session(HeadlessSession::TerminationSignals::endRun);
    output.giveUpWhenReadable(session.terminationNotice());
    CacheManager& manager = session.manager();
    const bool colour = !json && ::isatty(STDOUT_FILENO) == 1;
    std::optional<ShownState> shownState;
    std::string shown;

    const auto showChange = [&] {
        // Each refresh publishes something: a reader that went away is noticed even when the
        // caches stay as they are and nothing is written.
        if (output.readerIsGone()) return;
        const PublishedState& state = manager.state();
        if (!state.hasCompletedScan) return;
        if (shownState && shownState->showsTheSameAs(state)) return;
        shownState.emplace(state, json);
        std::string text = json ? scanJson(state, JsonWriter::Layout::oneLine) : scanTable(state, colour);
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
