import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls

// One receiver pane: the tool bar (left group, right group) over the work area (spectrum over
// waterfall, with the overlay) and the side bar. The code behind (MainRadioViewBase) finds the
// named elements by their objectName.
MainRadioViewBase {
    id: view
    objectName: "MainRadioView"
    readonly property var vm: viewModel && viewModel.Id !== undefined ? viewModel : null

    implicitWidth: 1000
    implicitHeight: 600
    // What the dock keeps for the pane before its neighbours: the tool bar over the spectrum at the
    // least height its splitter allows (140) and a strip of waterfall.
    readonly property real neededHeight: toolBar.implicitHeight + 200

    Rectangle {
        anchors.fill: parent
        color: (Theme.ref("Brush/Window.Background") ?? "transparent")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Row 0: the tool bar. Items that do not fit move, from the right group's end (Other
        // Actions excepted) and then the left group's, into the Other Actions pop-up; "⋯" itself
        // always stays.
        Rectangle {
            id: toolBar
            objectName: "ToolBar"
            Layout.fillWidth: true
            implicitHeight: Math.max(toolBarLeft.implicitHeight, toolBarRightSlot.implicitHeight) + 10
            color: (Theme.ref("Brush/ToolBar.Background") ?? "transparent")
            clip: true

            ToolBarLeft {
                id: toolBarLeft
                objectName: "ToolBarLeft"
                anchors.left: parent.left
                anchors.top: parent.top
                viewModel: view.vm
            }

            // The tool bar's right group goes here (right margin 10).
            Row {
                id: toolBarRightSlot
                objectName: "toolBarRightSlot"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.top: parent.top

                ToolBarRight {
                    id: toolBarRight
                    viewModel: view.vm
                }
            }

            ToolBarOverflow {
                id: overflow
                objectName: "ToolBarOverflow"
                bar: toolBar
                groups: [toolBarLeft, toolBarRight]
                keep: [toolBarRight.otherActionsButton]
                area: toolBarRight.overflowArea
                // Room between the groups and after the right one.
                reserve: 10 + 10
            }
        }

        // Row 1: the work area and the side bar.
        RowLayout {
            objectName: "workingAreaGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            WorkArea {
                id: workArea
                objectName: "WorkArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                viewModel: view.vm
            }

            Rectangle {
                objectName: "SideBar"
                Layout.fillHeight: true
                Layout.preferredWidth: 320
                Layout.minimumWidth: 320
                Layout.maximumWidth: 320
                color: (Theme.ref("Brush/WorkingArea.Panel.Background") ?? "transparent")
                visible: view.vm ? view.vm.SidebarIsVisible : false

                ScrollView {
                    objectName: "renderingParamsPanelScrollViewer"
                    anchors.fill: parent
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    contentWidth: availableWidth

                    // The side bar's sections go here.
                    Column {
                        objectName: "sideBarSlot"
                        width: parent ? parent.width : 320

                        SideBar { width: parent.width; viewModel: view.vm }
                    }
                }
            }
        }
    }
}
