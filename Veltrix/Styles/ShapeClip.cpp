#include "ShapeClip.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSet>

namespace veltrix::styles {

namespace {

// The frame path: a line from the corner at 0,0 to the one its corner sets, with neither fill nor
// stroke, so that it draws nothing on any renderer.
constexpr char kFrameQml[] = R"(import QtQuick
import QtQuick.Shapes
ShapePath {
    property alias corner: line
    fillColor: "transparent"
    strokeColor: "transparent"
    strokeWidth: -1
    startX: 0
    startY: 0
    PathLine { id: line }
})";

// One parsed frame per engine, the engine's child.
QQmlComponent* FrameComponent(QQmlEngine& engine) {
    static const char* const kName = "veltrixShapeClipFrame";
    auto* component =
        engine.findChild<QQmlComponent*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
    if (component == nullptr) {
        component = new QQmlComponent(&engine, &engine);
        component->setObjectName(QString::fromLatin1(kName));
        component->setData(QByteArray(kFrameQml), QUrl());
    }
    return component;
}

bool Outside(const QQuickItem& item, ShapeClipCache* cache) {
    if (item.width() <= 0.0 || item.height() <= 0.0) {
        return false;
    }
    bool clipped = false;
    QRectF left;
    for (const QQuickItem* parent = item.parentItem(); parent != nullptr; parent = parent->parentItem()) {
        if (!parent->clip()) {
            continue;
        }
        QRectF clip;
        if (cache == nullptr) {
            clip = parent->mapRectToScene(parent->clipRect());
        } else {
            auto known = cache->find(parent);
            if (known == cache->end()) {
                known = cache->insert(parent, parent->mapRectToScene(parent->clipRect()));
            }
            clip = *known;
        }
        left = clipped ? left.intersected(clip) : clip;
        clipped = true;
    }
    if (!clipped) {
        return false;
    }
    const QRectF own = item.mapRectToScene(QRectF(0.0, 0.0, item.width(), item.height()));
    // An empty clip leaves nothing, whatever the item's place.
    return !left.intersects(own);
}

}  // namespace

// The shapes of one window, checked together once a frame. The window's child.
class ShapeClipWatch : public QObject {
public:
    explicit ShapeClipWatch(QQuickWindow* window) : QObject(window), window_(window) {
        setObjectName(QString::fromLatin1(kName));
        connect(window, &QQuickWindow::afterAnimating, this, &ShapeClipWatch::CheckAll);
    }

    static ShapeClipWatch* For(QQuickWindow* window) {
        auto* watch =
            window->findChild<ShapeClipWatch*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
        return watch != nullptr ? watch : new ShapeClipWatch(window);
    }

    void Add(ShapeClip* clip) { clips_.insert(clip); }
    void Remove(ShapeClip* clip) { clips_.remove(clip); }

private:
    static constexpr const char* kName = "veltrixShapeClipWatch";

    void CheckAll() {
        // The renderer is known once the window's scene graph runs; only the software one needs
        // this, and the others never will.
        const QSGRendererInterface* renderer = window_->rendererInterface();
        if (renderer == nullptr) {
            return;
        }
        if (renderer->graphicsApi() != QSGRendererInterface::Software) {
            disconnect(window_, &QQuickWindow::afterAnimating, this, &ShapeClipWatch::CheckAll);
            return;
        }
        ShapeClipCache cache;
        // A shape the change of another one's visibility destroys leaves the set meanwhile; the
        // copy keeps the walk valid and the test skips it.
        const QSet<ShapeClip*> clips = clips_;
        for (ShapeClip* clip : clips) {
            if (clips_.contains(clip)) {
                clip->Check(&cache);
            }
        }
    }

    QQuickWindow* window_;
    QSet<ShapeClip*> clips_;
};

bool OutsideItsClips(const QQuickItem& item) {
    return Outside(item, nullptr);
}

ShapeClip::ShapeClip(QObject* attachee) : QObject(attachee), item_(qobject_cast<QQuickItem*>(attachee)) {
    if (item_ == nullptr) {
        return;
    }
    AddFrame();
    connect(item_, &QQuickItem::windowChanged, this, &ShapeClip::FollowWindow);
    FollowWindow(item_->window());
}

ShapeClip::~ShapeClip() {
    if (watch_ != nullptr) {
        watch_->Remove(this);
    }
}

ShapeClip* ShapeClip::qmlAttachedProperties(QObject* object) {
    return new ShapeClip(object);
}

void ShapeClip::AddFrame() {
    QQmlEngine* engine = qmlEngine(item_);
    if (engine == nullptr || !item_->inherits("QQuickShape")) {
        return;
    }
    QQmlComponent* component = FrameComponent(*engine);
    QObject* frame = component->isReady() ? component->create(qmlContext(item_)) : nullptr;
    if (frame == nullptr) {
        return;
    }
    QQmlListReference paths(item_, "data");
    if (!paths.canAppend()) {
        delete frame;
        return;
    }
    frame->setParent(item_);
    paths.append(frame);
    corner_ = frame->property("corner").value<QObject*>();
    connect(item_, &QQuickItem::widthChanged, this, &ShapeClip::FitFrame);
    connect(item_, &QQuickItem::heightChanged, this, &ShapeClip::FitFrame);
    FitFrame();
}

void ShapeClip::FitFrame() {
    if (item_ != nullptr && corner_ != nullptr) {
        corner_->setProperty("x", item_->width());
        corner_->setProperty("y", item_->height());
    }
}

void ShapeClip::FollowWindow(QQuickWindow* window) {
    if (watch_ != nullptr) {
        watch_->Remove(this);
    }
    watch_ = window != nullptr ? ShapeClipWatch::For(window) : nullptr;
    if (watch_ != nullptr) {
        watch_->Add(this);
    }
}

void ShapeClip::Check(ShapeClipCache* cache) {
    // A shape under a hidden parent is not drawn at all; its state waits until it shows again.
    const QQuickItem* parent = item_ != nullptr ? item_->parentItem() : nullptr;
    if (parent == nullptr || !parent->isVisible()) {
        return;
    }
    const bool outside = Outside(*item_, cache);
    if (outside != outside_) {
        outside_ = outside;
        emit outsideChanged();
    }
}

}  // namespace veltrix::styles
