import QtQuick
import QtQuick.Layouts
import Veltrix.Themes

// Style class "Dialog_ControlButtonsPanel": the bar along the bottom of a dialog in the theme's
// bar colour, its buttons side by side in the middle.
Rectangle {
    id: panel
    default property alias buttons: row.data
    readonly property var panelPadding: Theme.ref("Thickness/Dialog.ControlButtonsPanel.Padding") ?? { left: 22, top: 15, right: 22, bottom: 15 }

    Layout.fillWidth: true
    Layout.alignment: Qt.AlignBottom
    color: Theme.ref("Brush/Dialog.ControlButtonsPanel.Background") ?? "black"
    implicitWidth: row.implicitWidth + panelPadding.left + panelPadding.right
    implicitHeight: row.implicitHeight + panelPadding.top + panelPadding.bottom

    RowLayout {
        id: row
        objectName: "DialogButtonsRow"
        x: panel.panelPadding.left + Math.max(0, (panel.width - panel.panelPadding.left - panel.panelPadding.right - width) / 2)
        y: panel.panelPadding.top
        height: panel.height - panel.panelPadding.top - panel.panelPadding.bottom
        spacing: 0
    }
}
