import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Vantora

// A tooltip in the panel's dark appearance: light text on a dark grey plate, shown after the
// pointer has rested for a moment. Each line of the text stays one line; one wider than the
// panel allows loses its middle, so a path keeps its start and its last folders.
ToolTip {
    id: tip

    readonly property real widestLine: (parent ? parent.Window.width : 0) - 2 * margins - leftPadding - rightPadding

    delay: 600
    padding: 6
    margins: 6
    font.pixelSize: 11

    contentItem: Column {
        Repeater {
            model: tip.text.split("\n")
            delegate: Text {
                required property string modelData
                width: Math.min(implicitWidth, tip.widestLine)
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font: tip.font
                color: Theme.textPrimary
            }
        }
    }
    background: Rectangle {
        color: Qt.rgba(0.17, 0.17, 0.18, 0.98)
        radius: 5
        border.width: 1
        border.color: Theme.dividerColor
    }
}
