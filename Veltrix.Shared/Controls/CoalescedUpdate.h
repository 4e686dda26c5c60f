#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtQuick/QQuickItem>
#include <atomic>

// Asks for a redraw of an item from any thread, queued to the item's thread without waiting.
// While one request is pending, further ones add nothing, so rows that arrive faster than the
// screen draws merge into fewer redraws.
//
// The request travels as a bare event to this object, made on the item's own thread with the item
// it redraws: nothing written by the requesting thread is read on the item's thread except the
// atomic flag (a queued functor would carry values written on the row's thread across Qt's own
// hand-over, which the thread sanitizer cannot see).
class CoalescedUpdate final : public QObject {
public:
    explicit CoalescedUpdate(QQuickItem* item) : _item(item) {}

    void Request() {
        if (_pending.exchange(true)) {
            return;
        }
        QCoreApplication::postEvent(this, new QEvent(EventType()));
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != EventType()) {
            return QObject::event(event);
        }
        _pending.store(false);
        _item->update();
        return true;
    }

private:
    static QEvent::Type EventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    QQuickItem* _item;
    std::atomic<bool> _pending{false};
};
