#pragma once

#include <array>
#include <cstdint>
#include <string>

// IARU regions; any other number may be stored and reads as no region.
class IARU {
public:
    enum class Region : int32_t { None = 0, Africa = 1, Americas = 2, Australia = 3 };

    // The display texts, index = region number.
    static const std::array<std::string, 4>& AllRegions();
    static const std::string& ToString(Region region);
    static uint32_t ToUint(Region region);
    static Region ToRegion(uint32_t value);
};
