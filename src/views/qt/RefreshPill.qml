import QtQuick
import Vantora

// The header's refresh pill: the clockwise arrow and "refresh", or a spinner and "scanning...".
Pill {
    id: refresh

    property bool isScanning: false
    property bool isDisabled: false

    text: isScanning ? "scanning..." : "refresh"
    fontPixelSize: 12
    horizontalPadding: 10
    verticalPadding: 5
    disabled: isDisabled
    tracksHoverWhenDisabled: true
    indicator: isScanning ? spinner : arrow

    Component {
        id: spinner
        Spinner { width: 12; height: 12; scaleFactor: 0.4 }
    }
    Component {
        id: arrow
        SymbolIcon {
            width: 10
            height: 11
            source: Qt.resolvedUrl("icons/arrow-clockwise.svg")
            color: Theme.textSecondary
        }
    }
}
