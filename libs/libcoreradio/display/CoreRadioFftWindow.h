#pragma once

#include <cstdint>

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
};
