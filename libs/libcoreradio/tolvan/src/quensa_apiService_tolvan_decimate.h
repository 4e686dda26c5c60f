#pragma once

// The service decimator: a further power-of-two decimation (2 to 32) of a tuner's baseband
// stream, in place, writing n >> DecimateOutScale samples of each channel over the start of the
// buffers. Three kinds: boxcar average, the CHFILT cascade and the HBFILT31 / CHFILT1 cascade,
// each also for I-only streams. Refused with quensa_api_NotEnabled, buffers untouched, while
// decimation is off or the factor is not a power of two from 2 to 32.

#include <cstdint>

#include "tolvan/src/quensa_apiService_tolvan_dsp.h"

uint32_t Decimate(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n, uint32_t reset);

uint32_t decimate(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n, uint32_t factor,
                  uint32_t reset);
uint32_t decimate_Ionly(tolvan_ChannelStateT& channel, int16_t* i, uint32_t n, uint32_t factor,
                        uint32_t reset);
uint32_t decimate_wb(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n, uint32_t factor,
                     uint32_t reset);
uint32_t decimate_wb_Ionly(tolvan_ChannelStateT& channel, int16_t* i, uint32_t n, uint32_t factor,
                           uint32_t reset);
uint32_t decimate_wbnew(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n, uint32_t factor,
                        uint32_t reset);
uint32_t decimate_wbnew_Ionly(tolvan_ChannelStateT& channel, int16_t* i, uint32_t n, uint32_t factor,
                              uint32_t reset);

// Sets the working configuration from the tuner's decimation settings: DecimateOutScale and
// DecimateRound for a factor of 2, 4, 8, 16 or 32, both 0 otherwise.
void tolvan_ConfigureDecimator(tolvan_DecimateStateT& state, uint8_t enable, uint8_t factor,
                               uint8_t wideBand);
void tolvan_ClearDecimatorState(tolvan_DecimateStateT& state);
// The DecimateOutScale that tolvan_ConfigureDecimator sets for these settings.
int32_t tolvan_DecimatorOutScale(uint8_t enable, uint8_t factor);
