#include "tolvan/src/quensa_apiService_tolvan.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan_decimate.h"
#include "tolvan/src/quensa_apiService_tolvan_limits.h"
#include "tolvan/src/quensa_apiService_tolvan_lnamap.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

constexpr uint8_t kRegFsFrac = 4;
constexpr uint8_t kRegFsInt = 3;
constexpr uint8_t kRegFormat = 7;
constexpr uint8_t kRegGpioConfig = 8;
constexpr uint8_t kRegTuner = 9;
constexpr uint8_t kRegSyncPeriod = 18;
constexpr uint8_t kRegSyncLow = 19;
constexpr uint8_t kRegSyncHigh = 20;
constexpr uint8_t kExtA = 18;
constexpr uint8_t kExtB = 19;
constexpr uint32_t kStreamBlockBytes = 0x60000;

// The synchronous-update field of a register address: the write takes effect at the sync point.
uint8_t SyncAddress(uint8_t syncUpdate, uint8_t reg) {
    return static_cast<uint8_t>(((syncUpdate & 7) << 5) | reg);
}

// The 4-bit attenuator code in bits 2-5 for attenuator step k.
constexpr uint8_t kAttenuatorCode[13] = {0x3C, 0x38, 0x34, 0x30, 0x2C, 0x1C, 0x18,
                                         0x14, 0x10, 0x0C, 0x08, 0x04, 0x00};

// The step of L within [from, to] in steps of 3, or -1.
int32_t StepOf(int32_t L, int32_t from, int32_t to) {
    if (L < from || L > to || (L - from) % 3 != 0) {
        return -1;
    }
    return (L - from) / 3;
}

// The 3-bit gain control of the four-step attenuator models for L, and whether L is one of the
// LNA-bypassed steps; -1 for an L without a setting.
struct StepCode {
    int32_t code = -1;
    bool bypass = false;
};
StepCode FourStep(int32_t L) {
    static constexpr int32_t grs[8] = {0, 6, 12, 18, 20, 26, 32, 38};
    static constexpr int32_t codes[4] = {7, 6, 5, 3};
    for (int k = 0; k < 8; ++k) {
        if (grs[k] == L) {
            return {codes[k % 4], k >= 4};
        }
    }
    return {};
}

uint8_t SetBit(uint8_t byte, int bit, bool on) {
    return static_cast<uint8_t>(on ? byte | (1u << bit) : byte & ~(1u << bit));
}

uint8_t SetField(uint8_t byte, int shift, uint8_t mask, uint32_t value) {
    return static_cast<uint8_t>((byte & ~(mask << shift)) | ((value & mask) << shift));
}

void DeviceRemoved(void* context, int reason) {
    auto* receiver = static_cast<quensa_apiService_tolvan*>(context);
    if (receiver->logger != nullptr) {
        receiver->logger->log(3, "devRemovedCallback", "device removed (%d)", reason);
    }
    receiver->devRemovedCallback(reason);
}

}  // namespace

#define TOLVAN_LAST_ERROR(...) quensa_api_SetLastError(&lastError, __FILE__, __func__, __LINE__, __VA_ARGS__)

void quensa_apiService_tolvan::log(int32_t level, const char* function, const char* format, ...) {
    if (logger == nullptr || !logger->enabled(level)) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    logger->log(level, function, "%s", text);
}

void quensa_apiService_tolvan::quensa_apiService_tolvan_constructor(
    uint8_t hwVer, quensa::usb::Handle* usbDevice, uint32_t eMode, uint32_t rate8192, uint32_t tunerSel,
    quensa_apiService_tolvan_log* log, int32_t devIdx) {
    (void)devIdx;
    quensa_apiService_tolvan_bridge_constructor(usbDevice, log, &DeviceRemoved, this, 1);
    hwVersion = hwVer;
    tolvanEMode = eMode;
    dualRate8192 = rate8192;
    tuner = tunerSel;
    logger = log;
    slaveTuner = eMode == quensa_api_TolvanEMode_AsMaster ? (tunerSel == 2 ? 1u : 2u) : 0u;
    runState = 0;
}

tolvan_StateContextT quensa_apiService_tolvan::stateContext() {
    tolvan_StateContextT c;
    c.hwVersion = hwVersion;
    const bool e = hwVersion == quensa_api_Hw_TolvanE;
    c.tolvanEDualMode = e && tolvanEMode != quensa_api_TolvanEMode_OneTuner;
    c.masterSlave = e && (tolvanEMode == quensa_api_TolvanEMode_AsMaster ||
                          tolvanEMode == quensa_api_TolvanEMode_AsSlave);
    c.dualRate8192 = dualRate8192 != 0;
    c.bulkMode = deviceParams.mode != 0;
    c.log = logger;
    c.lastError = &lastError;
    return c;
}

bool quensa_apiService_tolvan::tolvanFCheckHdrEnable() const {
    return tolvan_IsTolvanFFamily(hwVersion) && deviceParams.tolvanF.hdrEnable == 1 &&
           chanA.params.rfFreq.rfHz < 2000000.0;
}

// ---- Working state ----

uint32_t quensa_apiService_tolvan::initState(uint32_t tunerSel, uint32_t withDevice) {
    quensa_apiService_tolvan_channel& ch = tunerSel == 2 ? chanB : chanA;
    if (withDevice != 0) {
        packetsLeft = 0;
        packetCursor = 0;
        const uint32_t r = initFsFreqDependentState(stateContext(), deviceParams.fsFreq.fsHz,
                                                    ch.params.ifType != 0, fsRecord);
        if (r != 0) {
            return r;
        }
        expectedRfToggle = 0;
        rfPending = 0;
        expectedFsToggle = 0;
        fsPending = 0;
        expectedGrToggle = 0;
        grPending = 0;
        grPendingNext = 0;
        for (int s = 0; s < 2; ++s) {
            grSlotToggle[s] = 0;
            grReportTuner[s] = 0;
            grReportValue[s] = 0;
        }
        fsConfirmed = deviceParams.fsFreq.fsHz;
        syncPeriodWritten = 0;
        syncDeferred = kNoSyncDeferred;
        syncSawUpperHalf = false;
        gpio = GpioShadows{};
        decimatorReset = true;
        chanA.dspSettings.resets |= quensa_apiService_tolvan_dspSettings::kResetDcCoeff;
        chanB.dspSettings.resets |= quensa_apiService_tolvan_dspSettings::kResetDcCoeff;
    }
    return initTunerState(tunerSel, ch);
}

