import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A date field: shows date ("yyyy-MM-dd") and opens a month grid below itself; a day chosen there
// is reported through dateModified, and the owner's model sends the new date back through the
// binding. The grid works on calendar numbers only, so no time zone moves a day.
Button {
    id: control
    property string date: ""
    signal dateModified(string date)

    // The month the grid shows.
    property int shownYear: 2000
    property int shownMonth: 0

    function pad(n, width) {
        let s = String(n)
        while (s.length < width)
            s = "0" + s
        return s
    }
    function parts() {
        const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date)
        return m ? [Number(m[1]), Number(m[2]) - 1, Number(m[3])] : [2000, 0, 1]
    }
    function choose(year, month, day) {
        const text = pad(year, 4) + "-" + pad(month + 1, 2) + "-" + pad(day, 2)
        popup.close()
        if (text !== date)
            dateModified(text)
    }
    function showMonth(delta) {
        let m = shownMonth + delta
        let y = shownYear + Math.floor(m / 12)
        m = ((m % 12) + 12) % 12
        if (y >= 1 && y <= 9999) {
            shownYear = y
            shownMonth = m
        }
    }

    text: date
    onClicked: {
        const p = parts()
        shownYear = p[0]
        shownMonth = p[1]
        popup.open()
    }

    Popup {
        id: popup
        objectName: control.objectName.length > 0 ? control.objectName + "Popup" : ""
        y: control.height
        width: 260
        padding: 8
        ColumnLayout {
            anchors.fill: parent
            RowLayout {
                Layout.fillWidth: true
                Button {
                    objectName: control.objectName.length > 0 ? control.objectName + "Previous" : ""
                    text: "\u2039"
                    flat: true
                    onClicked: control.showMonth(-1)
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: Qt.locale().standaloneMonthName(control.shownMonth) + " " + control.shownYear
                }
                Button {
                    objectName: control.objectName.length > 0 ? control.objectName + "Next" : ""
                    text: "\u203A"
                    flat: true
                    onClicked: control.showMonth(1)
                }
            }
            DayOfWeekRow {
                Layout.fillWidth: true
                locale: grid.locale
            }
            MonthGrid {
                id: grid
                objectName: control.objectName.length > 0 ? control.objectName + "Grid" : ""
                Layout.fillWidth: true
                year: control.shownYear
                month: control.shownMonth
                delegate: Label {
                    required property var model
                    objectName: model.month === grid.month ? "Day" + model.day : ""
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: model.month === grid.month ? 1 : 0.35
                    text: model.day
                    font.bold: {
                        const p = control.parts()
                        return model.year === p[0] && model.month === p[1] && model.day === p[2]
                    }
                }
                onClicked: function(date) {
                    // The grid's dates are local midnights: their local calendar fields are the day.
                    control.choose(date.getFullYear(), date.getMonth(), date.getDate())
                }
            }
        }
    }
}
