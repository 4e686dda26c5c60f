#include "QtUiDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <cstdio>
#include <exception>
#include <utility>

namespace veltrix::native {

void QtUiDispatcher::Context::Push(std::function<void()> call) {
    // Made before the call is queued: the lock then orders the event's making before the
    // application's thread takes the call and Qt deletes the event.
    auto* wakeUp = new QEvent(QEvent::User);
    {
        std::lock_guard lock(guard_);
        calls_.push_back(std::move(call));
    }
    QCoreApplication::postEvent(this, wakeUp);
}

void QtUiDispatcher::Context::customEvent(QEvent*) {
    std::function<void()> call;
    {
        std::lock_guard lock(guard_);
        if (calls_.empty()) {
            return;
        }
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    // Nothing may leave a posted call into Qt's event loop.
    try {
        call();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veltrix: a posted engine callback failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "veltrix: a posted engine callback failed\n");
    }
}

QtUiDispatcher::QtUiDispatcher() : context_(new Context()) {
    if (auto* app = QCoreApplication::instance(); app != nullptr && context_->thread() != app->thread()) {
        context_->moveToThread(app->thread());
    }
}

QtUiDispatcher::~QtUiDispatcher() {
    if (context_.isNull()) {
        return;
    }
    if (context_->thread() == QThread::currentThread()) {
        delete context_.data();
    } else {
        context_->deleteLater();
    }
}

void QtUiDispatcher::Post(std::function<void()> call) {
    if (Context* context = context_.data(); context != nullptr) {
        context->Push(std::move(call));
    }
}

UiDispatcherFactory QtUiDispatcher::Factory() {
    return [] { return std::make_unique<QtUiDispatcher>(); };
}

}  // namespace veltrix::native
