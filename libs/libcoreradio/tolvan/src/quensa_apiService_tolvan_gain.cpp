// The receiver's gain: the gain reduction and LNA state booked for the next sync point, their
// mapping onto each model's attenuator and GPIO lines, the reported gain and the tuner's DC and
// gain-reduction limits.
#include <algorithm>
#include <chrono>

#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_limits.h"
#include "tolvan/src/quensa_apiService_tolvan_lnamap.h"
#include "tolvan/src/quensa_apiService_tolvan_registers.h"

using namespace tolvan_registers;

namespace {

// The 4-bit attenuator code in bits 2-5 for attenuator step k.
constexpr uint8_t kAttenuatorCode[13] = {0x3C, 0x38, 0x34, 0x30, 0x2C, 0x1C, 0x18,
                                         0x14, 0x10, 0x0C, 0x08, 0x04, 0x00};

// The step of L within [from, to] in steps of 3, or -1.
int32_t StepOf(int32_t L, int32_t from, int32_t to) {
    // A value below, above or between the steps gives -1, so callers can try one range after
    // another. StepOf(33, 24, 57) is 3, while 34 in the same range gives -1.
    if (L < from || L > to || (L - from) % 3 != 0) {
        return -1;
    }
    return (L - from) / 3;
}

// The 3-bit gain control of the four-step attenuator models for L, and whether L is one of the
// LNA-bypassed steps; -1 for an L without a setting.
struct StepCode {
    // The codes in use are 7, 6, 5 and 3, so -1 cannot be mistaken for one of them; callers test
    // for code >= 0.
    int32_t code = -1;
    bool bypass = false;
};
// The eight reductions are two runs of the same four codes, the second run with the LNA bypassed.
// L = 26 is found at k = 5, which gives codes[1] = 6 with bypass set; L = 6 gives the same code
// without it.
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

}  // namespace

// ---- Gain ----

void quensa_apiService_tolvan::bookGainUpdate(uint32_t tunerSel, int32_t grValue, int32_t reportValue) {
    // Callers check gainSlotsFull() first and hold grMtx from that check to this booking. Without
    // the check, an update booked while both slots are taken would overwrite the second one.
    expectedGrToggle = expectedGrToggle ^ 1u;
    // Each slot waits for the toggle value its own write leads to: with two updates in flight the
    // second must not be taken as confirmed by the header that still shows the first.
    const int slot = grPending.load() == 0 ? 0 : 1;
    // The slot's fields are filled before the release store of the tuner number at the end, so a
    // thread that sees the slot taken through an acquire load also sees the matching toggle and
    // value.
    grSlotToggle[slot] = expectedGrToggle.load();
    grSlotValue[slot] = grValue;
    // A notification request is used up by the first update booked after it; later updates leave
    // the report fields of their slot alone until a new request is made.
    if (grNotifyRequest != 0) {
        grReportTuner[slot] = tunerSel;
        grReportValue[slot] = reportValue;
        grNotifyRequest = 0;
    }
    grLast = static_cast<uint32_t>(grValue);
    (slot == 0 ? grPending : grPendingNext).store(tunerSel, std::memory_order_release);
}

// Frees both slots and drops their reports. The flip takes back that of one booked update: with
// the expected toggle at 0, a booking makes it 1, the reset returns it to 0, and the next booking
// waits for 1 again.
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
    // Only TolvanE with two tuners may have two updates in flight. In every other case one
    // unconfirmed update already counts as full, so setGr never books the second slot there.
    const bool dual = hwVersion == quensa_api_Hw_TolvanE && tolvanEMode == quensa_api_TolvanEMode_TwoTuners;
    return dual ? grPending != 0 && grPendingNext != 0 : grPending != 0;
}

