import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes

// Style class "Dialog_TextBlock" (or a description kind: "Description", "Description_Error",
// "Description_Warning"): a dialog's body text at the dialog's size, wrapped at its container's
// width and shown as written.
Label {
    id: text
    property string kind: ""
    readonly property string styleClass: "Dialog_TextBlock" + (kind === "" ? "" : "_" + kind)
    readonly property bool description: kind !== ""
    readonly property var textMargin: Theme.ref(description ? "Thickness/Dialog.TextBlock.Margin.Description"
                                                            : "Thickness/Dialog.TextBlock.Margin")
                                      ?? (description ? { left: 0, top: 6, right: 0, bottom: 0 }
                                                      : { left: 0, top: 0, right: 0, bottom: 6 })
    readonly property string foregroundKey: kind === "Description" ? "Brush/Dialog.TextBlock.Foreground.Description"
                                          : kind === "Description_Error" ? "Brush/Dialog.TextBlock.Foreground.Error"
                                          : kind === "Description_Warning" ? "Brush/Dialog.TextBlock.Foreground.Warning" : ""

    font.pixelSize: Theme.ref(description ? "Double/Dialog.TextBlock.FontSize.Description"
                                          : "Double/Dialog.TextBlock.FontSize") ?? (description ? 13 : 14)
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: foregroundKey !== "" ? Theme.ref(foregroundKey) ?? Theme.textColor : Theme.textColor
    Layout.fillWidth: true
    Layout.leftMargin: textMargin.left
    Layout.topMargin: textMargin.top
    Layout.rightMargin: textMargin.right
    Layout.bottomMargin: textMargin.bottom
}
