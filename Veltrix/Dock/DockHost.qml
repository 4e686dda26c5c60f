import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls
import Veltrix.Styles as Styles

// Shows one dock node and, through further hosts, everything below it: a proportional dock as a
// split view, a tool dock as tabs, a pane as its view.
Item {
    id: host
    property var dock: null
    // How tall this dock must be for its panes to be usable: a pane's view may say so by a
    // `neededHeight` of its own (a grid that must show some rows under its tool bar); docks add
    // their tab rows and stack their children. The split views keep each child at least this tall.
    readonly property real neededHeight: content.item ? content.item.neededHeight : 0
    // The application's view-recycling cache (its resource "ControlRecyclingKey"), the same for
    // every host. It stays empty: a host keeps each pane's view for as long as the pane lives.
    readonly property var controlRecycling: Theme.ref("ControlRecyclingKey")

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: {
            if (!host.dock)
                return null
            switch (host.dock.kind) {
            case "root":
                return rootComponent
            case "proportional":
                return splitComponent
            case "tool":
                return toolComponent
            default:
                return paneComponent
            }
        }
    }

    Component {
        id: rootComponent
        Loader {
            readonly property real neededHeight: item ? item.neededHeight : 0
            source: "DockHost.qml"
            onLoaded: item.dock = Qt.binding(() => host.dock.items.length > 0 ? host.dock.items[0] : null)
        }
    }

    Component {
        id: splitComponent
        SplitView {
            id: split
            objectName: "DockSplit_" + (host.dock.vertical ? "vertical" : "horizontal")
            orientation: host.dock.vertical ? Qt.Vertical : Qt.Horizontal
            readonly property real extent: orientation === Qt.Horizontal ? width : height
            // The proportions of the sized children together: a dock added at run time keeps the
            // others' proportions and brings its own, so the sum may pass 1 and is scaled down.
            readonly property real sizedTotal: {
                let sized = 0
                for (const child of host.dock.items) {
                    if (!isNaN(child.proportion))
                        sized += child.proportion
                }
                return sized
            }
            // The share left for children never sized, split evenly among them.
            readonly property real unsetShare: {
                let unset = 0
                for (const child of host.dock.items) {
                    if (isNaN(child.proportion))
                        unset++
                }
                return unset > 0 ? Math.max(0, 1 - sizedTotal) / unset : 0
            }
            // Stacked children need their heights together; side by side, the tallest need is the
            // split's.
            readonly property real neededHeight: {
                let total = 0
                let tallest = 0
                for (let i = 0; i < splitChildren.count; ++i) {
                    const child = splitChildren.itemAt(i)
                    const need = child ? child.neededExtent : 0
                    total += need
                    tallest = Math.max(tallest, need)
                }
                return orientation === Qt.Vertical ? total : tallest
            }
            // The filling child (the receivers' own column) keeps what it needs first; the others
            // share the rest of the split in proportion to their needs.
            readonly property real neededShare: {
                let fill = 0
                let rest = 0
                for (let i = 0; i < splitChildren.count; ++i) {
                    const child = splitChildren.itemAt(i)
                    if (!child)
                        continue
                    if (i === fillIndex)
                        fill = child.neededExtent
                    else
                        rest += child.neededExtent
                }
                return rest > 0 ? Math.min(1, Math.max(0, extent - fill) / rest) : 1
            }
            readonly property int fillIndex: {
                const items = host.dock.items
                for (let i = items.length - 1; i >= 0; --i) {
                    if (isNaN(items[i].proportion))
                        return i
                }
                return items.length - 1
            }

            onResizingChanged: {
                if (resizing || extent <= 0)
                    return
                for (let i = 0; i < count; ++i) {
                    const child = itemAt(i)
                    const size = orientation === Qt.Horizontal ? child.width : child.height
                    child.dock.proportion = size / extent
                }
            }

            Repeater {
                id: splitChildren
                model: host.dock.items
                delegate: Loader {
                    id: childHost
                    required property var modelData
                    required property int index
                    readonly property var dock: modelData
                    readonly property real share: isNaN(modelData.proportion) ? split.unsetShare
                                                  : modelData.proportion / Math.max(1, split.sizedTotal)
                    readonly property real neededExtent: Math.max(40, item ? item.neededHeight : 0)
                    SplitView.preferredWidth: split.orientation === Qt.Horizontal ? share * split.extent : -1
                    SplitView.preferredHeight: split.orientation === Qt.Vertical ? share * split.extent : -1
                    SplitView.fillWidth: split.orientation === Qt.Horizontal && index === split.fillIndex
                    SplitView.fillHeight: split.orientation === Qt.Vertical && index === split.fillIndex
                    SplitView.minimumWidth: 40
                    // A stored or default share too small for a pane's needs gives way to them, as
                    // far as the filling child's own needs leave room.
                    SplitView.minimumHeight: split.orientation === Qt.Vertical && index !== split.fillIndex
                                             ? Math.max(40, neededExtent * split.neededShare) : 40
                    source: "DockHost.qml"
                    onLoaded: item.dock = modelData
                }
            }
        }
    }

    Component {
        id: toolComponent
        ColumnLayout {
            spacing: 0
            // A tab row wider than its dock scrolls inside it rather than over its neighbours.
            clip: true
            // The tab row over the neediest pane: switching tabs never needs more room.
            readonly property real neededHeight: {
                let most = 0
                for (let i = 0; i < stackedPanes.count; ++i) {
                    const pane = stackedPanes.itemAt(i)
                    if (pane && pane.item)
                        most = Math.max(most, pane.item.neededHeight)
                }
                return most > 0 ? tabHeader.implicitHeight + most : 0
            }
            RowLayout {
                id: tabHeader
                Layout.fillWidth: true
                spacing: 0
                TabBar {
                    id: tabs
                    Layout.fillWidth: true
                    currentIndex: host.dock.activeIndex
                    onCurrentIndexChanged: host.dock.activeIndex = currentIndex
                    // A row wider than its dock scrolls; the current tab is brought into view whole.
                    // (The style's own row keeps the current tab inside a margin band, which for
                    // the first tab of a narrow dock scrolls it half out of view.)
                    contentItem: ListView {
                        id: tabRow
                        // Tabs past the row's edge stay under it, not under the tab-list button.
                        clip: true
                        model: tabs.contentModel
                        currentIndex: tabs.currentIndex
                        spacing: tabs.spacing
                        orientation: ListView.Horizontal
                        boundsBehavior: Flickable.StopAtBounds
                        flickableDirection: Flickable.AutoFlickIfNeeded
                        highlightMoveDuration: 0
                        onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                        onWidthChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                    }
                    Repeater {
                        model: host.dock.items
                        delegate: TabButton {
                            id: tab
                            required property var modelData
                            objectName: "DockTab_" + modelData.dockId
                            width: implicitWidth
                            // The header's text in the colour the style's rows give the tab's
                            // selection and pointer state.
                            readonly property var headerText: Styles.StyleSheet.resolve(
                                "TabItem", [], (checked ? Styles.StyleSheet.Selected : 0)
                                               | (hovered ? Styles.StyleSheet.PointerOver : 0),
                                "PART_ContentPresenter", "Foreground")
                            contentItem: RowLayout {
                                spacing: 0
                                Label {
                                    objectName: "DockTabTitle_" + tab.modelData.dockId
                                    text: tab.modelData.title
                                    textFormat: Text.PlainText
                                    color: Theme.ref(tab.headerText.text) ?? Theme.textColor
                                }
                                InPlaceActionButton {
                                    objectName: "DockFloat_" + tab.modelData.dockId
                                    visible: tab.modelData.canFloat
                                    size: "_Medium"
                                    glyph: "\u2197"
                                    glyphColor: Theme.ref(tab.headerText.text) ?? Theme.textColor
                                    // Near the tab; the layer keeps the window on the screen.
                                    onClicked: {
                                        const p = tab.mapToGlobal(0, 0)
                                        tab.modelData.floatOut(p.x + 40, p.y + 40, 400, 300)
                                    }
                                }
                                InPlaceActionButton {
                                    objectName: "DockClose_" + tab.modelData.dockId
                                    visible: tab.modelData.canClose
                                    size: "_Medium"
                                    glyph: "\u2715"
                                    glyphColor: Theme.ref(tab.headerText.text) ?? Theme.textColor
                                    onClicked: tab.modelData.close()
                                }
                            }
                        }
                    }
                }
                // A row wider than its dock hides tabs past its edge: this lists every tab, so each
                // stays one click away without dragging the row.
                ToolButton {
                    id: tabListButton
                    objectName: "DockTabList"
                    // Measured against the whole row, from the tabs' own widths: the list view's
                    // content width is an estimate that changes as the row scrolls, and a button
                    // that came and went with it left its place to the tab beside it (a click
                    // meant for the list then floated that tab's pane).
                    visible: tabs.contentWidth > tabHeader.width + 1
                    text: "\u25BE"
                    implicitWidth: 24
                    // As tall as the tabs: a button that fills the row's height makes the row a
                    // filler of the column too, and the row then takes half the dock from the pane.
                    Layout.preferredHeight: tabs.height
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("All tabs")
                    onClicked: tabListMenu.popup(tabListButton, 0, tabListButton.height)
                    Menu {
                        id: tabListMenu
                        objectName: "DockTabListMenu"
                        Instantiator {
                            model: host.dock.items
                            delegate: MenuItem {
                                required property var modelData
                                required property int index
                                objectName: "DockTabListItem_" + modelData.dockId
                                text: modelData.title
                                checkable: true
                                checked: index === tabs.currentIndex
                                onTriggered: tabs.currentIndex = index
                            }
                            onObjectAdded: (index, object) => tabListMenu.insertItem(index, object)
                            onObjectRemoved: (index, object) => tabListMenu.removeItem(object)
                        }
                    }
                }
            }
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabs.currentIndex
                Repeater {
                    id: stackedPanes
                    model: host.dock.items
                    delegate: Loader {
                        required property var modelData
                        source: "DockHost.qml"
                        onLoaded: item.dock = modelData
                    }
                }
            }
        }
    }

    Component {
        id: paneComponent
        Rectangle {
            id: pane
            objectName: "DockPane_" + host.dock.dockId
            readonly property real neededHeight: paneView.item && paneView.item.neededHeight !== undefined
                                                 ? paneView.item.neededHeight : 0
            color: Theme.ref("Brush/WorkingArea.Background") ?? "black"
            // The pane's view, found by its view model's name; text in its place without one.
            readonly property var located: ViewLocator.locate(host.dock.viewModel)
            Loader {
                id: paneView
                anchors.fill: parent
                source: pane.located.view ? pane.located.view : ""
                onLoaded: item.viewModel = Qt.binding(() => host.dock.viewModel)
            }
            Label {
                anchors.centerIn: parent
                objectName: "PaneReason"
                visible: paneView.status !== Loader.Ready
                // The locator's reason, or why the located view could not be made.
                text: pane.located.text ? pane.located.text
                      : paneView.status === Loader.Error ? pane.located.failed : ""
                textFormat: Text.PlainText
                color: Theme.ref("Brush/Dialog.TextBlock.Foreground.Description") ?? Theme.textColor
            }
        }
    }
}
