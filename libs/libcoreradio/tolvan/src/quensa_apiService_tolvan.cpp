/*
 * Turns the client's parameter records into working state and into register writes on the bridge
 * and tuner. initState comes first: it derives the rate record, down-converter settings and RF
 * band that the setters rely on. setRf and setFs each write their registers, flip an expected
 * toggle and raise a pending flag, which the stream thread settles once the device confirms. Until
 * then a further change of the same kind is refused, unless resetUpdateFlags withdraws the
 * outstanding one.
 */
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
#include "tolvan/src/quensa_apiService_tolvan_registers.h"

using namespace tolvan_registers;

namespace {

// Plain function handed to the bridge layer together with the receiver as context, from which it
// gets back to the object.
void DeviceRemoved(void* context, int reason) {
    auto* receiver = static_cast<quensa_apiService_tolvan*>(context);
    if (receiver->logger != nullptr) {
        receiver->logger->log(3, "devRemovedCallback", "device removed (%d)", reason);
    }
    receiver->devRemovedCallback(reason);
}

}  // namespace

void quensa_apiService_tolvan::log(int32_t level, const char* function, const char* format, ...) {
    if (logger == nullptr || !logger->enabled(level)) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not taken as a format
    // again. Text beyond 1023 characters is cut off.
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
    // Only a master has a slave tuner, the one it does not use itself: tuner 1 gives 2 and tuner 2
    // gives 1. Zero stands for no slave, and DetachReceiver relies on that.
    slaveTuner = eMode == quensa_api_TolvanEMode_AsMaster ? (tunerSel == 2 ? 1u : 2u) : 0u;
    runState = 0;
}

// Built anew on each call, so a changed rate flag or transfer mode is picked up at the next use.
// The context points at this object's lastError and must not outlive it.
tolvan_StateContextT quensa_apiService_tolvan::stateContext() {
    tolvan_StateContextT c;
    c.hwVersion = hwVersion;
    const bool e = hwVersion == quensa_api_Hw_TolvanE;
    // Holds for every TolvanE mode but OneTuner, so master and slave operation count as dual too.
    c.tolvanEDualMode = e && tolvanEMode != quensa_api_TolvanEMode_OneTuner;
    c.masterSlave = e && (tolvanEMode == quensa_api_TolvanEMode_AsMaster ||
                          tolvanEMode == quensa_api_TolvanEMode_AsSlave);
    c.dualRate8192 = dualRate8192 != 0;
    c.bulkMode = deviceParams.mode != 0;
    c.log = logger;
    c.lastError = &lastError;
    return c;
}

// Looks at channel A alone, and the limit is exclusive: 1999999 Hz qualifies, 2000000 Hz does not.
bool quensa_apiService_tolvan::tolvanFCheckHdrEnable() const {
    return tolvan_IsTolvanFFamily(hwVersion) && deviceParams.tolvanF.hdrEnable == 1 &&
           chanA.params.rfFreq.rfHz < 2000000.0;
}

// ---- Working state ----

uint32_t quensa_apiService_tolvan::initState(uint32_t tunerSel, uint32_t withDevice) {
    quensa_apiService_tolvan_channel& ch = tunerSel == 2 ? chanB : chanA;
    // State shared by both tuners. A call with withDevice 0 redoes a single tuner and leaves
    // running handshakes and the rate record alone.
    if (withDevice != 0) {
        packetsLeft = 0;
        packetCursor = 0;
        // Must precede initTunerState, whose down-converter setup reads fsRecord. A rejected rate
        // returns before any handshake state is touched.
        const uint32_t r = initFsFreqDependentState(stateContext(), deviceParams.fsFreq.fsHz,
                                                    ch.params.ifType != 0, fsRecord);
        if (r != 0) {
            return r;
        }
        // Expected toggles and pending flags are reset together; the first change afterwards flips
        // its toggle to 1 and waits for that value.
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
        // Zero makes programSyncUpdate write any nonzero period again, even one equal to the last.
        syncPeriodWritten = 0;
        syncDeferred = kNoSyncDeferred;
        syncSawUpperHalf = false;
        gpio = GpioShadows{};
        decimatorReset = true;
        // Or-ed in so that resets already requested are kept. Both channels are marked, whichever
        // tuner is being initialised.
        chanA.dspSettings.resets |= quensa_apiService_tolvan_dspSettings::kResetDcCoeff;
        chanB.dspSettings.resets |= quensa_apiService_tolvan_dspSettings::kResetDcCoeff;
    }
    return initTunerState(tunerSel, ch);
}

