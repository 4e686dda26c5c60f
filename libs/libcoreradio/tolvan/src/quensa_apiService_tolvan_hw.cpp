// Bringing a tuner up and re-programming it: the bring-up sequence, the band word and band-filter
// lines, the waits for the front end to confirm the previous update, and the event posting.
#include <cmath>
#include <cstring>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_dcoffset.h"
#include "tolvan/src/quensa_apiService_tolvan_decimate.h"
#include "tolvan/src/quensa_apiService_tolvan_limits.h"
#include "tolvan/src/quensa_apiService_tolvan_registers.h"

using namespace tolvan_registers;

namespace {

// Together with the 25 ms poll below, this bounds a wait at 16 sleeps, nominally 400 ms, before
// the caller gives up on the earlier update.
constexpr int kHandshakeTries = 16;
constexpr uint32_t kHandshakePollMs = 25;

// Replaces just the bits under mask and keeps the others, so one port byte can carry several
// settings. Field(0xE3, 0x1F, 20) keeps 0xE0, adds 0x14 and gives 0xF4. Bits of value outside the
// mask are dropped.
uint8_t Field(uint8_t byte, uint8_t mask, uint8_t value) {
    return static_cast<uint8_t>((byte & ~mask) | (value & mask));
}

// Band-filter code shared by TolvanB and TolvanE.
uint8_t BandCodeB(int32_t band, int32_t code) {
    // The result has to fit in five bits, and the largest code here is 24. The TolvanB caller
    // stores it under mask 0x1F, while TolvanE shifts it left by one for tuner 2 and stores it
    // under 0x3E. The callers also pass different indexes as code: bandIndex for TolvanB,
    // bandIndexHigh for TolvanE.
    switch (band) {
        case 0:
            return code == 2 ? 2 : code == 3 ? 1 : code == 4 ? 3 : 0;
        case 1:
        case 4:
            return 4;
        case 2:
        case 5:
            return 20;
        case 3:
            return code == 8 ? 8 : code == 9 ? 24 : 16;
        default:
            return 0;
    }
}

}  // namespace

// Polls the atomics until the earlier update is confirmed. Returns 0 once they are no longer busy
// and 1 if they still are after the last poll. An idle flag returns at once, without sleeping.
uint32_t quensa_apiService_tolvan::waitForHandshake(const std::atomic<uint32_t>& pending,
                                                    const std::atomic<uint32_t>* next) {
    // With a second flag given, one cleared flag is enough to end the wait: pending 1 and next 0
    // count as not busy, because there is room for another update.
    const auto busy = [&] { return pending.load() != 0 && (next == nullptr || next->load() != 0); };
    for (int k = 0; k < kHandshakeTries && busy(); ++k) {
        quensa_Sleep(kHandshakePollMs);
        // A removed device will not confirm anything, so the remaining polls are skipped. The
        // result still comes from the flags, so an unconfirmed update is reported as 1.
        if (isDeviceRemoved() != 0) {
            break;
        }
    }
    return busy() ? 1u : 0u;
}

// Programs the sampling rate after giving the previous rate update time to be confirmed. A timeout
// is not returned as an error: the stale update is reset and setFs() runs anyway, so the result is
// that of setFs() on both paths.
uint32_t quensa_apiService_tolvan::ProgramFs() {
    if (waitForHandshake(fsPending, nullptr) != 0) {
        deviceParams.resetRequests.fs = 1;
        resetUpdateFlags(0);
        const uint32_t r = setFs();
        if (r != 0) {
            log(3, __func__, "ProgramFs: setFs() Error %d", int(r));
        }
        return r;
    }
    return setFs();
}

// Same scheme as ProgramFs, for the RF frequency. The extra work lies in choosing whose pending
// state to reset after a timeout, since a master also programs the slave's tuner.
uint32_t quensa_apiService_tolvan::ProgramRf(uint32_t tunerSel) {
    if (waitForHandshake(rfPending, nullptr) != 0) {
        // Outside master mode, or for the master's own tuner, the request goes through the shared
        // device parameters. The slave's tuner uses a flag in its own channel parameters instead,
        // so the master's requests stay untouched.
        if (tolvanEMode != quensa_api_TolvanEMode_AsMaster || tunerSel == tuner) {
            deviceParams.resetRequests.rf = 1;
            resetUpdateFlags(tunerSel);
        } else if (tunerSel == slaveTuner) {
            // Must be set before the call below, which reads this flag to decide what to cancel
            // and clears it again.
            channel(tunerSel).params.slaveRfReset = 1;
            resetSlaveUpdateFlags(tunerSel);
        }
        const uint32_t r = setRf(tunerSel);
        if (r != 0) {
            log(3, __func__, "ProgramRf: setRf() Error %d", int(r));
        }
        return r;
    }
    return setRf(tunerSel);
}

