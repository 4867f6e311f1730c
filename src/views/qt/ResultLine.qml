import QtQuick
import QtQuick.Controls.Basic
import Vantora

// The last clear's result, or the scan's warning; orange with the problems as its tooltip when
// there are any. At most two lines.
Text {
    id: result

    required property PanelModel model

    objectName: "resultLine"
    text: model.resultText
    color: model.resultColor
    font.pixelSize: 11
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight
    ToolTip.text: model.resultTooltip
    ToolTip.visible: hover.hovered && model.resultTooltip !== ""
    ToolTip.delay: 600

    HoverHandler {
        id: hover
    }
}
