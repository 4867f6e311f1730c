/*
 * Refuses an invalid or hostless URL before isSecureOrLoopback judges its scheme and host.
 */
#include "update_url.h"

#include "platform/loopback_host.h"

namespace vantora {

bool isAllowedUpdateUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    return isSecureOrLoopback(url.scheme().toStdString(), url.host().toStdString());
}

} // namespace vantora
