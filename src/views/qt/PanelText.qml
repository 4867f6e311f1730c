import QtQuick

// A text of the status area or the footer that a screen reader reads out: its whole text, even
// where the panel elides it.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
