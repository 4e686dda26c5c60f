import QtQuick
import QtQuick.Window
import Veltrix.Themes

// The caption buttons of a title bar the program draws itself: minimise, maximise or restore,
// and close, 2 apart, as high as the row is given. The full-screen button is there but hidden.
// Each glyph takes the row's foreground.
Item {
    id: row
    property Window target: Window.window
    property color foreground: Theme.textColor
    implicitWidth: buttons.implicitWidth
    implicitHeight: 30

    Row {
        id: buttons
        height: row.height
        spacing: 2

        CaptionButton {
            objectName: "PART_FullScreenButton"
            kind: "fullScreen"
            visible: false
            target: row.target
            glyphColor: row.foreground
            height: buttons.height
        }
        CaptionButton {
            objectName: "PART_MinimizeButton"
            kind: "minimise"
            target: row.target
            glyphColor: row.foreground
            height: buttons.height
        }
        CaptionButton {
            objectName: "PART_RestoreButton"
            kind: "maximise"
            target: row.target
            glyphColor: row.foreground
            height: buttons.height
        }
        CaptionButton {
            objectName: "PART_CloseButton"
            kind: "close"
            target: row.target
            glyphColor: row.foreground
            height: buttons.height
        }
    }
}
