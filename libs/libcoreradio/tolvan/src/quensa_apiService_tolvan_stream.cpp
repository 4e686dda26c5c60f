// The stream thread: reads blocks of packets, notes the confirmations they carry, runs the
// service DSP and hands each block to the clients' data rings; with the pause handshake, the
// hand-over of the commands' settings between blocks, the power and overload reporting and the
// removal notice.
#include <cmath>
#include <cstring>
#include <memory>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_agc.h"
#include "tolvan/src/quensa_apiService_tolvan_dcoffset.h"
#include "tolvan/src/quensa_apiService_tolvan_decimate.h"
#include "tolvan/src/quensa_apiService_tolvan_downconvert.h"

namespace {

// The same 10 ms step serves both sides of the pause handshake: StreamPause polls for the
// acknowledgement with it, and the idle stream loop sleeps for it between looks at pauseRequest.
constexpr uint32_t kPausePollMs = 10;
constexpr uint32_t kSlotWaitMs = 10;
// With both rings full, each round waits 10 ms on the master and 10 ms on the slave, so ten rounds
// take about 200 ms; with the master ring alone they take about 100 ms.
constexpr int kSlotRounds = 10;
// How long a command waits for the stream thread to take its settings over: longer than any one
// block can take (a full ring's slot waits, a read, a gain request's lock wait).
constexpr auto kHandOverLimit = std::chrono::seconds(5);
constexpr auto kHandOverSlice = std::chrono::milliseconds(10);
// The 2 dB between the two limits is hysteresis: with overload messages on, a level of -15 dB
// neither starts an overload nor, by itself, ends one.
constexpr double kOverDb = -14.0;
constexpr double kUnderDb = -16.0;

// What one tuner carries from block to block inside the stream thread. The reset flags stay set
// until the processing step that uses them has run, whereas params is cleared before each block is
// read. A lastLna of -1 matches no LNA state from 0 up, so the first gain change seen also counts
// as an LNA change.
struct TunerRun {
    bool dcReset = false;
    bool iqReset = true;
    int32_t lastLna = -1;
    bool clearAgcPending = false;
    uint32_t reportCount = 0;
    quensa_api_StreamCbParamsT params{};
};

// The slot at the write index belongs to the stream thread only after it has taken one count of
// the ring's freeSem; deliver moves the index on.
quensa_api_DataSlotT* SlotAt(quensa_apiService_tolvan_ring* ring) {
    return reinterpret_cast<quensa_api_DataSlotT*>(ring->slots) + ring->writeIndex;
}

}  // namespace

void* quensa_apiService_tolvan::streamEntry(void* self) {
    static_cast<quensa_apiService_tolvan*>(self)->streamThread();
    return nullptr;
}

// Publishes the commands' settings as one numbered snapshot and, with wait set, blocks until the
// stream thread has taken that number or a later one. A waiting caller must hold grMtx: it is
// released during the wait and held again on return, so state guarded by it may have changed
// meanwhile.
void quensa_apiService_tolvan::handOverSettings(bool wait) {
    uint64_t handed = 0;
    {
        std::lock_guard lock(_settingsMtx);
        quensa_apiService_tolvan_blockSettings& next = _pendingSettings;
        for (quensa_apiService_tolvan_channel* ch : {&chanA, &chanB}) {
            quensa_apiService_tolvan_blockSettings::Tuner& t = next.tuners[ch == &chanB ? 1 : 0];
            t.params = ch->params;
            t.hdr = ch->rf.hdr;
            // Resets asked for since the stream thread last took the settings still stand.
            const uint32_t resets = t.dsp.resets | ch->dspSettings.resets;
            // This assignment overwrites the pending reset bits too, which is why the union is
            // computed before it and written back after it. Pending bits 0x1 and new bits 0x4
            // leave 0x5.
            t.dsp = ch->dspSettings;
            t.dsp.resets = resets;
            ch->dspSettings.resets = 0;
        }
        next.fs = fsRecord;
        next.tuner = tuner;
        next.slaveTuner = slaveTuner;
        next.slaveInitialised = slaveInitialised;
        next.overloadMessage = internalParams.overloadMessage;
        // The request is sticky: a second hand-over before the stream thread has taken the first
        // must not cancel the decimator reset the first one asked for.
        next.resetDecimators = next.resetDecimators || decimatorReset;
        decimatorReset = false;
        handed = ++_settingsHanded;
        _settingsHandedSeq.store(handed, std::memory_order_release);
    }
    // With no stream thread to take them, the caller applies the settings itself. takeSettings
    // locks _settingsMtx, so the scope above has to end first.
    if (_streamThread == nullptr || shutDown != 0) {
        takeSettings();
        return;
    }
    if (!wait) {
        return;
    }
    // The stream thread may be waiting for grMtx in a gain request of its own: let it finish its
    // block (as Stop does).
    grMtx.unlock();
    const auto deadline = std::chrono::steady_clock::now() + kHandOverLimit;
    bool taken = false;
    {
        std::unique_lock lock(_settingsMtx);
        // The comparison is "at least", because another command may hand over while this one
        // waits: if this is number 7 and the thread takes number 8, the newer snapshot has
        // replaced this one and the wait is over.
        while (!(taken = _settingsTakenSeq.load() >= handed) && std::chrono::steady_clock::now() < deadline) {
            // Slices against the system clock, for the thread sanitizer (see tolvan_TryLockFor).
            _settingsTaken.wait_until(lock, std::chrono::system_clock::now() + kHandOverSlice);
        }
    }
    grMtx.lock();
    // A timeout loses nothing: the snapshot stays pending and the next takeSettings picks it up.
    if (!taken) {
        log(2, __func__, "Stream thread has not taken the new settings yet");
    }
}

