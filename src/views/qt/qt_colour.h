/*
 * Converts a palette colour to Qt's type, narrowing the double components to float and keeping
 * alpha.
 */
#pragma once

#include "views/palette.h"

#include <QColor>

namespace vantora {

inline QColor toQColor(const Rgba& colour) {
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue), static_cast<float>(colour.alpha));
}

} // namespace vantora
