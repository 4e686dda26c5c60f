/*
 * Keeps the item tree in step with the factory's layout. Each command goes to the factory first
 * and then asks for a delayed rebuild, and several requests before the event loop turns share one
 * rebuild.
 */
#include "Veltrix/Dock/DockLayoutMirror.h"

#include <QTimer>
#include <QtGlobal>

#include <exception>

DockLayoutMirror::DockLayoutMirror(DeviceDockFactory& factory, QObject* parent)
    : QObject(parent), factory_(factory) {}

void DockLayoutMirror::Rebuild() {
    // Cleared first, so a timer still waiting from RebuildLater finds nothing left to do.
    rebuildPending_ = false;
    if (root_) {
        // Deferred deletion lets a call still running inside the old tree return before its item
        // goes.
        root_->deleteLater();
    }
    root_ = factory_.Root() ? new DockItem(*this, *factory_.Root(), this) : nullptr;
    emit rootChanged();
}

void DockLayoutMirror::RebuildLater() {
    if (rebuildPending_) {
        return;
    }
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_) {
            Rebuild();
        }
    });
}

void DockLayoutMirror::ClosePane(DockNode& node) {
    if (auto* pane = dynamic_cast<ReceiverPaneNode*>(&node); pane && pane->Binding) {
        // The receiver pane frees its receiver first. Called from QML: a refusal must not leave
        // through the event loop, and the pane then stays.
        try {
            if (!pane->Binding->OnClose()) {
                return;
            }
        } catch (const std::exception& e) {
            qWarning("The pane could not close: %s", e.what());
            return;
        }
    }
    factory_.RemoveDockable(&node);
    RebuildLater();
}

void DockLayoutMirror::FloatPane(DockNode& node, double x, double y, double width, double height) {
    // A null window from the factory means nothing moved, so the present tree stays.
    if (node.IsPane() && factory_.FloatDockable(static_cast<DockPaneNode*>(&node), x, y, width, height)) {
        RebuildLater();
    }
}

void DockLayoutMirror::DockBack(DockWindowNode& window) {
    factory_.DockBack(&window);
    RebuildLater();
}

void DockLayoutMirror::AnnounceTopmost() {
    if (!root_) {
        return;
    }
    // The cast holds because DockItem puts only DockWindowItem objects in this list.
    for (QObject* window : root_->windows()) {
        static_cast<DockWindowItem*>(window)->AnnounceTopmost();
    }
}