// Moves the pending snapshot into the stream thread's own block settings and DSP state. It runs
// between blocks, or on the command's thread when no stream thread runs, so one block is processed
// with one consistent set of values.
void quensa_apiService_tolvan::takeSettings() {
    using Settings = quensa_apiService_tolvan_dspSettings;
    // Comparing the two sequence numbers lets the loop skip the mutex for blocks with no new
    // settings.
    if (_settingsHandedSeq.load(std::memory_order_acquire) == _settingsTakenSeq.load()) {
        return;
    }
    std::lock_guard lock(_settingsMtx);
    quensa_apiService_tolvan_blockSettings& next = _pendingSettings;
    for (quensa_apiService_tolvan_channel* ch : {&chanA, &chanB}) {
        quensa_apiService_tolvan_blockSettings::Tuner& from = next.tuners[ch == &chanB ? 1 : 0];
        quensa_apiService_tolvan_blockSettings::Tuner& to = blockTuner(*ch);
        // The DSP state is updated while from still holds its reset bits; they are cleared at the
        // end of this loop body so that the next hand-over does not repeat them.
        applyDspSettings(*ch, from.dsp);
        // The AGC's reconfiguration is the stream loop's own step: it stays asked for until done.
        const uint32_t unconsumed = to.dsp.resets & Settings::kAgcReconfigure;
        to = from;
        to.dsp.resets = (from.dsp.resets & Settings::kAgcReconfigure) | unconsumed;
        from.dsp.resets = 0;
    }
    blockSettings.fs = next.fs;
    blockSettings.tuner = next.tuner;
    blockSettings.slaveTuner = next.slaveTuner;
    blockSettings.slaveInitialised = next.slaveInitialised;
    blockSettings.overloadMessage = next.overloadMessage;
    // Decimators are configured after both tuners' block parameters have been copied, so they get
    // the new factors and not the previous ones.
    if (next.resetDecimators) {
        next.resetDecimators = false;
        for (quensa_apiService_tolvan_channel* ch : {&chanA, &chanB}) {
            const quensa_api_DecimationT& d = blockTuner(*ch).params.decimation;
            tolvan_ConfigureDecimator(ch->dsp.decimate, d.on, d.decimationFactor, d.wideBandSignal);
        }
        log(1, "streamThread", "decimate config changed - active packets = %d",
            blockSettings.fs.NumActivePackets);
    }
    // _settingsHanded is read under the mutex, so it is the number of the newest snapshot and
    // covers earlier ones that were overwritten. Storing and notifying under the same mutex keeps
    // a waiter from missing the change between its check and its wait.
    _settingsTakenSeq.store(_settingsHanded);
    _settingsTaken.notify_all();
}

