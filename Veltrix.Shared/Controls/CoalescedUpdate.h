#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <atomic>
#include <mutex>

#include "FrameGate.h"

// Asks for a redraw of an item from any thread, queued to the item's thread without waiting.
// While one request is pending, further ones add nothing, so rows that arrive faster than the
// screen draws merge into fewer redraws.
//
// The request travels as a bare event to this object, made on the item's own thread with the item
// it redraws; the event itself is made and read under a guard of ours. Qt's own hand-over of a
// posted event happens under Qt's locks, which the thread sanitizer cannot see, so nothing the
// requesting thread writes may be read on the item's thread without an ordering of our own (a
// queued functor carried values written on the row's thread).
//
// A display's rows (DisplayRow) also set its window's pace: the window draws one frame per new
// row while rows come, and other redraws join that frame (FrameGate).
class CoalescedUpdate final : public QObject {
public:
    enum Pace { Free, DisplayRow };

    explicit CoalescedUpdate(QQuickItem* item, Pace pace = Free) : _item(item), _pace(pace) {}

    void Request() {
        if (_pending.exchange(true)) {
            return;
        }
        QEvent* request = nullptr;
        {
            // Made under the guard that the item's thread takes before it reads the event.
            std::lock_guard lock(_guard);
            request = new QEvent(EventType());
        }
        QCoreApplication::postEvent(this, request);
    }

protected:
    bool event(QEvent* event) override {
        bool request = false;
        {
            std::lock_guard lock(_guard);
            request = event->type() == EventType();
        }
        if (!request) {
            return QObject::event(event);
        }
        _pending.store(false);
        if (_pace == DisplayRow && _item->window() != nullptr) {
            FrameGate::Of(*_item->window()).RowArrived(this);
        }
        _item->update();
        return true;
    }

private:
    static QEvent::Type EventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    QQuickItem* _item;
    Pace _pace;
    std::atomic<bool> _pending{false};
    std::mutex _guard;
};
