import QtQuick
import Vantora

// What every pill shares: a capsule exactly as large as the padded label, brightening under the
// pointer with a 0.15-second ease-in-out cross-fade; a click is a press and a release inside.
// A disabled pill is dimmed and ignores clicks, keys and a screen reader's press.
PanelControl {
    id: pill

    property string text
    property int fontPixelSize: 12
    property real horizontalPadding: 14
    property real verticalPadding: 6
    property bool disabled: false
    // The pointer aims at something else: the pill looks disabled and ignores the pointer's click.
    // The keyboard and a screen reader press it deliberately, so they still can.
    property bool pointerAimsElsewhere: false
    // False while the pill is not wholly shown: it then ignores clicks without looking disabled.
    property bool takesClicks: true
    // The refresh pill still brightens under the pointer while it is disabled.
    property bool tracksHoverWhenDisabled: false
    // Set where the pill's owner tells it whether the pointer is over it (a row of the list, which
    // holds no hover state of its own) instead of the pill tracking the pointer itself.
    property bool hoverComesFromOutside: false
    property bool pointerIsOver: false
    // Drawn before the text, `indicatorGap` points apart.
    property Component indicator: null
    property real indicatorGap: 4
    // A plain button (the footer's "clear all") keeps its colour under the pointer.
    property bool brightensUnderPointer: true
    readonly property bool looksDisabled: disabled || pointerAimsElsewhere
    readonly property bool respondsToHover: !looksDisabled || tracksHoverWhenDisabled
    readonly property bool isHovering: respondsToHover && (hoverComesFromOutside ? pointerIsOver : hover.hovered)

    pressable: !disabled
    Accessible.name: text

    implicitWidth: label.implicitWidth + 2 * horizontalPadding
    implicitHeight: label.implicitHeight + 2 * verticalPadding

    Item {
        anchors.fill: parent
        opacity: pill.looksDisabled ? 0.5 : 1

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: pill.isHovering && pill.brightensUnderPointer ? Theme.pillHoverBg : Theme.pillBg
            Behavior on color {
                ColorAnimation { duration: 150; easing.type: Easing.InOutQuad }
            }
        }
        Row {
            id: label
            anchors.centerIn: parent
            spacing: pill.indicatorGap

            Loader {
                anchors.verticalCenter: parent.verticalCenter
                active: pill.indicator !== null
                visible: active
                sourceComponent: pill.indicator
            }
            Text {
                objectName: pill.objectName.length > 0 ? pill.objectName + "Text" : ""
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                color: Theme.textSecondary
                font.pixelSize: pill.fontPixelSize
                font.weight: Font.Medium
            }
        }
    }
    FocusRing {}
    HoverHandler {
        id: hover
        enabled: pill.respondsToHover && !pill.hoverComesFromOutside
    }
    MouseArea {
        anchors.fill: parent
        enabled: !pill.looksDisabled && pill.takesClicks
        onClicked: pill.clicked()
    }
}
