#pragma once

// The process-wide holder through which the settings provider, the module controller and the view
// models reach the backend: the main window's view model hands it over once, at the start of its
// constructor; before that there is none.

#include <atomic>

#include "Veltrix.Shared/ICoreRadioBackend.h"

namespace veltrix {

class ICoreRadioBackendSingleton {
public:
    static void Initialise(ICoreRadioBackend* backend) {
        instance_.store(backend, std::memory_order_release);
    }
    static ICoreRadioBackend* get_Instance() { return instance_.load(std::memory_order_acquire); }

private:
    static inline std::atomic<ICoreRadioBackend*> instance_{nullptr};
};

}  // namespace veltrix
