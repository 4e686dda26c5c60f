#pragma once

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <string>
#include "testing/ChildProgram.h"

namespace dialogs_test {

constexpr int kWaitMs = 30000;

// The visible top-level window of that object name, or null.
inline QQuickWindow* FindWindow(const QString& name) {
    for (auto* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == name && window->isVisible()) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

inline QQuickWindow* WaitForWindow(const QString& name) {
    QQuickWindow* found = nullptr;
    if (QTest::qWaitFor([&] { return (found = FindWindow(name)) != nullptr; }, kWaitMs)) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(found, kWaitMs));
    }
    return found;
}

// Items a Repeater makes are in the item tree only.
inline QQuickItem* FindItem(QQuickItem* root, const QString& name) {
    for (auto* child : root->childItems()) {
        if (child->objectName() == name) {
            return child;
        }
        if (auto* found = FindItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

inline QQuickItem* Item(QQuickWindow* window, const char* name) {
    if (!window) {
        return nullptr;
    }
    // Items declared in a view's own file are children of the window object, not of its
    // content item.
    if (auto* item = window->findChild<QQuickItem*>(QString::fromLatin1(name))) {
        return item;
    }
    return FindItem(window->contentItem(), QString::fromLatin1(name));
}

inline QString Text(QQuickWindow* window, const char* name) {
    auto* item = Item(window, name);
    return item ? item->property("text").toString() : QString();
}

// A mouse click in the middle of the item, as the user gives it.
inline void Click(QQuickWindow* window, const char* name) {
    auto* item = Item(window, name);
    ASSERT_NE(item, nullptr) << name;
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Types the text into the window's focused item, one key at a time.
inline void KeyClicks(QQuickWindow* window, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(window, static_cast<char>(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Replaces the text box's whole text by typing, as the user does.
inline void Type(QQuickWindow* window, const char* name, const QString& text) {
    auto* item = Item(window, name);
    ASSERT_NE(item, nullptr) << name;
    item->forceActiveFocus();
    QMetaObject::invokeMethod(item, "selectAll");
    QTest::keyClick(window, Qt::Key_Delete);
    KeyClicks(window, text);
}

// Waits until the window has gone (closed or deleted).
inline bool WaitGone(const QString& name) {
    return QTest::qWaitFor([&] { return FindWindow(name) == nullptr; }, kWaitMs);
}

// What python3's own library makes of a command over standard input.
inline std::string Python(const QString& script, const QByteArray& input = {},
                          const QStringList& arguments = {}) {
    std::vector<std::string> all{"-c", script.toStdString()};
    for (const QString& argument : arguments) {
        all.push_back(argument.toStdString());
    }
    const auto python =
        veltrix::testing::RunProgram("python3", all, std::chrono::milliseconds(kWaitMs), input.toStdString());
    EXPECT_TRUE(python.finished);
    EXPECT_EQ(python.exitCode, 0) << python.err;
    return QString::fromStdString(python.out).trimmed().toStdString();
}

}  // namespace dialogs_test
