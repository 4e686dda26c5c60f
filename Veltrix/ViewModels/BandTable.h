#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Veltrix.Shared/Band.h"
#include "Veltrix.Shared/IARU.h"

// The bands a band selector offers, in the order its buttons are filled. Names repeat across
// regions and groups; within one group and one region the offered names are distinct, so a
// button's text identifies one row.
namespace band_table {

inline constexpr size_t kRowCount = 59;
using Rows = std::array<Band, kRowCount>;

// A fresh copy: every selector keeps its own, since each row carries that selector's InUse flag.
Rows Build();

// A row is offered when it belongs to the group and to every region, the chosen region, or
// region 1 while no region is chosen.
bool IsOffered(const Band& band, int32_t group, IARU::Region region);

}  // namespace band_table
