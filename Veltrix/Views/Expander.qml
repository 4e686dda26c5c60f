import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// A collapsible section: a header button over a column shown while the section is expanded. The
// expanded state is a view-model member (source and member): a click on the header writes it,
// then the section shows what the member holds.
Column {
    id: expander
    property string title
    property QtObject source: null
    property string member
    readonly property bool bound: source !== null && member.length > 0
    property bool expanded: bound ? source[member] === true : false
    property real contentSpacing: 8
    property alias header: header
    default property alias content: body.data

    spacing: 0

    Button {
        id: header
        objectName: expander.objectName.length > 0 ? expander.objectName + "Header" : ""
        width: expander.width
        flat: true
        text: expander.title
        contentItem: Row {
            spacing: 6
            Label {
                text: expander.expanded ? "\u25be" : "\u25b8"
                color: Theme.textColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: expander.title
                color: Theme.textColor
                font.weight: 600
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        background: Rectangle {
            color: header.down ? (Theme.ref("ButtonBackgroundPressed") ?? "transparent")
                 : header.hovered ? (Theme.ref("ButtonBackgroundPointerOver") ?? "transparent")
                 : (Theme.ref("Color/Button.Background") ?? "transparent")
        }
        onClicked: {
            const open = !expander.expanded
            if (expander.bound) {
                expander.source[expander.member] = open
                expander.expanded = Qt.binding(() => expander.bound && expander.source[expander.member] === true)
            } else {
                expander.expanded = open
            }
        }
    }

    Rectangle {
        width: expander.width
        height: expander.expanded ? body.implicitHeight + 16 : 0
        visible: expander.expanded
        color: (Theme.ref("ExpanderDropDownBackground") ?? "transparent")

        Column {
            id: body
            x: 8
            y: 8
            width: parent.width - 16
            spacing: expander.contentSpacing
        }
    }
}
