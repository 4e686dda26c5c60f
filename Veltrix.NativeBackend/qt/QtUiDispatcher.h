#pragma once

// Posts calls to the Qt application's thread, in arrival order, through a context object that
// lives there. The context belongs to this dispatcher: calls not yet run when it goes are dropped
// with it.

#include <QPointer>
#include <functional>

#include "IUiDispatcher.h"
#include "QtCallQueue.h"

namespace veltrix::native {

class QtUiDispatcher final : public IUiDispatcher {
public:
    QtUiDispatcher();
    ~QtUiDispatcher() override;

    void Post(std::function<void()> call) override;

    // A factory for the backend: one dispatcher per adapter.
    static UiDispatcherFactory Factory();

private:
    QPointer<QtCallQueue> context_;
};

}  // namespace veltrix::native