void quensa_apiService_tolvan::runDownConverter(uint32_t tunerSel, quensa_apiService_tolvan_channel& ch) {
    const tolvan_LowIfT lif = initDownConverterState(
        stateContext(), tunerSel, tolvanFCheckHdrEnable(), fsRecord.fsMHz, ch.params.bwType, ch.params.ifType,
        static_cast<int32_t>(ch.params.adsbMode), ch.dspSettings.downConvert);
    ch.lowIfHz = lif.lowIfHz;
    ch.tunerIfHz = lif.tunerIfHz;
    const quensa_apiService_tolvan_channel& other = &ch == &chanA ? chanB : chanA;
    initNumActivePackets(ch.dspSettings.downConvert, ch.params.decimation, ch.packetCount, other.packetCount,
                         fsRecord);
}

uint32_t quensa_apiService_tolvan::initTunerState(uint32_t tunerSel, quensa_apiService_tolvan_channel& ch) {
    // Every DSP stage starts afresh (see applyDspSettings) with the settings made here.
    quensa_apiService_tolvan_dspSettings& dsp = ch.dspSettings;
    dsp.downConvert = tolvan_DownConvertConfigT{};
    dsp.downConvert.Frf = 875000;
    dsp.dcEnable = 0;
    dsp.iqEnable = 0;
    dsp.agcCoeff = 0.29;
    dsp.resets |= quensa_apiService_tolvan_dspSettings::kResetAll;
    ch.fSynthConfirmed = ch.params.rfFreq.rfHz;
    runDownConverter(tunerSel, ch);
    ch.grInUse = -1;
    ch.grConfirmed = ch.params.gain.gRdB;
    ch.dsp.agc.agcForce = 0;
    ch.dsp.agc.agcUserGr = 0;
    ch.dcCalMode = 3;
    ch.dcCalSpeedUp = 0;
    ch.lo = 120000000;
    ch.nonDefaultLo = 0;
    if (const uint32_t r = setLoMode(tunerSel); r != 0) {
        return r;
    }
    return initRfFreqDependentState(stateContext(), tunerSel, ch.params.rfFreq.rfHz, ch.params.loMode,
                                    tolvanFCheckHdrEnable(), ch.rf, ch.lo, ch.nonDefaultLo);
}

uint32_t quensa_apiService_tolvan::CreateGainMappingTable(uint32_t tunerSel) {
    return static_cast<uint32_t>(::CreateGainMappingTable(channel(tunerSel).gainIndex, hwVersion, tunerSel));
}

uint32_t quensa_apiService_tolvan::initFsFreqDependentHw(int32_t ifKHz) {
    const bool three = fsRecord.threePerMicroframe != 0;
    uint32_t value = 0;
    switch (fsRecord.samplesPerPacket) {
        case 252:
            value = three ? 0x94 : 0x14;
            break;
        case 336:
            value = three ? 0x85 : 0x05;
            break;
        case 384:
            value = 0xA5;
            break;
        case 504:
            if (stateContext().tolvanEDualMode || ifKHz == 0) {
                value = 0xC94;
            } else {
                value = three ? 0x494 : 0x414;
            }
            break;
        default:
            log(3, __func__, "initFsFreqDependentHw: samplesPerPacket out of range %d",
                fsRecord.samplesPerPacket);
            TOLVAN_LAST_ERROR("samplesPerPacket out of range %d", fsRecord.samplesPerPacket);
            return quensa_api_OutOfRange;
    }
    if (const uint32_t r = bridge_SetRegister(kRegFormat, value); r != 0) {
        log(3, __func__, "initFsFreqDependentHw: bridge_SetRegister(0x07) Error 0x%08X", r);
        TOLVAN_LAST_ERROR("bridge_SetRegister(0x07) Error 0x%08X", r);
        return quensa_api_HwError;
    }
    log(1, __func__, "initFsFreqDependentHw: Register7 = 0x%.6x", value);
    return 0;
}

uint32_t quensa_apiService_tolvan::configureBridgeGpio() {
    if (hwVersion == 0 || hwVersion == quensa_api_Hw_TolvanA) {
        return quensa_api_HwError;
    }
    const uint32_t value =
        hwVersion == quensa_api_Hw_TolvanE || tolvan_IsTolvanFFamily(hwVersion) ? 0xEA80u : 0xEE80u;
    if (const uint32_t r = bridge_SetRegister(kRegGpioConfig, value); r != 0) {
        log(3, __func__, "initHw: bridge_SetRegister(0x08) Error 0x%08X", r);
        TOLVAN_LAST_ERROR("bridge_SetRegister(0x08) Error 0x%08X", r);
        return quensa_api_HwError;
    }
    return 0;
}

bool quensa_apiService_tolvan::amPortInUse(uint32_t tunerSel,
                                           const quensa_apiService_tolvan_channel& ch) const {
    if (ch.rf.bandType != 0) {
        return false;
    }
    if (hwVersion == quensa_api_Hw_TolvanD) {
        return ch.params.tolvanD.amPortSel == 1;
    }
    return hwVersion == quensa_api_Hw_TolvanE && tunerSel != 2 && ch.params.tolvanE.tuner1AmPortSel == 1;
}

uint32_t quensa_apiService_tolvan::writeTunerBandWord(uint32_t tunerSel, uint32_t fromUpdate) {
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    static constexpr uint32_t bases[] = {0x40E10, 0x40420, 0x40440, 0x40E10, 0x40480, 0x40500};
    uint32_t r0 = ch.rf.bandType >= 0 && ch.rf.bandType <= 5 ? bases[ch.rf.bandType] : 0x40400u;
    if (ch.rf.bandType == 0 && amPortInUse(tunerSel, ch)) {
        r0 = 0x40610;
    }
    if (ch.dspSettings.downConvert.Lif != 0) {
        r0 |= ch.lowIfHz == 1620000.0 ? 0x1000u : ch.lowIfHz == 450000.0 ? 0x2000u : 0u;
    } else {
        r0 |= 0x3000;
    }
    switch (ch.params.bwType) {
        case 200:
            break;
        case 300:
            r0 |= 0x4000;
            break;
        case 600:
            r0 |= 0x8000;
            break;
        case 5000:
            r0 |= 0x10000;
            break;
        case 6000:
            r0 |= 0x14000;
            break;
        case 7000:
            r0 |= 0x18000;
            break;
        case 8000:
            r0 |= 0x1C000;
            break;
        default:
            r0 |= 0xC000;
            break;
    }
    if (fromUpdate == 1 && ch.nonDefaultLo != 0) {
        r0 &= ~0xE0000u;
        if (ch.lo == 144000000) {
            r0 |= 0x20000;
        }
    }
    if (const uint32_t r = TunerSelect(tunerSel); r != 0) {
        return r;
    }
    if (const uint32_t r = bridge_SetRegister(kRegTuner, r0); r != 0) {
        log(3, __func__, "Tuner%d: initRfFreqDependentHw(): bridge_SetRegister(0x09) Error 0x%08X",
            int(tunerSel), r);
        TOLVAN_LAST_ERROR("Tuner%d: bridge_SetRegister(0x09) Error 0x%08X", int(tunerSel), r);
        return quensa_api_HwError;
    }
    log(1, __func__, "Tuner%d: initRfFreqDependentHw(): Tuner Register0 = 0x%.6x", int(tunerSel), r0);
    return 0;
}

