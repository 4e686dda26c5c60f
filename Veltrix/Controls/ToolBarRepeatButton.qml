import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// Style class "ToolBar_RepeatButton": a tool-bar button that repeats its command while held.
ToolBarButton {
    styleType: "RepeatButton"
    styleClass: "ToolBar_RepeatButton"
    autoRepeat: true
}
