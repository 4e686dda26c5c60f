import QtQuick
import QtQuick.Layouts
import Veltrix.Themes

// A dialog's header: the rounded, outlined bar (style class "Dialog_TextBlock_Header1" or
// "..._Header2" on a border) holding its text of the same class. The bar reaches past both sides
// of the content it stands in by the negative side margins of the theme; the item itself keeps
// to the content's width, so layouts around it see only the content area.
Item {
    id: header
    property int level: 1
    property alias text: label.text
    readonly property string styleClass: "Dialog_TextBlock_Header" + level
    readonly property var barMargin: Theme.ref("Thickness/Dialog.TextBlock.Margin.Header" + level)
                                     ?? { left: -12, top: 0, right: -12, bottom: level === 1 ? 10 : 8 }
    readonly property var barPadding: Theme.ref("Thickness/Dialog.TextBlock.Padding.Header" + level)
                                      ?? { left: 12, top: level === 1 ? 10 : 6, right: 12, bottom: level === 1 ? 10 : 6 }
    readonly property var barBorder: Theme.ref("Thickness/Dialog.TextBlock.Border.Header" + level) ?? { left: 1 }
    readonly property var barCorners: Theme.ref("CornerRadius/Dialog.TextBlock.Header" + level) ?? { topLeft: 5 }

    Layout.fillWidth: true
    implicitWidth: label.implicitWidth + barPadding.left + barPadding.right + barMargin.left + barMargin.right
    implicitHeight: bar.height + barMargin.top + barMargin.bottom

    Rectangle {
        id: bar
        objectName: "DialogHeaderBar"
        x: header.barMargin.left
        y: header.barMargin.top
        width: header.width - header.barMargin.left - header.barMargin.right
        height: label.implicitHeight + header.barPadding.top + header.barPadding.bottom
        radius: header.barCorners.topLeft
        color: Theme.ref("Brush/Dialog.TextBlock.Background.Header" + header.level) ?? "transparent"
        border.width: header.barBorder.left
        border.color: Theme.ref("Brush/Dialog.TextBlock.Border.Header" + header.level) ?? "transparent"

        DialogHeaderText {
            id: label
            objectName: "DialogHeaderText"
            level: header.level
            x: header.barPadding.left
            y: header.barPadding.top
            width: parent.width - header.barPadding.left - header.barPadding.right
            elide: Text.ElideRight
        }
    }
}
