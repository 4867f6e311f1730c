/*
 * Turns a feed's text into one of three outcomes by parsing it, taking its newest item and
 * comparing versions. A feed that can't be parsed, or has no newest item, becomes a failure with a
 * reason.
 */
#include "update_check_result.h"

#include "shell/appcast.h"
#include "shell/version_compare.h"

namespace vantora {

UpdateCheckResult UpdateCheckResult::failure(QString reason) {
    return {Outcome::failed, {}, {}, std::move(reason)};
}

UpdateCheckResult evaluateAppcast(const QString& currentVersion, QByteArrayView xml, const QUrl& feedUrl) {
    const auto items = parseAppcast(xml, feedUrl);
    if (!items) return UpdateCheckResult::failure(items.error());
    const auto newest = newestItem(*items);
    if (!newest) return UpdateCheckResult::failure(QStringLiteral("the feed lists no release"));
    // A running version ahead of the feed also counts as up to date.
    if (compareVersions(newest->version.toStdString(), currentVersion.toStdString()) > 0)
        return {UpdateCheckResult::Outcome::newerVersion, newest->version, newest->downloadPage, {}};
    return {UpdateCheckResult::Outcome::upToDate, newest->version, {}, {}};
}

} // namespace vantora