// Stores the IF values that setRf and writeTunerBandWord use later, so it has to run again when
// rate, bandwidth or IF type changes. The packet count of the other channel is passed along as
// well.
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
    // With -1 no gain is in use yet, and setRf leaves out its gain report until that changes.
    ch.grInUse = -1;
    ch.grConfirmed = ch.params.gain.gRdB;
    ch.dsp.agc.agcForce = 0;
    ch.dsp.agc.agcUserGr = 0;
    ch.dcCalMode = 3;
    ch.dcCalSpeedUp = 0;
    // Set before setLoMode, because mode 1 leaves lo as it finds it.
    ch.lo = 120000000;
    ch.nonDefaultLo = 0;
    if (const uint32_t r = setLoMode(tunerSel); r != 0) {
        return r;
    }
    return initRfFreqDependentState(stateContext(), tunerSel, ch.params.rfFreq.rfHz, ch.params.loMode,
                                    tolvanFCheckHdrEnable(), ch.rf, ch.lo, ch.nonDefaultLo);
}

uint32_t quensa_apiService_tolvan::CreateGainMappingTable(uint32_t tunerSel) {
    // The leading :: selects the free function; without it the name would resolve to this member.
    return static_cast<uint32_t>(::CreateGainMappingTable(channel(tunerSel).gainIndex, hwVersion, tunerSel));
}

// Chooses the format word from the packet size in fsRecord, so initState must have run. With 504
// samples, a dual-mode TolvanE or a zero IF gives 0xC94; otherwise it is 0x494 with three packets
// per microframe and 0x414 without.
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
    // These versions are turned away before anything is written.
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

// Decides both the band word and the frequency range setRf accepts, so the two stay consistent. It
// applies in band 0 only, and on a TolvanE to every selection but tuner 2.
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