// Gain counterpart of ProgramRf: waits, resets a stale gain update if needed, then hands over to
// setGr() with the arguments unchanged.
uint32_t quensa_apiService_tolvan::ProgramGr(uint32_t tunerSel, int32_t fromAgc, int32_t reportValue) {
    // Only a TolvanE running both tuners passes the second pending flag to the wait. There a new
    // gain change may go ahead while one update is still outstanding, as long as the other flag is
    // clear.
    const bool dual = hwVersion == quensa_api_Hw_TolvanE && tolvanEMode == quensa_api_TolvanEMode_TwoTuners;
    const auto sel = static_cast<quensa_api_TunerSelectT>(tunerSel);
    if (waitForHandshake(grPending, dual ? &grPendingNext : nullptr) != 0) {
        if (tolvanEMode == quensa_api_TolvanEMode_AsMaster && tunerSel == slaveTuner) {
            channel(tunerSel).params.slaveGainReset = 1;
            resetSlaveUpdateFlags(tunerSel);
        } else {
            deviceParams.resetRequests.gain = 1;
            resetUpdateFlags(tunerSel);
        }
        const uint32_t r = setGr(sel, fromAgc, reportValue);
        if (r != 0) {
            log(3, __func__, "ProgramGr: setGr() Error %d", int(r));
        }
        return r;
    }
    return setGr(sel, fromAgc, reportValue);
}

// Drops slave updates that were not confirmed in time. ProgramRf and ProgramGr raise slaveRfReset
// or slaveGainReset first; each request is consumed here whether or not something was pending. Any
// tuner other than the slave's is refused with InvalidMode.
uint32_t quensa_apiService_tolvan::resetSlaveUpdateFlags(uint32_t tunerSel) {
    if (tunerSel != slaveTuner) {
        return quensa_api_InvalidMode;
    }
    quensa_api_RxChannelParamsT& p = channel(tunerSel).params;
    log(1, __func__, "tunerSel = %d, resetSlaveUpdateFlags gr=%d rf=%d", int(tunerSel), p.slaveGainReset,
        p.slaveRfReset);
    if (p.slaveGainReset != 0) {
        p.slaveGainReset = 0;
        // grPending holds the selection of the tuner that owns the update, so a gain change
        // waiting for the other tuner is left alone.
        if (grPending == tunerSel) {
            resetGainHandshake();
            log(1, __func__, "tunerSel = %d, resetSlaveUpdateFlags gr reset", int(tunerSel));
        }
    }
    if (p.slaveRfReset != 0) {
        p.slaveRfReset = 0;
        // The mask is tested first, so another tuner's update is not cancelled. The expected
        // toggle is flipped only if the cancel succeeded: the cancelled update will not be
        // matched, and expecting its value, say 1, must go back to 0 for the next one.
        if (rfTunerMask == tunerSel && CancelPendingHandshake(rfPending)) {
            rfNotify = 0;
            expectedRfToggle = expectedRfToggle ^ 1u;
            log(1, __func__, "tunerSel = %d, resetSlaveUpdateFlags rf reset", int(tunerSel));
        }
    }
    return 0;
}

// Applies a changed ppm correction by reprogramming what depends on it: first the RF frequency of
// each tuner in use, then the sampling rate. The first RF failure ends the sequence before the
// rate is touched.
uint32_t quensa_apiService_tolvan::setPpm() {
    log(1, __func__, "%f", deviceParams.ppm);
    std::vector<uint32_t> tuners;
    // The list holds tuner selections, not single tuner numbers: 3 programs both tuners in one
    // call. A TolvanE master programs its own tuner and adds the slave's only once the slave has
    // been initialised.
    if (hwVersion != quensa_api_Hw_TolvanE) {
        tuners = {1};
    } else if (tolvanEMode == quensa_api_TolvanEMode_TwoTuners) {
        tuners = {3};
    } else {
        tuners = {tuner};
        if (tolvanEMode == quensa_api_TolvanEMode_AsMaster && slaveInitialised != 0) {
            tuners.push_back(slaveTuner);
        }
    }
    for (const uint32_t t : tuners) {
        if (const uint32_t r = ProgramRf(t); r != 0) {
            log(3, __func__, "ProgramRf(%d) Error", int(t));
            return r;
        }
    }
    // Raised for this one call and lowered before the result is looked at, so a failed ProgramFs()
    // does not leave a recalibration request in the parameters.
    deviceParams.fsFreq.reCal = 1;
    const uint32_t r = ProgramFs();
    deviceParams.fsFreq.reCal = 0;
    if (r != 0) {
        log(3, __func__, "ProgramFs() Error");
    }
    return r;
}

