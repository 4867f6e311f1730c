#pragma once

#include <QString>

namespace vantora {

// The interface font the panel's sizes were made for (Debian's fonts-inter).
inline const QString kPanelFontFamily = QStringLiteral("Inter");

// Makes the panel font the application's font when it is installed; otherwise the system font
// stays. Call once the application object exists.
void usePanelFont();

} // namespace vantora
