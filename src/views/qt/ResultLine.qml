import QtQuick
import Vantora

// The last clear's result, or the scan's warning; orange with the problems as its tooltip when
// there are any. At most two lines. A screen reader reads the problems as its description.
PanelText {
    id: result

    required property PanelModel model

    objectName: "resultLine"
    textFormat: Text.PlainText
    text: model.resultText
    color: model.resultColor
    font.pixelSize: 11
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight
    Accessible.description: model.resultTooltip
    HoverHandler {
        id: hover
    }
    PanelToolTip {
        text: result.model.resultTooltip
        visible: hover.hovered && text !== ""
    }
}