// Turns any bridge error code into quensa_api_HwError; the original code survives only in the log
// and the last-error record.
uint32_t quensa_apiService_tolvan::gpioWrite(uint32_t tunerSel, uint8_t reg, uint8_t value) {
    if (const uint32_t r = bridge_GpioExtWrite(reg, value); r != 0) {
        log(3, "setGr", "Tuner%d: bridge_GpioExtWrite() Error 0x%08X", int(tunerSel), r);
        TOLVAN_LAST_ERROR("Tuner%d: bridge_GpioExtWrite() Error 0x%08X", int(tunerSel), r);
        return quensa_api_HwError;
    }
    return 0;
}

// The TolvanE counterpart of gpioWrite: extender 0 carries the d1 bytes and extender 1 the d2
// bytes.
uint32_t quensa_apiService_tolvan::dualWrite(uint32_t tunerSel, uint32_t extender, uint8_t reg,
                                             uint8_t value) {
    if (const uint32_t r = GpioDualExtWrite(extender, reg, value); r != 0) {
        log(3, "setGr", "Tuner%d: GpioDualExtWrite() Error 0x%08X", int(tunerSel), r);
        TOLVAN_LAST_ERROR("Tuner%d: GpioDualExtWrite() Error 0x%08X", int(tunerSel), r);
        return quensa_api_HwError;
    }
    return 0;
}

