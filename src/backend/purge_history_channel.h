#pragma once

#include "backend/convex_client.h"
#include "backend/purge_reporter.h"
#include "backend/settings.h"
#include "platform/main_queue.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>

namespace vantora {

// How long a program that is about to exit waits for the report of a clear that has just ended.
// A person who quits waits through it, and a report that a working network carries is on its way
// well within a second; one that takes longer is given up, as any report may be.
inline constexpr std::chrono::seconds kReportGrace{1};

// The purge-history reports of one program run, tray or command line: its own backend client on
// the main queue and a reporter with the settings read at start. Called on the main queue.
class PurgeHistoryChannel {
public:
    PurgeHistoryChannel(MainQueue& mainQueue, Settings settings)
        : client_(mainQueue), reporter_(client_, std::move(settings)) {}

    // Reports a finished clear as PurgeReporter::reportPurge does.
    void reportPurge(std::uint64_t bytes, std::string_view action, std::string_view appName) {
        reporter_.reportPurge(bytes, action, appName);
    }

    // For a program about to exit, after its last clear has ended: waits up to kReportGrace for
    // the reports in flight; what is still running then is abandoned with the channel.
    void waitBeforeExit() { client_.waitForIdle(kReportGrace); }

private:
    ConvexClient client_;
    PurgeReporter reporter_;
};

} // namespace vantora
