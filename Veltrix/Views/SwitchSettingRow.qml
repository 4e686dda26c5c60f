import QtQuick
import QtQuick.Layouts
import Veltrix.Controls

// A side-bar row with a switch without captions bound to its member.
SettingRow {
    id: row
    property QtObject source: null
    property string member
    property alias control: control

    BoundSwitch {
        id: control
        objectName: row.objectName.length > 0 ? row.objectName + "Switch" : ""
        source: row.source
        member: row.member
    }
    Item { Layout.fillWidth: true }
}