// Applies one tuner's DSP settings, wiping state first and laying the configuration over it
// afterwards; in the other order kResetAll would erase the configuration just set.
void quensa_apiService_tolvan::applyDspSettings(quensa_apiService_tolvan_channel& ch,
                                                const quensa_apiService_tolvan_dspSettings& s) {
    using Settings = quensa_apiService_tolvan_dspSettings;
    tolvan_ChannelStateT& dsp = ch.dsp;
    if ((s.resets & Settings::kResetAll) != 0) {
        dsp.downConvert = tolvan_DownConvertStateT{};
        dsp.dc = tolvan_DcStateT{};
        dsp.iq = tolvan_IqStateT{};
        dsp.decimate = tolvan_DecimateStateT{};
        // The AGC state is reset field by field, not replaced, so its filter and accumulator
        // survive unless kAgcOff is set too. AGCcoeff is overwritten from the settings below,
        // while agcLoopCoeff keeps 0.29 unless kAgcLoopCoeff is also set.
        dsp.agc.agcLastLna = -1;
        dsp.agc.agcLastGr = -1;
        dsp.agc.agcHold = 20;
        dsp.agc.AGCcoeff = 0.29;
        dsp.agc.agcLoopCoeff = 0.29;
    }
    // The cast assigns just the configuration base of the down-converter state, so the running
    // state in the derived part carries on across a settings change.
    static_cast<tolvan_DownConvertConfigT&>(dsp.downConvert) = s.downConvert;
    dsp.dc.DCenable = s.dcEnable;
    dsp.iq.IQenable = s.iqEnable;
    // kResetDc implies the coefficient reset; kResetDcCoeff alone leaves the counter and the
    // tracking value running.
    if ((s.resets & (Settings::kResetDcCoeff | Settings::kResetDc)) != 0) {
        dsp.dc.dcCoeff = 0.0015;
    }
    if ((s.resets & Settings::kResetDc) != 0) {
        dsp.dc.dcCounter = 0;
        dsp.dc.dcTracking = 0;
    }
    if ((s.resets & Settings::kResetIq) != 0) {
        tolvan_ResetIqState(dsp.iq);
    }
    dsp.agc.mode = s.agcMode;
    dsp.agc.SetPoint_dBfs = s.agcSetPoint;
    dsp.agc.AGCcoeff = s.agcCoeff;
    if ((s.resets & Settings::kAgcOff) != 0) {
        dsp.agc.agcFilt = 0.0;
        dsp.agc.agcAcc = 0.0;
    }
    if ((s.resets & Settings::kAgcLoopCoeff) != 0) {
        dsp.agc.agcLoopCoeff = dsp.agc.AGCcoeff;
    }
}

// Gain request from the stream thread. The AGC works on the block's copy of the gain, so that
// value is put into the channel's parameters before setGr, and the outcome goes back to both the
// block's and the pending copy. The locks are taken in the order grMtx, then _settingsMtx, as in
// handOverSettings; reversing it could deadlock. After one second without grMtx the request fails
// and changes no gain.
uint32_t quensa_apiService_tolvan::streamSetGr(quensa_api_TunerSelectT tunerSel, int32_t fromAgc,
                                               int32_t reportValue) {
    if (!tolvan_TryLockFor(grMtx, std::chrono::milliseconds(1000))) {
        log(3, "setGr", "Tuner%d: failed to lock mutex", int(tunerSel));
        quensa_api_SetLastError(&lastError, __FILE__, "setGr", __LINE__, "Tuner%d: failed to lock mutex",
                                int(tunerSel));
        return quensa_api_Fail;
    }
    std::lock_guard held(grMtx, std::adopt_lock);
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    quensa_api_GainT& own = blockTuner(ch).params.gain;
    ch.params.gain.gRdB = own.gRdB;
    const uint32_t r = setGr(tunerSel, fromAgc, reportValue);
    own = ch.params.gain;
    // Settings handed over but not yet taken must not take the stream's gain back.
    std::lock_guard lock(_settingsMtx);
    _pendingSettings.tuners[&ch == &chanB ? 1 : 0].params.gain = ch.params.gain;
    return r;
}

// On return with a running thread, no block is being read or processed: the acknowledgement is
// given at the top of the stream loop. The wait also ends when there is no stream thread or
// shutdown has begun, since nobody would answer then.
void quensa_apiService_tolvan::StreamPause() {
    pauseRequest = 1;
    while (pauseAck == 0 && _streamThread != nullptr && shutDown == 0) {
        quensa_Sleep(kPausePollMs);
    }
    runState = 4;
}

void quensa_apiService_tolvan::StreamUnpause() {
    // The stream loop idles on a read error just as on a pause request, so both have to be zero
    // before reading resumes.
    readError = 0;
    pauseAck = 0;
    pauseRequest = 0;
    runState = 5;
}

void quensa_apiService_tolvan::devRemovedCallback(int code) {
    // Code 0 alone counts as a removal. The slave's tuner gets an event of its own, so each client
    // learns of it under its own tuner.
    if (code != 0) {
        return;
    }
    const quensa_api_EventParamsT none{};
    eventRequest(quensa_api_Event_Removed, tuner, none);
    if (slavePresent != 0 && slaveTuner != 0) {
        eventRequest(quensa_api_Event_Removed, slaveTuner, none);
    }
}

