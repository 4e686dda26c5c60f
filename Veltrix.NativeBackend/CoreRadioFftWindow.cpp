/*
 * Reaches the engine's FFT window functions through the flat binding table, turning wrapper types
 * into raw pointers and the window type into a number. The default constructor makes an engine
 * object and owns it, while Build, Apply and GetCorrectionFactor need no instance.
 */
#include "CoreRadioFftWindow.h"

#include "EngineCall.h"
#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

CoreRadioFftWindow::CoreRadioFftWindow() : EngineProxy(B::new_CoreRadioFftWindow(), true) {}

void CoreRadioFftWindow::DeleteEngineObject(void* address) {
    B::delete_CoreRadioFftWindow(address);
}

CoreRadioFloatArray CoreRadioFftWindow::Build(WindowType type, uint32_t length) {
    // The enumerator crosses as its number, so Nuttall goes over as 2.
    return CoreRadioFloatArray(B::CoreRadioFftWindow_Build(static_cast<uint32_t>(type), length), true);
}

void CoreRadioFftWindow::Apply(const SWIGTYPE_p_complex_t* dest, const SWIGTYPE_p_complex_t* src,
                               const CoreRadioFloatArray* window, uint32_t length) {
    B::CoreRadioFftWindow_Apply(SWIGTYPE_p_complex_t::getCPtr(dest), SWIGTYPE_p_complex_t::getCPtr(src),
                                CoreRadioFloatArray::getCPtr(window), length);
    Checked();
}

float CoreRadioFftWindow::GetCorrectionFactor(WindowType type) {
    return B::CoreRadioFftWindow_GetCorrectionFactor(static_cast<uint32_t>(type));
}

}  // namespace veltrix::native
