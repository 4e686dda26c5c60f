import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A tool tip on the theme's tool-tip colours. Its text is shown as written: a name or title that
// holds markup shows those characters and loads nothing.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 3
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 6
    padding: 6
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        objectName: "ToolTipText"
        text: control.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: control.font
        color: Theme.textColor
    }

    background: Rectangle {
        objectName: "StyleToolTipBackground"
        color: Theme.ref("ToolTipBackground") ?? Theme.ref("Color/ToolTip.Background") ?? "#FF2C2C2C"
        border.width: 1
        border.color: Theme.ref("ToolTipBorderBrush") ?? "transparent"
        radius: (Theme.ref("CornerRadius/ToolTip") ?? { topLeft: 4 }).topLeft
    }
}
