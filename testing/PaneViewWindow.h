#pragma once

// One pane's view in a window of its own on the offscreen platform, its data context a given view
// model: named elements found by objectName, clicks and drags by QTest at their places.

#include <QtCore/QLocale>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <atomic>
#include <stdexcept>
#include <string>

namespace pane_view_window {

class PaneViewWindow {
public:
    PaneViewWindow(const QString& viewUrl, QObject* viewModel, QSize size) {
        view_.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view_.setResizeMode(QQuickView::SizeRootObjectToView);
        view_.resize(size);
        view_.setSource(QUrl(viewUrl));
        if (!view_.rootObject()) {
            throw std::runtime_error("the view could not be made: " +
                                     view_.errors().value(0).toString().toStdString());
        }
        view_.rootObject()->setProperty("viewModel", QVariant::fromValue(viewModel));
        view_.show();
        if (!QTest::qWaitForWindowExposed(&view_)) {
            throw std::runtime_error("the view's window was not shown");
        }
    }

    QQuickView& Window() { return view_; }

    QQuickItem* Item(const char* objectName) const {
        const QString name = QString::fromLatin1(objectName);
        if (auto* found = view_.rootObject()->findChild<QQuickItem*>(name)) {
            return found;
        }
        // Delegates of tables, tab bars and the like are visual children only, and pop-ups live in
        // the window's overlay beside the view.
        return InTree(view_.contentItem(), name);
    }
    QQuickItem& Required(const char* objectName) const {
        QQuickItem* item = Item(objectName);
        if (!item) {
            throw std::runtime_error(std::string("no element named ") + objectName);
        }
        return *item;
    }
    // A point of the element, as a share of its width and height, in window coordinates.
    // Laid out first, as the next frame shows it: a press lands where the user sees the element,
    // not where it stood before a change the layouts have yet to follow.
    QPoint At(const char* objectName, double xShare = 0.5, double yShare = 0.5) {
        Settle();
        QQuickItem& item = Required(objectName);
        return item.mapToScene(QPointF(item.width() * xShare, item.height() * yShare)).toPoint();
    }
    QString Text(const char* objectName) const { return Required(objectName).property("text").toString(); }

    // Waits for one frame: items whose layout is pending are polished before it is drawn.
    void Settle() {
        std::atomic<bool> drawn{false};
        const auto c = QObject::connect(
            &view_, &QQuickWindow::afterSynchronizing, &view_, [&drawn] { drawn = true; },
            Qt::DirectConnection);
        view_.update();
        (void)QTest::qWaitFor([&] { return drawn.load(); }, 60000);
        QObject::disconnect(c);
    }

    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&view_, button, {}, p);
    }
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(&view_, Qt::LeftButton, {}, from);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(&view_, from + (to - from) * i / steps);
        }
        QTest::mouseRelease(&view_, Qt::LeftButton, {}, to);
    }

private:
    static QQuickItem* InTree(QQuickItem* item, const QString& name) {
        if (!item) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = InTree(child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    QQuickView view_;
};

}  // namespace pane_view_window
