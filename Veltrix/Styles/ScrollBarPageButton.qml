import QtQuick
import QtQuick.Templates as T

// The part of a scroll bar's track before or after its thumb, from start to end along the bar:
// pressed, it pages, and keeps paging while held. It draws nothing and takes no focus.
T.AbstractButton {
    required property T.ScrollBar bar
    required property real start
    required property real end

    x: bar.horizontal ? start : 0
    y: bar.horizontal ? 0 : start
    width: bar.horizontal ? Math.max(0, end - start) : parent.width
    height: bar.horizontal ? parent.height : Math.max(0, end - start)
    focusPolicy: Qt.NoFocus
    autoRepeat: true
}
