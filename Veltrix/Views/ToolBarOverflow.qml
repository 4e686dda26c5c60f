import QtQuick
import QtQuick.Layouts

// Keeps a tool bar within its width: the items of its groups that do not fit move into an
// overflow area (a plain item in a pop-up) and come back, in their places, once there is room.
// It works on whatever items the groups hold, so an item added to a group takes part unasked.
// Items leave from the end of the last group first; the `keep` items never leave.
Item {
    id: overflow
    // The tool bar whose width the groups must fit.
    property Item bar: null
    // The groups (rows or row layouts) in order from left to right.
    property var groups: []
    // Items that stay in the bar at any width.
    property var keep: []
    // Where the items that do not fit go; stacked top to bottom.
    property Item area: null
    // Width of the bar taken by anything besides the groups' items.
    property real reserve: 0
    // The items now in the area, in tool-bar order.
    property var moved: []
    readonly property real spacing: 4

    visible: false
    width: 0
    height: 0

    // The groups' children as declared, captured once; reparenting changes the live lists.
    property var declared: []
    // Each item's y as declared: a row places items across but not down.
    property var declaredY: []
    property bool fitting: false

    function capture() {
        const lists = []
        const ys = []
        for (const group of groups) {
            const items = Array.from(group.children)
            lists.push(items)
            ys.push(items.map(item => item.y))
        }
        declared = lists
        declaredY = ys
        for (const list of lists) {
            for (const item of list) {
                item.visibleChanged.connect(overflow.schedule)
                item.implicitWidthChanged.connect(overflow.schedule)
            }
        }
    }

    function schedule() {
        if (!fitting)
            Qt.callLater(overflow.fit)
    }

    function isKept(item) {
        return keep.indexOf(item) >= 0
    }

    function cost(item, group) {
        if (!item.visible)
            return 0
        const layout = item.Layout
        const width = layout.preferredWidth >= 0 ? layout.preferredWidth : Math.max(item.implicitWidth, item.width)
        return width + layout.leftMargin + layout.rightMargin + (group.spacing || 0)
    }

    function fit() {
        if (!bar || !area || groups.length === 0 || fitting)
            return
        if (declared.length !== groups.length)
            capture()
        fitting = true
        // Back into the groups in declared order (through a parking place, as a returning item
        // would otherwise land after the ones that never left), so that visibility and widths
        // are measured where the items live.
        for (let g = 0; g < groups.length; ++g) {
            for (const item of declared[g])
                item.parent = parking
            for (let i = 0; i < declared[g].length; ++i) {
                declared[g][i].parent = groups[g]
                declared[g][i].y = declaredY[g][i]
            }
        }
        let needed = reserve
        const candidates = []
        for (let g = 0; g < groups.length; ++g) {
            const group = groups[g]
            needed += (group.leftPadding || 0) + (group.rightPadding || 0)
            for (const item of declared[g]) {
                const itemCost = cost(item, group)
                needed += itemCost
                if (itemCost > 0 && !isKept(item))
                    candidates.push({ item: item, cost: itemCost })
            }
        }
        const leaving = []
        while (needed > bar.width && candidates.length > 0) {
            const last = candidates.pop()
            needed -= last.cost
            leaving.unshift(last.item)
        }
        let y = 0
        let widest = 0
        for (const item of leaving) {
            item.parent = area
            item.x = 0
            item.y = y
            y += item.height + spacing
            widest = Math.max(widest, item.width)
        }
        area.implicitWidth = widest
        area.implicitHeight = leaving.length > 0 ? y - spacing : 0
        moved = leaving
        fitting = false
    }

    Item {
        id: parking
        visible: false
    }

    Connections {
        target: overflow.bar
        function onWidthChanged() { overflow.schedule() }
    }
    Component.onCompleted: schedule()
    // The items may outlive this object while the pane is torn down.
    Component.onDestruction: {
        for (const list of declared) {
            for (const item of list) {
                item.visibleChanged.disconnect(overflow.schedule)
                item.implicitWidthChanged.disconnect(overflow.schedule)
            }
        }
        declared = []
    }
}
