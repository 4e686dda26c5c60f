import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// One entry of a drop-down list: a rounded row inset by the item margin, so that neighbours stand
// apart, its text on one line after the item padding and cut with an ellipsis when it does not fit.
// The text is the entry's textRole value (or the entry itself), shown as written.
T.ItemDelegate {
    id: control

    property T.ComboBox comboBox: null

    readonly property var themeMargin: Theme.ref("Thickness/ComboBoxItem.Margin") ?? { left: 0, top: 1, right: 0, bottom: 1 }
    readonly property var themePadding: Theme.ref("Thickness/ComboBoxItem.Padding") ?? { left: 6, top: 6, right: 15, bottom: 6 }
    readonly property var themeCorners: Theme.ref("CornerRadius/ComboBoxItem") ?? { topLeft: 5 }

    // The item's margin lies outside its box: the box is inset by it and the content by both.
    leftInset: themeMargin.left
    topInset: themeMargin.top
    rightInset: themeMargin.right
    bottomInset: themeMargin.bottom
    leftPadding: themeMargin.left + themePadding.left
    topPadding: themeMargin.top + themePadding.top
    rightPadding: themeMargin.right + themePadding.right
    bottomPadding: themeMargin.bottom + themePadding.bottom

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    width: ListView.view ? ListView.view.width : implicitWidth

    highlighted: comboBox !== null && comboBox.highlightedIndex === index
    hoverEnabled: comboBox === null || comboBox.hoverEnabled
    readonly property bool current: comboBox !== null && comboBox.currentIndex === index

    // The entry's text by the list's text role: a role of an item model, a member of an entry
    // object, or the entry itself.
    text: {
        const role = comboBox ? comboBox.textRole : ""
        let value
        if (role.length === 0)
            value = typeof modelData !== "undefined" ? modelData : model.display
        else if (typeof modelData === "object" && modelData !== null && modelData[role] !== undefined)
            value = modelData[role]
        else if (model[role] !== undefined)
            value = model[role]
        else
            value = comboBox.textAt(index)
        return value === undefined || value === null ? "" : String(value)
    }

    contentItem: Text {
        objectName: "ComboBoxItemText"
        text: control.text
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: control.mirrored ? Text.ElideLeft : Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font: control.font
        color: control.enabled ? Theme.textColor
                               : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
    }

    background: Rectangle {
        objectName: "ComboBoxItemBackground"
        implicitHeight: 20
        radius: control.themeCorners.topLeft
        color: control.down ? Theme.ref("SystemListMediumColor") ?? Qt.rgba(1, 1, 1, 0.2)
             : control.highlighted || control.hovered ? Theme.ref("SystemListLowColor") ?? Qt.rgba(1, 1, 1, 0.1)
             : control.current ? Theme.ref("SystemListMediumColor") ?? Qt.rgba(1, 1, 1, 0.2)
             : "transparent"
    }
}
