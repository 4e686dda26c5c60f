#pragma once

#include <QtCore/QMetaObject>
#include <QtQuick/QQuickItem>
#include <atomic>

// Asks for a redraw of an item from any thread, queued to the item's thread without waiting.
// While one request is pending, further ones add nothing, so rows that arrive faster than the
// screen draws merge into fewer redraws.
class CoalescedUpdate {
public:
    void Request(QQuickItem* item) {
        if (_pending.exchange(true)) {
            return;
        }
        QMetaObject::invokeMethod(
            item,
            [this, item] {
                _pending.store(false);
                item->update();
            },
            Qt::QueuedConnection);
    }

private:
    std::atomic<bool> _pending{false};
};
