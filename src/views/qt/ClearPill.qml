// The "clear" pill a row offers under the pointer.
Pill {
    text: "clear"
    fontPixelSize: 11
    horizontalPadding: 12
    verticalPadding: 4
}
