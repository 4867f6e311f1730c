import QtQuick
import Vantora

// The stacked size bar: one segment per application with caches, then the shared caches, or the
// empty track when nothing is cached.
Item {
    id: bar

    // Each entry a map with "fraction" and "color".
    property var segments: []

    implicitHeight: 10

    SegmentStrip {
        anchors.fill: parent
        segments: bar.segments
    }
}
