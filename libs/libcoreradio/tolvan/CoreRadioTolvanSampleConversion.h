#pragma once

#include <bit>
#include <cstdint>

#include "threading/CoreRadioComplex.h"

// The service's 16-bit samples as floats of about unit full scale: 1/32767.5, rounded up in the
// last bit so that -32768 stays within -1.00002.
inline constexpr float kCoreRadioTolvanSampleScale = std::bit_cast<float>(0x38000080u);

// out[k] = (i[k], q[k]) * scale. A plain loop the compiler vectorises (eight samples a step).
inline void CoreRadioTolvanConvertInt16(const int16_t* __restrict i, const int16_t* __restrict q,
                                        complex_t* __restrict out, uint32_t count) {
    float* o = reinterpret_cast<float*>(out);
    for (uint32_t k = 0; k < count; ++k) {
        o[2 * k] = static_cast<float>(i[k]) * kCoreRadioTolvanSampleScale;
        o[2 * k + 1] = static_cast<float>(q[k]) * kCoreRadioTolvanSampleScale;
    }
}
