#include "cli/scan_watch.h"

#include "cli/headless_session.h"
#include "cli/scan_report.h"
#include "inventory/cache_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vantora {
namespace {

// The parts of a published state that the output shows, kept so that a state that shows the same
// is known without writing out thousands of folders again, and, while the findings keep their
// revision, without comparing them either. The table leaves out the memory figures.
class ShownState {
public:
    explicit ShownState(bool withMemory) : withMemory_(withMemory) {}

    // Takes in what `state` shows; false when that is what was shown already.
    bool takeIn(const PublishedState& state) {
        bool changed = false;
        if (!findingsRevision_ || state.findingsRevision != *findingsRevision_) {
            findingsRevision_ = state.findingsRevision;
            if (state.apps != apps_ || state.sharedCaches != sharedCaches_ || state.scanWarnings != scanWarnings_) {
                apps_ = state.apps;
                sharedCaches_ = state.sharedCaches;
                scanWarnings_ = state.scanWarnings;
                changed = true;
            }
        }
        // The same findings: only whether the applications run, and their memory, may differ.
        for (std::size_t app = 0; app < apps_.size(); ++app) {
            AdobeApp& shown = apps_[app];
            const AdobeApp& now = state.apps[app];
            if (now.isRunning == shown.isRunning && now.liveRAMBytes == shown.liveRAMBytes) continue;
            shown.isRunning = now.isRunning;
            shown.liveRAMBytes = now.liveRAMBytes;
            changed = true;
        }
        if (withMemory_ && (state.systemMemory != systemMemory_ || state.totalRAMGB != totalRAMGB_)) {
            systemMemory_ = state.systemMemory;
            totalRAMGB_ = state.totalRAMGB;
            changed = true;
        }
        return changed;
    }

private:
    std::optional<std::uint64_t> findingsRevision_;
    std::vector<AdobeApp> apps_;
    std::vector<CacheItem> sharedCaches_;
    std::vector<std::string> scanWarnings_;
    bool withMemory_;
    SystemMemoryInfo systemMemory_;
    double totalRAMGB_ = 0.0;
};

} // namespace

int runScanWatch(bool json, StandardOutput& output) {
    HeadlessSession session(HeadlessSession::TerminationSignals::endRun);
    output.giveUpWhenReadable(session.terminationNotice());
    CacheManager& manager = session.manager();
    const bool colour = !json && ::isatty(STDOUT_FILENO) == 1;
    ShownState shownState(json);
    CacheItemsJson itemLists;
    std::string shown;

    const auto showChange = [&] {
        // Each refresh publishes something: a reader that went away is noticed even when the
        // caches stay as they are and nothing is written.
        if (output.readerIsGone()) return;
        const PublishedState& state = manager.state();
        if (!state.hasCompletedScan) return;
        if (!shownState.takeIn(state) && !shown.empty()) return;
        std::string text = json ? scanJson(state, JsonWriter::Layout::oneLine, &itemLists) : scanTable(state, colour);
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
