/*
 * Checks device and tuner parameters against their permitted ranges and gives the highest LNA
 * state for a board, band and frequency. The two checking functions run their tests in a fixed
 * order and stop at the first value outside its range, which is logged, stored as the last error
 * and answered with OutOfRange. Integer fields go through tables of label, value and limits;
 * floating-point fields and limits that depend on other fields are tested by hand. Nothing is
 * corrected or clamped here, so a caller gets either success or its parameters refused unchanged.
 */
#include "tolvan/src/quensa_apiService_tolvan_limits.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <optional>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

// Declared separately to carry the printf attribute, which lets the compiler check arguments
// against the format. The format is parameter 4 and its arguments start at 5, so both numbers must
// follow any change to the parameter list.
uint32_t Violation(const tolvan_LimitContext& context, const char* function, int line, const char* format,
                   ...) __attribute__((format(printf, 4, 5)));

// Formats the message once and sends the same text to the log, if there is one, and to the
// last-error record. Text beyond 1023 characters is cut off. It is passed on through "%s" so that
// a percent sign in it is not read as a format again.
uint32_t Violation(const tolvan_LimitContext& context, const char* function, int line, const char* format,
                   ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (context.log != nullptr) {
        context.log->log(3, function, "%s", message);
    }
    quensa_api_SetLastError(context.lastError, __FILE__, function, line, "%s", message);
    return quensa_api_OutOfRange;
}

// A field with integer limits. Fields whose lower limit is 0 are compared as unsigned, so a
// negative value in them is out of range; the message shows the value as it was given.
struct IntRange {
    const char* label;
    int64_t value;
    int64_t lower;
    int64_t upper;
};

// Reinterprets the low 32 bits as unsigned, so -1 becomes 4294967295 and fails any small upper
// limit.
int64_t Unsigned(int64_t field) {
    return static_cast<int64_t>(static_cast<uint32_t>(field));
}

// The rows live only as long as the call's full expression, so the offender is returned by value.
std::optional<IntRange> FirstOutside(std::initializer_list<IntRange> rows) {
    for (const IntRange& row : rows) {
        // A 0 to 1 switch holding -1 is compared as 4294967295 and refused. A row such as ifType,
        // whose lower limit is -1, keeps its sign, so -1 passes there.
        const int64_t value = row.lower == 0 ? Unsigned(row.value) : row.value;
        if (value < row.lower || value > row.upper) {
            return row;
        }
    }
    return std::nullopt;
}

// All three are whole numbers that a double holds exactly, so comparing with equality is reliable.
constexpr double kMasterRates[] = {6000000.0, 8000000.0, 8192000.0};

}  // namespace

bool tolvan_IsTolvanFFamily(uint8_t hwVersion) {
    return hwVersion == quensa_api_Hw_TolvanF || hwVersion == quensa_api_Hw_TolvanN ||
           hwVersion == quensa_api_Hw_TolvanG;
}

// Limit used before band and frequency are taken into account. For each board it equals the
// highest value tolvan_MaxLnaState gives for a SetGr check, so a state accepted here can still be
// too high for the band in use.
uint32_t tolvan_MaxLnaStateAtStart(uint8_t hwVersion) {
    if (tolvan_IsTolvanFFamily(hwVersion)) {
        return 27;
    }
    switch (hwVersion) {
        case quensa_api_Hw_TolvanE:
            return 9;
        case quensa_api_Hw_TolvanD:
            return 8;
        case quensa_api_Hw_TolvanC:
        case quensa_api_Hw_TolvanB:
            return 9;
        default:
            return 3;
    }
}