uint32_t quensa_apiService_tolvan::TunerSelect(uint32_t tunerSel) {
    if (hwVersion != quensa_api_Hw_TolvanE || tunerSel == selectedTuner) {
        return 0;
    }
    log(1, __func__, "TunerSelect: hwVer=%d CurrTuner=%d NewTuner=%d", hwVersion, int(selectedTuner),
        int(tunerSel));
    const uint32_t bits = tunerSel == 1 ? 0x40u : tunerSel == 2 ? 0xC0u : tunerSel == 3 ? 0x80u : 0u;
    gpio.d1b = static_cast<uint8_t>((gpio.d1b & 0x3F) | bits);
    if (const uint32_t r = bridge_GpioDualExtWrite(0, kExtB, gpio.d1b); r != 0) {
        log(3, __func__, "TunerSelect: GpioDualExtWrite() Error 0x%08X", r);
        TOLVAN_LAST_ERROR("GpioDualExtWrite() Error 0x%08X", r);
        return quensa_api_HwError;
    }
    selectedTuner = tunerSel;
    return 0;
}

uint32_t quensa_apiService_tolvan::GpioDualExtWrite(uint32_t extender, uint8_t reg, uint8_t value) {
    return bridge_GpioDualExtWrite(extender, reg, value);
}

// ---- RF ----

