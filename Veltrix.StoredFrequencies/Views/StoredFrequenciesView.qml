import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls
import Veltrix.StoredFrequencies

// The "Frequencies" pane: a tool bar (store with its "Store from" drop-down, delete, settings,
// import, lock) over the selected list's grid, and the list tabs along the bottom. Every gesture
// goes through the code-behind, which keeps the selection, the cell in editing and the columns.
StoredFrequenciesViewBase {
    id: view
    readonly property StoredFrequenciesViewModel vm: viewModel as StoredFrequenciesViewModel
    readonly property bool started: vm !== null && vm.Started
    readonly property bool anyLists: vm !== null && vm.AnyLists
    readonly property bool unlocked: vm !== null && vm.FieldEditEnabled
    readonly property color gridLine: "#ff404040"
    readonly property int headerHeight: 28
    readonly property int rowHeight: 26
    // The dock keeps the pane this tall: the tool bar, the header, four rows and the list tabs. Less
    // shows a grid without a single entry under its header.
    readonly property real neededHeight: gridArea.anchors.topMargin + headerHeight + 4 * rowHeight
                                         + gridArea.anchors.bottomMargin

    Rectangle {
        anchors.fill: parent
        color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")
    }

    // ---- Tool bar ----
    Rectangle {
        id: toolBar
        objectName: "FrequenciesToolBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: tools.implicitHeight + 2 * Theme.toolBarInset
        color: (Theme.ref("Brush/ToolBar.Background") ?? "transparent")

        Flickable {
            anchors.fill: parent
            contentWidth: tools.implicitWidth + 2 * Theme.toolBarInset
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: contentWidth > width

            RowLayout {
                id: tools
                x: Theme.toolBarInset
                y: Theme.toolBarInset
                spacing: Theme.toolBarButtonSpacing

                // The split button: its main part stores, its drop-down stores from a chosen source.
                Rectangle {
                    id: split
                    objectName: "StoreSplitButton"
                    implicitWidth: splitRow.implicitWidth + 2
                    implicitHeight: Theme.toolBarButtonSize
                    color: "transparent"
                    border.width: 1
                    border.color: "#ff2f4f4f"
                    radius: 2
                    enabled: view.anyLists && view.started

                    Row {
                        id: splitRow
                        x: 1
                        y: 0
                        ToolBarButton {
                            id: storeButton
                            objectName: "StoreCurrentFrequencyButton"
                            iconKey: "fa-solid fa-star"
                            implicitHeight: split.implicitHeight
                            onClicked: view.storeCurrentFrequency()
                        }
                        ToolBarButton {
                            id: dropButton
                            objectName: "StoreDropDownButton"
                            iconKey: "fa-solid fa-caret-down"
                            iconSize: 14
                            implicitWidth: 20
                            implicitHeight: split.implicitHeight
                            toolTipText: "Store from"
                            onClicked: storeFlyout.opened ? storeFlyout.close() : storeFlyout.open()
                        }
                    }

                    Popup {
                        id: storeFlyout
                        objectName: "StoreFlyout"
                        // Below the split button, left edges aligned.
                        x: 0
                        y: split.height
                        padding: 1
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                        background: Rectangle {
                            color: (Theme.ref("Brush/Menu.Background") ?? "transparent")
                            border.color: (Theme.ref("MenuFlyoutPresenterBorderBrush") ?? "transparent")
                        }
                        contentItem: ListView {
                            id: dropList
                            objectName: "DropDownCommandListBox"
                            implicitWidth: 220
                            implicitHeight: contentHeight
                            interactive: false
                            currentIndex: -1
                            model: view.vm !== null ? view.vm.DropDownCommandList : []
                            delegate: ItemDelegate {
                                required property string modelData
                                required property int index
                                objectName: "DropDownItem_" + index
                                width: dropList.width
                                text: modelData
                                contentItem: Label {
                                    text: parent.text
                                    textFormat: Text.PlainText
                                    color: Theme.textColor
                                    elide: Text.ElideRight
                                }
                                onClicked: {
                                    storeFlyout.close()
                                    view.storeFrom(modelData)
                                    // No choice stays shown, so the same source can be chosen again.
                                    dropList.currentIndex = -1
                                }
                            }
                        }
                    }
                }

                ToolBarButton {
                    objectName: "DeleteMultipleRowsButton"
                    iconKey: "fa-solid fa-trash-can"
                    toolTipText: "Delete Selected Frequencies"
                    enabled: view.vm !== null && view.vm.CanDelete
                    onClicked: view.deleteSelectedRows()
                }
                ToolBarSeparator {}
                ToolBarToggleButton {
                    id: settingsButton
                    objectName: "FrequencySettingsButton"
                    iconKey: "fa-light fa-gears"
                    toolTipText: "Settings"
                    enabled: view.started

                    SettingsPopup {
                        id: settingsPopup
                        // The pane's pop-ups open left-aligned under their toggle.
                        x: 0
                        objectName: "FrequencySettingsPopup"
                        borderName: "FrequencySettingsPopupBorder"
                        toggle: settingsButton

                        GridLayout {
                            columns: 2
                            columnSpacing: 0
                            Label {
                                Layout.preferredWidth: 200
                                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                                text: "Source"
                                color: Theme.textColor
                            }
                            BoundComboBox {
                                objectName: "SourceComboBox"
                                Layout.preferredWidth: 200
                                Layout.bottomMargin: 5
                                visible: settingsPopup.opened
                                model: view.vm !== null ? view.vm.ActiveSources : []
                                source: view.vm
                                member: "SelectedSourceIndex"
                            }
                            Label {
                                Layout.preferredWidth: 200
                                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                                text: "Replace Current Entry"
                                color: Theme.textColor
                            }
                            BoundSwitch {
                                objectName: "StoreReplacesCurrentSwitch"
                                source: view.vm
                                member: "StoreReplacesCurrent"
                                enabled: view.started
                            }
                        }
                    }
                }
                ToolBarSeparator {}
                ToolBarButton {
                    objectName: "ImportMorvaneButton"
                    iconKey: "fa-solid fa-file-import"
                    toolTipText: "Import Morvane .mvb file"
                    enabled: view.anyLists && view.started
                    onClicked: view.importMorvane()
                }
                ToolBarSeparator {}
                ToolBarButton {
                    objectName: "FieldEditEnabledButton"
                    Layout.leftMargin: 10
                    iconKey: view.unlocked ? "fa-solid fa-unlock" : "fa-solid fa-lock"
                    toolTipText: view.unlocked ? "Lock Fields" : "Unlock Fields"
                    onClicked: view.toggleLock()
                }
            }
        }
    }

    // ---- Grid ----
    Item {
        id: gridArea
        anchors.fill: parent
        anchors.topMargin: 50
        anchors.bottomMargin: 50
        // A pane shorter than its tool bar and tabs shows no grid rather than a header over the tabs.
        clip: true

        readonly property int visibleColumns: {
            let n = 0
            for (let c = 0; c < view.columnVisible.length; ++c)
                if (view.columnVisible[c])
                    ++n
            return n
        }
        // Never below 0: a table not yet laid out is narrower than its scroll bar, and a negative
        // width would send the table to its cells' own widths, which they do not have.
        readonly property real columnShare: visibleColumns > 0 ? Math.max(0, table.width - vbar.width) / visibleColumns : 0

        HorizontalHeaderView {
            id: header
            objectName: "GridHeader"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            syncView: table
            clip: true
            delegate: Rectangle {
                id: headerCell
                required property int column
                required property string display
                // A header kept aside for reuse keeps its place in the tree but is not drawn: it
                // gives up its name so that only the header shown answers to it.
                property bool pooled: false
                TableView.onPooled: pooled = true
                TableView.onReused: pooled = false
                objectName: pooled ? "" : "Header_" + column
                implicitWidth: 80
                implicitHeight: view.headerHeight
                color: "#ff2d2d2d"
                Rectangle {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: view.gridLine
                }
                Label {
                    id: headerText
                    objectName: "HeaderText_" + headerCell.column
                    anchors.fill: parent
                    anchors.leftMargin: 5
                    anchors.rightMargin: headerCell.column === 0 && view.sortOrder >= 0 ? 16 : 5
                    verticalAlignment: Text.AlignVCenter
                    text: headerCell.display
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: "#ffffffff"
                    elide: Text.ElideRight
                    TextTrimmingTooltipBehavior.attach: true
                    HoverHandler { id: headerHover }
                    PlainToolTip {
                        text: headerText.TextTrimmingTooltipBehavior.toolTip
                        visible: headerHover.hovered && text !== ""
                    }
                }
                Label {
                    visible: headerCell.column === 0 && view.sortOrder >= 0
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.sortOrder === Qt.AscendingOrder ? "\u25B4" : "\u25BE"
                    color: "#ffffffff"
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressed: mouse => {
                        if (view.headerPressed(headerCell.column, mouse.button))
                            columnMenu.openFor(headerCell)
                    }
                }
            }
        }

        TableView {
            id: table
            objectName: "DataGridStoredFrequencies"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            clip: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            model: view.gridModel
            columnWidthProvider: column => view.columnVisible[column] ? gridArea.columnShare : 0
            rowHeightProvider: () => view.rowHeight
            onWidthChanged: forceLayout()
            Connections {
                target: gridArea
                function onColumnShareChanged() { table.forceLayout() }
            }
            Connections {
                target: view
                function onColumnVisibleChanged() { table.forceLayout() }
                function onScrollToRowRequested(row) {
                    if (row >= 0 && row < table.rows)
                        table.positionViewAtRow(row, TableView.Contain)
                }
            }

            ScrollBar.vertical: ScrollBar {
                id: vbar
                policy: ScrollBar.AlwaysOn
            }

            Keys.onPressed: event => {
                if (view.gridKeyPressed(event.key, event.modifiers))
                    event.accepted = true
            }

            delegate: Rectangle {
                id: cell
                required property int row
                required property int column
                required property string display
                required property var editValue
                required property bool rowSelected
                required property bool cellEditing
                // As the headers: a cell kept aside for reuse answers to no name.
                property bool pooled: false
                TableView.onPooled: pooled = true
                TableView.onReused: pooled = false
                objectName: pooled ? "" : "Cell_" + row + "_" + column
                clip: true
                color: rowSelected ? (Theme.ref("Brush/Accent") ?? "transparent") : (row % 2 === 0 ? "#ff262626" : "#ff2b2b2b")

                // Grid lines, right and bottom.
                Rectangle {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: view.gridLine
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: view.gridLine
                }

                Label {
                    id: cellText
                    anchors.fill: parent
                    anchors.leftMargin: 5
                    anchors.rightMargin: 5
                    visible: !cell.cellEditing
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignLeft
                    text: cell.display
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.textColor
                    elide: Text.ElideRight
                    TextTrimmingTooltipBehavior.attach: true
                    HoverHandler { id: cellHover }
                    PlainToolTip {
                        text: cellText.TextTrimmingTooltipBehavior.toolTip
                        visible: cellHover.hovered && text !== ""
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: !cell.cellEditing
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressed: mouse => {
                        table.forceActiveFocus()
                        view.cellPressed(cell.row, mouse.button, mouse.modifiers)
                        if (mouse.button === Qt.RightButton && view.rowMenuAllowed)
                            rowMenu.popup()
                    }
                    onDoubleClicked: mouse => {
                        if (mouse.button === Qt.LeftButton)
                            view.beginEdit(cell.row, cell.column)
                    }
                }

                Loader {
                    anchors.fill: parent
                    active: cell.cellEditing
                    sourceComponent: cell.column === 1 ? textEditor
                                   : cell.column === 2 || cell.column === 5 ? choiceEditor : numberEditor
                    // The editor takes the keys once it stands in the cell.
                    onLoaded: {
                        item.forceActiveFocus()
                        if (item.selectAll)
                            item.selectAll()
                    }
                }

                // A refused entry leaves the editor open on the entry's own value.
                function finish(value) {
                    if (!view.commitEdit(value))
                        return false
                    table.forceActiveFocus()
                    return true
                }
                function leave() {
                    view.cancelEdit()
                    table.forceActiveFocus()
                }

                Component {
                    id: numberEditor
                    NumberBox {
                        objectName: cell.column === 0 ? "FrequencyEditUpDown"
                                  : cell.column === 3 ? "FilterBWLowerEditUpDown" : "FilterBWUpperEditUpDown"
                        showSteppers: false
                        wholeNumbers: true
                        autoCommit: false
                        increment: 1
                        minimum: cell.column === 0 ? 1 : cell.column === 3 ? view.vm.LowerMinimum : view.vm.UpperMinimum
                        maximum: cell.column === 0 ? 2000000000 : cell.column === 3 ? view.vm.LowerMaximum : view.vm.UpperMaximum
                        value: Number(cell.editValue)
                        font.pixelSize: 12
                        Keys.onReturnPressed: if (!cell.finish(text)) showValue()
                        Keys.onEnterPressed: if (!cell.finish(text)) showValue()
                        Keys.onEscapePressed: cell.leave()
                        onActiveFocusChanged: if (!activeFocus && cell.cellEditing && !cell.finish(text)) view.cancelEdit()
                    }
                }
                Component {
                    id: textEditor
                    TextField {
                        objectName: "DescriptionTextBox"
                        text: cell.editValue
                        font.pixelSize: 12
                        selectByMouse: true
                        Keys.onReturnPressed: cell.finish(text)
                        Keys.onEnterPressed: cell.finish(text)
                        Keys.onEscapePressed: cell.leave()
                        onActiveFocusChanged: if (!activeFocus && cell.cellEditing) cell.finish(text)
                    }
                }
                Component {
                    id: choiceEditor
                    ComboBox {
                        objectName: cell.column === 2 ? "DemodulatorComboBox" : "AntennaComboBox"
                        model: cell.column === 2 ? ["AM", "USB", "LSB", "NFM", "WFM", "CW", "SAM"]
                                                 : (view.vm !== null ? view.vm.AvailableAntennas : [])
                        currentIndex: cell.editValue
                        font.pixelSize: 12
                        onActivated: index => cell.finish(index)
                        Keys.onEscapePressed: cell.leave()
                        onActiveFocusChanged: if (!activeFocus && !popup.visible && cell.cellEditing) view.cancelEdit()
                    }
                }
            }
        }

        Menu {
            id: rowMenu
            objectName: "CellContextMenu"
            PaneMenuItem {
                objectName: "TuneMenu"
                text: "Tune"
                enabled: view.vm !== null && view.vm.CanTuneOrReplace
                onTriggered: view.tuneSelected()
            }
            MenuSeparator {}
            PaneMenuItem {
                objectName: "NewVrxPrimaryMenu"
                text: "New VRX in Primary SP"
                enabled: view.vm !== null && !view.vm.MultipleRowsSelected && view.vm.CanAddVrxPrimary && view.vm.Started
                onTriggered: view.newVrxPrimary()
            }
            PaneMenuItem {
                objectName: "NewVrxSecondaryMenu"
                text: "New VRX in Secondary SP"
                visible: view.vm !== null && view.vm.SecondaryReceiverPresent
                height: visible ? implicitHeight : 0
                enabled: view.vm !== null && !view.vm.MultipleRowsSelected && view.vm.CanAddVrxSecondary && view.vm.Started
                onTriggered: view.newVrxSecondary()
            }
            MenuSeparator {}
            PaneMenuItem {
                objectName: "DeleteMultipleRows"
                text: "Delete"
                enabled: view.vm !== null && view.vm.CanDelete
                onTriggered: view.deleteSelectedRows()
            }
            MenuSeparator {}
            PaneMenuItem {
                objectName: "ReplaceCurrentFrequencyMenu"
                text: "Replace"
                enabled: view.vm !== null && view.vm.CanTuneOrReplace
                onTriggered: view.replaceCurrentFrequency()
            }
        }

        // Built anew at every opening from the columns' state; the check boxes only show it.
        Menu {
            id: columnMenu
            objectName: "ColumnMenu"
            property var entries: []
            function openFor(headerItem) {
                entries = view.columnMenuEntries()
                popup(headerItem, 0, 0)
            }
            Repeater {
                model: columnMenu.entries
                PaneMenuItem {
                    required property var modelData
                    objectName: "ColumnMenu_" + modelData.column
                    text: modelData.text
                    indicator: CheckBox {
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                        enabled: false
                        checked: modelData.checked
                        scale: 0.7
                    }
                    onTriggered: view.setColumnVisible(modelData.column, !modelData.checked)
                }
            }
        }
    }

    // ---- List tabs ----
    Rectangle {
        id: tabStrip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 50
        color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

        Flickable {
            anchors.fill: parent
            contentWidth: tabs.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            clip: true

            TabBar {
                id: tabs
                objectName: "ListTabControl"
                height: 50
                position: TabBar.Footer
                spacing: 2
                background: Rectangle { color: "#ff2d2d2d" }

                Binding {
                    target: tabs
                    property: "currentIndex"
                    value: view.currentListIndex
                }

                Repeater {
                    model: view.listsModel
                    TabButton {
                        id: tab
                        required property int index
                        required property string title
                        required property bool isAdder
                        required property bool isCloseable
                        required property string listId
                        objectName: isAdder ? "AddListButton" : "ListTab_" + index
                        width: implicitWidth
                        height: tabs.height
                        leftPadding: 10
                        rightPadding: 10
                        onClicked: isAdder ? view.addList() : view.selectList(index)
                        ToolTip.visible: isAdder && hovered
                        ToolTip.text: "New List"

                        background: Rectangle {
                            // The tab control's own #FF2D2D2D shows through an unselected tab.
                            color: tab.checked ? (Theme.ref("Color/TabItem.Header.Background.Selected") ?? "transparent")
                                               : (Theme.ref("Brush/TabItem.Header.Background") ?? "transparent")
                            border.width: tab.checked ? 1 : 0
                            border.color: "#ff707070"
                            radius: 2
                        }

                        function openEditor() {
                            const t = view.beginRename(index)
                            if (t === undefined)
                                return
                            editor.text = t
                            editor.visible = true
                            editor.selectAll()
                            editor.forceActiveFocus()
                        }
                        function closeEditor(commit) {
                            if (!editor.visible)
                                return
                            const text = editor.text
                            editor.visible = false
                            label.forceActiveFocus()
                            view.finishRename(index, text, commit)
                        }

                        contentItem: RowLayout {
                            spacing: 0
                            Icon {
                                visible: tab.isAdder
                                key: "fa-thin fa-plus"
                                color: "#ffd3d3d3"
                                size: 18
                            }
                            Label {
                                id: label
                                objectName: "ListTitleLabel_" + tab.index
                                visible: !tab.isAdder && !editor.visible
                                Layout.minimumWidth: 30
                                Layout.maximumWidth: 220
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: tab.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.textColor
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: view.selectList(tab.index)
                                    onDoubleClicked: tab.openEditor()
                                }
                            }
                            TextField {
                                id: editor
                                objectName: "ListTitleEditor_" + tab.index
                                visible: false
                                Layout.preferredWidth: 160
                                selectByMouse: true
                                Keys.onPressed: event => {
                                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                            || event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                                        tab.closeEditor(true)
                                        event.accepted = true
                                    } else if (event.key === Qt.Key_Escape) {
                                        tab.closeEditor(false)
                                        event.accepted = true
                                    }
                                }
                                onActiveFocusChanged: if (!activeFocus && visible) tab.closeEditor(false)
                            }
                            ToolButton {
                                objectName: "DeleteListButton_" + tab.index
                                visible: tab.isCloseable && view.unlocked
                                Layout.leftMargin: 20
                                padding: 0
                                focusPolicy: Qt.NoFocus
                                contentItem: Icon {
                                    key: "fa-thin fa-square-xmark"
                                    color: "#ffa0a0a0"
                                    size: 18
                                }
                                background: null
                                onClicked: view.deleteList(tab.listId)
                            }
                        }
                    }
                }
            }
        }
    }

    // Titles and descriptions come from a file: a tool tip shows them as they are, never as markup.
    component PlainToolTip: ToolTip {
        id: tip
        delay: 600
        // A very long text stays within reach of the pointer.
        width: Math.min(implicitWidth, 480)
        contentItem: Text {
            text: tip.text
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 12
            elide: Text.ElideRight
            color: Theme.textColor
        }
    }

    // The menus' entries keep their text readable under the pointer's highlight.
    component PaneMenuItem: MenuItem {
        id: entry
        contentItem: Text {
            leftPadding: entry.indicator && entry.indicator.visible ? entry.indicator.width + 8 : 0
            text: entry.text
            textFormat: Text.PlainText
            font: entry.font
            color: Theme.textColor
            opacity: entry.enabled ? 1.0 : 0.4
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 30
            color: entry.highlighted ? (Theme.ref("ButtonBackgroundPointerOver") ?? "transparent") : "transparent"
        }
    }
}