uint32_t checkDeviceParamLimits(const tolvan_LimitContext& context, const quensa_api_DevParamsT& params) {
    static const char* const kFunction = "checkDeviceParamLimits";
    if (params.ppm < -1000.0 || params.ppm > 1000.0) {
        return Violation(context, kFunction, __LINE__, "ppm out of range (%f:%f) = %f", -1000.0, 1000.0,
                         params.ppm);
    }
    if (params.fsFreq.fsHz < 2000000.0 || params.fsFreq.fsHz > 10000000.0) {
        return Violation(context, kFunction, __LINE__, "fsFreq fsHz out of range (%f:%f) = %f", 2000000.0,
                         10000000.0, params.fsFreq.fsHz);
    }
    // Master mode narrows the general range tested above to three exact rates. A rate of 7000000
    // passes the first test and fails here.
    if (context.tolvanEMode == quensa_api_TolvanEMode_AsMaster) {
        const double fs = params.fsFreq.fsHz;
        if (fs != kMasterRates[0] && fs != kMasterRates[1] && fs != kMasterRates[2]) {
            return Violation(context, kFunction, __LINE__,
                             "fsFreq fsHz out of range for master/slave mode(%.1f or %.1f or %.1f) = %.1f",
                             kMasterRates[0], kMasterRates[1], kMasterRates[2], fs);
        }
    }
    // The rows for all boards are checked whatever hardware is connected, so the fields of unused
    // boards must hold valid values too. The first bad row decides the message.
    const std::optional<IntRange> bad = FirstOutside({
        {"fsFreq syncUpdate", params.fsFreq.syncUpdate, 0, 1},
        {"fsFreq reCal", params.fsFreq.reCal, 0, 1},
        {"mode", params.mode, 0, 1},
        {"tolvanB rfDabNotchEnable", params.tolvanB.rfDabNotchEnable, 0, 1},
        {"tolvanB rfNotchEnable", params.tolvanB.rfNotchEnable, 0, 1},
        {"tolvanD extRefOutputEn", params.tolvanD.extRefOutputEn, 0, 1},
        {"tolvanE extRefOutputEn", params.tolvanE.extRefOutputEn, 0, 1},
        {"tolvanF hdrEnable", params.tolvanF.hdrEnable, 0, 1},
        {"tolvanF biasTEnable", params.tolvanF.biasTEnable, 0, 1},
        {"tolvanF rfDabNotchEnable", params.tolvanF.rfDabNotchEnable, 0, 1},
        {"tolvanF rfNotchEnable", params.tolvanF.rfNotchEnable, 0, 1},
        {"tolvanF antennaSel", params.tolvanF.antennaSel, 0, 2},
    });
    if (bad) {
        return Violation(context, kFunction, __LINE__, "%s out of range (%d:%d) = %d", bad->label,
                         static_cast<int>(bad->lower), static_cast<int>(bad->upper),
                         static_cast<int>(bad->value));
    }
    return quensa_api_Success;
}

// Checks one channel's parameters; tuner appears only in the messages. The order matters for the
// gain: minGr must be validated before it serves as the lower limit of gRdB.
uint32_t checkTunerParamLimits(const tolvan_LimitContext& context, const quensa_api_RxChannelParamsT& params,
                               uint32_t tuner) {
    static const char* const kFunction = "checkTunerParamLimits";
    const int t = static_cast<int>(tuner);
    const auto report = [&](const std::optional<IntRange>& bad) {
        return Violation(context, kFunction, __LINE__, "Tuner%d: %s out of range (%d:%d) = %d", t, bad->label,
                         static_cast<int>(bad->lower), static_cast<int>(bad->upper),
                         static_cast<int>(bad->value));
    };
    // A negative minGr turns into a huge value here, but the table below refuses it before this
    // copy is used as a limit.
    const int64_t minGr = static_cast<uint32_t>(params.gain.minGr);
    if (const std::optional<IntRange> bad = FirstOutside({
            {"bwType", params.bwType, 0, 8000},
            {"ifType", params.ifType, -1, 2048},
            {"loMode", params.loMode, 0, 4},
            {"gain minGr", params.gain.minGr, 0, 20},
        })) {
        return report(bad);
    }
    // gRdB's lower limit is minGr, which may itself be 0: compare it as a signed value so that
    // a negative gRdB always fails.
    if (params.gain.gRdB < minGr || params.gain.gRdB > 59) {
        // The message shows the limits in force: with minGr 20, a gRdB of 19 is reported as
        // outside 20:59.
        return report(IntRange{"gain gRdB", params.gain.gRdB, minGr, 59});
    }
    if (const std::optional<IntRange> bad = FirstOutside({
            {"gain syncUpdate", params.gain.syncUpdate, 0, 1},
            {"gain LNAstate", params.gain.LNAstate, 0, tolvan_MaxLnaStateAtStart(context.hwVersion)},
        })) {
        return report(bad);
    }
    if (params.rfFreq.rfHz < 0.0 || params.rfFreq.rfHz > 2000000000.0) {
        return Violation(context, kFunction, __LINE__, "Tuner%d: rfFreq rfHz out of range (%f:%f) = %f", t,
                         0.0, 2000000000.0, params.rfFreq.rfHz);
    }
    // The set point is tested against the widest range, -72 to 0; agcControl later narrows it to
    // -60 or -48 for some sample formats. antennaSel accepts just 5 and 6, so a zeroed field is
    // refused.
    if (const std::optional<IntRange> bad = FirstOutside({
            {"rfFreq syncUpdate", params.rfFreq.syncUpdate, 0, 1},
            {"dcOffsetTuner dcCal", params.dcOffsetTuner.dcCal, 0, 5},
            {"dcOffsetTuner speedUp", params.dcOffsetTuner.speedUp, 0, 1},
            {"dcOffsetTuner trackTime", params.dcOffsetTuner.trackTime, 0, 63},
            {"dcOffsetTuner refreshRateTime", params.dcOffsetTuner.refreshRateTime, 0, 4095},
            {"dcOffset DCenable", params.dcOffset.DCenable, 0, 1},
            {"dcOffset IQenable", params.dcOffset.IQenable, 0, 1},
            {"decimation decimationFactor", params.decimation.decimationFactor, 1, 32},
            {"decimation wideBandSignal", params.decimation.wideBandSignal, 0, 2},
            {"agc enable", params.agc.enable, 0, 4},
            {"agc syncUpdate", params.agc.syncUpdate, 0, 1},
            {"agc setPoint_dBfs", params.agc.setPoint_dBfs, -72, 0},
            {"tolvanB biasTEnable", params.tolvanB.biasTEnable, 0, 1},
            {"tolvanD biasTEnable", params.tolvanD.biasTEnable, 0, 1},
            {"tolvanD rfNotchEnable", params.tolvanD.rfNotchEnable, 0, 1},
            {"tolvanD amPortSel", params.tolvanD.amPortSel, 0, 1},
            {"tolvanD antennaSel", params.tolvanD.antennaSel, 5, 6},
            {"tolvanE biasTEnable", params.tolvanE.biasTEnable, 0, 1},
            {"tolvanE tuner1AmPortSel", params.tolvanE.tuner1AmPortSel, 0, 1},
            {"tolvanE tuner1AmNotchEnable", params.tolvanE.tuner1AmNotchEnable, 0, 1},
            {"tolvanE rfNotchEnable", params.tolvanE.rfNotchEnable, 0, 1},
            {"tolvanE rfDabNotchEnable", params.tolvanE.rfDabNotchEnable, 0, 1},
            {"tolvanF hdrBw", params.tolvanF.hdrBw, 0, 3},
        })) {
        return report(bad);
    }
    return quensa_api_Success;
}

