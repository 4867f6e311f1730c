import QtQuick
import QtQuick.Layouts
import Vantora

// The total size with its unit and label, the refresh pill, and the size bar below them.
ColumnLayout {
    id: header

    required property PanelModel model

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 0

        Row {
            objectName: "total"
            spacing: 6
            // Read as one text, as it is seen: "149.0 MB cached".
            Accessible.role: Accessible.StaticText
            Accessible.name: [header.model.amountText, header.model.unitText, header.model.headerLabel].join(" ")

            Text {
                id: amount
                objectName: "amount"
                text: header.model.amountText
                color: Theme.textPrimary
                font.pixelSize: 28
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "unit"
                anchors.baseline: amount.baseline
                text: header.model.unitText
                color: Theme.textSecondary
                font.pixelSize: 15
            }
            Text {
                objectName: "label"
                anchors.baseline: amount.baseline
                text: header.model.headerLabel
                color: Theme.textMuted
                font.pixelSize: 14
            }
        }
        Item {
            Layout.fillWidth: true
        }
        RefreshPill {
            objectName: "refreshPill"
            isScanning: header.model.showsScanActivity
            isDisabled: header.model.refreshDisabled
            onClicked: header.model.refresh()
        }
    }
    SegmentedBar {
        objectName: "sizeBar"
        Layout.fillWidth: true
        Layout.preferredHeight: 10
        segments: header.model.barSegments
    }
}
