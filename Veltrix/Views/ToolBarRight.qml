import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls

// The right group of a receiver pane's tool bar: zoom, touch controls, mute and volume, the
// auxiliary display's source, notch editing, the spectrum/waterfall toggle, the side-bar toggle and the
// "Other Actions" menu.
RowLayout {
    id: group
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool started: vm !== null && vm.Started
    property alias otherPopup: otherPopup
    property alias otherActionsButton: otherActionsButton
    // Where the pane puts the tool-bar items that do not fit beside each other.
    property alias overflowArea: overflowArea

    spacing: Theme.toolBarButtonSpacing

    ToolBarRepeatButton {
        objectName: "ZoomOutButton"
        iconKey: "fa-thin fa-magnifying-glass-minus"
        toolTipText: "Zoom Out"
        command: group.vm ? group.vm.ZoomOutCommand : null
        enabled: group.started
    }
    Label {
        objectName: "ZoomPercentageText"
        Layout.preferredWidth: 60
        Layout.alignment: Qt.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: group.vm ? group.vm.ZoomPercentage : ""
        enabled: group.started
        color: Theme.textColor
    }
    ToolBarRepeatButton {
        objectName: "ZoomInButton"
        Layout.rightMargin: 10
        iconKey: "fa-thin fa-magnifying-glass-plus"
        toolTipText: "Zoom In"
        command: group.vm ? group.vm.ZoomInCommand : null
        enabled: group.started
    }
    ToolBarToggleButton {
        objectName: "TouchControlsButton"
        Layout.rightMargin: 10
        iconKey: "fa-thin fa-hand-paper"
        toolTipText: "Enable Touch Controls"
        source: group.vm; member: "TouchControlsEnabled"
        visible: group.vm !== null && group.vm.IsMainReceiver
    }
    ToolBarToggleButton {
        id: muteButton
        objectName: "MuteButton"
        // The icon follows the member: the volume slider mutes at 0 and unmutes above it.
        iconKey: checked ? "fa-thin fa-volume-mute" : "fa-thin fa-volume-up"
        toolTipText: "Mute/Unmute"
        source: group.vm; member: "AudioMuteEnabled"
    }
    BoundSlider {
        objectName: "VolumeSlider"
        Layout.preferredWidth: 150
        Layout.preferredHeight: 40
        Layout.topMargin: -8
        source: group.vm; member: "AudioVolumePercent"
        from: 0
        to: 50
        snapMode: Slider.NoSnap
        ToolTip.visible: hovered
        ToolTip.text: "Volume"
    }
    ToolBarToggleButton {
        objectName: "SelectAuxSource"
        Layout.leftMargin: 20
        iconKey: "fa-solid fa-wave-square"
        toolTipText: "Enable Aux Display"
        source: group.vm; member: "IsActiveAudioDisplaySource"
        visible: group.vm !== null && group.vm.SupportsAuxSpectrum
        enabled: group.started
    }
    ToolBarToggleButton {
        objectName: "NotchEditButton"
        iconKey: "fa-thin fa-filter"
        toolTipText: "Edit Notches"
        source: group.vm; member: "NotchEditEnabled"
        enabled: group.started
    }
    ToolBarButton {
        objectName: "ToggleSpectrumButton"
        iconKey: "fa-solid fa-chart-column"
        toolTipText: "Toggle Spectrum/Waterfall"
        command: group.vm ? group.vm.ToggleSpectrumVisibilityCommand : null
    }
    ToolBarToggleButton {
        objectName: "HidePanelButton"
        iconKey: "fa-thin fa-table-columns"
        toolTipText: "Toggle Sidebar"
        source: group.vm; member: "SidebarIsVisible"
    }
    ToolBarToggleButton {
        id: otherActionsButton
        objectName: "OtherActionsButton"
        iconKey: "fa-light fa-ellipsis"
        toolTipText: "Other Actions"
        // Also while it holds the overflow of the tool bar, so that every tool stays reachable.
        visible: group.vm !== null && group.vm.SupportsSettingsMenu || overflowArea.children.length > 0

        SettingsPopup {
            id: otherPopup
            objectName: "OtherPopup"
            borderName: "OtherActionsPopupBorder"
            toggle: otherActionsButton
            // Right edges aligned with the button.
            x: otherActionsButton.width - width

            Column {
                spacing: 8
                Item {
                    objectName: "ToolBarOverflowBox"
                    visible: overflowArea.children.length > 0
                    implicitWidth: overflowArea.implicitWidth + (overflowNames.count > 0 ? 8 + overflowNames.widest : 0)
                    implicitHeight: overflowArea.implicitHeight

                    Item {
                        id: overflowArea
                        objectName: "ToolBarOverflowArea"
                    }
                    // Each moved tool's name beside it, as its tool tip gives it. A click on the
                    // name of a button is a click on the button, as in a menu; it fades with it.
                    Repeater {
                        id: overflowNames
                        readonly property real widest: {
                            let widest = 0
                            for (let i = 0; i < count; ++i)
                                widest = Math.max(widest, itemAt(i) ? itemAt(i).implicitWidth : 0)
                            return widest
                        }
                        model: overflowArea.children
                        delegate: Label {
                            required property var modelData
                            // (A button has a check state; a slider has none.)
                            readonly property bool isButton: modelData.checkable !== undefined
                            objectName: "ToolBarOverflowName"
                            x: overflowArea.implicitWidth + 8
                            y: modelData.y + (modelData.height - height) / 2
                            text: modelData.toolTipText !== undefined ? modelData.toolTipText
                                  : modelData.ToolTip.text
                            color: Theme.textColor
                            opacity: modelData.opacity

                            TapHandler {
                                enabled: parent.isButton && parent.modelData.enabled
                                onTapped: {
                                    const tool = parent.modelData
                                    if (tool.checkable) {
                                        tool.toggle()
                                        tool.toggled()
                                    }
                                    tool.clicked()
                                }
                            }
                        }
                    }
                }
                OtherActionsMenu {
                    visible: group.vm !== null && group.vm.SupportsSettingsMenu
                    items: group.vm ? group.vm.MainRadioMenuItems : []
                    onTriggered: otherPopup.close()
                }
            }
        }
    }
}
