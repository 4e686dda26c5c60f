#include "tolvan/src/quensa_apiService_tolvan_decimate.h"

namespace {

// log2 of a factor of 2 .. 32, 0 for any other.
int32_t OutScale(uint32_t factor) {
    switch (factor) {
        case 2:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        case 16:
            return 4;
        case 32:
            return 5;
        default:
            return 0;
    }
}

// Sums of `length` samples, rounded away from zero by `offset` and shifted by `shift`.
template <typename In, typename Out>
void Boxcar(const In* in, Out* out, uint32_t outCount, uint32_t length, int shift, int32_t offset) {
    for (uint32_t j = 0; j < outCount; ++j) {
        int32_t sum = 0;
        for (uint32_t k = 0; k < length; ++k) {
            sum += in[j * length + k];
        }
        tolvan_Store(out + j, (sum + (sum >= 0 ? offset : -offset)) >> shift);
    }
}

void ClearWb(tolvan_DecimateStateT& s, int c) {
    s.hb23[c].clear();
    s.chfilt[c].clear();
}

void ClearWbNew(tolvan_DecimateStateT& s, int c) {
    for (auto& stage : s.hb31) {
        stage[c].clear();
    }
    s.chfilt1[c].clear();
}

// One channel of the CHFILT cascade; the channel's samples are taken from x.
void WideBand(tolvan_ChannelStateT& channel, int c, int16_t* x, uint32_t n, uint32_t factor) {
    tolvan_DecimateStateT& s = channel.decimate;
    int32_t* a = channel.scratch.samples(0);
    int32_t* b = channel.scratch.samples(1);
    const int32_t scale = OutScale(factor);
    uint32_t m = n;
    if (factor == 2) {
        tolvan_Widen(x, a, m);
    } else if (factor == 32) {
        m = n / 8;
        Boxcar(x, b, m, 8, 3, 4);
        tolvan_FirStage<23, HBFILT23, 2>(s.hb23[c], b, m / 2, m / 2 * 2, a);
        m /= 2;
    } else {
        m = n / (factor / 2);
        Boxcar(x, a, m, factor / 2, scale - 1, 1 << (scale - 2));
    }
    tolvan_FirStage<108, CHFILT, 2>(s.chfilt[c], a, m / 2, m / 2 * 2, x);
}

// One channel of the HBFILT31 / CHFILT1 cascade.
void WideBandNew(tolvan_ChannelStateT& channel, int c, int16_t* x, uint32_t n, uint32_t factor) {
    tolvan_DecimateStateT& s = channel.decimate;
    int32_t* a = channel.scratch.samples(0);
    int32_t* b = channel.scratch.samples(1);
    tolvan_Widen(x, a, n);
    uint32_t m = n;
    const int32_t halfBands = OutScale(factor) - 1;
    for (int32_t stage = 0; stage < halfBands; ++stage) {
        tolvan_FirStage<31, HBFILT31, 2>(s.hb31[stage][c], a, m / 2, m / 2 * 2, b);
        m /= 2;
        std::swap(a, b);
    }
    tolvan_FirStage<108, CHFILT1, 2>(s.chfilt1[c], a, m / 2, m / 2 * 2, x, 16);
}

bool Bad(const int16_t* i, uint32_t n) {
    return i == nullptr || n > tolvan_MaxBlockSamples;
}

}  // namespace

void tolvan_ConfigureDecimator(tolvan_DecimateStateT& state, uint8_t enable, uint8_t factor,
                               uint8_t wideBand) {
    state.enable = enable;
    state.factor = factor;
    state.wideBand = wideBand;
    const int32_t scale = tolvan_DecimatorOutScale(enable, factor);
    state.DecimateOutScale = scale;
    state.DecimateRound = scale > 0 ? std::array<int32_t, 2>{1 << (scale - 1), -(1 << (scale - 1))}
                                    : std::array<int32_t, 2>{0, 0};
}

int32_t tolvan_DecimatorOutScale(uint8_t enable, uint8_t factor) {
    return enable != 0 ? OutScale(factor) : 0;
}

