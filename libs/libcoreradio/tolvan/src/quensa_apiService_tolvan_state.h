#pragma once

// Records derived from the client's parameters when a receiver is initialised or its rate,
// frequency, bandwidth, IF type or decimation change: the sample-rate record shared by both
// tuners, a tuner's RF band record, its down-converter settings and the number of USB packets
// the stream thread handles per block.

#include <cstdint>

#include "tolvan/quensa_api/src/quensa_api_types.h"
#include "tolvan/src/quensa_apiService_tolvan_dsp.h"

class quensa_apiService_tolvan_log;

struct tolvan_FsDependentParamsT {
    double fsMHz = 0.0;
    uint8_t usbAltSetting = 2;
    int32_t threePerMicroframe = 0;
    int32_t samplesPerPacket = 252;
    int32_t NumActivePackets = 4;
    int32_t fsDivider = 16;
    int32_t fsSynthSetting = 4;
    uint32_t syncWrapLimit = 0;
    int32_t fsBandIndex = 0;
    int32_t fsDividerIndex = 0;
    int32_t fsSynthIndex = 3;
};

struct tolvan_RfDependentParamsT {
    int32_t bandType = 6;
    int32_t rfCode = 0;
    int32_t loMultiplier = 0;
    int32_t mixerWeight = 0;
    int32_t rfSubBand = 0;
    int32_t rfBand = 0;
    double loOffsetHz = 0.0;
    int32_t lnaWeight = 0;
    int32_t tolvanBRow = 0;
    int32_t bandIndex = 0;
    int32_t tolvanDRow = 0;
    int32_t bandIndexLow = 0;
    int32_t tolvanERow = 0;
    int32_t bandIndexHigh = 0;
    int32_t tolvanFRow = 0;
    int32_t fineBand = 0;
    uint8_t hdr = 0;
    int32_t bandIndexAm = 0;
};

// What the derivations need of the receiver. The logger and the error record may be null.
struct tolvan_StateContextT {
    uint8_t hwVersion = 0;
    // TolvanE outside single-tuner mode: low-IF packets are not used.
    bool tolvanEDualMode = false;
    // TolvanE master or slave configuration, and its 8.192 MS/s variant.
    bool masterSlave = false;
    bool dualRate8192 = false;
    bool bulkMode = false;
    quensa_apiService_tolvan_log* log = nullptr;
    quensa_api_TimedErrorInfoT* lastError = nullptr;
};

// Rounds half away from zero.
int32_t roundDblToInt(double x);

// 0, or 3 above 12.083904 MS/s (the record then partly filled). lowIf: the tuner's IF type is
// not zero.
uint32_t initFsFreqDependentState(const tolvan_StateContextT& context, double fsHz, bool lowIf,
                                  tolvan_FsDependentParamsT& record);

// The packets per block of one tuner (`count`), and the record's NumActivePackets: the larger
// of both tuners' counts.
void initNumActivePackets(const tolvan_DownConvertConfigT& downConvert,
                          const quensa_api_DecimationT& decimation, int32_t& count, int32_t otherCount,
                          tolvan_FsDependentParamsT& record);

struct tolvan_LowIfT {
    double lowIfHz = 0.0;
    double tunerIfHz = 0.0;
};

// Low IF, tuner IF, decimation and output scale of one tuner; hdr: HDR mode in force.
tolvan_LowIfT initDownConverterState(const tolvan_StateContextT& context, uint32_t tuner, bool hdr,
                                     double fsMHz, uint32_t bwType, int32_t ifType, int32_t adsbMode,
                                     tolvan_DownConvertConfigT& state);

// 0, or 3 for a frequency below 0 or from 2000.000001 MHz. lo and nonDefaultLo are the tuner's
// up-conversion LO (Hz) and its flag, changed with loMode 1 below 60 and at 250-420 MHz.
uint32_t initRfFreqDependentState(const tolvan_StateContextT& context, uint32_t tuner, double rfHz,
                                  uint32_t loMode, bool hdr, tolvan_RfDependentParamsT& record, int32_t& lo,
                                  int32_t& nonDefaultLo);
