import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// Style classes "Dialog_TextBlock_Header1" and "Dialog_TextBlock_Header2" on a text: bold at the
// header's size, unwrapped, shown as written.
Label {
    property int level: 1
    readonly property string styleClass: "Dialog_TextBlock_Header" + level
    font.pixelSize: Theme.ref("Double/Dialog.TextBlock.FontSize.Header" + level) ?? (level === 1 ? 15 : 14)
    font.bold: true
    textFormat: Text.PlainText
    wrapMode: Text.NoWrap
}
