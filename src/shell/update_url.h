#pragma once

#include <QUrl>

namespace vantora {

// Whether the update check may fetch or open `url`: https only, plus plain http to this machine
// (see isSecureOrLoopback), which tests serve feeds from.
bool isAllowedUpdateUrl(const QUrl& url);

} // namespace vantora
