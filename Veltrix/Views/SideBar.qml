import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// The receiver pane's side bar: a vertically scrolling column of the six settings sections, each
// bound to the pane's view model.
ScrollView {
    id: sideBar
    objectName: "renderingParamsPanelScrollViewer"
    property QtObject viewModel: null

    implicitWidth: 320
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.AsNeeded
    clip: true

    Column {
        x: 10
        width: sideBar.availableWidth - 20
        topPadding: 10
        bottomPadding: 10
        spacing: 5

        SideBarDeviceSection { width: parent.width; viewModel: sideBar.viewModel }
        SideBarControlSection { width: parent.width; viewModel: sideBar.viewModel }
        SideBarAgcSection { width: parent.width; viewModel: sideBar.viewModel }
        SideBarAudioSection { width: parent.width; viewModel: sideBar.viewModel }
        SideBarBandsSection { width: parent.width; viewModel: sideBar.viewModel }
        SideBarOptionsSection { width: parent.width; viewModel: sideBar.viewModel }
    }
}