// Copies the correction switches from the parameters of each selected tuner to its DSP settings
// and asks for a restart of the enabled blocks. The mask has bit 1 for tuner 1 and bit 2 for tuner
// 2, so 3 handles both.
uint32_t quensa_apiService_tolvan::dcOffsetIQimbalanceControl(uint32_t tuners) {
    for (const uint32_t t : {1u, 2u}) {
        if ((tuners & t) == 0) {
            continue;
        }
        quensa_apiService_tolvan_channel& ch = channel(t);
        // IQ correction implies DC correction. A request of IQ 1 with DC 0 becomes 1 and 1, and
        // the change is made in the stored parameters too, so a later read shows DC enabled.
        if (ch.params.dcOffset.IQenable != 0) {
            ch.params.dcOffset.DCenable = 1;
        }
        log(1, __func__, "Tuner%d: DC:%d IQ:%d", int(t), ch.params.dcOffset.DCenable,
            ch.params.dcOffset.IQenable);
        quensa_apiService_tolvan_dspSettings& dsp = ch.dspSettings;
        dsp.dcEnable = ch.params.dcOffset.DCenable;
        dsp.iqEnable = ch.params.dcOffset.IQenable;
        // Reset bits are ORed in so that requests from other control methods, such as agcControl,
        // survive until the DSP side takes them.
        if (dsp.dcEnable != 0) {
            dsp.resets |= quensa_apiService_tolvan_dspSettings::kResetDc;
        }
        if (dsp.iqEnable != 0) {
            dsp.resets |= quensa_apiService_tolvan_dspSettings::kResetIq;
        }
    }
    return 0;
}

// Recomputes the packet counts of each selected channel from its decimation settings and the
// current fsRecord, then flags a decimator reset for the instance as a whole.
uint32_t quensa_apiService_tolvan::decimateControl(uint32_t tuners) {
    for (const uint32_t t : {1u, 2u}) {
        if ((tuners & t) == 0) {
            continue;
        }
        quensa_apiService_tolvan_channel& ch = channel(t);
        const quensa_api_DecimationT& d = ch.params.decimation;
        log(1, __func__, "Tuner%d: %d %d %d", int(t), d.on, d.decimationFactor, d.wideBandSignal);
        // The other channel is found by address, which keeps the choice tied to the object
        // channel() returned. Its packet count is passed along because the calculation takes both
        // channels into account.
        const quensa_apiService_tolvan_channel& other = &ch == &chanA ? chanB : chanA;
        initNumActivePackets(ch.dspSettings.downConvert, d, ch.packetCount, other.packetCount, fsRecord);
    }
    decimatorReset = true;
    return 0;
}

// Checks the AGC set point against the present sample format and moves the AGC settings into the
// DSP settings. The range depends on fsRecord, so the latter must describe the current sampling
// rate before this is called.
uint32_t quensa_apiService_tolvan::agcControl(uint32_t tuners) {
    for (const uint32_t t : {1u, 2u}) {
        if ((tuners & t) == 0) {
            continue;
        }
        quensa_apiService_tolvan_channel& ch = channel(t);
        const quensa_api_AgcT& a = ch.params.agc;
        const bool eightBit =
            fsRecord.samplesPerPacket == 504 &&
            ((hwVersion == quensa_api_Hw_TolvanE && tolvanEMode != quensa_api_TolvanEMode_OneTuner) ||
             ch.params.ifType == 0);
        // Fewer bits per sample leave less room below full scale. Packets of 384 samples allow
        // down to -60 dBfs, 504 samples in the eight-bit case -48, and everything else -72. A set
        // point of -65 therefore passes only in the last case.
        const int32_t lowest = fsRecord.samplesPerPacket == 384 ? -60 : eightBit ? -48 : -72;
        if (a.setPoint_dBfs < lowest || a.setPoint_dBfs > 0) {
            log(3, __func__, "Tuner%d: setPoint_dBfs out of range for current sampling freq[%d:0], %d",
                int(t), lowest, a.setPoint_dBfs);
            TOLVAN_LAST_ERROR("Tuner%d: setPoint_dBfs out of range for current sampling freq[%d:0], %d",
                              int(t), lowest, a.setPoint_dBfs);
            return quensa_api_OutOfRange;
        }
        log(1, __func__, "Tuner%d: %d %d %d %d %d %d %d", int(t), int(a.enable), a.setPoint_dBfs, a.attackMs,
            a.decayMs, a.decayDelayMs, a.decayThresholdDb, a.syncUpdate);
        using Settings = quensa_apiService_tolvan_dspSettings;
        Settings& dsp = ch.dspSettings;
        ch.dsp.agc.agcForce = 0;
        // Turning the AGC off needs no set point or coefficients, so the loop moves on to the next
        // tuner after raising kAgcOff.
        if (a.enable == 0) {
            dsp.agcMode = 0;
            dsp.resets |= Settings::kAgcOff;
            continue;
        }
        // agcMode still holds the previous mode here. Going from off to on forces a first AGC
        // action, while a change between two active modes leaves agcForce at 0. The test must stay
        // ahead of the assignment below.
        if (dsp.agcMode == 0) {
            ch.dsp.agc.agcForce = 1;
        }
        dsp.agcMode = static_cast<int32_t>(a.enable);
        // Modes 1 to 3 select a fixed loop coefficient, for example mode 2 gives 0.145. Mode 4,
        // which checkTunerParamLimits also accepts, keeps the coefficient it finds and raises no
        // kAgcLoopCoeff.
        if (a.enable >= 1 && a.enable <= 3) {
            static constexpr double coeffs[] = {0.29, 0.145, 0.0145};
            dsp.agcCoeff = coeffs[a.enable - 1];
            dsp.resets |= Settings::kAgcLoopCoeff;
        }
        dsp.agcSetPoint = a.setPoint_dBfs;
        dsp.resets |= Settings::kAgcReconfigure;
    }
    return 0;
}