// Returns the block's mean power in dB relative to full scale and drives the overload events from
// it. An overload is reported only when the AGC cannot cure it: in HDR mode, with the AGC off, or
// with the gain reduction already at tolvan_MaxGr.
double quensa_apiService_tolvan::PowerEstimation(uint32_t tunerSel, quensa_apiService_tolvan_channel& st,
                                                 const int16_t* i, const int16_t* q, uint32_t count) {
    const quensa_apiService_tolvan_blockSettings::Tuner& settings = blockTuner(st);
    double sum = 0.0;
    const bool ionly = st.dsp.downConvert.Lif != 0 || q == nullptr;
    for (uint32_t k = 0; k < count; ++k) {
        const double a = i[k];
        sum += a * a;
        if (!ionly) {
            const double b = q[k];
            sum += b * b;
        }
    }
    const double mean = count == 0 ? 0.0 : sum * std::ldexp(1.0, -30) / count;
    // The negated test also catches NaN and keeps zero away from log10. A silent or empty block
    // returns here without touching the overload counters.
    if (!(mean > 0.0)) {
        return -200.0;
    }
    const double level = 10.0 * std::log10(mean);
    const double pow_dB = level < 0.0 ? level - 0.5 : level + 0.5;

    const bool hdr = settings.hdr != 0;
    const bool agcOn = settings.params.agc.enable != 0;
    const bool room = !hdr && agcOn && settings.params.gain.gRdB < tolvan_MaxGr;
    const auto post = [&](uint32_t state) {
        quensa_api_EventParamsT p{};
        p.powerOverloadParams.overloadState = state;
        eventRequest(quensa_api_Event_Overload, tunerSel, p);
    };
    const auto detect = [&] {
        // The counter holds the earlier overloaded blocks, so the event goes out on the sixth
        // call. Later calls push it past 5 and do not post again until correct() has set it back
        // to 0.
        if (st.overloadCount++ == 5) {
            if (!hdr && agcOn) {
                log(1, "PowerEstimation", "Tuner%d: *** ADC OVERLOAD DETECTED *** pow_dB=%.2f, gRdB=%d",
                    int(tunerSel), pow_dB, settings.params.gain.gRdB);
            } else {
                log(1, "PowerEstimation", "Tuner%d: *** ADC OVERLOAD DETECTED *** pow_dB=%.2f", int(tunerSel),
                    pow_dB);
            }
            post(0);
            return true;
        }
        return false;
    };
    const auto correct = [&] {
        // A count of 0 to 4 is a short burst: it is forgotten without an event.
        if (st.overloadCount <= 4) {
            st.overloadCount = 0;
            return false;
        }
        if (!hdr && agcOn) {
            log(1, "PowerEstimation", "Tuner%d: *** ADC OVERLOAD CORRECTED *** pow_dB=%.2f, gRdB=%d",
                int(tunerSel), pow_dB, settings.params.gain.gRdB);
        } else {
            log(1, "PowerEstimation", "Tuner%d: *** ADC OVERLOAD CORRECTED *** pow_dB=%.2f", int(tunerSel),
                pow_dB);
        }
        post(1);
        st.overloadCount = 0;
        return true;
    };
    const bool flagClear = blockSettings.overloadMessage == 0;
    if (flagClear) {
        if (st.overloadReported != 0 || st.correctedReported != 0) {
            // With overload messages off, the last report is repeated and no new detection runs
            // while either flag is set. For a reReportPeriod of 10, ten calls pass and the
            // eleventh posts again; an overload takes precedence over a correction.
            if (st.reReportCount++ >= st.reReportPeriod) {
                st.reReportCount = 0;
                post(st.overloadReported != 0 ? 0 : 1);
            }
            return pow_dB;
        }
        st.reReportCount = 0;
        bool detected = false;
        bool corrected = false;
        if (pow_dB > kOverDb) {
            if (!hdr && room) {
                corrected = correct();
            } else {
                detected = detect();
            }
        } else if (pow_dB < kUnderDb || hdr || room) {
            corrected = correct();
        }
        if (detected) {
            st.overloadReported = 1;
        }
        if (corrected) {
            st.correctedReported = 1;
        }
        return pow_dB;
    }
    bool detected = false;
    bool corrected = false;
    // Here overloadReported selects the limit that applies: above -14 dB to enter an overload,
    // below -16 dB to leave it. While there is room to reduce gain, a strong signal is left to the
    // AGC and clears the count instead of raising it.
    if (st.overloadReported == 0 && pow_dB > kOverDb) {
        if (!hdr && room) {
            corrected = correct();
        } else {
            detected = detect();
        }
    } else if (st.overloadReported != 0 && pow_dB < kUnderDb) {
        corrected = correct();
    } else if (hdr || room) {
        corrected = correct();
    }
    if (detected) {
        st.overloadReported = 1;
        st.correctedReported = 0;
    }
    if (corrected) {
        st.overloadReported = 0;
        st.correctedReported = 1;
    }
    return pow_dB;
}

