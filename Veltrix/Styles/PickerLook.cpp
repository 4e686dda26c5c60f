#include "PickerLook.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QVariant>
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

void Dress(QQuickItem* bar) {
    const QPalette app = QGuiApplication::palette();
    QQuickItem* picker = PickerItemOf(bar);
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
