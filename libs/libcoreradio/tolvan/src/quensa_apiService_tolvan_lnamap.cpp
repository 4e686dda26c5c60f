#include "tolvan/src/quensa_apiService_tolvan_lnamap.h"

#include <algorithm>

#include "tolvan/quensa_api/src/quensa_api_types.h"
#include "tolvan/src/quensa_apiService_tolvan_limits.h"

// PLACEHOLDER VALUES. The measured maps are not available; these follow the attenuator steps the
// GPIO lines can express (so every state has a distinct line setting) and grow with the LNA
// state. They are not calibrated.

namespace {

constexpr int32_t kAmRow = 4;

// TolvanB, TolvanC and TolvanE: four attenuator steps, then the same steps with the LNA bypassed.
constexpr int32_t kTenStateGr[10] = {0, 6, 12, 18, 20, 26, 32, 38, 44, 50};
// TolvanD: five attenuator settings, then the LNA switched out.
constexpr int32_t kNineStateGr[9] = {0, 10, 15, 21, 22, 22, 22, 22, 22};

// The AM port's five states reduce in the mixer in 6-dB steps from the third state on.
int32_t AmMixerCode(int32_t state) {
    return state >= 2 && state <= 4 ? 6 * (state - 1) : 0;
}

tolvan_LnaMapEntryT TenState(int32_t row, int32_t state) {
    state = std::clamp(state, 0, 9);
    if (row == kAmRow) {
        return {kTenStateGr[state], AmMixerCode(state), 0};
    }
    return {kTenStateGr[state], state >= 8 ? 1 : 0, state >= 4 ? 1 : 0};
}

tolvan_LnaMapEntryT NineState(int32_t row, int32_t state) {
    state = std::clamp(state, 0, 8);
    if (row == kAmRow) {
        return {kNineStateGr[state], AmMixerCode(state), 0};
    }
    return {kNineStateGr[state], state >= 7 ? 1 : 0, state >= 5 ? 1 : 0};
}

// TolvanF family: 3 dB per state up to the top of the row's attenuator range; the HDR row has a
// 25-dB step where the LNA goes out.
tolvan_LnaMapEntryT TolvanF(int32_t row, int32_t state) {
    state = std::clamp(state, 0, 27);
    if (row == tolvan_LnaMapHdrRow) {
        state = std::min(state, 21);
        const int32_t gr = state <= 8 ? 3 * state : state == 9 ? 25 : 27 + 3 * (state - 10);
        return {gr, 0, state >= 9 ? 1 : 0};
    }
    const int32_t top = row <= 1 ? 36 : row == 2 ? 51 : 60;
    const int32_t gr = std::min(3 * state, top);
    return {gr, 0, gr >= 24 ? 1 : 0};
}

}  // namespace

tolvan_LnaMapEntryT tolvan_LnaMapEntry(uint8_t hwVersion, int32_t row, int32_t state) {
    if (tolvan_IsTolvanFFamily(hwVersion)) {
        return TolvanF(std::clamp(row, 0, tolvan_LnaMapHdrRow), state);
    }
    row = std::clamp(row, 0, kAmRow);
    if (hwVersion == quensa_api_Hw_TolvanD) {
        return NineState(row, state);
    }
    return TenState(row, state);
}
