#pragma once

#include "shell/update_checker.h"
#include "shell/update_dialog.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace vantora {

// The update service of the tray application: "Check for Updates..." reads the configured feed
// address, checks it and shows the answer in one small window. Nothing runs until asked.
class UpdaterController {
public:
    // `feedAddress` reads the configured feed address at each check; none when not configured.
    UpdaterController(QString currentVersion, std::function<std::optional<std::string>()> feedAddress);

    void checkForUpdates();
    const UpdateDialog& dialog() const { return dialog_; }

private:
    std::function<std::optional<std::string>()> feedAddress_;
    UpdateDialog dialog_;
    // Last: a check still running when the controller goes must not reach the dialog.
    UpdateChecker checker_;
};

} // namespace vantora
