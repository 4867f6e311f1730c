// A plain text pill, such as the footer's "quit".
Pill {
    property string title

    text: title
    fontPixelSize: 12
    horizontalPadding: 14
    verticalPadding: 6
}
