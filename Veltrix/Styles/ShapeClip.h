// Keeps the software renderer from drawing a shape that is scrolled out of view. Qt 6.4's software
// scene graph clips a shape to what is left of its clipping parents, but a shape whose drawn part
// (its paths with their strokes) lies wholly outside them is drawn in full, as if it had no clip
// at all: a chevron scrolled out of a pane shows over the pane beside it. Every shape of the style
// binds its visibility to this: `visible: !Styles.ShapeClip.outside`. Attached to a Shape, it also gives
// the shape one more path, drawn in no colour, from its top-left to its bottom-right corner, so
// that what the renderer takes for the drawn part is never less than the item: a shape of which
// some part of the item is inside the clips is then clipped correctly, and one of which nothing
// is inside is hidden.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QQuickItem;
class QQuickWindow;

namespace veltrix::styles {

// Where the item stands against the clips of its parents, in scene coordinates: outside when
// they leave nothing of it. An item without an area of its own (width or height 0) is never
// outside, as its shape may reach beyond it.
bool OutsideItsClips(const QQuickItem& item);

class ShapeClipWatch;

// The clips' scene rectangles worked out in one frame, shared by the shapes under each of them.
using ShapeClipCache = QHash<const QQuickItem*, QRectF>;

class ShapeClip : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(ShapeClip)
    QML_UNCREATABLE("ShapeClip is an attached property.")
    // Whether the shape is wholly clipped away; always false where the renderer draws clips
    // correctly (every backend but the software one).
    Q_PROPERTY(bool outside READ IsOutside NOTIFY outsideChanged)
public:
    explicit ShapeClip(QObject* attachee);
    ~ShapeClip() override;
    static ShapeClip* qmlAttachedProperties(QObject* object);

    bool IsOutside() const { return outside_; }

signals:
    void outsideChanged();

private:
    friend class ShapeClipWatch;

    void FollowWindow(QQuickWindow* window);
    // The colourless path over the item, made when the attachee is a Shape in a QML engine.
    void AddFrame();
    void FitFrame();
    // Run by the window's watch as each frame is prepared, after the scene has moved and before
    // it is drawn.
    void Check(ShapeClipCache* cache);

    QPointer<QQuickItem> item_;
    QPointer<ShapeClipWatch> watch_;
    QPointer<QObject> corner_;
    bool outside_ = false;
};

}  // namespace veltrix::styles
