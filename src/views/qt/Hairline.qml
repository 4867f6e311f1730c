import QtQuick
import QtQuick.Window
import Vantora

// A 0.5-point divider made of whole device pixels: at a scale of 1 a half-pixel line draws
// nothing wherever it falls between two pixel rows.
Rectangle {
    implicitHeight: Math.max(1, Math.round(0.5 * Screen.devicePixelRatio)) / Screen.devicePixelRatio
    color: Theme.dividerColor
}
