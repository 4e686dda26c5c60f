import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One of the About dialog's long texts, scrolling in its own 200-high box. The texts come hard-
// wrapped for a wide terminal; their paragraphs are joined again so that the box wraps them at its
// own width, word by word, instead of breaking each long line a second time.
ScrollView {
    id: box
    property string text
    Layout.fillWidth: true
    Layout.preferredHeight: 200
    // The label wraps at the box's width, so the box scrolls up and down only; left to itself it
    // took the unwrapped text's width and scrolled sideways into empty space.
    contentWidth: availableWidth
    clip: true

    function reflowed(text) {
        const lines = text.split("\n")
        let out = lines.length > 0 ? lines[0] : ""
        for (let i = 1; i < lines.length; ++i) {
            // A long line continues into the next one unless that starts a list item, is
            // indented or is empty (a paragraph's end).
            const joined = lines[i - 1].length >= 60 && lines[i].length > 0 && !/^[\s\-*•]/.test(lines[i])
            out += (joined ? " " : "\n") + lines[i]
        }
        return out
    }

    Label {
        id: label
        objectName: box.objectName + "Text"
        width: box.availableWidth
        text: box.reflowed(box.text)
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        font.pixelSize: 12
    }
}
