#pragma once

#include "shell/update_check_result.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

namespace vantora {

// The one small window an update check shows: "You're up to date", a newer version with a button
// that opens its download page in the browser, or why there is no answer. A new result replaces
// the window still open from the last one.
class UpdateDialog {
public:
    explicit UpdateDialog(QString currentVersion);
    ~UpdateDialog();
    UpdateDialog(const UpdateDialog&) = delete;
    UpdateDialog& operator=(const UpdateDialog&) = delete;

    void present(const UpdateCheckResult& result);
    // The window now open, if any.
    QMessageBox* window() const { return box_; }

private:
    QString currentVersion_;
    QPointer<QMessageBox> box_;
};

} // namespace vantora
