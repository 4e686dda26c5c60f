#include "PickerLook.h"

#include <QColor>
#include <QDebug>
#include <QGuiApplication>
#include <QPalette>
#include <QUrl>
#include <QVariant>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <vector>

namespace veltrix::styles {

namespace {

// The palette object of an item or pop-up (the toolkit's palette type is not public; its roles are
// properties by name).
QObject* PaletteOf(QObject* owner) {
    return owner ? owner->property("palette").value<QObject*>() : nullptr;
}

void SetRoles(QObject* palette, const QPalette& from, QPalette::ColorGroup group) {
    if (!palette) {
        return;
    }
    static const std::pair<const char*, QPalette::ColorRole> kRoles[] = {
        {"window", QPalette::Window},
        {"windowText", QPalette::WindowText},
        {"base", QPalette::Base},
        {"alternateBase", QPalette::AlternateBase},
        {"text", QPalette::Text},
        {"button", QPalette::Button},
        {"buttonText", QPalette::ButtonText},
        {"brightText", QPalette::BrightText},
        {"light", QPalette::Light},
        {"midlight", QPalette::Midlight},
        {"mid", QPalette::Mid},
        {"dark", QPalette::Dark},
        {"shadow", QPalette::Shadow},
        {"highlight", QPalette::Highlight},
        {"highlightedText", QPalette::HighlightedText},
        {"toolTipBase", QPalette::ToolTipBase},
        {"toolTipText", QPalette::ToolTipText},
        {"placeholderText", QPalette::PlaceholderText},
    };
    for (const auto& [name, role] : kRoles) {
        palette->setProperty(name, from.color(group, role));
    }
}

bool IsPathBar(const QQuickItem* item) {
    return item->inherits("QQuickFolderBreadcrumbBar");
}

// The pickers' path bars in the window: the root item's tree holds the pop-ups' overlay.
void FindPathBars(QQuickItem* item, std::vector<QQuickItem*>& bars) {
    if (IsPathBar(item)) {
        bars.push_back(item);
        return;
    }
    for (QQuickItem* child : item->childItems()) {
        FindPathBars(child, bars);
    }
}

// The picker's own item: the outermost item under the overlay that holds the path bar.
QQuickItem* PickerItemOf(QQuickItem* bar) {
    QQuickItem* item = bar;
    while (item->parentItem() && !item->parentItem()->inherits("QQuickOverlay")) {
        item = item->parentItem();
    }
    return item;
}

// A row of the file picker's list. The toolkit's own row takes the file's size as a 32-bit
// int, so a 4.49 GB recording was listed as 188.63 MiB (the size modulo 4 GiB); here it is a
// double, exact to 8 PiB. The picker itself (`control`, the toolkit's name for it in the list's
// own file) is found through the list's context, as the toolkit's row finds it.
const char* const kFileRowQml = R"qml(
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs.quickimpl as DialogsQuickImpl

DialogsQuickImpl.FileDialogDelegate {
    id: fileRow
    required property int index
    required property string fileName
    required property url fileUrl
    required property real fileSize
    required property date fileModified
    required property bool fileIsDir

    objectName: "fileDialogDelegate" + index
    width: ListView.view.width
    highlighted: ListView.isCurrentItem
    dialog: control
    file: fileUrl
    padding: 12
    topPadding: 0
    bottomPadding: 0
    implicitHeight: 40

    function sizeText(bytes) {
        const units = ["KiB", "MiB", "GiB", "TiB"]
        if (bytes < 1024)
            return bytes + " bytes"
        let value = bytes / 1024
        let unit = 0
        while (value >= 1024 && unit < units.length - 1) {
            value /= 1024
            ++unit
        }
        return value.toFixed(2) + " " + units[unit]
    }

    contentItem: Item {
        implicitHeight: rowLines.implicitHeight
    Column {
        id: rowLines
        y: (parent.height - height) / 2
        width: parent.width
        spacing: 0
        Text {
            objectName: "fileRowName"
            text: fileRow.fileName + (fileRow.fileIsDir ? "/" : "")
            color: fileRow.highlighted ? fileRow.palette.highlightedText : fileRow.palette.text
            font: fileRow.font
            elide: Text.ElideMiddle
            width: parent.width
        }
        Item {
            width: parent.width
            height: sizeLabel.implicitHeight
            Text {
                id: sizeLabel
                objectName: "fileRowSize"
                visible: !fileRow.fileIsDir
                text: fileRow.sizeText(fileRow.fileSize)
                color: fileRow.palette.placeholderText
                font.pixelSize: fileRow.font.pixelSize * 0.75
            }
            Text {
                anchors.right: parent.right
                text: Qt.formatDateTime(fileRow.fileModified)
                color: fileRow.palette.placeholderText
                font.pixelSize: fileRow.font.pixelSize * 0.75
            }
        }
    }
    }
    background: Rectangle {
        visible: fileRow.down || fileRow.highlighted || fileRow.visualFocus
        color: fileRow.palette.highlight
        opacity: fileRow.highlighted ? 0.35 : 0.2
    }
}
)qml";

QQuickItem* FindNamed(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = FindNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

void GiveFileRows(QQuickItem* picker) {
    QQuickItem* list = FindNamed(picker, QStringLiteral("fileDialogListView"));
    if (!list || list->property("veltrixFileRows").toBool()) {
        return;
    }
    QQmlEngine* engine = qmlEngine(list);
    if (!engine) {
        return;
    }
    auto* rows = new QQmlComponent(engine, list);
    rows->setData(kFileRowQml, QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/Styles/PickerFileRow.qml")));
    if (!rows->isReady()) {
        qWarning().noquote() << "The file picker keeps the toolkit's rows:" << rows->errorString();
        delete rows;
        return;
    }
    list->setProperty("veltrixFileRows", true);
    list->setProperty("delegate", QVariant::fromValue(rows));
}

void Dress(QQuickItem* bar) {
    const QPalette app = QGuiApplication::palette();
    QQuickItem* picker = PickerItemOf(bar);
    GiveFileRows(picker);
    QObject* palette = PaletteOf(picker);
    SetRoles(palette, app, QPalette::Active);
    if (palette) {
        SetRoles(palette->property("disabled").value<QObject*>(), app, QPalette::Disabled);
    }
    // The path bar is a path field: the text field's fill and outline, and its separators in the
    // faint text colour (they take the bar's button colour, which is the buttons' dark fill).
    if (QObject* background = bar->property("background").value<QObject*>()) {
        background->setProperty("color", app.color(QPalette::Base));
        if (QObject* border = background->property("border").value<QObject*>()) {
            border->setProperty("color", app.color(QPalette::Mid));
        }
    }
    if (QObject* barPalette = PaletteOf(bar)) {
        barPalette->setProperty("button", app.color(QPalette::PlaceholderText));
    }
}

}  // namespace

void DressPickers(QQuickWindow* window) {
    if (!window || !window->contentItem()) {
        return;
    }
    QQuickItem* root = window->contentItem();
    while (root->parentItem()) {
        root = root->parentItem();
    }
    std::vector<QQuickItem*> bars;
    FindPathBars(root, bars);
    for (QQuickItem* bar : bars) {
        Dress(bar);
    }
}

QObject* DressWhenShown(QObject* picker) {
    if (!picker) {
        return nullptr;
    }
    auto* look = new PickerLook(picker);
    look->SetPicker(picker);
    return look;
}

void PickerLook::SetPicker(QObject* picker) {
    if (picker == picker_) {
        return;
    }
    if (picker_) {
        disconnect(picker_, nullptr, this, nullptr);
    }
    picker_ = picker;
    // The toolkit's dialog types are not public: their change signal by name.
    if (picker_ && picker_->metaObject()->indexOfSignal("visibleChanged()") >= 0) {
        connect(picker_, SIGNAL(visibleChanged()), this, SLOT(DressIfShown()));
    }
    DressIfShown();
    emit pickerChanged();
}

void PickerLook::DressIfShown() {
    if (picker_ && picker_->property("visible").toBool()) {
        DressPickers(picker_->property("parentWindow").value<QQuickWindow*>());
    }
}

}  // namespace veltrix::styles
