/*
 * Declares the wrapper round the engine's window functions, which work on complex samples and
 * float coefficient arrays.
 */
#pragma once

// The engine's FFT window builder.

#include <cstdint>

#include "CoreRadioFloatArray.h"
#include "EngineProxy.h"
#include "SwigOpaquePointers.h"

namespace veltrix::native {

class CoreRadioFftWindow : public EngineProxy<CoreRadioFftWindow> {
public:
    static constexpr const char* kClassName = "CoreRadioFftWindow";
    // These numbers go to the engine as they stand, so renumbering an entry changes which window
    // it is asked for.
    enum class WindowType : int32_t { Sin3 = 0, Sin5 = 1, Nuttall = 2, FlatTop = 3, Blackman = 4 };

    CoreRadioFftWindow();
    // Wraps an engine object that exists already; owns is handed to the base class.
    CoreRadioFftWindow(void* address, bool owns) : EngineProxy(address, owns) {}

    // The window's coefficients, in a new owned array.
    static CoreRadioFloatArray Build(WindowType type, uint32_t length);
    static void Apply(const SWIGTYPE_p_complex_t* dest, const SWIGTYPE_p_complex_t* src,
                      const CoreRadioFloatArray* window, uint32_t length);
    static float GetCorrectionFactor(WindowType type);

    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native
