#pragma once

#include <QByteArrayView>
#include <QString>
#include <QUrl>

namespace vantora {

// What one update check found out.
struct UpdateCheckResult {
    enum class Outcome { upToDate, newerVersion, failed };

    Outcome outcome = Outcome::failed;
    // The newest version the feed lists (up to date, newer version).
    QString version;
    // The page that offers it (newer version).
    QUrl downloadPage;
    // One line saying why there is no answer (failed).
    QString reason;

    static UpdateCheckResult failure(QString reason);
};

// Compares the newest release in the appcast `xml` with `currentVersion`.
UpdateCheckResult evaluateAppcast(const QString& currentVersion, QByteArrayView xml, const QUrl& feedUrl);

} // namespace vantora
