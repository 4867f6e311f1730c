import QtQuick
import QtQuick.Layouts
import Vantora

// A scan the user asked to see: the bytes counted under the location being measured, and that
// location.
ColumnLayout {
    id: activity

    required property PanelModel model

    spacing: 3

    PanelText {
        objectName: "scanActivity"
        Layout.fillWidth: true
        text: activity.model.scanActivityText
        color: Theme.textSecondary
        font.pixelSize: 10
    }
    PanelText {
        objectName: "scanPath"
        textFormat: Text.PlainText
        Layout.fillWidth: true
        elide: Text.ElideMiddle
        maximumLineCount: 1
        text: activity.model.scanPath
        color: Theme.textSecondary
        font.pixelSize: 10
    }
}
