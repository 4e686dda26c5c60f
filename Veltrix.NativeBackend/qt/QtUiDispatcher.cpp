#include "QtUiDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <exception>

namespace veltrix::native {

QtUiDispatcher::QtUiDispatcher() : context_(new QObject()) {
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
    // Nothing may leave a posted call into Qt's event loop.
    QMetaObject::invokeMethod(
        context_.data(),
        [call = std::move(call)] {
            try {
                call();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "veltrix: a posted engine callback failed: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "veltrix: a posted engine callback failed\n");
            }
        },
        Qt::QueuedConnection);
}

UiDispatcherFactory QtUiDispatcher::Factory() {
    return [] { return std::make_unique<QtUiDispatcher>(); };
}

}  // namespace veltrix::native