// Combines band, IF, bandwidth and LO bits into one word. Band 1 with a 1.62 MHz low IF and
// bandwidth 600 gives 0x40420 | 0x1000 | 0x8000 = 0x49420.
uint32_t quensa_apiService_tolvan::writeTunerBandWord(uint32_t tunerSel, uint32_t fromUpdate) {
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    static constexpr uint32_t bases[] = {0x40E10, 0x40420, 0x40440, 0x40E10, 0x40480, 0x40500};
    // A band outside 0 to 5 gets the bare base word instead of reading past the table.
    uint32_t r0 = ch.rf.bandType >= 0 && ch.rf.bandType <= 5 ? bases[ch.rf.bandType] : 0x40400u;
    if (ch.rf.bandType == 0 && amPortInUse(tunerSel, ch)) {
        r0 = 0x40610;
    }
    if (ch.dspSettings.downConvert.Lif != 0) {
        // A low IF other than 1.62 MHz or 450 kHz, such as 2.048 MHz, leaves both bits clear.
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
    // Replaces bits 17 to 19, which came from the band table, while the bandwidth bits just below
    // stay. With lo at 144 MHz, 0x49420 becomes 0x29420; at 120 or 168 MHz the three bits stay
    // zero.
    if (fromUpdate == 1 && ch.nonDefaultLo != 0) {
        r0 &= ~0xE0000u;
        if (ch.lo == 144000000) {
            r0 |= 0x20000;
        }
    }
    // Tuner registers share one address, so the right tuner has to be selected before the write.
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

// Only a TolvanE has tuners to switch between, and selecting the current one again costs no
// transfer. setRf can therefore call this before each of its writes.
uint32_t quensa_apiService_tolvan::TunerSelect(uint32_t tunerSel) {
    if (hwVersion != quensa_api_Hw_TolvanE || tunerSel == selectedTuner) {
        return 0;
    }
    log(1, __func__, "TunerSelect: hwVer=%d CurrTuner=%d NewTuner=%d", hwVersion, int(selectedTuner),
        int(tunerSel));
    const uint32_t bits = tunerSel == 1 ? 0x40u : tunerSel == 2 ? 0xC0u : tunerSel == 3 ? 0x80u : 0u;
    // The tuner sits in the top two bits and the other six are kept: a shadow of 0x05 becomes 0xC5
    // for tuner 2.
    gpio.d1b = static_cast<uint8_t>((gpio.d1b & 0x3F) | bits);
    if (const uint32_t r = bridge_GpioDualExtWrite(0, kExtB, gpio.d1b); r != 0) {
        log(3, __func__, "TunerSelect: GpioDualExtWrite() Error 0x%08X", r);
        TOLVAN_LAST_ERROR("GpioDualExtWrite() Error 0x%08X", r);
        return quensa_api_HwError;
    }
    // Recorded only after the write succeeded, so a failed selection is tried again on the next
    // call.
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
    // In HDR operation the synthesizer is not programmed and no handshake starts; only the
    // down-converter frequency and the gain report below are handled.
    if (!(tolvan_IsTolvanFFamily(hwVersion) && tolvanFCheckHdrEnable())) {
        // There is one expected toggle, so only one RF change can be outstanding, whichever tuner
        // it is for.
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
            // Band n runs from edges[n] to edges[n + 1], both included, so band 2 takes 120 to 250
            // MHz. The last edge leaves 1 Hz of slack above 2 GHz.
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
        // The ppm correction scales the requested frequency only, not the IF or LO offset: 1 ppm
        // at 100 MHz lowers the result by 100 Hz.
        const double fSynth = k * rfHz + ch.lowIfHz + ch.rf.loOffsetHz;
        ch.fSynth = fSynth;
        if (tunerSel == 3) {
            chanB.fSynth = fSynth;
        }
        const double f = fSynth * ch.rf.loMultiplier;
        // f is split into whole multiples of 96 MHz, then steps of 32 kHz (1/3000 of that), then
        // 1/4096 of a step. For f = 1000016004 Hz this gives INT 10, AFC 1250 and FRAC 2048.
        const double intPart = std::trunc(f / 96e6);
        // Written as a negated range so that a NaN frequency is refused too, before the conversion
        // to an integer.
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
        // Rounding can push the remainder slightly below zero, and converting a negative value to
        // unsigned would be undefined; the mask keeps the 12-bit field.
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
            // INT lies above the 12 AFC bits, and the low four bits hold 2, where the word before
            // carries 3. INT 10 with AFC 1250 makes 0xA4E22.
            r = bridge_SetRegister(reg, (intVal << 12 | afc) << 4 | 2);
        }
        if (r != 0) {
            log(2, __func__, "Tuner%d: RF bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
            TOLVAN_LAST_ERROR("Tuner%d: RF bridge_SetRegister() Error 0x%08X", int(tunerSel), r);
            return quensa_api_HwError;
        }
        // Reached only when both writes succeeded, so after a failure nothing is pending and the
        // toggle is unchanged.
        rfTunerMask = tunerSel;
        expectedRfToggle = expectedRfToggle ^ 1u;
        // Moves the notification request into this change; clearing it keeps the next change from
        // inheriting it.
        rfNotify = rfNotifyRequest.load();
        rfNotifyRequest = 0;
        // Published last: the stream thread reads the rest once it sees the update pending.
        rfPending.store(1, std::memory_order_release);
        log(1, __func__, "Tuner%d: setRf: f->%.3fHz (int=%x frac=%x afc=%x) fSynth:%.3f", int(tunerSel), f,
            intVal, frac, afc, fSynth);
        log(1, __func__, "Tuner%d: Rf->rfHz+LifHz+Lif1Hz=%.1f+%.1f+%.1f=%.1fHz RfToggle->%d", int(tunerSel),
            rfHz, ch.lowIfHz, ch.rf.loOffsetHz, fSynth, int(expectedRfToggle.load()));
    }
    // Up to and including 2 MHz the down-converter gets the real frequency; above that it gets the
    // same fixed value as in initTunerState.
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
    // Needs the divider that initState put into fsRecord for this rate.
    const int32_t d = fsRecord.fsDivider;
    // The result splits into an integer and a 20-bit fraction. With a divider of 4, no ppm
    // correction and 8.192 MHz, x is 16.384, which gives 16 and 402653.
    const double x = (1.0 - deviceParams.ppm * 1e-6) * fsHz * 12.0 * d / 24e6;
    const double intPart = std::trunc(x);
    // The integer has five bits, 7 to 11, in the word below; 32 would spill into the reCal bit.
    if (!(intPart >= 1.0 && intPart <= 31.0)) {
        log(2, __func__, "Invalid sample frequency: requested invalid IntVal %d", static_cast<int>(intPart));
        TOLVAN_LAST_ERROR("requested invalid IntVal %d", static_cast<int>(intPart));
        return quensa_api_OutOfRange;
    }
    const auto intVal = static_cast<uint32_t>(intPart);
    // Rounding to nearest can yield 1048576, one more than 20 bits hold, hence the clamp.
    const double fracPart = std::clamp(std::trunc((x - intVal) * 1048576.0 + 0.5), 0.0, double(0xFFFFF));
    const auto frac = static_cast<uint32_t>(fracPart);
    fsSynth = 24e6 / (d * 12.0) * (intVal + frac / 1048576.0);
    log(1, __func__, "Sample Freq requested %f (%f)", fsHz, fsSynth);
    const uint8_t sync = deviceParams.fsFreq.syncUpdate;
    const uint32_t word = static_cast<uint32_t>(fsRecord.fsSynthSetting) << 14 |
                          static_cast<uint32_t>(deviceParams.fsFreq.reCal & 1) << 12 | intVal << 7 |
                          static_cast<uint32_t>((d - 2) / 2) << 2 | 3;
    // The fraction goes out first, and the word with integer and divider follows only if that
    // succeeded.
    uint32_t r = bridge_SetRegister(SyncAddress(sync, kRegFsFrac), frac);
    if (r == 0) {
        r = bridge_SetRegister(SyncAddress(sync, kRegFsInt), word);
    }
    if (r != 0) {
        log(3, __func__, "bridge_SetRegister() Error 0x%08X", r);
        TOLVAN_LAST_ERROR("bridge_SetRegister() Error 0x%08X", r);
        return quensa_api_HwError;
    }
    // Same order as in setRf: the handshake starts only after both writes, and the pending flag is
    // stored last with release, so that a thread which sees it also sees the toggle and
    // notification.
    fsNotify = fsNotifyRequest.load();
    fsNotifyRequest = 0;
    expectedFsToggle = expectedFsToggle ^ 1u;
    fsPending.store(1, std::memory_order_release);
    log(1, __func__, "fsHz=%.1fHz FsToggle->%d", fsHz, int(expectedFsToggle.load()));
    return 0;
}

uint32_t quensa_apiService_tolvan::setSyncUpdate() {
    return programSyncUpdate();
}

uint32_t quensa_apiService_tolvan::writeSyncPoint(uint32_t tunerSel, uint32_t at) {
    // The 32-bit sample number goes out in 16-bit halves, low one first: 0x12345678 is written as
    // 0x5678, then 0x1234.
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

// The client counts output samples while the device counts samples before decimation, so both
// values are scaled up by each active stage. With a down-converter shift of 2 and a decimator
// shift of 1, sample 1000 becomes 8000.
uint32_t quensa_apiService_tolvan::programSyncUpdate() {
    const quensa_apiService_tolvan_channel& ch = channel(tuner);
    uint32_t at = deviceParams.syncUpdate.atSample;
    uint32_t period = deviceParams.syncUpdate.everySamples;
    const tolvan_DownConvertConfigT& dcv = ch.dspSettings.downConvert;
    if (dcv.Enable != 0) {
        // For DecM 3 OutScale is a factor; in the other cases it is a power of two.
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
            // A zero period would divide by zero in the step count below.
            period = 1024;
        }
        // Rounds up the number of periods needed to pass 2^32, in 64 bits because 2^32 does not
        // fit in 32. For at = 4294967000 and period 1000, one step suffices and the truncated
        // result is 704.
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
        // Cleared before the deferred point is stored, so that an upper half seen for an earlier
        // point does not count for this one.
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

// True means this call withdrew a change that was still waiting. False means there was none left
// to withdraw, because it had been confirmed or never started.
bool quensa_apiService_tolvan::CancelPendingHandshake(std::atomic<uint32_t>& pending) {
    for (;;) {
        // Set again on each pass, as a failed exchange overwrites it with the value found.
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
        // A master drops the gain handshake only if it is waiting for its own tuner; the request
        // flag is cleared either way.
        if (!master || (tunerSel == tuner && grPending == tunerSel)) {
            resetGainHandshake();
            log(1, __func__, "tunerSel = %d, resetUpdateFlags gr reset", int(tunerSel));
        }
    }
    // In master mode another tuner's RF handshake belongs to the slave.
    const bool rfOurs = !master || (tunerSel == tuner && rfTunerMask == tunerSel);
    // Unlike the gain request, an RF request that does not belong to this tuner stays set for a
    // later call.
    if (reset.rf != 0 && rfOurs && !(master && tunerSel != tuner)) {
        reset.rf = 0;
        // A reset that comes after the device confirmed (the client's wait ran out first) has
        // nothing to take back: flipping the expected toggle then would read every later change
        // as confirmed one toggle early.
        if (CancelPendingHandshake(rfPending)) {
            rfNotify = 0;
            // Undoes the flip made by setRf: if that went from 0 to 1, it returns to 0, and the
            // next change waits for 1 again.
            expectedRfToggle = expectedRfToggle ^ 1u;
            log(1, __func__, "tunerSel = %d, resetUpdateFlags rf reset", int(tunerSel));
        }
    }
    // The sample rate is common to both tuners, so there is no check of who owns the handshake.
    if (reset.fs != 0) {
        reset.fs = 0;
        if (CancelPendingHandshake(fsPending)) {
            fsNotify = 0;
            expectedFsToggle = expectedFsToggle ^ 1u;
        }
    }
    return 0;
}

// Only chooses ch.lo and writes nothing to the device; writeTunerBandWord puts it into the tuner
// word later. Modes outside 1 to 4 are refused with lo unchanged.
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
