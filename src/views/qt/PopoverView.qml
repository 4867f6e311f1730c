import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Vantora

// The panel's one root view, of the theme's panel size: the summary header, a divider, the list of rows, a
// flexible space, the status area and the footer. It asks for a scan each time it appears.
//
// Once the panel has the keyboard, Tab and the arrow keys move through the rows and controls in
// order, and Escape asks to close it. Each showing starts with no control focused.
PanelBackground {
    id: root

    required property PanelModel model
    readonly property bool isShown: Window.window !== null && Window.window.visible

    function moveFocus(forward) {
        const from = Window.activeFocusItem ?? root;
        const next = from.nextItemInFocusChain(forward);
        if (next) next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }

    width: Theme.panelSize.width
    height: Theme.panelSize.height
    focus: true

    onIsShownChanged: {
        if (isShown)
            model.refresh();
        else
            forceActiveFocus();
    }
    Component.onCompleted: if (isShown) model.refresh()
    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Escape: model.close(); break;
        case Qt.Key_Up:
        case Qt.Key_Left: moveFocus(false); break;
        case Qt.Key_Down:
        case Qt.Key_Right: moveFocus(true); break;
        default: return;
        }
        event.accepted = true;
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SummaryHeader {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 18
            Layout.bottomMargin: 14
            // Whole device pixels, so that the divider and the rows below fall on pixel rows.
            Layout.preferredHeight: Math.ceil(implicitHeight * Screen.devicePixelRatio) / Screen.devicePixelRatio
            model: root.model
        }
        Hairline {
            objectName: "headerDivider"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
        }
        Flickable {
            id: list
            objectName: "list"
            Layout.fillWidth: true
            // As tall as its rows while they fit; the flexible space below takes the rest.
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            Layout.maximumHeight: contentHeight
            contentHeight: rows.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            // Scrolls as little as brings the row wholly into view.
            function reveal(entry) {
                if (entry.y < contentY)
                    contentY = entry.y;
                else if (entry.y + entry.bodyHeight > contentY + height)
                    contentY = Math.min(entry.y + entry.bodyHeight - height, contentHeight - height);
            }

            Column {
                id: rows
                width: list.width

                // The pointer over the rows, in their coordinates: the rows' highlight follows it
                // also when they move under a still pointer. This is the only hover state in the
                // list: Qt 6.4 forgets an item's hover when another hovered item is destroyed
                // before its next hover pass, and a row is destroyed under the pointer when a scan
                // drops it, so the rows and their parts hold none of their own.
                readonly property point pointer: rowsHover.point.position
                // The row the pointer last moved over; a row that came under a still pointer is not it.
                property string pointerMovedOverKey: ""

                function rowAt(y) {
                    for (let index = 0; index < rowRepeater.count; ++index) {
                        const entry = rowRepeater.itemAt(index);
                        if (entry && y >= entry.y && y < entry.y + entry.height) return entry.key;
                    }
                    return "";
                }

                HoverHandler {
                    id: rowsHover
                    property real lastSceneX: -1
                    property real lastSceneY: -1
                    // Hover events also arrive for a still pointer after the items moved; only a
                    // changed position is a move.
                    onPointChanged: {
                        const at = point.scenePosition;
                        if (at.x === lastSceneX && at.y === lastSceneY) return;
                        lastSceneX = at.x;
                        lastSceneY = at.y;
                        rows.pointerMovedOverKey = rows.rowAt(point.position.y);
                    }
                    onHoveredChanged: if (!hovered) rows.pointerMovedOverKey = ""
                }

                Repeater {
                    id: rowRepeater
                    model: root.model.rows
                    delegate: CacheRow {
                        id: entry
                        width: root.width
                        pointerInside: rowsHover.hovered && rows.pointer.y >= y && rows.pointer.y < y + height
                        pointerPosition: Qt.point(rows.pointer.x - x, rows.pointer.y - y)
                        pointerMovedHere: pointerInside && rows.pointerMovedOverKey === key
                        onClearClicked: entry.isShared ? root.model.clearShared() : root.model.clearApp(entry.key)
                        onKeyboardFocusEntered: list.reveal(entry)
                    }
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        CleanupStatus {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 8
            visible: root.model.statusArea === "cleanupStatus"
            model: root.model
        }
        ScanActivity {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            visible: root.model.statusArea === "scanActivity"
            model: root.model
        }
        ResultLine {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            visible: root.model.statusArea === "resultLine"
            model: root.model
        }
        Footer {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            model: root.model
        }
    }
    // Tells a screen reader the result as a clear ends: a notification, not drawn, that shows with
    // the result as its name until the next clear starts.
    Item {
        objectName: "clearResultNotice"
        width: 1
        height: 1
        visible: root.model.clearResultAnnouncement !== ""
        Accessible.role: Accessible.Notification
        Accessible.name: root.model.clearResultAnnouncement
    }
}
