/*
 * Hands calls to the Qt application's thread through a queue object that it moves there, and lets
 * calls still waiting go with that object.
 */
#include "QtUiDispatcher.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

namespace veltrix::native {

QtUiDispatcher::QtUiDispatcher() : context_(new QtCallQueue()) {
    if (auto* app = QCoreApplication::instance(); app != nullptr && context_->thread() != app->thread()) {
        context_->moveToThread(app->thread());
    }
}

QtUiDispatcher::~QtUiDispatcher() {
    if (context_.isNull()) {
        return;
    }
    // The queue may be destroyed directly only on its own thread; from elsewhere that thread's
    // event loop has to do it.
    if (context_->thread() == QThread::currentThread()) {
        delete context_.data();
    } else {
        context_->deleteLater();
    }
}

void QtUiDispatcher::Post(std::function<void()> call) {
    if (QtCallQueue* context = context_.data(); context != nullptr) {
        context->Push(std::move(call));
    }
}

UiDispatcherFactory QtUiDispatcher::Factory() {
    return [] { return std::make_unique<QtUiDispatcher>(); };
}

}  // namespace veltrix::native
