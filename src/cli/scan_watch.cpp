#include "cli/scan_watch.h"

#include "cli/headless_session.h"
#include "cli/scan_report.h"
#include "model/scan_task.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vantora {
namespace {

// What the output last showed, as far as telling a change needs, so that a state that shows the
// same is known without going through thousands of folders: the findings by their revision (the
// text is compared before it is written, so findings that changed back write nothing), whether
// each application runs and its memory, and the memory figures, which the table leaves out.
class ShownState {
public:
    explicit ShownState(bool withMemory) : withMemory_(withMemory) {}

    // Takes in what `state` shows; false when that is what was shown already.
    bool takeIn(const PublishedState& state) {
        bool changed = false;
        if (state.findingsRevision != findingsRevision_) {
            findingsRevision_ = state.findingsRevision;
            changed = true;
        }
        std::vector<AppActivity> activity;
        for (const AdobeApp& app : state.apps) activity.push_back({app.isRunning, app.liveRAMBytes});
        if (activity != activity_) {
            activity_ = std::move(activity);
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
    bool withMemory_;
    std::optional<std::uint64_t> findingsRevision_;
    std::vector<AppActivity> activity_;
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
