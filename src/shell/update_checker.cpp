/*
 * Downloads one feed at a time and reports the result through a callback. check() starts the
 * request and keeps the callback; redirects and progress are judged as they come in, and stop()
 * ends a request that breaks a rule. A started request ends in finish(), whether it succeeded,
 * failed or was aborted. A non-null reply_ is what marks a check as running.
 */
#include "update_checker.h"

#include "shell/update_url.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace vantora {
namespace {

// Appcasts are a few kilobytes; anything this large is not one.
constexpr qint64 kMaxFeedBytes = 1024 * 1024;
constexpr int kTransferTimeoutMilliseconds = 15000;

} // namespace

UpdateChecker::UpdateChecker(QString currentVersion, QObject* parent)
    : QObject(parent), currentVersion_(std::move(currentVersion)) {}

UpdateChecker::~UpdateChecker() {
    // Going away mid-check: the completion belongs to a caller that may be gone too.
    completion_ = nullptr;
    // abort() emits finished() at once, so finish() runs inside this destructor and has to find
    // the completion already empty.
    if (reply_) reply_->abort();
}

bool UpdateChecker::check(const QUrl& feedUrl, Completion completion) {
    if (isChecking()) return false;
    if (!isAllowedUpdateUrl(feedUrl)) {
        const QString reason = QStringLiteral("the update feed %1 is not an https address").arg(feedUrl.toString());
        // The zero timer lets check() return before the completion runs, as it does for a real
        // request. With `this` as context, the call is dropped if the checker is destroyed first.
        QTimer::singleShot(
            0, this, [completion = std::move(completion), reason] { completion(UpdateCheckResult::failure(reason)); });
        return true;
    }
    QNetworkRequest request(feedUrl);
    // Under this policy Qt follows a redirect only after redirectAllowed() is emitted, which lets
    // the handler below look at the target first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vantora/%1").arg(currentVersion_));
    request.setTransferTimeout(kTransferTimeoutMilliseconds);

    completion_ = std::move(completion);
    // A reason left over from an earlier check would make finish() report this one as failed.
    stopReason_.clear();
    reply_ = network_.get(request);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (isAllowedUpdateUrl(target))
            emit reply->redirectAllowed();
        else
            stop(QStringLiteral("the feed redirected to %1, which is not an https address").arg(target.toString()));
    });
    // The total is -1 when the server states no length; then the bytes received so far are what
    // trips the limit.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (received > kMaxFeedBytes || total > kMaxFeedBytes)
            stop(QStringLiteral("the feed is larger than %1 KB").arg(kMaxFeedBytes / 1024));
    });
    connect(reply, &QNetworkReply::finished, this, &UpdateChecker::finish);
    return true;
}

void UpdateChecker::stop(const QString& reason) {
    // Set before abort(), which runs finish() before it returns.
    stopReason_ = reason;
    reply_->abort();
}

void UpdateChecker::finish() {
    QNetworkReply* reply = reply_;
    // Cleared before the completion runs, so that the completion can start another check.
    reply_ = nullptr;
    // Deletion waits for the event loop because this slot runs inside the reply's own signal.
    reply->deleteLater();
    UpdateCheckResult result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The stop reason is looked at first: an aborted reply also carries an error, whose text would
    // hide why it was stopped.
    if (!stopReason_.isEmpty())
        result = UpdateCheckResult::failure(stopReason_);
    else if (reply->error() != QNetworkReply::NoError)
        result = UpdateCheckResult::failure(reply->errorString());
    else if (status != 200)
        result = UpdateCheckResult::failure(QStringLiteral("the feed server answered HTTP %1").arg(status));
    else
        result = evaluateAppcast(currentVersion_, reply->readAll(), reply->url());
    // Emptied before the call, so a completion stored by a new check() made from inside it isn't
    // wiped.
    if (auto completion = std::exchange(completion_, nullptr)) completion(result);
}

} // namespace vantora
