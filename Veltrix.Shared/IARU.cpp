/*
 * Converts IARU regions between enumeration, number and display text, turning numbers outside 1 to
 * 3 into no region.
 */
#include "Veltrix.Shared/IARU.h"

const std::array<std::string, 4>& IARU::AllRegions() {
    static const std::array<std::string, 4> texts{
        "None",
        "Africa, Europe, Middle East, Northern Asia",
        "Americas",
        "Australia, Southern Asia, Pacific Islands",
    };
    return texts;
}

uint32_t IARU::ToUint(Region region) {
    const auto v = static_cast<int32_t>(region);
    return v >= 1 && v <= 3 ? static_cast<uint32_t>(v) : 0;
}

const std::string& IARU::ToString(Region region) {
    // ToUint keeps the index in range: a stored 7 becomes 0 and reads as "None".
    return AllRegions()[ToUint(region)];
}

IARU::Region IARU::ToRegion(uint32_t value) {
    return value >= 1 && value <= 3 ? static_cast<Region>(value) : Region::None;
}
