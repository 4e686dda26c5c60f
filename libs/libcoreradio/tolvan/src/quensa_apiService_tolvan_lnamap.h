#pragma once

// What an LNA state means to the front end, per model and map row (the row a tuner's RF band
// selects): the LNA gain reduction in dB and the mixer and LNA codes that go into the tuner's gain
// word.

#include <cstdint>

struct tolvan_LnaMapEntryT {
    int32_t lnaGr = 0;      // dB
    int32_t mixerCode = 0;  // 0, or the mixer's reduction step (6, 12, 18 on an AM-port row)
    int32_t lnaCode = 0;    // non-zero: the tuner's LNA is switched out
};

// The map row that an HDR-mode tuner of the TolvanF family uses.
constexpr int32_t tolvan_LnaMapHdrRow = 8;

// state is clamped to the model's states; row to its rows.
tolvan_LnaMapEntryT tolvan_LnaMapEntry(uint8_t hwVersion, int32_t row, int32_t state);
