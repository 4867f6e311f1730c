import QtQuick
import QtQuick.Layouts
import Vantora

// The running clear: its phase title with the elapsed seconds, the green progress bar with the
// removed figures (or the checked figures while measuring and verifying), and the path at hand.
ColumnLayout {
    id: status

    required property PanelModel model

    spacing: 5

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        PanelText {
            objectName: "cleanupTitle"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideRight
            text: status.model.cleanupTitle
            color: Theme.textSecondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        PanelText {
            objectName: "elapsed"
            Layout.leftMargin: 4
            text: status.model.elapsedText
            color: Theme.textMuted
            font.pixelSize: 11
        }
    }
    Rectangle {
        objectName: "progressBar"
        readonly property real value: status.model.progressFraction
        Layout.fillWidth: true
        Layout.preferredHeight: 4
        visible: status.model.showsProgressBar
        radius: 2
        Accessible.role: Accessible.ProgressBar
        Accessible.name: Math.round(value * 100) + "%"
        color: Theme.pillBg

        Rectangle {
            width: parent.width * parent.value
            height: parent.height
            radius: parent.radius
            color: Theme.successGreen
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: status.model.showsProgressBar
        spacing: 8

        PanelText {
            objectName: "removedBytes"
            text: status.model.removedBytesText
            color: Theme.textSecondary
            font.pixelSize: 11
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 4
        }
        PanelText {
            objectName: "removedFiles"
            text: status.model.removedFilesText
            color: Theme.textSecondary
            font.pixelSize: 11
        }
    }
    PanelText {
        objectName: "checked"
        visible: !status.model.showsProgressBar
        text: status.model.checkedText
        color: Theme.textSecondary
        font.pixelSize: 11
    }
    PanelText {
        objectName: "cleanupPath"
        textFormat: Text.PlainText
        Layout.fillWidth: true
        elide: Text.ElideMiddle
        maximumLineCount: 1
        text: status.model.cleanupPath
        color: Theme.textMuted
        font.pixelSize: 10
        HoverHandler {
            id: pathHover
        }
        PanelToolTip {
            text: status.model.cleanupPath
            visible: pathHover.hovered && text !== ""
        }
    }
}
