import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Vantora

// One row of the list, for an application or for the shared caches (the two differ only in what
// the model puts in the roles and in what a click clears): colour tag, name with the folders as
// its tooltip, spinner or "clear" pill, and the size. An inset divider follows when asked.
//
// The list tells the row where the pointer is, so the highlight follows the pointer also when
// the rows move under a still one (a row above left the list). The pill then shows, but takes a
// click only once the pointer has moved over this row: the user aimed at another row. The name's
// tooltip and the pill's brightening follow the same pointer: nothing in a row tracks hover itself.
//
// The keyboard reaches the row and then its pill; while it is on either, the row lights up and
// offers its pill as under the pointer. A screen reader finds the pill whenever the row has
// something to clear, reported as not showing while it is hidden, and presses it wherever the
// pointer is.
Item {
    id: row

    required property string key
    required property bool isShared
    required property string name
    required property color accent
    required property string tooltip
    required property string sizeText
    required property string controlWhenIdle
    required property string controlWhenHovered
    required property bool clearIsDisabled
    required property bool showsDivider
    // Whether the pointer is over this row, where in the row, and whether it got there by moving.
    property bool pointerInside: false
    property point pointerPosition
    property bool pointerMovedHere: false

    readonly property bool isHovering: pointerInside
    readonly property bool hasKeyboardFocus: activeFocus || pill.activeFocus
    readonly property bool isHighlighted: isHovering || hasKeyboardFocus
    readonly property string trailingControl: isHighlighted ? controlWhenHovered : controlWhenIdle

    signal clearClicked
    // The keyboard moved to the row or its pill; the list brings the row into view.
    signal keyboardFocusEntered

    onHasKeyboardFocusChanged: if (hasKeyboardFocus) keyboardFocusEntered()

    // Whether the pointer is over `part`, an item of this row.
    function pointerIsOver(part) {
        return pointerInside && part.contains(part.mapFromItem(row, pointerPosition));
    }

    objectName: "row-" + key
    // Whole device pixels, so that the dividers below every row fall on pixel rows too.
    readonly property real bodyHeight: Math.ceil((content.implicitHeight + 24) * Screen.devicePixelRatio) /
                                       Screen.devicePixelRatio
    implicitHeight: bodyHeight + (showsDivider ? divider.height : 0)

    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: row.name + ", " + row.sizeText

    Rectangle {
        id: body
        width: parent.width
        height: row.bodyHeight
        color: row.isHighlighted ? Theme.hoverRowBg : "transparent"
        Behavior on color {
            ColorAnimation { duration: 150; easing.type: Easing.InOutQuad }
        }

        FocusRing {
            control: row
            outset: -3
            radius: 6
        }
    }
    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; leftMargin: 18; rightMargin: 18 }
        anchors.verticalCenter: body.verticalCenter
        spacing: 10

        Rectangle {
            Layout.preferredWidth: 5
            Layout.preferredHeight: 18
            radius: width / 2
            color: row.accent
        }
        Text {
            id: nameText
            objectName: "name"
            text: row.name
            color: Theme.textPrimary
            font.pixelSize: 15
            PanelToolTip {
                text: row.tooltip
                visible: row.pointerIsOver(nameText) && text !== ""
            }
        }
        Item {
            Layout.fillWidth: true
        }
        Spinner {
            objectName: "spinner"
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            visible: row.trailingControl === "spinner"
            scaleFactor: 0.35
        }
        // The pill may be taller than the text; it overhangs the row's padding rather than
        // making the row grow while it shows.
        Item {
            objectName: "clearPillSlot"
            Layout.preferredWidth: pill.implicitWidth
            Layout.preferredHeight: 0
            opacity: row.trailingControl === "clearPill" ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: 150; easing.type: Easing.InOutQuad }
            }

            ClearPill {
                id: pill
                objectName: "clearPill"
                anchors.centerIn: parent
                target: row.name
                disabled: row.clearIsDisabled
                pointerAimsElsewhere: row.pointerInside && !row.pointerMovedHere
                hoverComesFromOutside: true
                pointerIsOver: row.pointerIsOver(pill)
                shown: row.trailingControl === "clearPill"
                // Never while fading in or out.
                takesClicks: shown && parent.opacity === 1
                // Not there at all for a row with nothing to clear or while its caches are cleared.
                Accessible.ignored: row.controlWhenHovered !== "clearPill"
                onClicked: row.clearClicked()
                // The keyboard stays on the row when the pill it was on goes.
                onShownChanged: if (!shown && activeFocus) row.forceActiveFocus()
            }
        }
        Text {
            objectName: "size"
            Layout.preferredWidth: 68
            Layout.maximumWidth: 68
            horizontalAlignment: Text.AlignRight
            text: row.sizeText
            color: Theme.textSecondary
            font.pixelSize: 14
            // A long size ("1024.0 mb", "1024.00 gb") is drawn smaller rather than spill out.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
        }
    }
    Hairline {
        id: divider
        objectName: "divider"
        anchors { left: parent.left; right: parent.right; leftMargin: 18; rightMargin: 18 }
        y: row.bodyHeight
        visible: row.showsDivider
    }
}
