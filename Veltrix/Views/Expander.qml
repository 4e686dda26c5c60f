import QtQuick
import QtQuick.Controls
import Veltrix.Themes
import Veltrix.Styles as Styles

// A collapsible section: a header button docked on the side away from where the section opens,
// and the content beside it while the section is expanded. The expanded state is a view-model
// member (source and member): a click on the header writes it, then the section shows what the
// member holds. Without a member the section keeps the state itself.
Item {
    id: expander

    property string title
    property QtObject source: null
    property string member
    readonly property bool bound: source !== null && member.length > 0
    property bool expanded: bound ? source[member] === true : false
    // The side the content opens to: "Down", "Up", "Left" or "Right" (a name, since an enum's
    // Left and Right would be taken for the item's transform origins of the same names).
    property string expandDirection: "Down"
    property real contentSpacing: 8
    property alias header: header
    default property alias content: body.data

    readonly property string directionName: ["Up", "Left", "Right"].includes(expandDirection) ? expandDirection
                                                                                             : "Down"
    readonly property bool across: directionName === "Left" || directionName === "Right"
    readonly property var contentPadding: Theme.ref("ExpanderContentPadding")
                                          ?? { left: 5, top: 5, right: 5, bottom: 5 }

    // The header's place: the header with its margin around it.
    readonly property real headerSlotWidth: header.implicitWidth + header.margin.left + header.margin.right
    readonly property real headerSlotHeight: header.implicitHeight + header.margin.top + header.margin.bottom
    readonly property real contentWidth: body.implicitWidth + contentPadding.left + contentPadding.right
    readonly property real contentHeight: body.implicitHeight + contentPadding.top + contentPadding.bottom

    implicitWidth: across ? headerSlotWidth + (expanded ? contentWidth : 0)
                          : Math.max(header.implicitWidth, expanded ? contentWidth : 0)
    implicitHeight: Math.max(Theme.ref("ExpanderMinHeight") ?? 0,
                             across ? Math.max(header.implicitHeight, expanded ? contentHeight : 0)
                                    : headerSlotHeight + (expanded ? contentHeight : 0))

    Styles.ExpanderHeader {
        id: header
        objectName: expander.objectName.length > 0 ? expander.objectName + "Header" : ""
        direction: expander.directionName
        expanded: expander.expanded
        text: expander.title
        font.weight: 600

        // Docked at the top (down), the bottom (up), the right (left) or the left (right); the
        // header spans the side it is docked on.
        readonly property real slotX: expander.directionName === "Left"
                                      ? expander.width - expander.headerSlotWidth : 0
        readonly property real slotY: expander.directionName === "Up"
                                      ? expander.height - expander.headerSlotHeight : 0
        x: slotX + margin.left
        y: slotY + margin.top
        width: (expander.across ? implicitWidth : expander.width - margin.left - margin.right)
        height: (expander.across ? expander.height - margin.top - margin.bottom : implicitHeight)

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

    // The content on the side the section opens to, on the drop-down background.
    Rectangle {
        objectName: expander.objectName.length > 0 ? expander.objectName + "Content" : ""
        x: expander.directionName === "Right" ? expander.headerSlotWidth : 0
        y: expander.directionName === "Down" ? expander.headerSlotHeight : 0
        width: expander.across ? Math.max(0, expander.width - expander.headerSlotWidth) : expander.width
        height: expander.across ? expander.height
                                : (expander.expanded ? Math.max(0, expander.height - expander.headerSlotHeight) : 0)
        visible: expander.expanded
        color: Theme.ref("ExpanderDropDownBackground") ?? "transparent"

        Column {
            id: body
            x: expander.contentPadding.left
            y: expander.contentPadding.top
            width: Math.max(0, parent.width - expander.contentPadding.left - expander.contentPadding.right)
            spacing: expander.contentSpacing
        }
    }
}
