import QtQuick
import QtQuick.Window
import Vantora

// The keyboard focus around its parent, shown only while its control has the keyboard focus of
// the active panel: a pointer user, who never gives the panel the keyboard, never sees it. A
// capsule around a pill unless told otherwise.
Rectangle {
    // The item whose focus it shows.
    property Item control: parent
    // How far the ring lies outside the parent's edges; negative inside.
    property real outset: 2

    anchors.fill: parent
    anchors.margins: -outset
    radius: height / 2
    color: "transparent"
    border.width: 1.5
    border.color: Theme.focusRing
    visible: control.activeFocus && Window.active
}
