#pragma once

#include <cstdint>

// Which receiver chain a controller belongs to. The numbers are shared with the modules' data
// calls, so Secondary stays 3.
enum class DeviceIdentifier : int32_t { None = 0, Primary = 1, Secondary = 3 };

// One bit per virtual receiver of a chain, so a set of them fits in one value; None names the
// chain's main receiver.
enum class VrxIdentifier : int32_t {
    None = 0,
    Zero = 1,
    One = 2,
    Two = 4,
    Three = 8,
    Four = 16,
    Five = 32,
    Six = 64,
    Seven = 128,
    Eight = 256,
};

// Shape of the filter cursor drawn over the spectrum.
enum class FilterCursorType : int32_t { DSB = 0, USB = 1, LSB = 2 };

// Source names under which the router and the module host know the two chains.
inline constexpr const char* PrimarySourceName = "Primary SP";
inline constexpr const char* SecondarySourceName = "Secondary SP";
