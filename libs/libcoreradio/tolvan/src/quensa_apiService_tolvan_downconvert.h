#pragma once

// Low-IF and HDR down-conversion: the real signal on the I buffer is mixed to complex baseband,
// low-pass filtered and decimated, in place. The output has n / DecM samples (DecM 2 and 4),
// one per multiple of 3 below n (DecM 3), or n on the full-rate ADS-B paths.
//
// All return a device-service result: quensa_api_NotEnabled with the buffers untouched when no
// converter is configured, quensa_api_InvalidParam for a missing buffer or a block larger than
// a data-ring slot.

#include <cstdint>

#include "tolvan/src/quensa_apiService_tolvan_dsp.h"

uint32_t DownConvert(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i, int16_t* q,
                     uint32_t n, uint32_t reset);
uint32_t DownConvertOrig(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i, int16_t* q,
                         uint32_t n, uint32_t reset);
uint32_t DownConvertMS6(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i, int16_t* q,
                        uint32_t n, uint32_t reset);
uint32_t DownConvertMS6_TolvanF(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i,
                                int16_t* q, uint32_t n, uint32_t reset);
uint32_t DownConvertMS8_TolvanF(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i,
                                int16_t* q, uint32_t n, uint32_t reset);

// Clears the histories and mixers of the 450 kHz / quarter-rate and 1.58 MHz converters, as the
// channel-state initialisation does.
void tolvan_ClearDownConvertState(tolvan_DownConvertStateT& state);

// The HDR mixing table that a mixing frequency selects at 6 MS/s (the 875 kHz one for any
// frequency without its own).
const tolvan_HdrMixTableT& tolvan_HdrMixTable(int32_t frfHz);

// Output samples of a block of n inputs under the converter's configuration.
uint32_t tolvan_DownConvertOutputCount(const tolvan_DownConvertStateT& state, uint32_t n);
