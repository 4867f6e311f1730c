import QtQuick
import Vantora

// The indeterminate circular progress indicator: twelve spokes fading behind the leading one,
// turning once a second. Its normal size is 32 points; it is drawn at `scaleFactor` of that
// about the centre of its box.
Item {
    id: spinner

    property real scaleFactor: 1

    implicitWidth: 32 * scaleFactor
    implicitHeight: 32 * scaleFactor

    Item {
        id: wheel
        anchors.centerIn: parent
        width: 32
        height: 32
        scale: spinner.scaleFactor

        Repeater {
            model: 12
            // A spoke at the top of the wheel, turned about the wheel's centre.
            Rectangle {
                id: spoke
                required property int index
                x: 14.5
                width: 3
                height: 9
                radius: 1.5
                color: Theme.textSecondary
                opacity: (spoke.index + 1) / 12
                transform: Rotation {
                    origin.x: 1.5
                    origin.y: 16
                    angle: spoke.index * 30
                }
            }
        }
        NumberAnimation on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