// Each turn takes the settings, answers a pause, claims ring slots, reads a block straight into
// them, runs the DSP in place and delivers. The samples are not copied between slots, so which
// buffer a packet is read into decides who receives it. The loop ends on shutDown, which is also
// checked between packets.
void quensa_apiService_tolvan::streamThread() {
    log(1, "streamThread", "Entry");
    // The blocks nobody has a slot for are still read and processed, here.
    auto localMaster = std::make_unique<quensa_api_DataSlotT>();
    auto localSlave = std::make_unique<quensa_api_DataSlotT>();
    // The AGC works on the block's own gain settings; its requests go through streamSetGr.
    struct StreamGain : tolvan_GainProgrammer {
        quensa_apiService_tolvan* rx = nullptr;
        uint32_t setGr(quensa_api_TunerSelectT t, int32_t fromAgc, int32_t reportValue) override {
            return rx->streamSetGr(t, fromAgc, reportValue);
        }
    } gainProgrammer;
    gainProgrammer.rx = this;
    tolvan_DspServiceT dsp;
    dsp.tunerA = &chanA.dsp;
    dsp.tunerB = &chanB.dsp;
    dsp.gainProgrammer = &gainProgrammer;
    dsp.log = logger;
    dsp.lastError = &lastError;
    // These pointers stay valid for the thread's life because takeSettings assigns into the block
    // settings in place and the resets leave the gain pointer alone.
    chanA.dsp.gain = &blockTuner(chanA).params.gain;
    chanB.dsp.gain = &blockTuner(chanB).params.gain;
    const quensa_apiService_tolvan_blockSettings& bs = blockSettings;

    // Marks the next block as a fresh start: it resets the filters, suppresses the sample gap
    // check and sets the slot's reset flag for the client. It is set again after a pause and after
    // an incomplete block.
    bool first = true;
    double lastFs = 0.0;
    uint32_t reportInterval = 0;
    uint64_t n = 0;
    uint32_t expectedSample = 0;
    TunerRun runs[3];  // master, tuner B of the dual mode, slave
    int32_t hdrBw = 0, hdr = 0, frf = 0;

    while (shutDown == 0) {
        // Between two blocks: the commands' settings as last handed over hold for the whole of
        // the next one.
        takeSettings();
        if (pauseRequest != 0 || readError != 0) {
            pauseAck = 1;
            quensa_Sleep(kPausePollMs);
            first = true;
            continue;
        }
        const bool dual = hwVersion == quensa_api_Hw_TolvanE &&
                          tolvanEMode == quensa_api_TolvanEMode_TwoTuners && bs.tuner != 2;
        const bool slavePath = slavePresent != 0 && bs.slaveInitialised != 0 && bs.slaveTuner != 0;
        if (first) {
            log(1, "streamThread", "streamThread masterCh=%d slaveCh=%d", int(bs.tuner),
                int(slavePath ? bs.slaveTuner : 0));
        }
        pauseAck = 0;

        // Output slots.
        quensa_api_DataSlotT* mSlot = localMaster.get();
        quensa_api_DataSlotT* sSlot = localSlave.get();
        bool gotM = false, gotS = false;
        // A slot from either ring is enough to go on. When the master has a slot and the slave's
        // wait times out, the block goes to the master alone, and the other way round, so one slow
        // client does not hold up the other.
        for (int round = 0; round < kSlotRounds && !gotM && !gotS; ++round) {
            if (_masterData != nullptr && streamActive != 0 && masterHold == 0) {
                const int w = quensa_SharedSemaphoreWait(_masterData->freeSem, kSlotWaitMs);
                if (w == 0) {
                    mSlot = SlotAt(_masterData);
                    gotM = true;
                    stalled = 0;
                    if (!slavePath) {
                        break;
                    }
                } else if (w == 2) {
                    stalled = 1;
                } else {
                    log(3, "streamThread", "Master stream loop ERROR waiting on mStrmCbObj->cSem");
                    break;
                }
            }
            if (slavePath && _slaveData != nullptr) {
                const int w = quensa_SharedSemaphoreWait(_slaveData->freeSem, kSlotWaitMs);
                if (w == 0) {
                    sSlot = SlotAt(_slaveData);
                    gotS = true;
                    break;
                }
                if (w != 2) {
                    log(3, "streamThread", "Slave stream loop ERROR waiting on sStrmCbObj->cSem");
                    break;
                }
                if (gotM) {
                    break;
                }
            } else if (_masterData == nullptr) {
                // Nobody to wait for: the bounded wait would only slow the stream down.
                quensa_Sleep(kSlotWaitMs);
            }
        }
        if (!gotM && !gotS) {
            log(2, "streamThread", "streamThread discarding packet after %dms (m:%d s:%d)",
                kSlotRounds * int(kSlotWaitMs), 0, 0);
            ++discardedBlocks;
        }

        quensa_apiService_tolvan_channel& mst = bs.tuner == 2 ? chanB : chanA;
        quensa_apiService_tolvan_channel& sst = bs.slaveTuner == 2 ? chanB : chanA;
        int16_t* qTarget = slavePath ? sSlot->xiA : dual ? mSlot->xiB : mSlot->xqA;

        if (first) {
            hdrBw = mst.dsp.downConvert.hdrBw;
            hdr = mst.dsp.downConvert.hdr;
            frf = mst.dsp.downConvert.Frf;
        }
        const double fs = bs.fs.fsMHz * 1e6;
        const int32_t spp = bs.fs.samplesPerPacket;
        if (fs != lastFs && fs > 0.0) {
            // The number of packets in 60 seconds: 2 MS/s with 252 samples per packet gives
            // 476190.
            reportInterval = static_cast<uint32_t>(fs * 60.0 / spp);
            // The initial DC coefficient shrinks as the rate grows, so the time constant in
            // seconds stays the same: 0.0015 at 2 MS/s, 0.000375 at 8 MS/s. The capture period
            // grows in step, from 64 to 256.
            dsp.dcCoeffInit = 3000.0 / fs;
            log(1, "streamThread", "DCcoeff=%.6f adj_for_Fs=%.6f Fs=%.3f", 0.0015, 3000.0 / fs, fs);
            dsp.dcCapturePeriod = static_cast<int32_t>(64.0 * fs / 2000000.0);
            runs[0].dcReset = true;
            runs[1].dcReset = dual;
        }
        for (quensa_apiService_tolvan_channel* st :
             {&mst, dual ? &chanB : nullptr, slavePath ? &sst : nullptr}) {
            if (st == nullptr) {
                continue;
            }
            quensa_apiService_tolvan_blockSettings::Tuner& settings = blockTuner(*st);
            uint32_t& resets = settings.dsp.resets;
            if (fs == lastFs && (resets & quensa_apiService_tolvan_dspSettings::kAgcReconfigure) == 0) {
                continue;
            }
            // This is the place where the request is consumed; takeSettings keeps the bit alive
            // until then, even across several hand-overs.
            resets &= ~uint32_t(quensa_apiService_tolvan_dspSettings::kAgcReconfigure);
            tolvan_AgcStateT& agc = st->dsp.agc;
            const quensa_api_AgcT& a = settings.params.agc;
            if (a.enable == 4) {
                // Duration of one block in milliseconds: 252 samples in 4 packets at 2 MS/s last
                // 0.504 ms.
                const double blockMs = double(spp) * bs.fs.NumActivePackets / fs * 1000.0;
                tolvan_SetAgcParams(agc, blockMs, a.attackMs, a.decayMs, a.decayDelayMs, a.decayThresholdDb);
            } else if (a.enable != 0) {
                // AGCcoeff refers to 2 MS/s and 252 samples per packet. At 8 MS/s, 0.29 becomes
                // 0.0725. Starting from AGCcoeff and not from the previous loop value keeps
                // repeated reconfigurations from compounding.
                agc.agcLoopCoeff = agc.AGCcoeff * 2000000.0 / fs;
                agc.agcLoopCoeff = agc.agcLoopCoeff * spp / 252.0;
            }
        }
        lastFs = fs;

        // Read the block.
        const int32_t packets = bs.fs.NumActivePackets;
        dsp.numActivePackets = packets;
        for (TunerRun& r : runs) {
            r.params = quensa_api_StreamCbParamsT{};
        }
        bool unread = false;
        for (int32_t k = 0; k < packets && shutDown == 0; ++k) {
            const uint32_t r = ReadPacket(mSlot->xiA + k * spp, qTarget + k * spp, mst);
            if (r != 0) {
                // The error is kept for the top of the loop, which then idles until StreamUnpause
                // clears it.
                readError = r;
                unread = true;
                break;
            }
            // The change masks hold one bit per packet, so a change in packet 3 sets 0x8. From
            // packet 32 on the bits are reused.
            const uint32_t bit = 1u << (k % 32);
            const auto note = [&](quensa_apiService_tolvan_channel& st, TunerRun& run, bool trackLna) {
                if (st.stream.grChanged != 0) {
                    // The client is told of a gain change only when agcUserUpdate is set, but the
                    // DC correction restarts in either case because the offset moves with the
                    // gain.
                    if (st.agcUserUpdate != 0) {
                        run.params.grChanged |= bit;
                    }
                    run.dcReset = true;
                    if (st.dsp.agc.agcPending != 0) {
                        // The pending mark is cleared after this block has been processed, not
                        // here, so the AGC does not act on a block that contains samples from
                        // before the gain change.
                        run.clearAgcPending = true;
                    }
                    const int32_t lna = blockTuner(st).params.gain.LNAstate;
                    if (trackLna && lna != run.lastLna) {
                        run.lastLna = lna;
                        if (st.dsp.downConvert.Lif == 0) {
                            run.iqReset = true;
                        }
                    }
                }
                if (st.stream.rfChanged != 0) {
                    run.params.rfChanged |= bit;
                }
            };
            note(mst, runs[0], true);
            if (mst.stream.fsChanged != 0) {
                runs[0].params.fsChanged |= bit;
            }
            // The exchange reads and clears the request in one step, so a forced notice goes out
            // once and one raised at the same moment is not lost.
            if (forceFsChanged.exchange(0) != 0) {
                log(1, "streamThread", "master fsChanged forced");
                runs[0].params.fsChanged |= bit;
            }
            if (dual) {
                note(chanB, runs[1], true);
            }
            if (slavePath) {
                note(sst, runs[2], false);
                runs[2].params.fsChanged = runs[0].params.fsChanged;
            }
            const uint32_t sample = mst.stream.firstSample;
            // The difference is unsigned and stays right when the counter wraps. Expecting 1008
            // and getting 1260 logs a gap of 0xfc, or 252 samples. A gap is only logged; the block
            // still goes out.
            if (!first && k >= 0 && sample != expectedSample) {
                log(1, "streamThread", "Gap=0x%x e=0x%x a=0x%x", sample - expectedSample, expectedSample,
                    sample);
            }
            expectedSample = sample + static_cast<uint32_t>(spp);
            ++n;
            ++runs[0].reportCount;
            if (k == 0) {
                for (TunerRun& run : runs) {
                    run.params.firstSample = sample;
                }
            }
        }
        if (unread || shutDown != 0) {
            // A block with a packet missing would go out with the previous block's samples in it:
            // give the slots back unused and start the next delivered block afresh.
            if (gotM) {
                quensa_SharedSemaphoreRelease(_masterData->freeSem, 1, nullptr);
            }
            if (gotS) {
                quensa_SharedSemaphoreRelease(_slaveData->freeSem, 1, nullptr);
            }
            first = true;
            continue;
        }

        const uint32_t count = static_cast<uint32_t>(spp * packets);
        // Runs one tuner's samples through the chain in place. DC correction comes first so that
        // the offset does not count as power, and the level is measured at the full rate before
        // any filter can hide an overload. The I/Q correction runs last, on the reduced number of
        // samples.
        const auto process = [&](quensa_apiService_tolvan_channel& st, TunerRun& run,
                                 quensa_api_TunerSelectT sel, int16_t* i, int16_t* q, bool master, bool iq) {
            const quensa_apiService_tolvan_blockSettings::Tuner& settings = blockTuner(st);
            const bool lif = st.dsp.downConvert.Lif != 0;
            DCoffsetCorrection(dsp, sel, i, lif ? nullptr : q, count, run.dcReset || first ? 1u : 0u);
            run.dcReset = false;
            if (lif) {
                std::memset(q, 0, count * sizeof(int16_t));
            }
            if (master && settings.hdr != 0) {
                PowerEstimation(sel, st, i, q, count);
            } else if (settings.params.agc.enable == 0) {
                if (run.reportCount >= reportInterval) {
                    log(1, "streamThread", "M: %d: iDCoffset=%.9f qDCoffset=%.9f", int(n),
                        st.dsp.dc.iDCoffset, st.dsp.dc.qDCoffset);
                    if (settings.params.dcOffsetTuner.dcCal == 4) {
                        streamSetGr(sel, 1, 0);
                    }
                    run.reportCount = 0;
                }
                // With the AGC off the returned level is not needed; the call is made for its
                // overload events.
                PowerEstimation(sel, st, i, q, count);
            } else if (st.dsp.agc.agcPending == 0) {
                const double pow_dB = PowerEstimation(sel, st, i, q, count);
                if (settings.params.agc.enable == 4) {
                    AgcWithParams(dsp, sel, st.dsp, pow_dB);
                } else {
                    Agc(dsp, sel, st.dsp, pow_dB);
                }
                run.reportCount = 0;
            }
            uint32_t outCount = count;
            uint32_t firstSample = run.params.firstSample;
            const tolvan_DownConvertStateT& dc = st.dsp.downConvert;
            if (dc.Enable != 0) {
                uint32_t reset = first ? 1u : 0u;
                // A change of the HDR settings between blocks restarts the filters, since their
                // history belongs to the previous configuration.
                if (master && dc.hdr != 0 && (dc.hdrBw != hdrBw || dc.hdr != hdr || dc.Frf != frf)) {
                    reset = 1;
                    hdrBw = dc.hdrBw;
                    hdr = dc.hdr;
                    frf = dc.Frf;
                }
                DownConvert(dsp, st.dsp, i, q, count, reset);
                if (!(dc.adsbEn != 0 && dc.adsbMode != 0)) {
                    outCount = tolvan_DownConvertOutputCount(dc, count);
                    // The first sample number is reduced by the same factor as the data, so that
                    // it counts output samples. With an OutScale of 2, number 4032 becomes 1008.
                    if (dc.DecM == 3) {
                        firstSample /= 3;
                    } else {
                        firstSample >>= dc.OutScale;
                    }
                }
            }
            // Decimate returns 0 when it has reduced the block; otherwise the count and number
            // must stay as they are. A DecimateOutScale of 3 turns 1008 samples into 126.
            if (st.dsp.decimate.enable != 0 && Decimate(st.dsp, i, q, outCount, first ? 1u : 0u) == 0) {
                outCount >>= st.dsp.decimate.DecimateOutScale;
                firstSample >>= st.dsp.decimate.DecimateOutScale;
            }
            if (iq && !lif) {
                IQimbalanceCorrection(st.dsp, i, q, outCount, run.iqReset || first ? 1u : 0u);
                run.iqReset = false;
            }
            if (run.clearAgcPending) {
                st.dsp.agc.agcPending = 0;
                run.clearAgcPending = false;
            }
            run.params.firstSample = firstSample;
            run.params.sampleCount = outCount;
        };
        const auto selOf = [](uint32_t t) {
            return t == 2 ? quensa_api_Tuner_Second : quensa_api_Tuner_First;
        };
        process(mst, runs[0], selOf(bs.tuner), mSlot->xiA, mSlot->xqA, true, true);
        if (dual) {
            process(chanB, runs[1], quensa_api_Tuner_Second, mSlot->xiB, mSlot->xqB, false, true);
        }
        if (slavePath) {
            if (sst.dsp.downConvert.Lif == 0) {
                log(1, "streamThread", "Slave not in LIF mode!");
            } else {
                process(sst, runs[2], selOf(bs.slaveTuner), sSlot->xiA, sSlot->xqA, false, false);
            }
        }

        const auto deliver = [&](quensa_apiService_tolvan_ring* ring, quensa_api_DataSlotT* slot,
                                 const TunerRun& a, const TunerRun* b) {
            slot->paramsA = a.params;
            if (b != nullptr) {
                slot->paramsB = b->params;
            }
            slot->reset = first ? 1u : 0u;
            // The fence puts the samples and parameters ahead of the block number, and the
            // semaphore is released after both, so a reader that it wakes finds a complete slot.
            std::atomic_thread_fence(std::memory_order_release);
            slot->blockNumber = ++ring->blocks;
            quensa_SharedSemaphoreRelease(ring->filledSem, 1, nullptr);
            // The index moves only on delivery. A slot given back after a failed read is therefore
            // the one used next.
            ring->writeIndex = (ring->writeIndex + 1) % quensa_api_RingSlots;
        };
        if (gotM) {
            deliver(_masterData, mSlot, runs[0], dual ? &runs[1] : nullptr);
        }
        if (gotS) {
            deliver(_slaveData, sSlot, runs[2], nullptr);
        }
        // Cleared after both tuners and both rings are done, so that they all see the same
        // fresh-start mark for this block.
        first = false;
    }
    log(1, "streamThread", "Exit");
}
