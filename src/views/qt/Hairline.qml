import QtQuick
import QtQuick.Window
import Vantora

// A 0.5-point divider made of whole device pixels: at a scale of 1 a half-pixel line draws
// nothing wherever it falls between two pixel rows.
Item {
    id: line

    implicitHeight: Math.max(1, Math.round(0.5 * Screen.devicePixelRatio)) / Screen.devicePixelRatio

    // The software renderer rounds a rectangle to whole points; one point scaled down to the
    // line's height stays as thin as asked.
    Rectangle {
        width: line.width
        height: 1
        transform: Scale {
            yScale: line.height
        }
        color: Theme.dividerColor
    }
}