// Only logs the mode of each selected tuner; nothing is programmed from here, and the result is 0
// for any mask.
uint32_t quensa_apiService_tolvan::adsbControl(uint32_t tuners) {
    for (const uint32_t t : {1u, 2u}) {
        if ((tuners & t) != 0) {
            log(1, __func__, "Tuner%d: adsbMode = %d", int(t), int(channel(t).params.adsbMode));
        }
    }
    return 0;
}

// The overload flag is shared by both tuners, so an acknowledgement from either one clears it, in
// the internal parameters and in the client's copy when there is one.
uint32_t quensa_apiService_tolvan::overloadMsgAck(uint32_t tuners) {
    if ((tuners & 3) != 0) {
        internalParams.overloadMessage = 0;
        if (clientInternal != nullptr) {
            clientInternal->overloadMessage = 0;
        }
    }
    return 0;
}

// Sends the cached port bytes to both extenders. On each one the port values go out before
// registers 0 and 1 are zeroed; initRfFreqDependentHw keeps the same order on the single-extender
// boards.
uint32_t quensa_apiService_tolvan::initGpioDualExtender(uint32_t tunerSel) {
    GpioDualExtWrite(0, kExtA, gpio.d1a);
    GpioDualExtWrite(0, kExtB, gpio.d1b);
    TunerSelect(tunerSel);
    GpioDualExtWrite(0, 0, 0);
    GpioDualExtWrite(0, 1, 0);
    GpioDualExtWrite(1, kExtA, gpio.d2a);
    GpioDualExtWrite(1, kExtB, gpio.d2b);
    GpioDualExtWrite(1, 0, 0);
    GpioDualExtWrite(1, 1, 0);
    return 0;
}