// Gives the highest LNA state for the present tuning. The TolvanF family goes by frequency alone,
// the other boards mainly by band. The check argument tells a gain change from other uses, which
// matters for HDR and for boards not listed here.
uint32_t tolvan_MaxLnaState(const tolvan_LnaQuery& query, tolvan_LnaCheck check) {
    const uint32_t band = query.bandType;
    const double mhz = query.rfHz / 1e6;
    if (tolvan_IsTolvanFFamily(query.hwVersion)) {
        // HDR sets its own limit for gain changes. Other checks fall through to the frequency
        // table even when hdr is set.
        if (query.hdr && check == tolvan_LnaCheck::SetGr) {
            return 21;
        }
        if (mhz < 12.0) {
            return 18;
        }
        if (mhz < 50.0) {
            return 19;
        }
        // Upper edges are exclusive, so exactly 60 MHz falls into the next row and gives 26. The
        // limits do not rise steadily: 419 MHz gives 27 and 420 MHz gives 20.
        if (mhz < 60.0) {
            return 24;
        }
        if (mhz < 250.0) {
            return 26;
        }
        if (mhz < 420.0) {
            return 27;
        }
        if (mhz < 1000.0) {
            return 20;
        }
        return 18;
    }
    switch (query.hwVersion) {
        case quensa_api_Hw_TolvanE:
            if (band == 0) {
                // The lower limit of 4 needs both conditions, tuner 1 and AM port 1; tuner 2 gets
                // 6 whatever the port.
                return query.tuner == 1 && query.amPortSel == 1 ? 4 : 6;
            }
            return band == 5 ? 8 : 9;
        case quensa_api_Hw_TolvanD:
            if (band == 0 && query.amPortSel == 1) {
                return 4;
            }
            return band == 4 || band == 5 ? 5 : 8;
        case quensa_api_Hw_TolvanC:
            // From 50 MHz upwards band 0 drops to the return below and gives 9, because only band
            // 5 lowers that to 8.
            if (band == 0 && mhz < 50.0) {
                return 6;
            }
            return band == 5 ? 8 : 9;
        case quensa_api_Hw_TolvanB:
            break;
        default:
            // Boards without a case of their own are held to 3 for gain changes; for other checks
            // they share the band limits below with TolvanB.
            if (check == tolvan_LnaCheck::SetGr) {
                return 3;
            }
            break;
    }
    if (band == 0) {
        return 6;
    }
    return band == 5 ? 8 : 9;
}
