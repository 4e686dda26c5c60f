/*
 * Derives a receiver's working settings from its sample rate, RF, bandwidth and IF: packet layout,
 * dividers, down-conversion and band row. The functions keep no state of their own; results go
 * into records and counters the caller passes by reference. initDownConverterState has to run
 * before initNumActivePackets for the same tuner, since the latter reads the Enable and DecM it
 * sets. A sample rate or RF outside the tables returns quensa_api_OutOfRange and is recorded as
 * the last error, and logged if there is a logger.
 */
#include "tolvan/src/quensa_apiService_tolvan_state.h"

#include <algorithm>
#include <cmath>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Zero takes the second branch and
// still gives 0. The rounded value must fit an int32_t, as the cast is undefined beyond it.
int32_t roundDblToInt(double x) {
    return static_cast<int32_t>(x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

uint32_t initFsFreqDependentState(const tolvan_StateContextT& context, double fsHz, bool lowIf,
                                  tolvan_FsDependentParamsT& record) {
    const double m = fsHz / 1e6;
    record.fsMHz = m;
    // A low-IF stream outside dual mode always uses 504 samples per packet, so the rate only
    // decides between one and three packets per microframe: 504 times 7992 is the 4.027968 limit,
    // and 504 times 23,976 is 12.083904.
    if (lowIf && !context.tolvanEDualMode) {
        record.samplesPerPacket = 504;
        if (m <= 4.027968) {
            record.usbAltSetting = 2;
            record.threePerMicroframe = 0;
            record.fsBandIndex = 2;
        } else if (m <= 12.083904) {
            record.usbAltSetting = 1;
            record.threePerMicroframe = 1;
            record.fsBandIndex = 6;
        }
    } else {
        // Each limit is the packet size times 7992 (one per microframe) or 23,976 (three)
        // packets per second.
        struct Row {
            double upTo;
            uint8_t alt;
            int32_t three;
            int32_t samples;
            int32_t band;
        };
        // The limits must stay in ascending order because the first row that fits is taken. At 8
        // MHz the row ending at 8.055936 wins, giving 336 samples, three packets per microframe
        // and band index 4.
        static constexpr Row rows[] = {{2.013984, 2, 0, 252, 0}, {2.685312, 2, 0, 336, 1},
                                       {6.041952, 1, 1, 252, 3}, {8.055936, 1, 1, 336, 4},
                                       {9.206784, 1, 1, 384, 5}, {12.083904, 1, 1, 504, 6}};
        const Row* row = nullptr;
        for (const Row& r : rows) {
            if (m <= r.upTo) {
                row = &r;
                break;
            }
        }
        // By now fsMHz has been written to the record, while its other fields still hold their
        // earlier values.
        if (row == nullptr) {
            if (context.log != nullptr) {
                context.log->log(1, "initFsFreqDependentState",
                                 "initFsFreqDependentState: sampsPerPkt select: fsMHz out of range %.3f", m);
            }
            quensa_api_SetLastError(context.lastError, __FILE__, "initFsFreqDependentState", __LINE__,
                                    "fsMHz out of range %.3f", m);
            return quensa_api_OutOfRange;
        }
        record.usbAltSetting = row->alt;
        record.threePerMicroframe = row->three;
        record.samplesPerPacket = row->samples;
        record.fsBandIndex = row->band;
    }
    // Bulk mode replaces only the alternate setting; the packet layout and band index chosen above
    // still apply.
    if (context.bulkMode) {
        record.usbAltSetting = 3;
    }
    // Six limits separate seven dividers, and the loop stops at index 6, so the last divider
    // serves everything above 7.569. At 6 MHz the index is 5 and the divider 6.
    static constexpr double dividerUpTo[] = {2.485, 2.865, 3.388, 4.145, 5.347, 7.569};
    static constexpr int32_t dividers[] = {16, 14, 12, 10, 8, 6, 4};
    int32_t d = 0;
    while (d < 6 && m > dividerUpTo[d]) {
        ++d;
    }
    record.fsDivider = dividers[d];
    record.fsDividerIndex = d;
    // The count of limits exceeded, 0 to 3, gives both values: 6 MHz exceeds one, so the setting
    // is 5 and the index 4.
    static constexpr double synthUpTo[] = {5.8, 6.9, 8.1};
    int32_t s = 0;
    while (s < 3 && m > synthUpTo[s]) {
        ++s;
    }
    record.fsSynthSetting = 4 + s;
    record.fsSynthIndex = 3 + s;
    // The negative count wraps to a point 30 ms of samples before the 32-bit counter overflows. At
    // 2 MHz that is 60,000 samples, giving 4,294,907,296.
    record.syncWrapLimit = static_cast<uint32_t>(-roundDblToInt(m * 0.03 * 1e6));
    return quensa_api_Success;
}

// Sets this tuner's packet count from its two decimation stages, then stores the larger of both
// tuners' counts in the shared record.
void initNumActivePackets(const tolvan_DownConvertConfigT& downConvert,
                          const quensa_api_DecimationT& decimation, int32_t& count, int32_t otherCount,
                          tolvan_FsDependentParamsT& record) {
    const bool decimating = downConvert.Enable != 0 && downConvert.DecM != 1;
    // Not simply DecM: 3 stays 3, but 2 counts as 4, like 4 itself.
    const int32_t n = !decimating ? 1 : downConvert.DecM == 3 ? 3 : 4;
    if (decimation.on == 0) {
        count = decimating ? n : 4;
    } else {
        switch (decimation.decimationFactor) {
            case 2:
            case 4:
            case 8:
            case 16:
                // With a down-conversion by 3 this gives 12, and a factor of 32 gives 24; without
                // down-conversion they are 4 and 8.
                count = 4 * n;
                break;
            case 32:
                count = 8 * n;
                break;
            // An unlisted factor gives the same count as decimation switched off.
            default:
                count = n == 1 ? 4 : n;
                break;
        }
    }
    // One number serves both tuners, so the one needing more packets decides: 4 and 12 give 12.
    record.NumActivePackets = std::max(count, otherCount);
}

// Picks the down-conversion for a tuner and returns two frequencies in Hz, the low IF and the
// tuner's IF, which can differ: 1,580,000 and 1,620,000 at 6 MHz.
tolvan_LowIfT initDownConverterState(const tolvan_StateContextT& context, uint32_t tuner, bool hdr,
                                     double fsMHz, uint32_t bwType, int32_t ifType, int32_t adsbMode,
                                     tolvan_DownConvertConfigT& state) {
    tolvan_LowIfT result;
    state.Lif = 0;
    state.adsbEn = 0;
    state.Enable = 1;
    state.ifKHz = ifType;
    state.adsbMode = adsbMode;
    state.hdr = hdr ? 1 : 0;
    // Used by each branch that converts. Enable keeps the 1 set above, and Lif becomes 1 even for
    // HDR, whose IF is 0.
    const auto set = [&](double lowIf, double tunerIf, int32_t decM, int32_t adsbEn) {
        state.Lif = 1;
        result = {lowIf, tunerIf};
        state.DecM = decM;
        state.OutScale = decM == 3 ? 3 : decM == 4 ? 2 : decM == 2 ? 1 : 0;
        state.adsbEn = adsbEn;
    };
    // Rounding to whole hertz lets the rate be compared exactly, even where a value such as 8.192
    // has no exact double.
    const auto f = static_cast<int64_t>(std::llround(fsMHz * 1e6));
    const bool adsbBw = bwType == 1536 || bwType == 5000;
    // The first match wins, so the order matters: HDR overrides master/slave, and master/slave
    // overrides the rate, bandwidth and IF combinations below it.
    if (hdr) {
        set(0, 0, fsMHz == 6.0 ? 3 : 4, 0);
    } else if (context.masterSlave && context.dualRate8192) {
        set(2048000, 2048000, 4, 0);
    } else if (context.masterSlave && fsMHz == 6.0) {
        set(1580000, 1620000, 3, 0);
    } else if (context.masterSlave) {
        set(2000000, 2048000, 4, adsbBw ? 1 : 0);
    } else if ((f == 8192000 || f == 8000000) && bwType == 1536 && ifType == 2048) {
        set(f == 8192000 ? 2048000 : 2000000, 2048000, 4, f == 8000000 ? 1 : 0);
    } else if (f == 8000000 && bwType == 5000 && ifType == 2048) {
        set(2000000, 2048000, 4, 1);
    } else if (f == 2000000 && ifType == 450 && bwType <= 300) {
        set(450000, 450000, 4, 0);
    } else if (f == 2000000 && bwType == 600 && ifType == 450) {
        set(450000, 450000, 2, 0);
    } else if (f == 6000000 && ifType == 1620 && bwType <= 1536) {
        set(1580000, 1620000, 3, 0);
    } else {
        // No conversion: the samples pass at their own rate. A non-zero IF other than 2048, 1620
        // or 450 still sets Lif but returns 0 Hz.
        state.Lif = ifType != 0 ? 1 : 0;
        const double lowIf = ifType == 2048 ? 2048000 : ifType == 1620 ? 1620000 : ifType == 450 ? 450000 : 0;
        result = {lowIf, lowIf};
        state.Enable = 0;
        state.DecM = 1;
        state.OutScale = 0;
    }
    // The converting branches all have Enable 1 and DecM 2, 3 or 4, so this is 1 only when the
    // fallback was taken with a non-zero IF.
    const int32_t ionly = state.Lif != 0 && (state.Enable == 0 || state.DecM == 1) ? 1 : 0;
    state.Ionly = {ionly, ionly};
    if (context.log != nullptr) {
        context.log->log(1, "initDownConverterState",
                         "Tuner%d: DownConvert: Enable=%d DecM=%d OutScale=%d (fs=%.6f bw=%d if=%d)",
                         int(tuner), state.Enable, state.DecM, state.OutScale, fsMHz, int(bwType), ifType);
        context.log->log(1, "initDownConverterState",
                         "Tuner%d: DownConvert: Ionly = %d Lif = %d (%.0f %.0f) adsbEn = %d adsbMode = %d",
                         int(tuner), ionly, state.Lif, result.lowIfHz, result.tunerIfHz, state.adsbEn,
                         adsbMode);
    }
    return result;
}

// lo and nonDefaultLo are read as well as written. Unless loMode is 1 the caller's lo is used as
// it stands, and nonDefaultLo is never cleared here, so a 1 from an earlier call persists.
uint32_t initRfFreqDependentState(const tolvan_StateContextT& context, uint32_t tuner, double rfHz,
                                  uint32_t loMode, bool hdr, tolvan_RfDependentParamsT& record, int32_t& lo,
                                  int32_t& nonDefaultLo) {
    // Reset first, so a field that no later branch sets, such as loOffsetHz at 100 MHz, does not
    // keep a value from the previous frequency.
    record = {};
    const double x = rfHz / 1e6;
    struct Row {
        double from;
        int32_t bandType, rfCode, loMultiplier, mixerWeight, rfSubBand, rfBand, tolvanBRow, bandIndex,
            tolvanDRow, bandIndexLow, tolvanERow, bandIndexHigh, tolvanFRow, fineBand, bandIndexAm;
    };
    static constexpr Row rows[] = {
        {0, 0, 5, 16, 24, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1},
        {0.5, 0, 5, 16, 24, 0, 0, 0, 1, 0, 1, 0, 1, 0, 2, 1},
        {2, 0, 5, 16, 24, 0, 0, 0, 2, 0, 1, 0, 2, 0, 3, 2},
        {12, 0, 13, 16, 24, 0, 0, 0, 3, 0, 2, 0, 3, 1, 4, 3},
        {30, 0, 0, 16, 24, 0, 0, 0, 4, 0, 3, 0, 4, 1, 5, 4},
        {50, 0, 0, 16, 24, 0, 0, 0, 4, 0, 3, 0, 4, 2, 6, 5},
        {60, 1, 1, 32, 24, 0, 1, 1, 5, 0, 4, 1, 5, 3, 7, 6},
        {120, 2, 8, 16, 24, 0, 2, 1, 6, 0, 5, 1, 6, 3, 8, 7},
        {250, 3, 4, 16, 24, 0, 3, 1, 7, 1, 6, 1, 7, 4, 9, 8},
        {300, 3, 4, 16, 24, 0, 3, 1, 8, 1, 7, 1, 8, 5, 10, 9},
        {380, 3, 4, 16, 24, 0, 3, 1, 9, 1, 8, 1, 9, 5, 11, 10},
        {420, 4, 1, 4, 7, 1, 4, 2, 10, 2, 9, 2, 10, 6, 12, 11},
        {1000, 5, 8, 2, 5, 2, 5, 3, 11, 3, 10, 3, 11, 7, 13, 12},
    };
    // The upper limit leaves a margin of 1 Hz, so 2000 MHz itself is accepted despite rounding.
    if (x < 0.0 || x >= 2000.000001) {
        if (context.log != nullptr) {
            context.log->log(1, "initRfFreqDependentState",
                             "Tuner%d: initRfFreqDependentState: band select: rfMHz out of range %.3f",
                             int(tuner), x);
        }
        quensa_api_SetLastError(context.lastError, __FILE__, "initRfFreqDependentState", __LINE__,
                                "Tuner%d: rfMHz out of range %.3f", int(tuner), x);
        return quensa_api_OutOfRange;
    }
    // The scan runs to the end and keeps the last row starting at or below the frequency, so the
    // rows must stay in ascending order. 100 MHz ends on the row from 60.
    const Row* row = &rows[0];
    for (const Row& r : rows) {
        if (x >= r.from) {
            row = &r;
        }
    }
    record.bandType = row->bandType;
    // In the lowest band the code changes just before the row limits: 11.9995 MHz is still in the
    // row from 2 MHz but gets 13, not 5.
    record.rfCode = row->bandType == 0 ? (x <= 11.999 ? 5 : x <= 29.999 ? 13 : 0) : row->rfCode;
    record.loMultiplier = row->loMultiplier;
    record.mixerWeight = row->mixerWeight;
    record.rfSubBand = row->rfSubBand;
    record.rfBand = row->rfBand;
    // TolvanC has its own map row for 50-60 MHz.
    record.tolvanBRow = row->from == 50 && context.hwVersion == 6 ? 4 : row->tolvanBRow;
    record.bandIndex = row->bandIndex;
    record.tolvanDRow = row->tolvanDRow;
    record.bandIndexLow = row->bandIndexLow;
    record.tolvanERow = row->tolvanERow;
    record.bandIndexHigh = row->bandIndexHigh;
    record.tolvanFRow = row->tolvanFRow;
    record.fineBand = row->fineBand;
    record.bandIndexAm = row->bandIndexAm;
    // Below 60 MHz the offset is added, so 10 MHz with the 120 MHz LO has an offset of
    // +120,000,000. From 250 up to 420 MHz it is negative; elsewhere lo is left alone.
    if (x < 60.0) {
        if (loMode == 1) {
            lo = 120000000;
        }
        record.loOffsetHz = lo;
        nonDefaultLo |= lo != 120000000 ? 1 : 0;
    } else if (x >= 250.0 && x < 420.0) {
        if (loMode == 1) {
            // At 380 MHz this picks 144 MHz, so the offset is -144,000,000 and nonDefaultLo
            // becomes 1.
            lo = x < 375.0 ? 120000000 : x < 395.0 ? 144000000 : 168000000;
        }
        record.loOffsetHz = -double(lo);
        nonDefaultLo |= lo != 120000000 ? 1 : 0;
    }
    record.lnaWeight = 19;
    record.hdr = hdr ? 1 : 0;
    return quensa_api_Success;
}