uint32_t quensa_apiService_tolvan::setRf(uint32_t tunerSel) {
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    const double rfHz = ch.params.rfFreq.rfHz;
    if (!(tolvan_IsTolvanFFamily(hwVersion) && tolvanFCheckHdrEnable())) {
        if (rfPending != 0) {
            log(2, __func__, "Tuner%d: previous Rf update not received (or timed out)", int(tunerSel));
            TOLVAN_LAST_ERROR("Tuner%d: previous Rf update not received (or timed out)", int(tunerSel));
            return quensa_api_RfUpdateError;
        }
        if (amPortInUse(tunerSel, ch)) {
            if (rfHz < 0.0 || rfHz > 60000000.0) {
                log(3, __func__, "Tuner%d: rfHz out of range for AM port 1 %.1fHz", int(tunerSel), rfHz);
                TOLVAN_LAST_ERROR("Tuner%d: rfHz out of range for AM port 1 %.1fHz", int(tunerSel), rfHz);
                return quensa_api_OutOfRange;
            }
        } else {
            static constexpr double edges[] = {0.0, 60e6, 120e6, 250e6, 420e6, 1000e6, 2000.000001e6};
            const int32_t band = ch.rf.bandType;
            if (band < 0 || band > 5 || rfHz < edges[band] || rfHz > edges[band + 1]) {
                log(3, __func__, "Tuner%d: rfHz out of range %.1fHz (abs=1)", int(tunerSel), rfHz);
                TOLVAN_LAST_ERROR("Tuner%d: rfHz out of range %.1fHz (abs=1)", int(tunerSel), rfHz);
                return quensa_api_OutOfRange;
            }
        }
        // An exact zero still carries the crystal's residual correction.
        const double k = deviceParams.ppm == 0.0 ? 0.999999999 : 1.0 - deviceParams.ppm * 1e-6;
        const double fSynth = k * rfHz + ch.lowIfHz + ch.rf.loOffsetHz;
        ch.fSynth = fSynth;
        if (tunerSel == 3) {
            chanB.fSynth = fSynth;
        }
        const double f = fSynth * ch.rf.loMultiplier;
        const double intPart = std::trunc(f / 96e6);
        if (!(intPart >= 1.0 && intPart <= 63.0)) {
            log(2, __func__, "Tuner%d: detected INT out of range - returning without programming tuner",
                int(tunerSel));
            TOLVAN_LAST_ERROR("Tuner%d: detected INT out of range - returning without programming tuner",
                              int(tunerSel));
            return quensa_api_OutOfRange;
        }
        const auto intVal = static_cast<uint32_t>(intPart);
        const double afcPart = std::trunc((f - intVal * 96e6) * 3000.0 / 96e6);
        if (!(afcPart >= 0.0 && afcPart < 4096.0)) {
            log(2, __func__, "Tuner%d: detected FRAC out of range - returning without programming tuner",
                int(tunerSel));
            TOLVAN_LAST_ERROR("Tuner%d: detected FRAC out of range - returning without programming tuner",
                              int(tunerSel));
            return quensa_api_OutOfRange;
        }
        const auto afc = static_cast<uint32_t>(afcPart);
        const double fracPart = std::trunc((f - (afc / 3000.0 + intVal) * 96e6) * 3000.0 * 4096.0 / 96e6);
        const uint32_t frac = static_cast<uint32_t>(std::max(fracPart, 0.0)) & 0xFFF;
        const uint8_t reg = SyncAddress(ch.params.rfFreq.syncUpdate, kRegTuner);
        uint32_t r = TunerSelect(tunerSel);
        if (r == 0) {
            r = bridge_SetRegister(reg, frac << 4 | 3);
        }
        if (r != 0) {
            log(2, __func__, "Tuner%d: AFC bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
            TOLVAN_LAST_ERROR("Tuner%d: AFC bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
            return quensa_api_HwError;
        }
        r = TunerSelect(tunerSel);
        if (r == 0) {
            r = bridge_SetRegister(reg, (intVal << 12 | afc) << 4 | 2);
        }
        if (r != 0) {
            log(2, __func__, "Tuner%d: RF bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
            TOLVAN_LAST_ERROR("Tuner%d: RF bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
            return quensa_api_HwError;
        }
        rfTunerMask = tunerSel;
        expectedRfToggle = expectedRfToggle ^ 1u;
        rfNotify = rfNotifyRequest.load();
        rfNotifyRequest = 0;
        // Published last: the stream thread reads the rest once it sees the update pending.
        rfPending.store(1, std::memory_order_release);
        log(1, __func__, "Tuner%d: setRf: f->%.3fHz (int=%x frac=%x afc=%x) fSynth:%.3f", int(tunerSel), f,
            intVal, frac, afc, fSynth);
        log(1, __func__, "Tuner%d: Rf->rfHz+LifHz+Lif1Hz=%.1f+%.1f+%.1f=%.1fHz RfToggle->%d", int(tunerSel),
            rfHz, ch.lowIfHz, ch.rf.loOffsetHz, fSynth, int(expectedRfToggle.load()));
    }
    ch.dspSettings.downConvert.Frf = rfHz <= 2000000.0 ? static_cast<int32_t>(std::trunc(rfHz)) : 875000;
    if (ch.grInUse != -1) {
        reportGain(tunerSel, ch);
    }
    return 0;
}

// ---- Sample rate ----

uint32_t quensa_apiService_tolvan::setFs() {
    if (fsPending != 0) {
        log(2, __func__, "Previous Fs update not recieved (or timed out)");
        TOLVAN_LAST_ERROR("Previous Fs update not recieved (or timed out)");
        return quensa_api_FsUpdateError;
    }
    const double fsHz = deviceParams.fsFreq.fsHz;
    if (!(fsHz >= 2000000.0 && fsHz <= 10000000.0)) {
        log(3, __func__, "fsHz out of range %.6fHz ", fsHz);
        TOLVAN_LAST_ERROR("fsHz out of range %.6fHz ", fsHz);
        return quensa_api_OutOfRange;
    }
    const int32_t d = fsRecord.fsDivider;
    const double x = (1.0 - deviceParams.ppm * 1e-6) * fsHz * 12.0 * d / 24e6;
    const double intPart = std::trunc(x);
    if (!(intPart >= 1.0 && intPart <= 31.0)) {
        log(2, __func__, "Invalid sample frequency: requested invalid IntVal %d", static_cast<int>(intPart));
        TOLVAN_LAST_ERROR("requested invalid IntVal %d", static_cast<int>(intPart));
        return quensa_api_OutOfRange;
    }
    const auto intVal = static_cast<uint32_t>(intPart);
    const double fracPart = std::clamp(std::trunc((x - intVal) * 1048576.0 + 0.5), 0.0, double(0xFFFFF));
    const auto frac = static_cast<uint32_t>(fracPart);
    fsSynth = 24e6 / (d * 12.0) * (intVal + frac / 1048576.0);
    log(1, __func__, "Sample Freq requested %f (%f)", fsHz, fsSynth);
    const uint8_t sync = deviceParams.fsFreq.syncUpdate;
    const uint32_t word = static_cast<uint32_t>(fsRecord.fsSynthSetting) << 14 |
                          static_cast<uint32_t>(deviceParams.fsFreq.reCal & 1) << 12 | intVal << 7 |
                          static_cast<uint32_t>((d - 2) / 2) << 2 | 3;
    uint32_t r = bridge_SetRegister(SyncAddress(sync, kRegFsFrac), frac);
    if (r == 0) {
        r = bridge_SetRegister(SyncAddress(sync, kRegFsInt), word);
    }
    if (r != 0) {
        log(3, __func__, "bridge_SetRegister() Error 0x%08X", r);
        TOLVAN_LAST_ERROR("bridge_SetRegister() Error 0x%08X", r);
        return quensa_api_HwError;
    }
    fsNotify = fsNotifyRequest.load();
    fsNotifyRequest = 0;
    expectedFsToggle = expectedFsToggle ^ 1u;
    fsPending.store(1, std::memory_order_release);
    log(1, __func__, "fsHz=%.1fHz FsToggle->%d", fsHz, int(expectedFsToggle.load()));
    return 0;
}

// ---- Gain ----

void quensa_apiService_tolvan::bookGainUpdate(uint32_t tunerSel, int32_t grValue, int32_t reportValue) {
    expectedGrToggle = expectedGrToggle ^ 1u;
    // Each slot waits for the toggle value its own write leads to: with two updates in flight the
    // second must not be taken as confirmed by the header that still shows the first.
    const int slot = grPending.load() == 0 ? 0 : 1;
    grSlotToggle[slot] = expectedGrToggle.load();
    grSlotValue[slot] = grValue;
    if (grNotifyRequest != 0) {
        grReportTuner[slot] = tunerSel;
        grReportValue[slot] = reportValue;
        grNotifyRequest = 0;
    }
    grLast = static_cast<uint32_t>(grValue);
    (slot == 0 ? grPending : grPendingNext).store(tunerSel, std::memory_order_release);
}

void quensa_apiService_tolvan::resetGainHandshake() {
    grPending = 0;
    grPendingNext = 0;
    for (int s = 0; s < 2; ++s) {
        grReportTuner[s] = 0;
        grReportValue[s] = 0;
    }
    expectedGrToggle = expectedGrToggle ^ 1u;
}

bool quensa_apiService_tolvan::gainSlotsFull() const {
    const bool dual = hwVersion == quensa_api_Hw_TolvanE && tolvanEMode == quensa_api_TolvanEMode_TwoTuners;
    return dual ? grPending != 0 && grPendingNext != 0 : grPending != 0;
}

uint32_t quensa_apiService_tolvan::gpioWrite(uint32_t tunerSel, uint8_t reg, uint8_t value) {
    if (const uint32_t r = bridge_GpioExtWrite(reg, value); r != 0) {
        log(3, "setGr", "Tuner%d: bridge_GpioExtWrite() Error 0x%08X", int(tunerSel), r);
        TOLVAN_LAST_ERROR("Tuner%d: bridge_GpioExtWrite() Error 0x%08X", int(tunerSel), r);
        return quensa_api_HwError;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan::dualWrite(uint32_t tunerSel, uint32_t extender, uint8_t reg,
                                             uint8_t value) {
    if (const uint32_t r = GpioDualExtWrite(extender, reg, value); r != 0) {
        log(3, "setGr", "Tuner%d: GpioDualExtWrite() Error 0x%08X", int(tunerSel), r);
        TOLVAN_LAST_ERROR("Tuner%d: GpioDualExtWrite() Error 0x%08X", int(tunerSel), r);
        return quensa_api_HwError;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan::setGrGpio(uint32_t tunerSel, const quensa_apiService_tolvan_channel& ch,
                                             int32_t L) {
    const auto attenuator = [](uint8_t byte, int32_t step) {
        return SetField(byte, 2, 0xF, step >= 0 && step <= 12 ? kAttenuatorCode[step] >> 2 : 0);
    };
    const double mhz = ch.params.rfFreq.rfHz / 1e6;
    if (tolvan_IsTolvanFFamily(hwVersion)) {
        int32_t step = -1;
        if (ch.rf.bandType != 0) {
            if ((step = StepOf(L, 0, 21)) >= 0) {
                gpio.fA = SetBit(gpio.fA, 5, false);
            } else if ((step = StepOf(L, 24, 57)) >= 0 || L == 60) {
                gpio.fA = SetBit(gpio.fA, 5, true);
            }
        } else if (mhz >= 50.0) {
            if ((step = StepOf(L, 0, 12)) >= 0) {
                gpio.fA = SetBit(gpio.fA, 5, false);
            } else if ((step = StepOf(L, 15, 48)) >= 0 || L == 51) {
                gpio.fA = SetBit(gpio.fA, 5, true);
            }
        } else {
            if ((step = StepOf(L, 0, 33)) >= 0 || L == 36) {
                gpio.fA = SetBit(gpio.fA, 5, true);
            }
        }
        gpio.fB = attenuator(gpio.fB, step);
        if (const uint32_t r = gpioWrite(tunerSel, kExtA, gpio.fA); r != 0) {
            return r;
        }
        return gpioWrite(tunerSel, kExtB, gpio.fB);
    }
    const StepCode sc = FourStep(L);
    switch (hwVersion) {
        case quensa_api_Hw_TolvanE: {
            if (tunerSel != 2) {
                bool bypass = (gpio.d2a >> 5) & 1;
                if (sc.code >= 0) {
                    gpio.d2b = SetField(gpio.d2b, 2, 7, static_cast<uint32_t>(sc.code));
                    bypass = sc.bypass;
                }
                if (ch.rf.bandType == 0) {
                    bypass = true;
                } else if (bothTuners != 0) {
                    bypass = false;
                }
                gpio.d2a = SetBit(gpio.d2a, 5, bypass);
                if (const uint32_t r = dualWrite(tunerSel, 1, kExtA, gpio.d2a); r != 0) {
                    return r;
                }
                if ((gpio.d1a & 0x1C) != 0) {
                    gpio.d1a = SetBit(gpio.d1a, 1, L >= 19);
                }
                if (const uint32_t r = dualWrite(tunerSel, 0, kExtA, gpio.d1a); r != 0) {
                    return r;
                }
                return dualWrite(tunerSel, 1, kExtB, gpio.d2b);
            }
            bool bypass = sc.code >= 0 ? sc.bypass : (gpio.d2b & 1) != 0;
            if (ch.rf.bandType == 0) {
                bypass = true;
            } else if (bothTuners != 0) {
                bypass = false;
            }
            gpio.d2b = SetBit(gpio.d2b, 0, bypass);
            if (const uint32_t r = dualWrite(tunerSel, 1, kExtB, gpio.d2b); r != 0) {
                return r;
            }
            if ((gpio.d1b & 0x38) != 0) {
                gpio.d1b = SetBit(gpio.d1b, 2, L >= 19);
            }
            if (const uint32_t r = dualWrite(tunerSel, 0, kExtB, gpio.d1b); r != 0) {
                return r;
            }
            if (sc.code >= 0) {
                gpio.d2b = SetField(gpio.d2b, 5, 7, static_cast<uint32_t>(sc.code));
            }
            return dualWrite(tunerSel, 1, kExtB, gpio.d2b);
        }
        case quensa_api_Hw_TolvanD: {
            static constexpr int32_t grs[5] = {0, 10, 15, 21, 22};
            static constexpr uint8_t codes[5] = {0xE, 0xD, 0x9, 0x5, 0x1};
            for (int k = 0; k < 5; ++k) {
                if (grs[k] == L) {
                    gpio.dB = SetField(gpio.dB, 2, 0xF, codes[k]);
                }
            }
            return gpioWrite(tunerSel, kExtB, gpio.dB);
        }
        case quensa_api_Hw_TolvanB:
            if (sc.code >= 0) {
                gpio.bcA = SetField(gpio.bcA, 5, 7, static_cast<uint32_t>(sc.code));
                gpio.bcB = SetBit(gpio.bcB, 1, sc.bypass);
            }
            break;
        case quensa_api_Hw_TolvanC:
            if (sc.code >= 0) {
                gpio.bcB = SetField(gpio.bcB, 2, 7, static_cast<uint32_t>(sc.code));
                gpio.bcA = SetBit(gpio.bcA, 5, sc.bypass);
            }
            if (ch.rf.bandType == 0 && mhz < 50.0) {
                gpio.bcA = SetBit(gpio.bcA, 5, true);
            }
            break;
        default:
            return 0;
    }
    if (const uint32_t r = gpioWrite(tunerSel, kExtA, gpio.bcA); r != 0) {
        return r;
    }
    return gpioWrite(tunerSel, kExtB, gpio.bcB);
}

int32_t quensa_apiService_tolvan::lnaMapRow(uint32_t tunerSel, quensa_apiService_tolvan_channel& ch) {
    if (tolvan_IsTolvanFFamily(hwVersion)) {
        return ch.rf.tolvanFRow;
    }
    if (hwVersion == quensa_api_Hw_TolvanD) {
        ch.tolvanDRowInUse = amPortInUse(tunerSel, ch) ? 4 : ch.rf.tolvanDRow;
        return ch.tolvanDRowInUse;
    }
    if (hwVersion == quensa_api_Hw_TolvanE) {
        return amPortInUse(tunerSel, ch) ? 4 : ch.rf.tolvanERow;
    }
    return ch.rf.tolvanBRow;
}

uint32_t quensa_apiService_tolvan::writeGainWord(uint32_t tunerSel,
                                                 const quensa_apiService_tolvan_channel& ch) {
    if (const uint32_t r = TunerSelect(tunerSel); r != 0) {
        return r;
    }
    const uint32_t word = static_cast<uint32_t>(ch.dcCalMode) << 14 |
                          static_cast<uint32_t>(ch.dcCalSpeedUp) << 17 |
                          static_cast<uint32_t>(ch.gRset) << 4 | 1;
    if (const uint32_t r = bridge_SetRegister(SyncAddress(ch.params.gain.syncUpdate, kRegTuner), word);
        r != 0) {
        log(3, "setGr", "Tuner%d: bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
        TOLVAN_LAST_ERROR("Tuner%d: bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
        return quensa_api_HwError;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan::setGr(quensa_api_TunerSelectT tunerSel, int32_t fromAgc,
                                         int32_t reportValue) {
    if (!tolvan_TryLockFor(grMtx, std::chrono::milliseconds(1000))) {
        log(3, __func__, "Tuner%d: failed to lock mutex", int(tunerSel));
        TOLVAN_LAST_ERROR("Tuner%d: failed to lock mutex", int(tunerSel));
        return quensa_api_Fail;
    }
    std::lock_guard held(grMtx, std::adopt_lock);
    const uint32_t t = tunerSel;
    quensa_apiService_tolvan_channel& ch = channel(t);
    quensa_api_GainT& gain = ch.params.gain;
    const bool agcOn = ch.params.agc.enable != 0;

    if (tolvanFCheckHdrEnable()) {
        log(1, __func__, "Tuner%d: hdrMode in: %d %d", int(t), gain.gRdB, int(gain.LNAstate));
        if (gain.LNAstate > 21 && fromAgc == 0) {
            log(3, __func__, "Tuner%d: parameter out of range (LNAstate=%d) numStatesTolvanF=%d", int(t),
                int(gain.LNAstate), 22);
            TOLVAN_LAST_ERROR("Tuner%d: parameter out of range (LNAstate=%d) numStatesTolvanF=%d", int(t),
                              int(gain.LNAstate), 22);
            return quensa_api_OutOfRange;
        }
        if (gainSlotsFull()) {
            log(2, __func__, "Tuner%d: previous gain update not received (or timed out)", int(t));
            TOLVAN_LAST_ERROR("Tuner%d: previous gain update not received (or timed out)", int(t));
            return quensa_api_GainUpdateError;
        }
        // The IF gain is not used in HDR mode; the stored word is sent again only so that the
        // hardware toggles the gain handshake.
        if (const uint32_t r = writeGainWord(t, ch); r != 0) {
            return r;
        }
        bookGainUpdate(t, 0, reportValue);
        log(1, __func__, "Tuner%d: Dummy IFGR write: gRset->0x%X DCCALmode=%d DCCALspd=%d GrToggle->%d",
            int(t), ch.gRset, ch.dcCalMode, ch.dcCalSpeedUp, int(expectedGrToggle.load()));
        ch.grInUse = 0;
        const int32_t state = std::min<int32_t>(gain.LNAstate, 21);
        if (!agcOn) {
            gain.LNAstate = static_cast<uint8_t>(state);
        }
        const int32_t L = tolvan_LnaMapEntry(hwVersion, tolvan_LnaMapHdrRow, state).lnaGr;
        gpio.fA = SetBit(gpio.fA, 5, true);
        int32_t step = StepOf(L, 0, 24);
        if (step >= 0) {
            gpio.fA = SetBit(gpio.fA, 0, true);
        } else {
            step = L == 25 ? 0 : StepOf(L, 27, 57) >= 0 ? (L - 24) / 3 : -1;
            gpio.fA = SetBit(gpio.fA, 0, false);
        }
        gpio.fB = SetField(gpio.fB, 2, 0xF, step >= 0 ? kAttenuatorCode[step] >> 2 : 0);
        if (const uint32_t r = gpioWrite(t, kExtB, gpio.fB); r != 0) {
            return r;
        }
        if (const uint32_t r = gpioWrite(t, kExtA, gpio.fA); r != 0) {
            return r;
        }
        ch.totalGr = L;
        reportGain(t, ch);
        return 0;
    }

    if (fromAgc == 0) {
        tolvan_LnaQuery q;
        q.hwVersion = hwVersion;
        q.bandType = static_cast<uint32_t>(ch.rf.bandType);
        q.rfHz = ch.params.rfFreq.rfHz;
        q.tuner = t;
        q.amPortSel = hwVersion == quensa_api_Hw_TolvanD ? ch.params.tolvanD.amPortSel
                                                         : ch.params.tolvanE.tuner1AmPortSel;
        const uint32_t maxLna = tolvan_MaxLnaState(q, tolvan_LnaCheck::SetGr);
        const bool eAmBoth = hwVersion == quensa_api_Hw_TolvanE && t == 3 && ch.rf.bandType == 0 &&
                             ch.params.tolvanE.tuner1AmPortSel == 1;
        if (gain.gRdB < static_cast<int32_t>(gain.minGr) || gain.gRdB > 59 || gain.LNAstate > maxLna ||
            eAmBoth) {
            if (tolvan_IsTolvanFFamily(hwVersion) || hwVersion == quensa_api_Hw_TolvanD) {
                log(3, __func__, "Tuner%d: parameter out of range gRdB=%d LNAstate=%d)", int(t), gain.gRdB,
                    int(gain.LNAstate));
                TOLVAN_LAST_ERROR("Tuner%d: parameter out of range gRdB=%d LNAstate=%d)", int(t), gain.gRdB,
                                  int(gain.LNAstate));
            } else {
                log(3, __func__, "Tuner%d: parameter out of range (absolute gRdB=%d LNAstate=%d)", int(t),
                    gain.gRdB, int(gain.LNAstate));
                TOLVAN_LAST_ERROR("Tuner%d: parameter out of range (absolute gRdB=%d LNAstate=%d)", int(t),
                                  gain.gRdB, int(gain.LNAstate));
                if (hwVersion == quensa_api_Hw_TolvanE) {
                    log(3, __func__,
                        "Tuner%d: minGr=%d maxGr=%d band=%d AmPortSel=%d numStates=%d numStatesAMPort=%d "
                        "numStatesAM=%d numStatesLBand=%d",
                        int(t), int(gain.minGr), 59, ch.rf.bandType, int(ch.params.tolvanE.tuner1AmPortSel),
                        10, 5, 7, 9);
                }
            }
            return quensa_api_OutOfRange;
        }
    }
    if (gainSlotsFull()) {
        log(2, __func__, "Tuner%d: previous gain update not received (or timed out)", int(t));
        TOLVAN_LAST_ERROR("Tuner%d: previous gain update not received (or timed out)", int(t));
        return quensa_api_GainUpdateError;
    }
    log(1, __func__, "Tuner%d: in: %d %d %d", int(t), gain.gRdB, int(gain.LNAstate), int(gain.minGr));
    const int32_t G = std::clamp(gain.gRdB, static_cast<int32_t>(std::min<uint32_t>(gain.minGr, 59)), 59);
    const int32_t lnaLimit = hwVersion == quensa_api_Hw_TolvanD  ? 8
                             : tolvan_IsTolvanFFamily(hwVersion) ? 27
                                                                 : 9;
    const int32_t state = std::min<int32_t>(gain.LNAstate, lnaLimit);
    gain.gRdB = G;
    if (!agcOn) {
        gain.LNAstate = static_cast<uint8_t>(state);
    }
    const int32_t row = lnaMapRow(t, ch);
    const tolvan_LnaMapEntryT entry = tolvan_LnaMapEntry(hwVersion, row, state);
    const int32_t L = entry.lnaGr;
    const int32_t M = entry.mixerCode;
    int32_t gRset = G | (entry.lnaCode != 0 ? 0x100 : 0);
    ch.mixerGr = 0;
    ch.mixerFlag = 0;
    if (ch.rf.bandType == 0 || ch.rf.bandType == 3) {
        if (amPortInUse(t, ch)) {
            gRset |= M == 6 ? 0x40 : M == 12 ? 0x80 : M == 18 ? 0xC0 : 0;
            ch.mixerGr = M;
        } else if (M != 0) {
            gRset |= 0xC0;
            ch.mixerGr = 24;
        }
    } else {
        gRset |= (M != 0 ? 0x200 : 0);
        ch.mixerFlag = M != 0 ? 1 : 0;
    }
    ch.lnaFlag = entry.lnaCode != 0 ? 1 : 0;
    ch.gRset = gRset;
    if (const uint32_t r = writeGainWord(t, ch); r != 0) {
        return r;
    }
    if (const uint32_t r = setGrGpio(t, ch, L); r != 0) {
        return r;
    }
    int32_t lPrime = L;
    if (hwVersion == quensa_api_Hw_TolvanD && row == 3) {
        lPrime = L == 15 ? 11 : L == 21 ? 10 : L == 10 ? 14 : L;
    }
    ch.totalGr = lPrime + G + 19 * ch.lnaFlag + ch.rf.mixerWeight * ch.mixerFlag + ch.mixerGr;
    ch.grInUse = G;
    bookGainUpdate(t, G, reportValue);
    log(1, __func__, "Tuner%d: GR->%d[%d,%d,%d,%d] gRset->0x%X DCCALmode=%d DCCALspd=%d GrToggle->%d (%d %d)",
        int(t), ch.totalGr, lPrime, G, ch.lnaFlag, ch.mixerFlag, gRset, ch.dcCalMode, ch.dcCalSpeedUp,
        int(expectedGrToggle.load()), int(grPending.load()), int(grPendingNext.load()));
    reportGain(t, ch);
    log(1, __func__, "Tuner%d: OUT %d %d %d", int(t), ch.grInUse, ch.totalGr - ch.grInUse,
        static_cast<int>(ch.params.gain.gainReport.current));
    return 0;
}

void quensa_apiService_tolvan::reportGain(uint32_t tunerSel, quensa_apiService_tolvan_channel& ch) {
    tolvan_GainQueryT q;
    q.hwVersion = hwVersion;
    q.tuner = tunerSel;
    q.bandType = static_cast<uint32_t>(ch.rf.bandType);
    q.amPortSelected = amPortInUse(tunerSel, ch);
    q.hdr = tolvanFCheckHdrEnable();
    q.frfHz = ch.dspSettings.downConvert.Frf;
    q.fSynthHz = ch.fSynth;
    q.lowIfHz = ch.lowIfHz;
    q.loOffsetHz = ch.rf.loOffsetHz;
    q.bwType = ch.params.bwType;
    q.ifType = ch.params.ifType;
    q.downConvertEnabled = ch.dspSettings.downConvert.Enable != 0;
    q.lnaState = ch.params.gain.LNAstate;
    q.ifGrInUse = ch.grInUse;
    q.minGr = static_cast<int32_t>(ch.params.gain.minGr);
    q.antennaSel = deviceParams.tolvanF.antennaSel;
    switch (hwVersion) {
        case quensa_api_Hw_TolvanB:
            q.dabNotchBitClear = (gpio.bcB & 0x01) == 0;
            break;
        case quensa_api_Hw_TolvanC:
            q.dabNotchBitClear = (gpio.bcA & 0x40) == 0;
            break;
        case quensa_api_Hw_TolvanE:
            q.dabNotchBitClear = tunerSel == 2 ? (gpio.d2b & 0x02) == 0 : (gpio.d2a & 0x40) == 0;
            break;
        default:
            q.dabNotchBitClear = tolvan_IsTolvanFFamily(hwVersion) && (gpio.fA & 0x40) == 0;
            break;
    }
    if (GetCurrentGainVals(ch.gainIndex, q, ch.params.gain.gainReport, logger) != 0) {
        log(3, "GetCurrentGainVals", "Tuner%d: GetCurrentGainVals() Error 0x%08X", int(tunerSel), 1u);
    }
    if (quensa_api_RxChannelParamsT* client = clientChannel(tunerSel); client != nullptr) {
        client->gain.gRdB = ch.params.gain.gRdB;
        if (ch.params.agc.enable == 0) {
            client->gain.LNAstate = ch.params.gain.LNAstate;
        }
        client->gain.syncUpdate = ch.params.gain.syncUpdate;
        client->gain.minGr = ch.params.gain.minGr;
        client->gain.gainReport = ch.params.gain.gainReport;
    }
    quensa_api_EventParamsT params{};
    params.gainParams.gRdB = static_cast<uint32_t>(std::max(ch.grInUse, 0));
    params.gainParams.lnaReductionDb =
        static_cast<uint32_t>(std::max(ch.totalGr - std::max(ch.grInUse, 0), 0));
    params.gainParams.gainDb = ch.params.gain.gainReport.current;
    eventRequest(quensa_api_Event_Gain, tunerSel, params);
}

uint32_t quensa_apiService_tolvan::setGrLimits(uint32_t tunerSel) {
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    const uint32_t minGr = ch.params.gain.minGr;
    if (ch.params.agc.enable != 0 && minGr == 0) {
        log(2, __func__, "Tuner%d: called while AGC enabled", int(tunerSel));
        TOLVAN_LAST_ERROR("Tuner%d: called while AGC enabled", int(tunerSel));
        return quensa_api_NotEnabled;
    }
    if (minGr != 0 && minGr != 20) {
        log(3, __func__, "Tuner%d: parameter out of range[%d or %d] (minGr=%d)", int(tunerSel), 0, 20,
            int(minGr));
        TOLVAN_LAST_ERROR("Tuner%d: parameter out of range[%d or %d] (minGr=%d)", int(tunerSel), 0, 20,
                          int(minGr));
        return quensa_api_OutOfRange;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan::setTunerDc(uint32_t tunerSel) {
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    const quensa_api_DcOffsetTunerT& dc = ch.params.dcOffsetTuner;
    struct Check {
        const char* format;
        int32_t value;
        int32_t max;
    };
    const Check checks[] = {{"Tuner%d: dcCal out of range[%d:%d] %d", dc.dcCal, 5},
                            {"Tuner%d: speedUp out of range[%d:%d] %d", dc.speedUp, 1},
                            {"Tuner%d: trackTime out of range[%d:%d] %d", dc.trackTime, 63},
                            {"Tuner%d: refreshRateTime out of range[%d:%d] %d", dc.refreshRateTime, 4095}};
    for (const Check& c : checks) {
        // Negative values are as far out of range as values above the maximum.
        if (c.value < 0 || c.value > c.max) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            log(3, __func__, c.format, int(tunerSel), 0, c.max, c.value);
            TOLVAN_LAST_ERROR(c.format, int(tunerSel), 0, c.max, c.value);
#pragma GCC diagnostic pop
            return quensa_api_OutOfRange;
        }
    }
    ch.dcCalMode = dc.dcCal;
    ch.dcCalSpeedUp = dc.speedUp;
    log(1, __func__, "Tuner%d: DCCAL: mode->%d speedup->%d (applied at next gain update)", int(tunerSel),
        dc.dcCal, dc.speedUp);
    log(1, __func__, "Tuner%d: DCTRACK_TIM->%d DCREFRESHRATE_TIM->%d", int(tunerSel), dc.trackTime,
        dc.refreshRateTime);
    uint32_t r = TunerSelect(tunerSel);
    if (r == 0) {
        r = bridge_SetRegister(kRegTuner, static_cast<uint32_t>(dc.trackTime) << 4 |
                                              static_cast<uint32_t>(dc.refreshRateTime) << 10 | 0x200006);
    }
    if (r != 0) {
        log(3, __func__, "Tuner%d: bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
        TOLVAN_LAST_ERROR("Tuner%d: bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
        return quensa_api_HwError;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan::setSyncUpdate() {
    return programSyncUpdate();
}

uint32_t quensa_apiService_tolvan::writeSyncPoint(uint32_t tunerSel, uint32_t at) {
    for (const auto& [reg, value] :
         {std::pair{kRegSyncLow, at & 0xFFFF}, std::pair{kRegSyncHigh, at >> 16}}) {
        if (const uint32_t r = bridge_SetRegister(reg, value); r != 0) {
            log(3, "setSyncUpdate", "Tuner%d: bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
            TOLVAN_LAST_ERROR("Tuner%d: bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
            return quensa_api_HwError;
        }
    }
    return 0;
}

uint32_t quensa_apiService_tolvan::programSyncUpdate() {
    const quensa_apiService_tolvan_channel& ch = channel(tuner);
    uint32_t at = deviceParams.syncUpdate.atSample;
    uint32_t period = deviceParams.syncUpdate.everySamples;
    const tolvan_DownConvertConfigT& dcv = ch.dspSettings.downConvert;
    if (dcv.Enable != 0) {
        if (dcv.DecM == 3) {
            at *= static_cast<uint32_t>(dcv.OutScale);
            period *= static_cast<uint32_t>(dcv.OutScale);
        } else {
            at <<= dcv.OutScale;
            period <<= dcv.OutScale;
        }
    }
    if (ch.params.decimation.on != 0) {
        const int32_t scale =
            tolvan_DecimatorOutScale(ch.params.decimation.on, ch.params.decimation.decimationFactor);
        at <<= scale;
        period <<= scale;
    }
    log(1, "setSyncUpdate", "Tuner%d: %d (at actual sample rate %d)", int(tuner), static_cast<int>(at),
        static_cast<int>(period));
    const auto write = [&](uint8_t reg, uint32_t value) {
        const uint32_t r = bridge_SetRegister(reg, value);
        if (r != 0) {
            log(3, "setSyncUpdate", "Tuner%d: bridge_SetRegister() Error 0x%08X", int(tuner), r);
            TOLVAN_LAST_ERROR("Tuner%d: bridge_SetRegister() Error 0x%08X", int(tuner), r);
        }
        return r;
    };
    const uint32_t limit = fsRecord.syncWrapLimit;
    if (at > limit) {
        // Too close to the counter's wrap to be reached safely: move to the first point of the
        // period sequence after the wrap.
        if (period == 0) {
            period = 1024;
        }
        const uint64_t steps = ((uint64_t{1} << 32) - at + period - 1) / period;
        const auto next = static_cast<uint32_t>(at + steps * period);
        if (period != syncPeriodWritten) {
            syncPeriodWritten = period;
            if (write(kRegSyncPeriod, period | 0x800000) != 0) {
                return quensa_api_HwError;
            }
        }
        // The stream thread writes the point once the counter has wrapped (see ReadPacket).
        log(1, "setSyncUpdate", "Tuner%d: SyncUpdate is deferred near wrap-around: %d->%d", int(tuner),
            static_cast<int>(at), static_cast<int>(next));
        syncSawUpperHalf = false;
        syncDeferred = next;
        return 0;
    }
    if (period != syncPeriodWritten) {
        syncPeriodWritten = period;
        if (write(kRegSyncPeriod, period | 0x800000) != 0) {
            return quensa_api_HwError;
        }
    }
    return writeSyncPoint(tuner, at);
}

bool quensa_apiService_tolvan::CancelPendingHandshake(std::atomic<uint32_t>& pending) {
    for (;;) {
        uint32_t seen = 1;
        if (pending.compare_exchange_strong(seen, 0)) {
            return true;
        }
        if (seen != kHandshakeConfirming) {
            return false;
        }
        // The stream thread is recording the confirmation: a few statements, then 0.
        std::this_thread::yield();
    }
}

uint32_t quensa_apiService_tolvan::resetUpdateFlags(uint32_t tunerSel) {
    quensa_api_ResetRequestsT& reset = deviceParams.resetRequests;
    log(1, __func__, "resetUpdateFlags gr=%d rf=%d fs=%d", reset.gain, reset.rf, reset.fs);
    const bool master = tolvanEMode == quensa_api_TolvanEMode_AsMaster;
    if (reset.gain != 0) {
        reset.gain = 0;
        if (!master || (tunerSel == tuner && grPending == tunerSel)) {
            resetGainHandshake();
            log(1, __func__, "tunerSel = %d, resetUpdateFlags gr reset", int(tunerSel));
        }
    }
    // In master mode another tuner's RF handshake belongs to the slave.
    const bool rfOurs = !master || (tunerSel == tuner && rfTunerMask == tunerSel);
    if (reset.rf != 0 && rfOurs && !(master && tunerSel != tuner)) {
        reset.rf = 0;
        // A reset that comes after the device confirmed (the client's wait ran out first) has
        // nothing to take back: flipping the expected toggle then would read every later change
        // as confirmed one toggle early.
        if (CancelPendingHandshake(rfPending)) {
            rfNotify = 0;
            expectedRfToggle = expectedRfToggle ^ 1u;
            log(1, __func__, "tunerSel = %d, resetUpdateFlags rf reset", int(tunerSel));
        }
    }
    if (reset.fs != 0) {
        reset.fs = 0;
        if (CancelPendingHandshake(fsPending)) {
            fsNotify = 0;
            expectedFsToggle = expectedFsToggle ^ 1u;
        }
    }
    return 0;
}

uint32_t quensa_apiService_tolvan::setLoMode(uint32_t tunerSel) {
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    switch (ch.params.loMode) {
        case 1:
            return 0;
        case 2:
            ch.lo = 120000000;
            return 0;
        case 3:
            ch.lo = 144000000;
            return 0;
        case 4:
            ch.lo = 168000000;
            return 0;
        default:
            log(3, __func__, "Tuner%d: invalid mode %d", int(tunerSel), int(ch.params.loMode));
            TOLVAN_LAST_ERROR("Tuner%d: invalid mode %d", int(tunerSel), int(ch.params.loMode));
            return quensa_api_OutOfRange;
    }
}
