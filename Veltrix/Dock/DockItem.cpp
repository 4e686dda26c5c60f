/*
 * Wraps dock nodes in QObjects that QML can read, one item per node. Building an item builds the
 * items below it, so one call on the root yields the whole tree, floating windows included. Sizes,
 * the active tab and window geometry are written into the nodes here, while closing, floating and
 * docking back go through the mirror, which changes the layout and has a new tree built. The child
 * lists are filled in the constructor only and the items hold plain references to their nodes, so
 * a tree does not follow later changes in the layout's structure.
 */
#include "Veltrix/Dock/DockItem.h"

#include <QQmlEngine>
#include <cmath>

#include "Veltrix/Dock/DockLayoutMirror.h"
#include "Veltrix/Dock/DockPlacement.h"
#include "Veltrix/Dock/ShellPanes.h"

// Splitters get no item, so a position in items_ can differ from the position in VisibleDockables.
// Each child item has this one as its QObject parent and is deleted with it.
DockItem::DockItem(DockLayoutMirror& mirror, DockNode& node, QObject* parent)
    : QObject(parent), mirror_(mirror), node_(node) {
    if (node.IsDock()) {
        for (DockNode* child : static_cast<DockBaseNode&>(node).VisibleDockables) {
            if (child->Kind() != DockNodeKind::Splitter) {
                items_.append(new DockItem(mirror, *child, this));
            }
        }
    }
    if (node.Kind() == DockNodeKind::RootDock) {
        for (DockWindowNode* window : static_cast<RootDockNode&>(node).Windows) {
            // A window without a layout must be skipped, because DockWindowItem dereferences
            // Layout as it is constructed.
            if (window->Layout) {
                windows_.append(new DockWindowItem(mirror, *window, this));
            }
        }
    }
}

QString DockItem::kind() const {
    switch (node_.Kind()) {
        case DockNodeKind::RootDock:
            return QStringLiteral("root");
        case DockNodeKind::ProportionalDock:
            return QStringLiteral("proportional");
        case DockNodeKind::ToolDock:
            return QStringLiteral("tool");
        default:
            return QStringLiteral("pane");
    }
}

QString DockItem::dockId() const {
    return node_.IsPane() ? QString::fromStdString(static_cast<DockPaneNode&>(node_).Id.value_or(""))
                          : QString();
}

QString DockItem::title() const {
    return node_.IsPane() ? QString::fromStdString(static_cast<DockPaneNode&>(node_).Title.value_or(""))
                          : QString();
}

bool DockItem::canClose() const {
    return node_.IsPane() && static_cast<DockPaneNode&>(node_).CanClose;
}

bool DockItem::canFloat() const {
    return node_.IsPane() && static_cast<DockPaneNode&>(node_).CanFloat;
}

bool DockItem::vertical() const {
    return node_.Kind() == DockNodeKind::ProportionalDock &&
           static_cast<ProportionalDockNode&>(node_).Orientation == 1;
}

// NaN stands for "no proportion" on a pane.
double DockItem::proportion() const {
    return node_.IsDock() ? static_cast<DockBaseNode&>(node_).Proportion : std::nan("");
}

// Negative, infinite and NaN values are dropped, while 0 is accepted. A stored NaN compares
// unequal to everything, so the first finite value always replaces it.
void DockItem::setProportion(double value) {
    if (!node_.IsDock() || !std::isfinite(value) || value < 0) {
        return;
    }
    auto& dock = static_cast<DockBaseNode&>(node_);
    if (dock.Proportion == value) {
        return;
    }
    dock.Proportion = value;
    emit proportionChanged();
}

// Counts among the items, not the nodes: with pane A, a splitter and pane B visible and B active,
// the result is 1, not 2. It is -1 for a pane or an empty dock, and 0 when the active node has no
// item here.
int DockItem::activeIndex() const {
    if (!node_.IsDock()) {
        return -1;
    }
    const auto& dock = static_cast<DockBaseNode&>(node_);
    for (int i = 0; i < items_.size(); ++i) {
        if (&static_cast<DockItem*>(items_[i])->Node() == dock.ActiveDockable) {
            return i;
        }
    }
    return items_.isEmpty() ? -1 : 0;
}

void DockItem::setActiveIndex(int index) {
    if (!node_.IsDock() || index < 0 || index >= items_.size() || index == activeIndex()) {
        return;
    }
    static_cast<DockBaseNode&>(node_).ActiveDockable = &static_cast<DockItem*>(items_[index])->Node();
    emit activeIndexChanged();
}

// The casts go sideways from the interface to QObject, so a binding or model that is not a QObject
// gives null, as does a receiver pane without a binding.
QObject* DockItem::viewModel() const {
    if (auto* pane = dynamic_cast<ReceiverPaneNode*>(&node_)) {
        return dynamic_cast<QObject*>(pane->Binding.get());
    }
    if (auto* pane = dynamic_cast<ModulePane*>(&node_)) {
        QObject* model = dynamic_cast<QObject*>(&pane->Model());
        // The node owns its view model: the views' engine must never collect it.
        if (model) {
            QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
        }
        return model;
    }
    return nullptr;
}

void DockItem::close() {
    if (canClose()) {
        mirror_.ClosePane(node_);
    }
}

// The requested rectangle is fitted to a screen before the node is floated, so the factory
// receives the corrected geometry.
void DockItem::floatOut(double x, double y, double width, double height) {
    if (canFloat()) {
        const QRectF wanted(x, y, width, height);
        const QRectF placed = dock_placement::Inside(wanted, dock_placement::ScreenAreaFor(wanted));
        mirror_.FloatPane(node_, placed.x(), placed.y(), placed.width(), placed.height());
    }
}

DockWindowItem::DockWindowItem(DockLayoutMirror& mirror, DockWindowNode& node, QObject* parent)
    : QObject(parent), mirror_(mirror), node_(node), layout_(new DockItem(mirror, *node.Layout, this)) {}

void DockWindowItem::setX(double v) {
    if (node_.X != v) {
        node_.X = v;
        emit geometryChanged();
    }
}
void DockWindowItem::setY(double v) {
    if (node_.Y != v) {
        node_.Y = v;
        emit geometryChanged();
    }
}
void DockWindowItem::setWidth(double v) {
    if (node_.Width != v) {
        node_.Width = v;
        emit geometryChanged();
    }
}
void DockWindowItem::setHeight(double v) {
    if (node_.Height != v) {
        node_.Height = v;
        emit geometryChanged();
    }
}

// Writes all four values before a single signal, so a handler never reads a half-moved window.
void DockWindowItem::keepOnScreen() {
    const QRectF stored(node_.X, node_.Y, node_.Width, node_.Height);
    const QRectF placed = dock_placement::Inside(stored, dock_placement::ScreenAreaFor(stored));
    if (placed != stored) {
        node_.X = placed.x();
        node_.Y = placed.y();
        node_.Width = placed.width();
        node_.Height = placed.height();
        emit geometryChanged();
    }
}

void DockWindowItem::dockBack() {
    mirror_.DockBack(node_);
}
