import QtQuick
import QtQuick.Controls.Basic
import Vantora

// A tooltip in the panel's dark appearance: light text on a dark grey plate, shown after the
// pointer has rested for a moment.
ToolTip {
    id: tip

    delay: 600
    padding: 6
    font.pixelSize: 11

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Theme.textPrimary
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        color: Qt.rgba(0.17, 0.17, 0.18, 0.98)
        radius: 5
        border.width: 1
        border.color: Theme.dividerColor
    }
}
