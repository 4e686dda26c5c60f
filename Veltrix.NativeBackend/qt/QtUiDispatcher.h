#pragma once

// Posts calls to the Qt application's thread, in arrival order, through a context object that
// lives there. The context belongs to this dispatcher: calls not yet run when it goes are dropped
// with it.

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <mutex>

#include "IUiDispatcher.h"

namespace veltrix::native {

class QtUiDispatcher final : public IUiDispatcher {
public:
    QtUiDispatcher();
    ~QtUiDispatcher() override;

    void Post(std::function<void()> call) override;

    // A factory for the backend: one dispatcher per adapter.
    static UiDispatcherFactory Factory();

private:
    // The calls wait in a queue of the context's own, under a lock the thread sanitizer sees
    // (Qt's event queue is locked inside Qt, which is not built with it); the event Qt carries
    // to the application's thread is only the wake-up for one call.
    class Context final : public QObject {
    public:
        void Push(std::function<void()> call);

    protected:
        void customEvent(QEvent* event) override;

    private:
        std::mutex guard_;
        std::deque<std::function<void()>> calls_;
    };

    QPointer<Context> context_;
};

}  // namespace veltrix::native
