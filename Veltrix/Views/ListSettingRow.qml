import QtQuick
import QtQuick.Layouts
import Veltrix.Controls

// A side-bar row with a drop-down list whose selected index is its member; a wide list stretches
// across its column with a bottom margin of 5.
SettingRow {
    id: row
    property QtObject source: null
    property string member
    property var items: []
    property bool wide: true
    property alias control: control

    BoundComboBox {
        id: control
        objectName: row.objectName.length > 0 ? row.objectName + "List" : ""
        Layout.fillWidth: row.wide
        Layout.bottomMargin: row.wide ? 5 : 0
        source: row.source
        member: row.member
        model: row.items
    }
}
