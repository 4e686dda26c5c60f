import QtQuick
import QtQuick.Controls
import Veltrix

// The receiver pane's side bar: the six settings sections in a column (the pane's scroll viewer
// holds it), each bound to the pane's view model.
Column {
    id: sideBar
    property MainRadioViewModel viewModel: null

    padding: 10
    spacing: 5

    SideBarDeviceSection { width: sideBar.width - 20; viewModel: sideBar.viewModel }
    SideBarControlSection { width: sideBar.width - 20; viewModel: sideBar.viewModel }
    SideBarAgcSection { width: sideBar.width - 20; viewModel: sideBar.viewModel }
    SideBarAudioSection { width: sideBar.width - 20; viewModel: sideBar.viewModel }
    SideBarBandsSection { width: sideBar.width - 20; viewModel: sideBar.viewModel }
    SideBarOptionsSection { width: sideBar.width - 20; viewModel: sideBar.viewModel }
}
