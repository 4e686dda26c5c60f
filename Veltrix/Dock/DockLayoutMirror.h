#pragma once

#include <QObject>
#include <QPointer>

#include "Veltrix/Dock/DeviceDockFactory.h"
#include "Veltrix/Dock/DockItem.h"

// Mirrors the factory's current layout as a tree of DockItems for the dock host, and carries the
// user's dock commands back to the factory. A command changes the nodes, then the whole tree is
// rebuilt on the next turn of the event loop (the item that asked may be part of the old tree).
class DockLayoutMirror : public QObject {
    Q_OBJECT

public:
    explicit DockLayoutMirror(DeviceDockFactory& factory, QObject* parent = nullptr);

    DockItem* Root() const { return root_; }
    // Builds the tree again from the factory's current root.
    void Rebuild();
    DeviceDockFactory& Factory() const { return factory_; }

    void ClosePane(DockNode& node);
    void FloatPane(DockNode& node, double x, double y, double width, double height);
    void DockBack(DockWindowNode& window);
    // Announces every floating window's topmost flag after the factory changed them.
    void AnnounceTopmost();

signals:
    void rootChanged();

private:
    void RebuildLater();

    DeviceDockFactory& factory_;
    QPointer<DockItem> root_;
    bool rebuildPending_ = false;
};
