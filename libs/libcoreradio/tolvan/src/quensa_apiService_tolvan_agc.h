#pragma once

// The service AGC loops, run by the stream thread once per block with the block's power while
// the tuner's AGC is on and no gain change is waiting for confirmation. They move the tuner's IF
// gain reduction in whole dB and ask the gain programming to send it.

#include <cstdint>

#include "tolvan/src/quensa_apiService_tolvan_dsp.h"

// Modes 1 to 3: first-order smoothing of half the error.
void Agc(tolvan_DspServiceT& service, quensa_api_TunerSelectT tuner, tolvan_ChannelStateT& channel,
         double pow_dB);
// Mode 4: attack and decay accumulator with a decay delay and threshold.
void AgcWithParams(tolvan_DspServiceT& service, quensa_api_TunerSelectT tuner, tolvan_ChannelStateT& channel,
                   double pow_dB);

// The mode-4 coefficients for a block of blockMs milliseconds; also restarts the decay delay.
void tolvan_SetAgcParams(tolvan_AgcStateT& agc, double blockMs, uint16_t attackMs, uint16_t decayMs,
                         uint16_t decayDelayMs, uint16_t decayThresholdDb);

// The largest IF gain reduction, dB.
constexpr int32_t tolvan_MaxGr = 59;
