import QtQuick

// The "clear" pill a row offers under the pointer; a screen reader names what it clears.
Pill {
    // The name of the row it clears.
    property string target

    text: "clear"
    fontPixelSize: 11
    horizontalPadding: 12
    verticalPadding: 4
    Accessible.name: "clear " + target
}
