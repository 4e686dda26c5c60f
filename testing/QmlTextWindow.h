// A window made from QML text in a test: its engine finds the program's modules, its warnings
// (errors thrown in the views' handlers among them) are kept, and its elements are found by name.
#pragma once

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <memory>

namespace veltrix::testing {

class QmlTextWindow {
public:
    // name: the document's name in messages ("style_test.qml").
    QmlTextWindow(const QByteArray& qml, const char* name) {
        // Where the program's modules live, as its engine has them.
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&engine_, &QQmlEngine::warnings,
                         [this](const QList<QQmlError>& warnings) { warnings_ += warnings; });
        QQmlComponent component(&engine_);
        component.setData(qml, QUrl(QStringLiteral("qrc:/") + QString::fromLatin1(name)));
        root_.reset(component.create());
        if (!root_) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        window_ = qobject_cast<QQuickWindow*>(root_.get());
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
    }
    ~QmlTextWindow() { root_.reset(); }
    QmlTextWindow(const QmlTextWindow&) = delete;
    QmlTextWindow& operator=(const QmlTextWindow&) = delete;

    bool Ready() const { return window_ != nullptr; }
    QQuickWindow& Window() { return *window_; }
    QObject& Root() { return *root_; }
    QQuickItem* Find(const QString& name) { return root_->findChild<QQuickItem*>(name); }
    // The element of that name; a test failure (and a stand-in) when there is none.
    QQuickItem& Item(const char* name) {
        QQuickItem* item = Find(QString::fromLatin1(name));
        if (!item) {
            ADD_FAILURE() << "no element " << name;
            static QQuickItem none;
            return none;
        }
        return *item;
    }
    // The scene point at a share of the element's size.
    static QPoint At(QQuickItem& item, double xShare, double yShare) {
        return item.mapToScene(QPointF(item.width() * xShare, item.height() * yShare)).toPoint();
    }
    QPoint Centre(const char* name) { return At(Item(name), 0.5, 0.5); }
    QPointF Scene(const char* name, QPointF at = {}) { return Item(name).mapToScene(at); }
    QImage Grab() { return window_->grabWindow(); }
    QString Warnings() const {
        QStringList texts;
        for (const QQmlError& warning : warnings_) {
            texts << warning.toString();
        }
        return texts.join(u'\n');
    }

private:
    QQmlEngine engine_;
    QList<QQmlError> warnings_;
    std::unique_ptr<QObject> root_;
    QQuickWindow* window_ = nullptr;
};

}  // namespace veltrix::testing
