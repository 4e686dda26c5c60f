#pragma once

// How the bridge reaches the user-interface thread: an asynchronous post, run there in arrival
// order. Each callback adapter that posts owns one dispatcher, so calls it posted and that have not
// run yet are dropped when the adapter goes.

#include <functional>
#include <memory>

namespace veltrix::native {

class IUiDispatcher {
public:
    virtual ~IUiDispatcher() = default;
    virtual void Post(std::function<void()> call) = 0;
};

using UiDispatcherFactory = std::function<std::unique_ptr<IUiDispatcher>()>;

}  // namespace veltrix::native
