#pragma once

#include <cstdint>
#include <vector>

#include "threading/CoreRadioComplex.h"

// Windows for the display transforms.
class CoreRadioFftWindow {
public:
    // The desktop program labels the types with these names. Values above Blackman are treated
    // as Blackman.
    enum WindowType : uint32_t {
        Sin3 = 0,      // sine to the third power
        Sin5 = 1,      // sine to the fifth power
        Nuttall = 2,   // four-term Nuttall
        FlatTop = 3,   // five-term flat top
        Blackman = 4,  // four-term Blackman-Harris
    };

    // count coefficients of the window (types above Blackman build the Blackman-Harris window).
    static std::vector<float> Build(WindowType type, uint32_t count);
    // out[i] = in[i] * window[i] for both parts, i < count (at most the window's length); out and
    // in may be the same array.
    static void Apply(complex_t* out, const complex_t* in, const std::vector<float>& window, uint32_t count);
    // Factor that multiplies the transform's amplitudes so that a bin-centred sinusoid reads about
    // its amplitude: stored constants; 1.0 for types above Blackman.
    static float GetCorrectionFactor(WindowType type);
};
