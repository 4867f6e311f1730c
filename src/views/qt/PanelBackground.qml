import QtQuick
import Vantora

// The panel's body on an 18-point rounded rectangle: a dark translucent fill standing in for the
// behind-window blur this platform lacks, black at 0.8 over it, the content, and the 1-point
// outline on top of everything.
Item {
    id: background

    default property alias content: contentArea.data

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Qt.rgba(0.12, 0.12, 0.13, 0.75)
    }
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Qt.rgba(0, 0, 0, 0.8)
    }
    Item {
        id: contentArea
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 1
        border.color: Theme.strokeColor
    }
}
