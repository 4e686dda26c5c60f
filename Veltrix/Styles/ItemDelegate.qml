import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A row of a list: held apart from its neighbours by the list item margin, padded and rounded as
// the theme's list items are, filled faintly under the pointer and while pressed and in the accent
// while selected (highlighted). Its text stays on one line and ends in an ellipsis.
T.ItemDelegate {
    id: control

    readonly property var themeMargin: Theme.ref("Thickness/ListBoxItem.Margin") ?? { left: 0, top: 1, right: 0, bottom: 1 }
    readonly property var themePadding: Theme.ref("Thickness/ListBoxItem.Padding") ?? { left: 6, top: 5, right: 15, bottom: 5 }
    readonly property real themeRadius: (Theme.ref("CornerRadius/ListBoxItem") ?? { topLeft: 4 }).topLeft

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    // The margin lies outside the fill, the padding inside it.
    leftInset: themeMargin.left
    topInset: themeMargin.top
    rightInset: themeMargin.right
    bottomInset: themeMargin.bottom
    leftPadding: themeMargin.left + themePadding.left
    topPadding: themeMargin.top + themePadding.top
    rightPadding: themeMargin.right + themePadding.right
    bottomPadding: themeMargin.bottom + themePadding.bottom
    spacing: 8
    hoverEnabled: true

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? Theme.textColor : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
    }

    background: Rectangle {
        objectName: "StyleItemDelegateBackground"
        implicitHeight: 20
        radius: control.themeRadius
        color: control.down ? Theme.ref("SystemListMediumColor") ?? "transparent"
             : control.highlighted ? Theme.ref("Brush/Accent") ?? "transparent"
             : control.hovered ? Theme.ref("SystemListLowColor") ?? "transparent"
             : "transparent"
    }

    FocusFrame { control: control }
}
