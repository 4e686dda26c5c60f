#include "Veltrix/Dock/DockLayoutMirror.h"

#include <QTimer>

DockLayoutMirror::DockLayoutMirror(DeviceDockFactory& factory, QObject* parent)
    : QObject(parent), factory_(factory) {}

void DockLayoutMirror::Rebuild() {
    rebuildPending_ = false;
    if (root_) {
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
    factory_.RemoveDockable(&node);
    RebuildLater();
}

void DockLayoutMirror::FloatPane(DockNode& node, double x, double y, double width, double height) {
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
    for (QObject* window : root_->windows()) {
        static_cast<DockWindowItem*>(window)->AnnounceTopmost();
    }
}
