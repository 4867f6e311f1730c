#pragma once

#include "shell/update_check_result.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

namespace vantora {

// Fetches an appcast feed and compares its newest release with the running version. It only
// reads the feed: it never downloads or runs a release. Creating it causes no network traffic.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const UpdateCheckResult&)>;

    explicit UpdateChecker(QString currentVersion, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Checks the feed at `feedUrl` (https, or http to this machine) and calls `completion` once,
    // on this thread, from the event loop. Returns false, and calls nothing, while a check runs.
    bool check(const QUrl& feedUrl, Completion completion);
    bool isChecking() const { return reply_ != nullptr; }

private:
    void stop(const QString& reason);
    void finish();

    QString currentVersion_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    Completion completion_;
    // Why the running request was stopped by us, when it was.
    QString stopReason_;
};

} // namespace vantora