// Sets the attenuator and bypass lines for LNA reduction L. The gpio bytes are images of the
// extender outputs and are shared with other functions and, on TolvanE, with the other tuner, so
// only the bits concerned are changed before the whole byte is written.
uint32_t quensa_apiService_tolvan::setGrGpio(uint32_t tunerSel, const quensa_apiService_tolvan_channel& ch,
                                             int32_t L) {
    // The table holds the code already shifted to bits 2-5, so it is shifted down again for
    // SetField. A step outside 0 to 12 writes code 0, which is also the code of step 12.
    const auto attenuator = [](uint8_t byte, int32_t step) {
        return SetField(byte, 2, 0xF, step >= 0 && step <= 12 ? kAttenuatorCode[step] >> 2 : 0);
    };
    const double mhz = ch.params.rfFreq.rfHz / 1e6;
    if (tolvan_IsTolvanFFamily(hwVersion)) {
        int32_t step = -1;
        if (ch.rf.bandType != 0) {
            // Bit 5 of fA accounts for 24 dB and the attenuator for the rest in steps of 3: L = 21
            // is step 7 with the bit clear, L = 24 is step 0 with it set. L = 60 lies past the
            // range, so step stays -1 and gives code 0, the same as step 12.
            if ((step = StepOf(L, 0, 21)) >= 0) {
                gpio.fA = SetBit(gpio.fA, 5, false);
            } else if ((step = StepOf(L, 24, 57)) >= 0 || L == 60) {
                gpio.fA = SetBit(gpio.fA, 5, true);
            }
        } else if (mhz >= 50.0) {
            // The same scheme with bit 5 worth 15 dB: L = 12 is step 4 with the bit clear, L = 15
            // is step 0 with it set, and L = 51 again ends at code 0.
            if ((step = StepOf(L, 0, 12)) >= 0) {
                gpio.fA = SetBit(gpio.fA, 5, false);
            } else if ((step = StepOf(L, 15, 48)) >= 0 || L == 51) {
                gpio.fA = SetBit(gpio.fA, 5, true);
            }
        } else {
            // Below 50 MHz bit 5 is set for every listed step, so the attenuator alone covers 0 to
            // 36.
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
                // An L without a setting keeps the bypass bit as it stands in the image. The band
                // then has the last word: band type 0 forces the bypass on, and in the other bands
                // running both tuners forces it off.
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
                // The limit of 19 falls between 18, the last step FourStep leaves unbypassed, and
                // 20, its first bypassed one. Bit 1 follows L only while one of bits 2-4 is set.
                if ((gpio.d1a & 0x1C) != 0) {
                    gpio.d1a = SetBit(gpio.d1a, 1, L >= 19);
                }
                if (const uint32_t r = dualWrite(tunerSel, 0, kExtA, gpio.d1a); r != 0) {
                    return r;
                }
                return dualWrite(tunerSel, 1, kExtB, gpio.d2b);
            }
            // Tuner 2 keeps its bypass in bit 0 and its code in bits 5-7 of d2b, while the other
            // tuner's code sits in bits 2-4 of the same byte and must survive these changes.
            bool bypass = sc.code >= 0 ? sc.bypass : (gpio.d2b & 1) != 0;
            if (ch.rf.bandType == 0) {
                bypass = true;
            } else if (bothTuners != 0) {
                bypass = false;
            }
            gpio.d2b = SetBit(gpio.d2b, 0, bypass);
            // Bypass and code share this byte, so it is written twice: here with the new bypass
            // and the old code, and after d1b with the new code. That keeps the order used for the
            // other tuner: bypass, d1 byte, code.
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
            // These reductions are irregular, so they are looked up one by one. An L that is not
            // listed leaves the old code in place, and the byte is written again unchanged.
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
            // TolvanB and TolvanC split code and bypass over the same two bytes but in opposite
            // places, and share the two writes after the switch. An L without a setting sends both
            // bytes as they stand.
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
            // This comes after the table lookup because it overrides it: in band type 0 below 50
            // MHz the bypass stays on even for an L that would clear it.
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

// Picks the row of the LNA map for the current band. On TolvanD and TolvanE an AM port in use
// replaces the band's row by row 4; TolvanD also records the row it settled on in the channel,
// which is why ch is not const.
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
    // The tuner has to be selected first, since the register write that follows carries no tuner
    // number.
    if (const uint32_t r = TunerSelect(tunerSel); r != 0) {
        return r;
    }
    // gRset takes up to ten bits and so ends at bit 13, just below dcCalMode at bits 14-16 and
    // dcCalSpeedUp at bit 17. With gRset 0x132 and dcCalMode 3 the word is 0xD321.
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

// Sends the stored gain settings of one tuner to the hardware. A user request (fromAgc == 0) is
// refused when out of range; one from the AGC skips those checks and is limited to the range
// instead.
uint32_t quensa_apiService_tolvan::setGr(quensa_api_TunerSelectT tunerSel, int32_t fromAgc,
                                         int32_t reportValue) {
    // The wait is bounded, so a caller gets quensa_api_Fail after a second rather than hanging
    // behind another gain change.
    if (!tolvan_TryLockFor(grMtx, std::chrono::milliseconds(1000))) {
        log(3, __func__, "Tuner%d: failed to lock mutex", int(tunerSel));
        TOLVAN_LAST_ERROR("Tuner%d: failed to lock mutex", int(tunerSel));
        return quensa_api_Fail;
    }
    // Takes over the mutex already locked above, so that every return below releases it.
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
        // Booked with a gain reduction of 0, because the IF gain plays no part here; grInUse is
        // set to match.
        bookGainUpdate(t, 0, reportValue);
        log(1, __func__, "Tuner%d: Dummy IFGR write: gRset->0x%X DCCALmode=%d DCCALspd=%d GrToggle->%d",
            int(t), ch.gRset, ch.dcCalMode, ch.dcCalSpeedUp, int(expectedGrToggle.load()));
        ch.grInUse = 0;
        // An AGC request passes the check above with any state, so the table index is limited here
        // to the last HDR state, 21.
        const int32_t state = std::min<int32_t>(gain.LNAstate, 21);
        if (!agcOn) {
            gain.LNAstate = static_cast<uint8_t>(state);
        }
        const int32_t L = tolvan_LnaMapEntry(hwVersion, tolvan_LnaMapHdrRow, state).lnaGr;
        gpio.fA = SetBit(gpio.fA, 5, true);
        // Up to 24 the attenuator does all the work with bit 0 of fA set. Clearing the bit stands
        // for the first 24 or 25 dB: L = 25 is step 0, and L = 30 is step (30 - 24) / 3 = 2.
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
        // With no IF reduction in use the total is the LNA part alone, so reportGain finds the
        // difference between total and IF to be L.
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
        // The highest LNA state depends on model, band, frequency, tuner and antenna port, hence
        // the query filled in above.
        const uint32_t maxLna = tolvan_MaxLnaState(q, tolvan_LnaCheck::SetGr);
        // On TolvanE, addressing both tuners in band type 0 with tuner1AmPortSel at 1 is refused
        // whatever the gain values are.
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
    // Nothing has been sent or changed in the channel up to here, so the caller can repeat the
    // request once the earlier update is confirmed.
    if (gainSlotsFull()) {
        log(2, __func__, "Tuner%d: previous gain update not received (or timed out)", int(t));
        TOLVAN_LAST_ERROR("Tuner%d: previous gain update not received (or timed out)", int(t));
        return quensa_api_GainUpdateError;
    }
    log(1, __func__, "Tuner%d: in: %d %d %d", int(t), gain.gRdB, int(gain.LNAstate), int(gain.minGr));
    // std::clamp needs its lower bound not to exceed the upper one, hence the min with 59. With
    // minGr 20, a request for 12 becomes 20 and one for 70 becomes 59.
    const int32_t G = std::clamp(gain.gRdB, static_cast<int32_t>(std::min<uint32_t>(gain.minGr, 59)), 59);
    const int32_t lnaLimit = hwVersion == quensa_api_Hw_TolvanD  ? 8
                             : tolvan_IsTolvanFFamily(hwVersion) ? 27
                                                                 : 9;
    const int32_t state = std::min<int32_t>(gain.LNAstate, lnaLimit);
    gain.gRdB = G;
    // While the AGC is enabled the limited state is used for this update only and the stored
    // LNAstate is left alone; reportGain treats the client's copy the same way.
    if (!agcOn) {
        gain.LNAstate = static_cast<uint8_t>(state);
    }
    const int32_t row = lnaMapRow(t, ch);
    const tolvan_LnaMapEntryT entry = tolvan_LnaMapEntry(hwVersion, row, state);
    const int32_t L = entry.lnaGr;
    const int32_t M = entry.mixerCode;
    // G is at most 59 and fits in bits 0-5, which leaves bits 6-7 and 9 for the mixer and bit 8
    // for the LNA.
    int32_t gRset = G | (entry.lnaCode != 0 ? 0x100 : 0);
    // Each branch below sets only one of these two, and both count in totalGr, so a value left
    // from another band would be added to the sum.
    ch.mixerGr = 0;
    ch.mixerFlag = 0;
    if (ch.rf.bandType == 0 || ch.rf.bandType == 3) {
        if (amPortInUse(t, ch)) {
            // With the AM port the mixer has steps of 6 dB in bits 6-7: M = 12 gives 0x80. Without
            // it, any non-zero M selects the full setting 0xC0, which counts as 24 dB.
            gRset |= M == 6 ? 0x40 : M == 12 ? 0x80 : M == 18 ? 0xC0 : 0;
            ch.mixerGr = M;
        } else if (M != 0) {
            gRset |= 0xC0;
            ch.mixerGr = 24;
        }
    } else {
        // In the other bands the mixer reduction is a single on/off bit; how much it counts comes
        // from the band's mixerWeight.
        gRset |= (M != 0 ? 0x200 : 0);
        ch.mixerFlag = M != 0 ? 1 : 0;
    }
    ch.lnaFlag = entry.lnaCode != 0 ? 1 : 0;
    // Must be stored before writeGainWord, which builds the register word from it. The HDR path
    // later sends this same value again.
    ch.gRset = gRset;
    if (const uint32_t r = writeGainWord(t, ch); r != 0) {
        return r;
    }
    if (const uint32_t r = setGrGpio(t, ch, L); r != 0) {
        return r;
    }
    // On TolvanD's row 3, L selects the attenuator setting but is not the reduction to count. The
    // lines were set with L above; from here on 15 counts as 11, 21 as 10 and 10 as 14.
    int32_t lPrime = L;
    if (hwVersion == quensa_api_Hw_TolvanD && row == 3) {
        lPrime = L == 15 ? 11 : L == 21 ? 10 : L == 10 ? 14 : L;
    }
    // The LNA flag is worth 19 dB, and at most one of the two mixer terms is non-zero. L = 24, G =
    // 40 with the LNA flag set and no mixer reduction give 24 + 40 + 19 = 83.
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

// Works out the gain now in effect, copies it to the client's parameters and raises the gain
// event. It relies on grInUse and totalGr, so setGr calls it after both are set.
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
    // The notch bit sits in a different byte on each model, and on TolvanE also depends on the
    // tuner. It is read from the gpio images, so no bus access is needed; models without a case
    // here and outside the TolvanF family report false.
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
    // A failure is only logged: the client's copy and the event still go out, with whatever
    // gainReport holds by then.
    if (GetCurrentGainVals(ch.gainIndex, q, ch.params.gain.gainReport, logger) != 0) {
        log(3, "GetCurrentGainVals", "Tuner%d: GetCurrentGainVals() Error 0x%08X", int(tunerSel), 1u);
    }
    // Without client parameters for this tuner only the event is sent.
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
    // The event fields are unsigned, so negative values are raised to 0 before the cast. A total
    // of 83 with 40 in use is reported as 40 and 43.
    params.gainParams.gRdB = static_cast<uint32_t>(std::max(ch.grInUse, 0));
    params.gainParams.lnaReductionDb =
        static_cast<uint32_t>(std::max(ch.totalGr - std::max(ch.grInUse, 0), 0));
    params.gainParams.gainDb = ch.params.gain.gainReport.current;
    eventRequest(quensa_api_Event_Gain, tunerSel, params);
}

// Only checks minGr, the lower bound setGr applies to gRdB, and changes nothing. The valid values
// are 0 and 20, and while the AGC is enabled only 20 passes.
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
    // The limits also keep the values within their register fields: dcCal has three bits, speedUp
    // one, and trackTime six, directly below refreshRateTime.
    const Check checks[] = {{"Tuner%d: dcCal out of range[%d:%d] %d", dc.dcCal, 5},
                            {"Tuner%d: speedUp out of range[%d:%d] %d", dc.speedUp, 1},
                            {"Tuner%d: trackTime out of range[%d:%d] %d", dc.trackTime, 63},
                            {"Tuner%d: refreshRateTime out of range[%d:%d] %d", dc.refreshRateTime, 4095}};
    // All four values are checked before any is stored, so a refused call leaves the channel as it
    // was.
    for (const Check& c : checks) {
        // Negative values are as far out of range as values above the maximum.
        if (c.value < 0 || c.value > c.max) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            // The format comes from the table, which the compiler cannot check; each entry must
            // take the tuner, minimum, maximum and value as four ints in this order.
            log(3, __func__, c.format, int(tunerSel), 0, c.max, c.value);
            TOLVAN_LAST_ERROR(c.format, int(tunerSel), 0, c.max, c.value);
#pragma GCC diagnostic pop
            return quensa_api_OutOfRange;
        }
    }
    // These two belong to the gain word and go out with the next writeGainWord, whereas the two
    // times below are written at once.
    ch.dcCalMode = dc.dcCal;
    ch.dcCalSpeedUp = dc.speedUp;
    log(1, __func__, "Tuner%d: DCCAL: mode->%d speedup->%d (applied at next gain update)", int(tunerSel),
        dc.dcCal, dc.speedUp);
    log(1, __func__, "Tuner%d: DCTRACK_TIM->%d DCREFRESHRATE_TIM->%d", int(tunerSel), dc.trackTime,
        dc.refreshRateTime);
    uint32_t r = TunerSelect(tunerSel);
    if (r == 0) {
        // trackTime starts at bit 4 and refreshRateTime at bit 10: 1 and 2 give 0x200816. The low
        // digit 6 sets this word apart from the gain word, which goes to the same register with a
        // 1 there.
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