// Encodes config in two bits on two ports. Config 0 sets both bit 7 of d1a and bit 0 of d1b, 1
// clears both, 2 sets only the d1a bit and 3 only the d1b bit.
uint32_t quensa_apiService_tolvan::tolvanETunerChannelConfig(uint32_t config, uint32_t write) {
    log(1, __func__, "tolvanETunerChannelConfig %d", int(config));
    gpio.d1a = Field(gpio.d1a, 0x80, config == 0 || config == 2 ? 0x80 : 0);
    gpio.d1b = Field(gpio.d1b, 0x01, config == 0 || config == 3 ? 0x01 : 0);
    // Without write only the cached bytes change. initHw relies on this: the bits reach the
    // hardware with the next full port write, in initRfFreqDependentHw.
    if (write == 0) {
        return 0;
    }
    uint32_t r = GpioDualExtWrite(0, kExtA, gpio.d1a);
    if (r == 0) {
        r = GpioDualExtWrite(0, kExtB, gpio.d1b);
    }
    if (r != 0) {
        log(3, __func__, "tolvanETunerChannelConfig: GpioDualExtWrite() Error 0x%08X", r);
        TOLVAN_LAST_ERROR("GpioDualExtWrite() Error 0x%08X", r);
        return quensa_api_HwError;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan::tolvanFHdrEnable() {
    const bool hdr = tolvanFCheckHdrEnable();
    log(1, __func__, "hdrEnable = %d", int(hdr));
    const uint32_t r = hdr ? bridge_SetBitGpioReg(0x400) : bridge_ClrBitGpioReg(0x400);
    if (r != 0) {
        log(3, __func__,
            hdr ? "bridge_SetBitGpioReg(0x08) Error 0x%08X" : "bridge_ClrBitGpioReg(0x08) Error 0x%08X", r);
        TOLVAN_LAST_ERROR(hdr ? "bridge_SetBitGpioReg() Error 0x%08X" : "bridge_ClrBitGpioReg() Error 0x%08X",
                          r);
        return quensa_api_HwError;
    }
    return 0;
}

// Programs everything that depends on the RF band: the band word, the board's band-filter lines,
// then the frequency through ProgramRf. The filter lines are changed inside cached port bytes, so
// unrelated bits of those ports keep their state. Channels with a non-default LO need a second
// pass, which carries trim values over from the first.
uint32_t quensa_apiService_tolvan::initRfFreqDependentHw(uint32_t tunerSel, uint32_t fromUpdate) {
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    log(1, __func__, "Tuner%d: firstLoFreq=%d Lif1Hz=%.2f loMode=%d", int(tunerSel), ch.lo, ch.rf.loOffsetHz,
        int(ch.params.loMode));
    if (const uint32_t r = writeTunerBandWord(tunerSel, fromUpdate); r != 0) {
        return r;
    }
    const int32_t band = ch.rf.bandType;
    switch (hwVersion) {
        case quensa_api_Hw_TolvanB:
            gpio.bcA = Field(gpio.bcA, 0x1F, BandCodeB(band, ch.rf.bandIndex));
            gpioWrite(tunerSel, kExtA, gpio.bcA);
            gpioWrite(tunerSel, kExtB, gpio.bcB);
            gpioWrite(tunerSel, 0, 0);
            gpioWrite(tunerSel, 1, 0);
            break;
        case quensa_api_Hw_TolvanE: {
            const uint8_t c = BandCodeB(band, ch.rf.bandIndexHigh);
            // The selection is a mask, so 3 updates both tuners' fields. Tuner 2 has its code one
            // bit higher: band 2 gives 20, stored as 0x28 in d1b, while tuner 1 stores the same
            // code as 0x14 in d1a.
            if ((tunerSel & 2) != 0) {
                gpio.d1b = Field(gpio.d1b, 0x3E, static_cast<uint8_t>(c << 1));
            }
            if ((tunerSel & 1) != 0) {
                gpio.d1a = Field(gpio.d1a, 0x1F, c);
                if (ch.rf.bandIndexHigh != 1) {
                    gpio.d2a |= 0x01;
                }
            }
            GpioDualExtWrite(0, kExtA, gpio.d1a);
            GpioDualExtWrite(0, kExtB, gpio.d1b);
            GpioDualExtWrite(1, kExtA, gpio.d2a);
            GpioDualExtWrite(1, kExtB, gpio.d2b);
            break;
        }
        case quensa_api_Hw_TolvanD: {
            const int32_t code = ch.rf.bandIndexLow;
            uint8_t a = 0;
            switch (band) {
                case 0:
                    a = code == 2 ? 0x20 : code == 3 ? 0x10 : 0;
                    break;
                case 1:
                case 4:
                    a = 0x18;
                    break;
                case 2:
                case 5:
                    a = 0x38;
                    break;
                case 3:
                    a = code == 7 ? 0x08 : code == 8 ? 0x28 : 0x30;
                    break;
                default:
                    break;
            }
            gpio.dA = Field(gpio.dA, 0x38, a);
            // Port B has just two patterns under mask 0x3C: 0x38 for band 3 and 0x24 for the
            // others. The finer choice within bands 0 and 3 is made on port A.
            gpio.dB = Field(gpio.dB, 0x3C, band == 3 ? 0x38 : 0x24);
            gpioWrite(tunerSel, kExtA, gpio.dA);
            gpioWrite(tunerSel, kExtB, gpio.dB);
            gpioWrite(tunerSel, 0, 0);
            gpioWrite(tunerSel, 1, 0);
            log(1, __func__, "Tuner%d: initRfFreqDependentHw(): ExtGpioA = 0x%.2x ExtGpioB = 0x%.2x",
                int(tunerSel), gpio.dA, gpio.dB);
            break;
        }
        default: {
            const bool c = hwVersion == quensa_api_Hw_TolvanC;
            if (!c && !tolvan_IsTolvanFFamily(hwVersion)) {
                break;
            }
            // TolvanC and the TolvanF family share the layout but number their sub-bands
            // differently, so each reads its own index. In band 3, code 9 on TolvanC and code 10
            // on TolvanF both give low bits 0.
            const int32_t code = c ? ch.rf.bandIndexAm : ch.rf.fineBand;
            bool bit7 = true;
            uint8_t low = c ? 1 : 3;
            uint8_t high = 0;
            switch (band) {
                case 0:
                    if (c) {
                        bit7 = code != 4 && code != 5;
                        low = code == 2 ? 0 : code == 3 ? 2 : 1;
                    } else {
                        bit7 = code != 5 && code != 6;
                        low = code == 2                  ? 1
                              : code == 3                ? 0
                              : code == 4                ? 2
                              : (code == 5 || code == 6) ? 1
                                                         : 3;
                    }
                    break;
                case 1:
                case 4:
                    high = 0x80;
                    break;
                case 2:
                case 5:
                    high = 0x40;
                    break;
                case 3:
                    bit7 = false;
                    low = code == (c ? 9 : 10) ? 0 : code == (c ? 10 : 11) ? 2 : 3;
                    break;
                default:
                    break;
            }
            uint8_t& a = c ? gpio.bcA : gpio.fA;
            uint8_t& b = c ? gpio.bcB : gpio.fB;
            a = Field(a, 0x80, bit7 ? 0x80 : 0);
            // The mask 0xC3 covers the top two bits for the band and the bottom two for the
            // sub-band. Band 1 on TolvanC gives 0x80 | 1 = 0x81, and bits 2 to 5 keep what other
            // controls stored there.
            b = Field(b, 0xC3, static_cast<uint8_t>(high | low));
            gpioWrite(tunerSel, kExtA, a);
            gpioWrite(tunerSel, kExtB, b);
            gpioWrite(tunerSel, 0, 0);
            gpioWrite(tunerSel, 1, 0);
            if (!c) {
                if (const uint32_t r = tolvanFHdrEnable(); r != 0) {
                    log(3, __func__, "Tuner%d: tolvanFHdrEnable() Error", int(tunerSel));
                    TOLVAN_LAST_ERROR("Tuner%d: tolvanFHdrEnable() Error", int(tunerSel));
                    return r;
                }
            }
            break;
        }
    }
    // A retune while running, or HDR operation, takes a single pass; the trim handling below
    // belongs to bring-up.
    if (fromUpdate == 1 || ch.rf.hdr != 0) {
        const uint32_t r = ProgramRf(tunerSel);
        if (r != 0) {
            log(3, __func__, "Tuner%d: ProgramRf() Error", int(tunerSel));
        }
        return r;
    }
    // The first pass is only a step towards the real setting, so the notify request is taken away
    // here and given back before the second ProgramRf. If the first pass fails it is dropped.
    uint32_t heldNotify = 0;
    if (ch.nonDefaultLo != 0) {
        heldNotify = rfNotifyRequest.exchange(0);
    }
    if (const uint32_t r = ProgramRf(tunerSel); r != 0) {
        rfNotifyRequest = 0;
        log(3, __func__, "Tuner%d: ProgramRf() Error", int(tunerSel));
        return r;
    }
    // No second pass is needed for the default LO, and the bypass call with all zeros replaces any
    // trim override.
    if (ch.nonDefaultLo == 0) {
        bridge_Bypass001Trim(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        return 0;
    }
    for (const uint32_t t : {1u, 2u}) {
        if ((tunerSel & t) == 0) {
            continue;
        }
        quensa_apiService_tolvan_channel& tc = channel(t);
        // The readback below has to see the state of the first pass. The flag is raised again just
        // around the band word that needs the non-default LO, and is cleared before ProgramRf so
        // that the second pass counts as final.
        tc.nonDefaultLo = 0;
        log(1, __func__, "Tuner%d: firstLoFreq=%d", int(t), tc.lo);
        TunerSelect(t);
        uint32_t trim[6] = {};
        bridge_Readback001Trim(&trim[0], &trim[1], &trim[2], &trim[3], &trim[4], &trim[5]);
        // The band word again, now with the LO field of the non-default LO.
        tc.nonDefaultLo = 1;
        writeTunerBandWord(t, 1);
        tc.nonDefaultLo = 0;
        rfNotifyRequest = heldNotify;
        if (const uint32_t r = ProgramRf(t); r != 0) {
            log(3, __func__, "Tuner%d: ProgramRf() Error", int(t));
            return r;
        }
        TunerSelect(t);
        // Puts the values read after the first pass back as overrides, each paired with its own
        // flag argument. This must follow ProgramRf, and TunerSelect is repeated so that the trims
        // go to the right tuner.
        bridge_Bypass001Trim(trim[0], 1, trim[1], 0, trim[2], 0, trim[3], 0, trim[4], 0, trim[5]);
    }
    TunerSelect(tunerSel);
    return 0;
}

// Brings up the selected tuner or tuners. With full equal to 1 it sets up the bridge, the board
// features and the rate-dependent hardware first; otherwise it only re-initialises the tuner. Both
// paths then program band, frequency and gain, in that order, and finish with the sampling rate
// and a short stream run to learn the toggle states.
uint32_t quensa_apiService_tolvan::initHw(uint32_t tunerSel, uint32_t full) {
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    const bool e = hwVersion == quensa_api_Hw_TolvanE;
    const bool f = tolvan_IsTolvanFFamily(hwVersion);
    const auto tunerWord = [&](uint32_t word) -> uint32_t {
        TunerSelect(tunerSel);
        if (const uint32_t r = bridge_SetRegister(kRegTuner, word); r != 0) {
            log(3, __func__, "Tuner%d: initHw: bridge_SetRegister(0x09) Error 0x%08X", int(tunerSel), r);
            TOLVAN_LAST_ERROR("bridge_SetRegister(0x09) Error 0x%08X", r);
            return quensa_api_HwError;
        }
        return 0;
    };
    const auto tunerSteps = [&]() -> uint32_t {
        // The braced list is evaluated completely and from left to right before the loop starts,
        // so all five steps run in this order even if an early one fails. The loop then returns
        // the first nonzero result.
        for (uint32_t r : {setTunerDc(tunerSel), setLoMode(tunerSel), dcOffsetIQimbalanceControl(tunerSel),
                           decimateControl(tunerSel), agcControl(tunerSel)}) {
            if (r != 0) {
                return r;
            }
        }
        return 0;
    };
    if (full == 1) {
        if (const uint32_t r = configureBridgeGpio(); r != 0) {
            return r;
        }
        if (e) {
            initGpioDualExtender(tunerSel);
        }
        if (const uint32_t r = bridge_Init(fsRecord.usbAltSetting); r != 0) {
            log(3, __func__, "Tuner%d: Init: bridge_Init returned error %d", int(tunerSel), int(r));
            TOLVAN_LAST_ERROR("Tuner%d: bridge_Init returned error %d", int(tunerSel), int(r));
            return quensa_api_HwError;
        }
        switch (hwVersion) {
            case quensa_api_Hw_TolvanB:
                tolvanBBiasTControl(1, 1);
                tolvanBDabNotchEnable(1);
                tolvanBBroadcastNotchEnable(1);
                tolvanBRfTest(1);
                break;
            case quensa_api_Hw_TolvanC:
                tolvanCBiasTControl(1, 1);
                tolvanCDabNotchEnable(1);
                tolvanCBroadcastNotchEnable(1);
                break;
            case quensa_api_Hw_TolvanD:
                tolvanDAntennaControl(1);
                tolvanDExternalReferenceControl(1);
                tolvanDBiasTControl(1, 1);
                tolvanDRfNotchEnable(1);
                tolvanDAmPortSelect();
                break;
            case quensa_api_Hw_TolvanE:
                tolvanEExternalReferenceControl(1);
                tolvanERfTest(1);
                break;
            default:
                if (f) {
                    tolvanFBiasTControl(1, 1);
                    tolvanFBroadcastNotchEnable(1);
                    tolvanFDabNotchEnable(1);
                    tolvanFAntennaControl(1);
                    tolvanFHdrMode();
                }
                break;
        }
        // Comes after bridge_Init() and the board features, and before the steps below that set up
        // the tuner.
        if (const uint32_t r = tunerWord(0x28BB85); r != 0) {
            return r;
        }
        if (const uint32_t r = initFsFreqDependentHw(ch.params.ifType); r != 0) {
            return r;
        }
        if (const uint32_t r = tunerSteps(); r != 0) {
            return r;
        }
        if (e) {
            // Picks the routing for tolvanETunerChannelConfig. One tuner gives 0 for tuner 1 and 1
            // for tuner 2; two tuners, or a master on tuner 1, give 2; the remaining cases, such
            // as a master on tuner 2, give 3.
            const uint32_t m = tolvanEMode;
            const uint32_t config = m == quensa_api_TolvanEMode_OneTuner ? (tunerSel == 1   ? 0u
                                                                            : tunerSel == 2 ? 1u
                                                                                            : 3u)
                                    : (m == quensa_api_TolvanEMode_TwoTuners ||
                                       (m == quensa_api_TolvanEMode_AsMaster && tunerSel == 1))
                                        ? 2u
                                        : 3u;
            tolvanETunerChannelConfig(config, 0);
            tolvanETuner1AmNotchEnable(tunerSel, 0);
        }
    } else {
        // The short path has no bridge_Init() before it, so it writes the word 14 ahead of the
        // usual tuner word.
        if (const uint32_t r = tunerWord(14); r != 0) {
            return r;
        }
        if (const uint32_t r = tunerWord(0x28BB85); r != 0) {
            return r;
        }
        if (const uint32_t r = tunerSteps(); r != 0) {
            return r;
        }
    }

    if (tunerSel == 1 || tunerSel == 3) {
        if (e) {
            tolvanEBroadcastNotchEnable(tunerSel, 0);
            tolvanEDabNotchEnable(tunerSel, 0);
            if (tunerSel == 1) {
                tolvanEAmPortSelect(1);
            } else {
                tolvanEBiasTControl(3, 1, 1);
            }
        }
        // Clears any leftover pending state so that ProgramRf goes straight to setRf(). No stream
        // confirms updates at this point of a full bring-up, and the wait would run into its
        // timeout.
        rfPending = 0;
        if (const uint32_t r = initRfFreqDependentHw(tunerSel, 0); r != 0) {
            return r;
        }
        // With both tuners selected the work above was done through one channel record. Copying it
        // makes chanB agree with chanA before the gain loop below looks at each tuner separately.
        if (tunerSel == 3) {
            chanB.params = chanA.params;
            chanB.rf = chanA.rf;
            chanB.fSynth = chanA.fSynth;
            chanB.fSynthConfirmed = chanA.fSynthConfirmed;
            chanB.lowIfHz = chanA.lowIfHz;
            chanB.tunerIfHz = chanA.tunerIfHz;
            chanB.lo = chanA.lo;
            chanB.nonDefaultLo = chanA.nonDefaultLo;
            chanB.gainIndex = chanA.gainIndex;
            chanB.packetCount = chanA.packetCount;
        }
    } else if (tunerSel == 2) {
        if (e) {
            tolvanEBroadcastNotchEnable(2, 0);
            tolvanEDabNotchEnable(2, 0);
            tolvanEBiasTControl(2, 1, 1);
        }
        rfPending = 0;
        if (const uint32_t r = initRfFreqDependentHw(2, 0); r != 0) {
            return r;
        }
    }
    for (const uint32_t t : {1u, 2u}) {
        if ((tunerSel & t) == 0) {
            continue;
        }
        uint32_t r = 0;
        // A full bring-up has no earlier gain update worth waiting for, so it clears the flag and
        // calls setGr() directly. The short path may run beside an active stream and goes through
        // ProgramGr() to respect a pending one.
        if (full == 1) {
            grPending = 0;
            r = setGr(static_cast<quensa_api_TunerSelectT>(t), 0, 1);
        } else {
            r = ProgramGr(t, 0, 1);
        }
        if (r != 0) {
            log(3, __func__, "Tuner%d: initHw: setGr() Error 0x%08X", int(t), r);
            return r;
        }
    }
    // In run state 5 the short path stops here, because the rate and stream steps below would stop
    // and restart reception.
    if (full == 0 && runState == 5) {
        return 0;
    }
    // Forces a recalibration for this call only. The caller's value is put back before the error
    // check, so it is restored on failure as well.
    const uint8_t reCal = deviceParams.fsFreq.reCal;
    deviceParams.fsFreq.reCal = 1;
    const uint32_t fs = ProgramFs();
    deviceParams.fsFreq.reCal = reCal;
    if (fs != 0) {
        log(3, __func__, "Tuner%d: initHw: bridge_SetFs() Error 0x%08X", int(tunerSel), fs);
        return fs;
    }
    // A nonzero mode needs receiving stopped and the stream flushed before the stream is
    // initialised; the shutdown below also follows a different order for the two modes.
    const bool bulk = deviceParams.mode != 0;
    if (bulk) {
        bridge_StopRx();
        bridge_StreamFlush();
    }
    if (const uint32_t r = bridge_StreamInit(); r != 0) {
        log(3, __func__, "Tuner%d: initHw: bridge_StreamInit() Error 0x%08X", int(tunerSel), r);
        return quensa_api_HwError;
    }
    if (const uint32_t r = bridge_StartRx(); r != 0) {
        log(3, __func__, "Tuner%d: initHw: bridge_StartRx() Error 0x%08X", int(tunerSel), r);
        return quensa_api_HwError;
    }
    // Must run between bridge_StartRx() and the shutdown below, while the stream is up. Later
    // updates are confirmed against the toggle values recorded at this point.
    if (const uint32_t r = setToggleStates(); r != 0) {
        log(3, __func__, "Tuner%d: initHw: setToggleStates() Error %d", int(tunerSel), int(r));
        return quensa_api_HwError;
    }
    // The stream was needed only for the toggle states, so initHw ends with reception stopped.
    if (bulk) {
        bridge_StreamUninit();
        bridge_StopRx();
        bridge_StreamFlush();
    } else {
        bridge_StopRx();
        bridge_StreamUninit();
    }
    return 0;
}

// Stores the ring pointers used to hand data and events to the master and slave. The event rings
// must outlive later eventRequest() calls. Passing a null slaveData marks the slave as absent,
// whatever slaveEvents holds.
void quensa_apiService_tolvan::setRings(quensa_apiService_tolvan_ring* masterData,
                                        quensa_apiService_tolvan_ring* masterEvents,
                                        quensa_apiService_tolvan_ring* slaveData,
                                        quensa_apiService_tolvan_ring* slaveEvents) {
    _masterData = masterData;
    _masterEvents = masterEvents;
    _slaveData = slaveData;
    _slaveEvents = slaveEvents;
    slavePresent = slaveData != nullptr ? 1u : 0u;
}

// Delivers an event to the local sink, if one is set, and then to a shared ring. It returns 0 even
// if the ring is absent or the event is dropped, so callers cannot use the result to tell whether
// it arrived.
uint32_t quensa_apiService_tolvan::eventRequest(uint32_t kind, uint32_t tunerSel,
                                                const quensa_api_EventParamsT& params) {
    if (_eventSink) {
        _eventSink(kind, tunerSel, params);
    }
    // Slave tuner 0 means there is no slave, so even an event with tuner 0 goes to the master's
    // ring.
    const bool toSlave = slaveTuner != 0 && tunerSel == slaveTuner;
    quensa_apiService_tolvan_ring* ring = toSlave ? _slaveEvents : _masterEvents;
    if (ring == nullptr || ring->slots == nullptr) {
        return 0;
    }
    for (;;) {
        // Takes one free slot, waiting 500 ms at a time. A full ring is retried until the reader
        // frees a slot or shutDown is set; a negative result is a failure of the semaphore and
        // ends the attempt at once.
        const int w = quensa_SharedSemaphoreWait(ring->freeSem, 500);
        if (w == 0) {
            break;
        }
        log(1, __func__, "Tuner%d: Waiting in eventRequest %d (0x%.8x)...", int(tunerSel), w, unsigned(w));
        if (shutDown != 0 || w < 0) {
            return 0;
        }
    }
    quensa_api_EventSlotT slot{};
    slot.eventId = kind;
    slot.tuner = tunerSel;
    slot.params = params;
    // The slot is filled before filledSem is released, because that release lets the reader go
    // ahead and read it.
    std::memcpy(ring->slots + ring->writeIndex * sizeof(slot), &slot, sizeof(slot));
    quensa_SharedSemaphoreRelease(ring->filledSem, 1, nullptr);
    // The index wraps, so after slot quensa_api_RingSlots - 1 the next event goes to slot 0.
    ring->writeIndex = (ring->writeIndex + 1) % quensa_api_RingSlots;
    return 0;
}
