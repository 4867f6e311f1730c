import QtQuick
import QtQuick.Layouts
import Vantora

// "clear all", the version centred between, and the "quit" pill.
RowLayout {
    id: footer

    required property PanelModel model

    spacing: 0

    PanelControl {
        id: clearAll
        objectName: "clearAll"
        readonly property bool disabled: footer.model.clearAllDisabled
        implicitWidth: clearAllLabel.implicitWidth + 24
        implicitHeight: clearAllLabel.implicitHeight + 12
        pressable: !disabled
        Accessible.name: clearAllText.text
        onClicked: footer.model.clearAll()

        Item {
            anchors.fill: parent
            opacity: clearAll.disabled ? 0.5 : 1

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Theme.pillBg
            }
            Row {
                id: clearAllLabel
                anchors.centerIn: parent
                spacing: 5

                Spinner {
                    objectName: "clearAllSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 11
                    height: 11
                    visible: footer.model.isClearing
                    scaleFactor: 0.4
                }
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 11
                    height: 11
                    visible: !footer.model.isClearing
                    source: Qt.resolvedUrl("icons/trash.svg")
                    color: Theme.textSecondary
                }
                Text {
                    id: clearAllText
                    objectName: "clearAllText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: footer.model.clearAllText
                    color: Theme.textSecondary
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }
            }
        }
        FocusRing {}
        MouseArea {
            anchors.fill: parent
            enabled: !clearAll.disabled
            onClicked: clearAll.clicked()
        }
    }
    Item {
        Layout.fillWidth: true
    }
    PanelText {
        objectName: "version"
        text: footer.model.versionText
        color: Theme.textMuted
        font.pixelSize: 11
    }
    Item {
        Layout.fillWidth: true
    }
    PillButton {
        objectName: "quitPill"
        title: "quit"
        onClicked: footer.model.quit()
    }
}
