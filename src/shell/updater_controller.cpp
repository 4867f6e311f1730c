#include "updater_controller.h"

namespace vantora {

UpdaterController::UpdaterController(QString currentVersion, std::function<std::optional<std::string>()> feedAddress)
    : feedAddress_(std::move(feedAddress)), dialog_(currentVersion), checker_(currentVersion) {}

void UpdaterController::checkForUpdates() {
    const std::optional<std::string> address = feedAddress_();
    if (!address || address->empty()) {
        dialog_.present(UpdateCheckResult::failure(QStringLiteral("no update feed is configured")));
        return;
    }
    // A second request while one runs joins it: the running check shows its answer.
    checker_.check(QUrl(QString::fromStdString(*address)),
                   [this](const UpdateCheckResult& result) { dialog_.present(result); });
}

} // namespace vantora
