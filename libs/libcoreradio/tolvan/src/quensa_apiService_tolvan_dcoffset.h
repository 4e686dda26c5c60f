#pragma once

// DC offset removal on the raw samples of a tuner, and IQ imbalance correction of a zero-IF
// stream after decimation. Both work in place and keep their state between blocks.

#include <cstdint>

#include "tolvan/src/quensa_apiService_tolvan_dsp.h"

// q may be null (an I-only stream). Tuner 2 uses the second tuner's state, any other value the
// first's. Refuses with quensa_api_NotEnabled, samples untouched, while DC correction is off.
uint32_t DCoffsetCorrection(tolvan_DspServiceT& service, quensa_api_TunerSelectT tuner, int16_t* i,
                            int16_t* q, uint32_t n, uint32_t reset);
void dcOffsetCorrection(tolvan_DspServiceT& service, quensa_api_TunerSelectT tuner,
                        tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n);

// Refused with quensa_api_NotEnabled while IQ correction is off or the down-converter's low-IF
// flag is set; the reset has been applied either way.
uint32_t IQimbalanceCorrection(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n,
                               uint32_t reset);
void IQAmplitudeCorrection(tolvan_ChannelStateT& channel, int16_t* a, int16_t* b, uint32_t n, int stage);
void IQAmplitudeEstimation(tolvan_ChannelStateT& channel, int stage);
void IQImbalanceCorrectionSum(tolvan_ChannelStateT& channel, int16_t* buffer, int stage, uint32_t n);
// The 45-degree rotation: a' = (a - b) / sqrt 2, b' = (a + b) / sqrt 2, saturated to 16 bits.
void IQSumDiff(int16_t* a, int16_t* b, uint32_t n);

void tolvan_ResetIqState(tolvan_IqStateT& iq);
