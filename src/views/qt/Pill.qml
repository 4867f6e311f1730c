import QtQuick
import Vantora

// What every pill shares: a capsule exactly as large as the padded label, brightening under the
// pointer with a 0.15-second ease-in-out cross-fade; a click is a press and a release inside.
// A disabled pill is dimmed and ignores clicks.
Item {
    id: pill

    property string text
    property int fontPixelSize: 12
    property real horizontalPadding: 14
    property real verticalPadding: 6
    property bool disabled: false
    // False while the pill is not wholly shown: it then ignores clicks without looking disabled.
    property bool takesClicks: true
    // The refresh pill still brightens under the pointer while it is disabled.
    property bool tracksHoverWhenDisabled: false
    // Drawn before the text, 4 points apart.
    property Component indicator: null
    readonly property bool isHovering: hover.hovered

    signal clicked

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (mouse.enabled) clicked()

    implicitWidth: label.implicitWidth + 2 * horizontalPadding
    implicitHeight: label.implicitHeight + 2 * verticalPadding

    Item {
        anchors.fill: parent
        opacity: pill.disabled ? 0.5 : 1

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: pill.isHovering ? Theme.pillHoverBg : Theme.pillBg
            Behavior on color {
                ColorAnimation { duration: 150; easing.type: Easing.InOutQuad }
            }
        }
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 4

            Loader {
                anchors.verticalCenter: parent.verticalCenter
                active: pill.indicator !== null
                visible: active
                sourceComponent: pill.indicator
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                color: Theme.textSecondary
                font.pixelSize: pill.fontPixelSize
                font.weight: Font.Medium
            }
        }
    }
    HoverHandler {
        id: hover
        enabled: !pill.disabled || pill.tracksHoverWhenDisabled
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: !pill.disabled && pill.takesClicks
        onClicked: pill.clicked()
    }
}