void tolvan_ClearDecimatorState(tolvan_DecimateStateT& state) {
    for (int c = 0; c < 2; ++c) {
        ClearWb(state, c);
        ClearWbNew(state, c);
    }
}

uint32_t Decimate(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n, uint32_t reset) {
    const tolvan_DecimateStateT& s = channel.decimate;
    if (s.enable == 0 || OutScale(s.factor) == 0) {
        return quensa_api_NotEnabled;
    }
    const bool ionly = s.Ionly != 0;
    if (s.wideBand == 0) {
        return ionly ? decimate_Ionly(channel, i, n, s.factor, reset)
                     : decimate(channel, i, q, n, s.factor, reset);
    }
    if (s.wideBand == 1) {
        return ionly ? decimate_wb_Ionly(channel, i, n, s.factor, reset)
                     : decimate_wb(channel, i, q, n, s.factor, reset);
    }
    return ionly ? decimate_wbnew_Ionly(channel, i, n, s.factor, reset)
                 : decimate_wbnew(channel, i, q, n, s.factor, reset);
}

uint32_t decimate(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n, uint32_t factor,
                  uint32_t reset) {
    if (Bad(q, n)) {
        return quensa_api_InvalidParam;
    }
    const uint32_t result = decimate_Ionly(channel, i, n, factor, reset);
    if (result != quensa_api_Success) {
        return result;
    }
    return decimate_Ionly(channel, q, n, factor, reset);
}

uint32_t decimate_Ionly(tolvan_ChannelStateT& /*channel*/, int16_t* i, uint32_t n, uint32_t factor,
                        uint32_t /*reset*/) {
    const int32_t scale = OutScale(factor);
    if (scale == 0) {
        return quensa_api_NotEnabled;
    }
    if (Bad(i, n)) {
        return quensa_api_InvalidParam;
    }
    Boxcar(i, i, n >> scale, factor, scale, 1 << (scale - 1));
    return quensa_api_Success;
}

uint32_t decimate_wb(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n, uint32_t factor,
                     uint32_t reset) {
    if (Bad(q, n)) {
        return quensa_api_InvalidParam;
    }
    const uint32_t result = decimate_wb_Ionly(channel, i, n, factor, reset);
    if (result != quensa_api_Success) {
        return result;
    }
    if (reset != 0) {
        ClearWb(channel.decimate, 1);
    }
    WideBand(channel, 1, q, n, factor);
    return quensa_api_Success;
}

uint32_t decimate_wb_Ionly(tolvan_ChannelStateT& channel, int16_t* i, uint32_t n, uint32_t factor,
                           uint32_t reset) {
    if (OutScale(factor) == 0) {
        return quensa_api_NotEnabled;
    }
    if (Bad(i, n)) {
        return quensa_api_InvalidParam;
    }
    if (reset != 0) {
        ClearWb(channel.decimate, 0);
    }
    WideBand(channel, 0, i, n, factor);
    return quensa_api_Success;
}

uint32_t decimate_wbnew(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n, uint32_t factor,
                        uint32_t reset) {
    if (Bad(q, n)) {
        return quensa_api_InvalidParam;
    }
    const uint32_t result = decimate_wbnew_Ionly(channel, i, n, factor, reset);
    if (result != quensa_api_Success) {
        return result;
    }
    if (reset != 0) {
        ClearWbNew(channel.decimate, 1);
    }
    WideBandNew(channel, 1, q, n, factor);
    return quensa_api_Success;
}

uint32_t decimate_wbnew_Ionly(tolvan_ChannelStateT& channel, int16_t* i, uint32_t n, uint32_t factor,
                              uint32_t reset) {
    if (OutScale(factor) == 0) {
        return quensa_api_NotEnabled;
    }
    if (Bad(i, n)) {
        return quensa_api_InvalidParam;
    }
    if (reset != 0) {
        ClearWbNew(channel.decimate, 0);
    }
    WideBandNew(channel, 0, i, n, factor);
    return quensa_api_Success;
}
