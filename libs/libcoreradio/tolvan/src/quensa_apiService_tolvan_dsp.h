#pragma once

// State of the service DSP that runs on every block of every tuner: DC offset removal, IQ
// imbalance correction, low-IF and HDR down-conversion, the decimator and the AGC. Each stage
// keeps its own plain record; a tuner's channel state holds one of each, and the receiver object
// provides the service-wide values and the gain programming (tolvan_DspServiceT).

#include <array>
#include <atomic>
#include <cstdint>

#include "tolvan/quensa_api/src/quensa_api_types.h"
#include "tolvan/src/quensa_apiService_tolvan_fir.h"

class quensa_apiService_tolvan_log;

struct tolvan_DcStateT {
    uint8_t DCenable = 0;
    // The loop coefficient in use. Kept per tuner: each tuner's switch to tracking divides its
    // own coefficient only, so a second tuner does not slow the first one's estimator.
    double dcCoeff = 0.0015;
    double iDCoffset = 0.0;
    double qDCoffset = 0.0;
    double dcLast = 0.0;
    int32_t dcCounter = 0;
    int32_t dcTracking = 0;
};

struct tolvan_IqStateT {
    uint8_t IQenable = 0;
    std::array<int32_t, 2> iqSel{0, 0};
    std::array<int32_t, 2> iqGain{32767, 32767};
    std::array<int32_t, 2> iqLevel{32768, 32768};
    int32_t iqLevelStep = 38;
    int32_t iqDeadBand = 114;
    std::array<float, 2> iqSumA{0.0f, 0.0f};
    std::array<float, 2> iqSumB{0.0f, 0.0f};
};

// A rounded cosine table of the HDR mixer at 6 MS/s: m cycles over lookupSize entries.
struct tolvan_HdrMixTableT {
    int32_t frfHz;
    int32_t lookupSize;
    int32_t m;
    int32_t qStart;
    const int16_t* table;
};

// The down-converter's configuration, written by the receiver state initialisation.
struct tolvan_DownConvertConfigT {
    int32_t Enable = 0;
    int32_t DecM = 1;
    int32_t OutScale = 0;
    int32_t Lif = 0;
    std::array<int32_t, 2> Ionly{0, 0};
    int32_t adsbEn = 0;
    int32_t adsbMode = 0;
    int32_t ifKHz = 0;
    uint8_t hdr = 0;
    int32_t hdrBw = 0;
    int32_t Frf = 875000;
};

struct tolvan_DownConvertStateT : tolvan_DownConvertConfigT {
    // Mixers.
    int32_t lif450Index = 0;
    int32_t lif1580IndexI = 0;
    int32_t lif1580IndexQ = 75;
    const tolvan_HdrMixTableT* hdrTable = nullptr;
    int32_t hdrIndexI = 0;
    int32_t hdrIndexQ = 0;
    int32_t hdrSet = 0;
    double hdrPhase = 0.0;
    double phi = 0.0;

    // Histories. The first-stage histories also serve the full-rate ADS-B paths.
    std::array<tolvan_FirHistory<51>, 2> origStage1;
    std::array<tolvan_FirHistory<51>, 2> origStage2;
    // The band-pass on the real input of the ADS-B paths.
    tolvan_FirHistory<51> origRealInput;
    std::array<tolvan_FirHistory<58>, 2> ms6;
    std::array<tolvan_FirHistory<140>, 2> hdr6;
    std::array<tolvan_FirHistory<23>, 2> hdr8Stage1;
    std::array<tolvan_FirHistory<94>, 2> hdr8Stage2;
};

struct tolvan_DecimateStateT {
    // Working configuration, copied from the tuner's settings at a block boundary.
    uint8_t enable = 0;
    uint8_t factor = 0;
    uint8_t wideBand = 0;
    int32_t DecimateOutScale = 0;
    std::array<int32_t, 2> DecimateRound{0, 0};
    // The second of the down-converter's I-only flags: the stream carries signal on I alone.
    int32_t Ionly = 0;

    // Per channel: the half-band stages of the newer cascade, its final filter, and the
    // HBFILT23 stage and final filter of the wide-band cascade.
    std::array<std::array<tolvan_FirHistory<31>, 2>, 4> hb31;
    std::array<tolvan_FirHistory<108>, 2> chfilt1;
    std::array<tolvan_FirHistory<23>, 2> hb23;
    std::array<tolvan_FirHistory<108>, 2> chfilt;
};

struct tolvan_AgcStateT {
    int32_t mode = 0;  // 0 off, 1..3 Agc, 4 AgcWithParams
    int32_t SetPoint_dBfs = -30;
    double AGCcoeff = 0.0;
    double agcLoopCoeff = 0.0;
    double agcFilt = 0.0;
    double agcAcc = 0.0;
    double attackCoeff = 1.0;
    double decayCoeff = 1.0;
    int32_t decayPktCnt = 0;
    int32_t decayDelayLeft = 0;
    int32_t decayThresh = 0;
    int32_t agcState = 0;
    int32_t agcHold = 0;
    int32_t agcLastLna = -1;
    int32_t agcLastGr = -1;
    int32_t agcPending = 0;
    // Written by the command thread while the stream thread runs the loop.
    std::atomic<int32_t> agcForce{0};
    std::atomic<int32_t> agcUserGr{0};
};

// One tuner's DSP state. `gain` points at the tuner's gain parameters, which the AGC writes.
struct tolvan_ChannelStateT {
    tolvan_DcStateT dc;
    tolvan_IqStateT iq;
    tolvan_DownConvertStateT downConvert;
    tolvan_DecimateStateT decimate;
    tolvan_AgcStateT agc;
    quensa_api_GainT* gain = nullptr;
    tolvan_DspScratchT scratch;
};

// How the AGC reaches the gain programming: setGr(tuner, fromAgc, reportValue) gives 0 when
// the change was sent, quensa_api_GainUpdateError while an earlier one is unconfirmed.
class tolvan_GainProgrammer {
public:
    virtual ~tolvan_GainProgrammer() = default;
    virtual uint32_t setGr(quensa_api_TunerSelectT tuner, int32_t fromAgc, int32_t reportValue) = 0;
};

// What the DSP needs of the service receiver object.
struct tolvan_DspServiceT {
    tolvan_ChannelStateT* tunerA = nullptr;
    tolvan_ChannelStateT* tunerB = nullptr;

    double dcCoeffInit = 0.0015;
    int32_t dcCapturePeriod = 64;
    int32_t dcCaptureThreshold = 150;
    // USB packets per block at the current sample rate.
    int32_t numActivePackets = 4;

    // Set while the AGC's own gain request is under way.
    std::atomic<int32_t> agcChange{0};
    tolvan_GainProgrammer* gainProgrammer = nullptr;

    quensa_apiService_tolvan_log* log = nullptr;
    quensa_api_TimedErrorInfoT* lastError = nullptr;

    tolvan_ChannelStateT& channel(quensa_api_TunerSelectT tuner) {
        return tuner == quensa_api_Tuner_Second && tunerB != nullptr ? *tunerB : *tunerA;
    }
};
