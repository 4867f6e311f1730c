/*
 * Turns a finished clear into one backend call. `reportPurge` drops clears with nothing to report
 * or no user, then `logPurge` drops those without a backend address, both silently.
 */
#include "purge_reporter.h"

namespace vantora {

PurgeReporter::PurgeReporter(ConvexClient& client, Settings settings)
    : client_(client), settings_(std::move(settings)) {}

void PurgeReporter::logPurge(const std::string& userId, std::string_view action, std::string_view appName,
                             std::uint64_t bytesCleared) {
    if (!settings_.backendBaseURL) return;
    nlohmann::json::object_t args{
        {"userId", userId}, {"action", action}, {"appName", appName}, {"bytesCleared", bytesCleared}};
    // The path starts with a slash, so the base must not end in one. EmptyResponse lets any
    // returned value pass undecoded.
    client_.performRequest<EmptyResponse>(*settings_.backendBaseURL + "/api/mutation", "history:logPurge", args,
                                          [](const ConvexResult<EmptyResponse>&) {});
}

void PurgeReporter::reportPurge(std::uint64_t bytes, std::string_view action, std::string_view appName) {
    if (bytes == 0 || !settings_.userId) return;
    logPurge(*settings_.userId, action, appName, bytes);
}

} // namespace vantora
