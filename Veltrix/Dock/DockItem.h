#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "Veltrix/Models/DockLayoutModel.h"

class DockLayoutMirror;

// The QML face of one dock node. The node stays the truth: sizes and the selected tab are
// written straight back into it, so a save sees what the user arranged.
class DockItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString dockId READ dockId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool canClose READ canClose CONSTANT)
    Q_PROPERTY(bool canFloat READ canFloat CONSTANT)
    Q_PROPERTY(bool vertical READ vertical CONSTANT)
    Q_PROPERTY(double proportion READ proportion WRITE setProportion NOTIFY proportionChanged)
    Q_PROPERTY(QList<QObject*> items READ items CONSTANT)
    Q_PROPERTY(int activeIndex READ activeIndex WRITE setActiveIndex NOTIFY activeIndexChanged)
    Q_PROPERTY(QList<QObject*> windows READ windows CONSTANT)
    // The view model a pane's view binds to (the receiver pane's or a module's); null for a stand-in.
    Q_PROPERTY(QObject* viewModel READ viewModel CONSTANT)

public:
    DockItem(DockLayoutMirror& mirror, DockNode& node, QObject* parent);

    QString kind() const;
    QString dockId() const;
    QString title() const;
    bool canClose() const;
    bool canFloat() const;
    bool vertical() const;
    double proportion() const;
    void setProportion(double value);
    QList<QObject*> items() const { return items_; }
    int activeIndex() const;
    void setActiveIndex(int index);
    QList<QObject*> windows() const { return windows_; }
    QObject* viewModel() const;

    DockNode& Node() const { return node_; }

    Q_INVOKABLE void close();
    Q_INVOKABLE void floatOut(double x, double y, double width, double height);

signals:
    void proportionChanged();
    void activeIndexChanged();

private:
    DockLayoutMirror& mirror_;
    DockNode& node_;
    QList<QObject*> items_;
    QList<QObject*> windows_;
};

// A floating window of the layout; its geometry goes back into the node as the window moves.
class DockWindowItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(double x READ x WRITE setX NOTIFY geometryChanged)
    Q_PROPERTY(double y READ y WRITE setY NOTIFY geometryChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY geometryChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY geometryChanged)
    Q_PROPERTY(bool topmost READ topmost NOTIFY topmostChanged)
    Q_PROPERTY(QObject* layout READ layout CONSTANT)

public:
    DockWindowItem(DockLayoutMirror& mirror, DockWindowNode& node, QObject* parent);

    QString title() const { return QString::fromStdString(node_.Title.value_or("")); }
    double x() const { return node_.X; }
    double y() const { return node_.Y; }
    double width() const { return node_.Width; }
    double height() const { return node_.Height; }
    void setX(double v);
    void setY(double v);
    void setWidth(double v);
    void setHeight(double v);
    bool topmost() const { return node_.Topmost; }
    QObject* layout() const { return layout_; }
    DockWindowNode& Node() const { return node_; }
    void AnnounceTopmost() { emit topmostChanged(); }

    // The window was closed by the user: its panes go back into the layout.
    Q_INVOKABLE void dockBack();
    // Moves (and if need be shrinks) the window onto the screen that shows most of it.
    Q_INVOKABLE void keepOnScreen();

signals:
    void geometryChanged();
    void topmostChanged();

private:
    DockLayoutMirror& mirror_;
    DockWindowNode& node_;
    DockItem* layout_ = nullptr;
};
