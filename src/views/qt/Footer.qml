import QtQuick
import QtQuick.Layouts
import Vantora

// "clear all", the version centred between, and the "quit" pill.
RowLayout {
    id: footer

    required property PanelModel model

    spacing: 0

    Pill {
        objectName: "clearAll"
        text: footer.model.clearAllText
        horizontalPadding: 12
        verticalPadding: 6
        indicatorGap: 5
        brightensUnderPointer: false
        disabled: footer.model.clearAllDisabled
        indicator: footer.model.isClearing ? spinner : trash
        onClicked: footer.model.clearAll()

        Component {
            id: spinner
            Spinner {
                objectName: "clearAllSpinner"
                width: 11
                height: 11
                scaleFactor: 0.4
            }
        }
        Component {
            id: trash
            SymbolIcon {
                width: 11
                height: 11
                source: Qt.resolvedUrl("icons/trash.svg")
                color: Theme.textSecondary
            }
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
