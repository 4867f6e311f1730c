#pragma once

#include "backend/convex_client.h"
#include "backend/purge_actions.h"
#include "backend/settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantora {

// Tells the backend about finished clears, as purge history. Fire and forget: nothing waits
// for a report, its outcome is dropped, and it is never retried. Called on the main queue;
// the client must outlive the reporter.
class PurgeReporter {
public:
    PurgeReporter(ConvexClient& client, Settings settings);

    // Sends one "history:logPurge" call to the backend origin plus "/api/mutation"; nothing
    // when there is no (accepted) backend address.
    void logPurge(const std::string& userId, std::string_view action, std::string_view appName,
                  std::uint64_t bytesCleared);

    // The step after a clear: reports it under the stored user identifier, unless the clear
    // removed nothing or there is no identifier.
    void reportPurge(std::uint64_t bytes, std::string_view action, std::string_view appName);

private:
    ConvexClient& client_;
    Settings settings_;
};

} // namespace vantora
