// The receiver's commands: bring-up and teardown of the master and slave tuners, and the update
// dispatch that applies a client's changed parameters by their reason bits.
#include <cstring>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_limits.h"
#include "tolvan/src/quensa_apiService_tolvan_registers.h"

using namespace tolvan_registers;

namespace {

// Reason bit for applyGain, which updateSteps runs last. A client can set it, and steps whose
// change calls for the gain to be applied again OR it into the caller's reason word.
constexpr uint32_t kGain = 0x8000;
constexpr uint32_t kParkWords[] = {0x73000, 0x14001, 0x201982, 0x3, 0x4, 0x289C05, 0x200016};
// A slave waiting for the master's gain confirmation gives up after as long as ProgramGr does.
constexpr int kSlaveGainTries = 16;
// InitSlave sleeps this long between looks at grPending, so kSlaveGainTries of 16 bounds its wait
// at 16 x 25 = 400 ms of sleeping.
constexpr uint32_t kPollMs = 25;

// The codes passed here are 0 when a postponed slave start may be tried again, 1 and 2 for the
// slave attaching and detaching, and 3 and 4 for the slave initialised and uninitialised. Code 0
// goes to the slave's tuner, the others to the master's.
quensa_api_EventParamsT ModeEvent(uint32_t type) {
    quensa_api_EventParamsT p{};
    p.tolvanEModeParams.modeChange = type;
    return p;
}

}  // namespace

// Keeps the client's pointers, not copies of what they point to. Init, InitSlave, InternalUpdate
// and updateSteps read through them later, and some steps write back, so the client's blocks must
// stay valid as long as the service uses them. A null pointer is allowed and means that the
// service's own values stay as they are.
uint32_t quensa_apiService_tolvan::PostConstruct(quensa_api_DevParamsT* device,
                                                 quensa_api_RxChannelParamsT* chA,
                                                 quensa_api_RxChannelParamsT* chB,
                                                 quensa_api_InternalParamsT* internal) {
    clientDevice = device;
    clientChA = chA;
    clientChB = chB;
    clientInternal = internal;
    // The new thread receives this object and may run before quensa_ThreadCreate returns, so the
    // pointers and both flags have to be set first. The pause request keeps the stream parked
    // until Start lifts it.
    pauseRequest = 1;
    shutDown = 0;
    if (quensa_ThreadCreate(&_streamThread, &quensa_apiService_tolvan::streamEntry, this) != 0) {
        log(3, __func__, "Could not create thread streamThread");
        TOLVAN_LAST_ERROR("Could not create thread streamThread");
        return quensa_api_Fail;
    }
    // State 1 is uninitialised. Init sets 2 once the hardware is set up, Start sets 5 for
    // streaming, Stop sets 3, and Uninit goes back to 1. Other methods compare with < and >, so
    // the order of these numbers matters.
    runState = 1;
    return 0;
}

void quensa_apiService_tolvan::PreDestruct() {
    // A late command (one its client gave up waiting for) runs wholly before or after this, as
    // long as it ends within the command threads' own bound.
    const bool api = tolvan_TryLockFor(apiMtx, std::chrono::seconds(5));
    // Teardown goes on even if the lock is not obtained in time. The flag is kept so that the
    // mutex is unlocked at the end only if this call took it.
    if (!api) {
        log(3, __func__, "Failed to lock apiMtx");
    }
    if (runState > 1) {
        // Uninit may call Stop, which unlocks and relocks grMtx, so the mutex must be held on
        // entry. This also has to come before shutDown is set, because Stop needs a live stream
        // thread to park.
        std::lock_guard gr(grMtx);
        Uninit();
    }
    if (_streamThread != nullptr) {
        shutDown = 1;
        if (quensa_ThreadJoin(_streamThread, 0) != 0) {
            log(3, __func__, "strmHandler failed to exit");
        }
        _streamThread = nullptr;
    }
    if (api) {
        apiMtx.unlock();
    }
}

// Brings the stream up in a fixed order: bridge stream, receiver, toggle states, and only then the
// unpause. A bridge error returns before runState becomes 5, so the service does not count as
// streaming.
uint32_t quensa_apiService_tolvan::Start(uint32_t withToggles) {
    if (const uint32_t r = bridge_StreamInit(); r != 0) {
        log(3, __func__, "bridge_StreamInit() Error 0x%08X", r);
        TOLVAN_LAST_ERROR("bridge_StreamInit() Error 0x%08X", r);
        return quensa_api_HwError;
    }
    if (const uint32_t r = bridge_StartRx(); r != 0) {
        log(3, __func__, "bridge_StartRx() Error 0x%08X", r);
        TOLVAN_LAST_ERROR("bridge_StartRx() Error 0x%08X", r);
        return quensa_api_HwError;
    }
    // Init passes 0 here, while applySampleRate passes 1 when it restarts a stream that it
    // stopped. A failure is logged but does not keep the stream from resuming.
    if (withToggles != 0) {
        if (const uint32_t r = setToggleStates(); r != 0) {
            log(3, __func__, "setToggleStates() Error %d", int(r));
            TOLVAN_LAST_ERROR("setToggleStates() Error %d", int(r));
        }
    }
    StreamUnpause();
    runState = 5;
    return 0;
}

// The caller must hold grMtx, since it is released here and taken again before returning. Anything
// grMtx protects may therefore have changed across this call, and callers should not rely on
// values read before it.
void quensa_apiService_tolvan::Stop() {
    // The stream thread's AGC may be waiting for grMtx in setGr; it must finish its block to park.
    grMtx.unlock();
    StreamPause();
    grMtx.lock();
    if (deviceParams.mode != 0) {
        bridge_StreamUninit();
        bridge_StopRx();
        bridge_StreamFlush();
    } else {
        bridge_StopRx();
        bridge_StreamUninit();
    }
    runState = 3;
}

// Checks the client's settings, copies them, derives the channel state and gain tables, programs
// the hardware and starts the stream. An error before the hardware is set up leaves runState at 1,
// so the client can correct its settings and call again.
uint32_t quensa_apiService_tolvan::Init() {
    bothTuners = tuner == 3 ? 1 : 0;
    if (runState > 1) {
        log(3, __func__, "Tuner%d: not in uninitialised state", int(tuner));
        TOLVAN_LAST_ERROR("Not in uninitialised state");
        return quensa_api_AlreadyInitialised;
    }
    // The limit checks run on the client's own blocks before anything is copied, so a rejected
    // value does not reach deviceParams or the channels.
    const tolvan_LimitContext limits{hwVersion, tolvanEMode, logger, &lastError};
    if (clientDevice != nullptr) {
        if (const uint32_t r = checkDeviceParamLimits(limits, *clientDevice); r != 0) {
            log(3, __func__, "Tuner%d: checkDeviceParamLimits returns error %d", int(tuner), int(r));
            return r;
        }
    }
    // The tuner value is a bit mask: 1 is channel A, 2 is channel B and 3 is both. With 3, both
    // passes read clientChA. clientChB is looked at only when tuner is exactly 2.
    for (const uint32_t bit : {1u, 2u}) {
        quensa_api_RxChannelParamsT* client = bit == 2 && tuner == 2 ? clientChB : clientChA;
        if ((tuner & bit) != 0 && client != nullptr) {
            if (const uint32_t r = checkTunerParamLimits(limits, *client, tuner); r != 0) {
                log(3, __func__, "Tuner%d: checkDeviceParamLimits returns error %d", int(tuner), int(r));
                return r;
            }
        }
    }
    if (clientDevice != nullptr) {
        deviceParams = *clientDevice;
    }
    if (clientChA != nullptr) {
        chanA.params = *clientChA;
    }
    if (clientChB != nullptr) {
        chanB.params = *clientChB;
    }
    if (clientInternal != nullptr) {
        // Only the first 20 bytes are taken, here and in InternalUpdate. The slaveStop flag is
        // read through clientInternal itself at the moment it is needed, so a late change by the
        // client still counts.
        std::memcpy(&internalParams, clientInternal, 20);
    }
    if (const uint32_t r = initState(tuner, 1); r != 0) {
        log(3, __func__, "Tuner%d: initState returned error %d", int(tuner), int(r));
        return r;
    }
    // The call above is made with the combined selection, so channel B gets its own pass here. The
    // second argument is 0, the same value InitSlave passes for a slave.
    if (tuner == 3) {
        initState(2, 0);
    }
    for (quensa_apiService_tolvan_channel* c : {&chanA, &chanB}) {
        c->overloadCount = 0;
        c->overloadReported = 0;
        c->correctedReported = 0;
        c->reReportCount = 0;
        c->reReportPeriod = 1000;
    }
    // A hardware version without a gain mapping table is only logged. Initialisation carries on.
    if (CreateGainMappingTable(tuner) == 0) {
        log(3, __func__, "Tuner%d: gain mapping table not supported for hwVersion %d", int(tuner), hwVersion);
    }
    if (tuner == 3 && CreateGainMappingTable(2) == 0) {
        log(3, __func__, "Tuner%d: gain mapping table not supported for hwVersion %d", 3, hwVersion);
    }
    // In two-tuner mode on this hardware, channel B mirrors channel A. The copy has to come after
    // initState, which fills in A's derived values, and before initHw, which programs the tuners.
    // The client's B block is overwritten too, so that its next Update does not bring back older
    // settings.
    if (tolvanEMode == quensa_api_TolvanEMode_TwoTuners && hwVersion == quensa_api_Hw_TolvanE) {
        chanB.params = chanA.params;
        chanB.rf = chanA.rf;
        chanB.lo = chanA.lo;
        chanB.nonDefaultLo = chanA.nonDefaultLo;
        chanB.lowIfHz = chanA.lowIfHz;
        chanB.tunerIfHz = chanA.tunerIfHz;
        chanB.packetCount = chanA.packetCount;
        chanB.gainIndex = chanA.gainIndex;
        if (clientChA != nullptr && clientChB != nullptr && clientChB != clientChA) {
            *clientChB = *clientChA;
        }
    }
    if (const uint32_t r = initHw(tuner, 1); r != 0) {
        log(3, __func__, "Tuner%d: initHw returned error %d", int(tuner), int(r));
        return r;
    }
    // From here a second Init is refused until Uninit has run, even if Start below fails. The
    // settings are handed over before Start so that the first block is already worked with them.
    runState = 2;
    handOverSettings();
    if (const uint32_t r = Start(0); r != 0) {
        log(3, __func__, "Tuner%d: start returned error %d", int(tuner), int(r));
        return r;
    }
    // An InitSlave that came before the master was streaming left this flag. Event code 0 tells
    // the slave's client that it can now try again. The flag is cleared so that the event is sent
    // once per postponed start.
    if (slaveStartPending != 0) {
        eventRequest(quensa_api_Event_TolvanEMode, slaveTuner, ModeEvent(0));
        slaveStartPending = 0;
    }
    return 0;
}

// Selects the tuner first, because the register words below carry no tuner number of their own.
// The extender bits are ORed into the remembered port value, so the other outputs on that port
// keep their state. On hardware other than TolvanE the selection is all that happens.
void quensa_apiService_tolvan::parkTuner(uint32_t tunerSel) {
    TunerSelect(tunerSel);
    if (hwVersion == quensa_api_Hw_TolvanE) {
        if (tunerSel == 2) {
            gpio.d2b |= 0x01;
            GpioDualExtWrite(1, kExtB, gpio.d2b);
        } else {
            gpio.d2a |= 0x20;
            GpioDualExtWrite(1, kExtA, gpio.d2a);
        }
        for (const uint32_t word : kParkWords) {
            bridge_SetRegister(kRegTuner, word);
        }
    }
}

// Takes the master down. While a slave is initialised it changes nothing but slaveStopPending and
// returns quensa_api_StopPending, so the slave has to be released first. If the stream is running,
// the caller must hold grMtx, because Stop releases it for a while.
uint32_t quensa_apiService_tolvan::Uninit() {
    if (slaveInitialised != 0) {
        slaveStopPending = 1;
        return quensa_api_StopPending;
    }
    if (runState == 1) {
        log(3, __func__, "Already uninitialised");
        return quensa_api_NotInitialised;
    }
    // States 2 and 3 have no running stream, so only a streaming receiver needs Stop.
    if (runState > 3) {
        Stop();
    }
    bothTuners = 0;
    // A client suppresses this event by setting slaveStop. If it gave no internal block, the event
    // is sent.
    if (clientInternal == nullptr || clientInternal->slaveStop == 0) {
        quensa_api_EventParamsT p{};
        p.powerOverloadParams.overloadState = 1;
        eventRequest(quensa_api_Event_Overload, tuner, p);
    }
    // Each hardware version has its own bias-T control. The last argument is 1 in this teardown
    // call, while the update steps pass 0.
    switch (hwVersion) {
        case quensa_api_Hw_TolvanD:
            tolvanDBiasTControl(1, 1);
            break;
        case quensa_api_Hw_TolvanE:
            tolvanEBiasTControl(2, 1, 1);
            break;
        case quensa_api_Hw_TolvanC:
            tolvanCBiasTControl(1, 1);
            break;
        case quensa_api_Hw_TolvanB:
            tolvanBBiasTControl(1, 1);
            break;
        default:
            if (tolvan_IsTolvanFFamily(hwVersion)) {
                tolvanFBiasTControl(1, 1);
            }
            break;
    }
    parkTuner(tuner);
    if (hwVersion == quensa_api_Hw_TolvanE) {
        GpioDualExtWrite(0, 0, 0xDF);
        GpioDualExtWrite(0, 1, 0xFF);
        GpioDualExtWrite(1, 0, 0xFF);
        GpioDualExtWrite(1, 1, 0xFF);
    } else if (tolvan_IsTolvanFFamily(hwVersion)) {
        gpio.fA |= 0x20;
        bridge_GpioExtWrite(kExtA, gpio.fA);
    }
    // The parking and GPIO writes above go through the bridge, so it has to be closed after them.
    bridge_Uninit();
    runState = 1;
    selectedTuner = 0;
    return 0;
}

// Adds the slave tuner to a master that is already streaming. Otherwise it leaves
// slaveStartPending for Init to answer and returns quensa_api_StartPending. The caller must hold
// grMtx, which is released during the wait for the gain confirmation.
uint32_t quensa_apiService_tolvan::InitSlave() {
    if (runState <= 4) {
        log(3, __func__, "Tuner%d: master channel not initialised - start pending master signal",
            int(slaveTuner));
        slaveStartPending = 1;
        return quensa_api_StartPending;
    }
    const tolvan_LimitContext limits{hwVersion, tolvanEMode, logger, &lastError};
    quensa_api_RxChannelParamsT* client = clientChannel(slaveTuner);
    // With no client block for this tuner, the channel keeps the parameters it already has.
    if (client != nullptr) {
        if (const uint32_t r = checkTunerParamLimits(limits, *client, slaveTuner); r != 0) {
            log(3, __func__, "Tuner%d: checkDeviceParamLimits returns error %d", int(slaveTuner), int(r));
            return r;
        }
        channel(slaveTuner).params = *client;
    }
    if (const uint32_t r = initState(slaveTuner, 0); r != 0) {
        log(3, __func__, "Tuner%d: initState returned error %d", int(slaveTuner), int(r));
        return r;
    }
    CreateGainMappingTable(slaveTuner);
    if (const uint32_t r = initHw(slaveTuner, 0); r != 0) {
        log(3, __func__, "Tuner%d: initHw returned error %d", int(slaveTuner), int(r));
        return r;
    }
    // Setting up the slave can leave a gain change pending. The lock is dropped while waiting
    // because the stream thread may need it in setGr, and holding it could block the very progress
    // this loop waits for.
    if (runState == 5) {
        grMtx.unlock();
        // Bounded as ProgramGr is: a front end that stopped confirming (or was unplugged) must not
        // keep this command, and every later one, waiting with apiMtx held.
        int tries = 0;
        while (grPending != 0 && isDeviceRemoved() == 0 && tries < kSlaveGainTries) {
            quensa_Sleep(kPollMs);
            ++tries;
        }
        grMtx.lock();
        // Looked at again under the lock, so a confirmation that arrived after the last sleep is
        // still accepted. A removed device is left alone, since there is nothing to confirm.
        if (grPending != 0 && isDeviceRemoved() == 0) {
            log(2, __func__, "Tuner%d: gain update not confirmed, handshake reset", int(slaveTuner));
            resetGainHandshake();
        }
    }
    // Set only after every step that can fail, because from now on Uninit refuses to take the
    // master down.
    slaveInitialised = 1;
    // The slave's blocks start with its settings complete.
    handOverSettings();
    eventRequest(quensa_api_Event_TolvanEMode, tuner, ModeEvent(3));
    return 0;
}

uint32_t quensa_apiService_tolvan::UninitSlave() {
    // The stream thread leaves the slave's channel and ring alone from here on.
    slaveInitialised = 0;
    // The changed state is handed over before the tuner is parked, so the stream stops using the
    // slave's channel before its hardware goes away.
    handOverSettings(true);
    parkTuner(slaveTuner);
    selectedTuner = 0;
    eventRequest(quensa_api_Event_TolvanEMode, tuner, ModeEvent(4));
    if (clientInternal == nullptr || clientInternal->slaveStop == 0) {
        quensa_api_EventParamsT p{};
        p.powerOverloadParams.overloadState = 1;
        eventRequest(quensa_api_Event_Overload, slaveTuner, p);
    }
    // Clearing the flag does not finish a master Uninit that was refused earlier. The master's
    // client has to call it again, and event code 4 tells it that the slave is gone.
    slaveStopPending = 0;
    return 0;
}

// scoped_lock takes both mutexes without risk of deadlock against a thread that locks them in
// another order. grMtx must be among them because Uninit may reach Stop, which unlocks it.
uint32_t quensa_apiService_tolvan::LockThenUninit() {
    std::scoped_lock locks(apiMtx, grMtx);
    Uninit();
    return 0;
}

uint32_t quensa_apiService_tolvan::LockThenUninitSlave() {
    std::scoped_lock locks(apiMtx, grMtx);
    UninitSlave();
    return 0;
}

uint32_t quensa_apiService_tolvan::AttachToSlaveDevice() {
    slaveAttached = 1;
    eventRequest(quensa_api_Event_TolvanEMode, tuner, ModeEvent(1));
    return 0;
}

uint32_t quensa_apiService_tolvan::DetachFromSlaveDevice() {
    slaveAttached = 0;
    eventRequest(quensa_api_Event_TolvanEMode, tuner, ModeEvent(2));
    return 0;
}

// Only changes which tuner and client blocks the service refers to. No hardware is programmed and
// the new blocks are not read here; updateSteps copies from them at the next Update.
uint32_t quensa_apiService_tolvan::SwapTuner(uint32_t newTuner, quensa_api_RxChannelParamsT* chA,
                                             quensa_api_RxChannelParamsT* chB) {
    tuner = newTuner;
    clientChA = chA;
    clientChB = chB;
    handOverSettings();
    return 0;
}

// Refreshes the internal parameters and then runs at most one RF test. Bit 1 wins over bit 2, so a
// reason of 3 runs tolvanBRfTest alone, and a reason of 4 only refreshes the parameters.
uint32_t quensa_apiService_tolvan::InternalUpdate(uint32_t reason) {
    if (reason == 0) {
        return 0;
    }
    if (clientInternal != nullptr) {
        std::memcpy(&internalParams, clientInternal, 20);
    }
    handOverSettings();
    if ((reason & 1) != 0) {
        const uint32_t r = tolvanBRfTest(1);
        if (r != 0) {
            log(3, __func__, "tolvanBRfTest err=%d", int(r));
        }
        return r;
    }
    if ((reason & 2) != 0) {
        const uint32_t r = tolvanERfTest(1);
        if (r != 0) {
            log(3, __func__, "tolvanERfTest err=%d", int(r));
        }
        return r;
    }
    return 0;
}

// Has two paths. If the new rate needs the same packet size, divider and synthesiser setting, it
// is programmed while the stream runs. Otherwise the stream is stopped, set up anew and restarted,
// so the caller must hold grMtx for Stop. Bits added to reason ask the later update steps for
// follow-up work.
uint32_t quensa_apiService_tolvan::applySampleRate(uint32_t tunerSel, uint32_t& reason) {
    if (tolvanEMode == quensa_api_TolvanEMode_AsMaster && dualRate8192 == 0) {
        log(3, __func__, "Tuner%d: tolvanEMode=%d: can't update Fs in TolvanE Dual Mode", int(tunerSel),
            int(tolvanEMode));
        TOLVAN_LAST_ERROR("Tuner%d: can't update Fs in TolvanE Dual Mode", int(tunerSel));
        return quensa_api_InvalidParam;
    }
    quensa_apiService_tolvan_channel& ch = channel(tunerSel);
    // The new values are worked out in a separate record, so an unsupported rate returns with
    // fsRecord and the running stream untouched.
    tolvan_FsDependentParamsT next;
    if (const uint32_t r =
            initFsFreqDependentState(stateContext(), deviceParams.fsFreq.fsHz, ch.params.ifType != 0, next);
        r != 0) {
        log(3, __func__, "Tuner%d: initFsFreqDependentState err=%d", int(tunerSel), int(r));
        return r;
    }
    const double lowIfBefore = ch.lowIfHz;
    const bool keep = next.samplesPerPacket == fsRecord.samplesPerPacket &&
                      next.fsDivider == fsRecord.fsDivider && next.fsSynthSetting == fsRecord.fsSynthSetting;
    if (keep) {
        fsRecord.fsMHz = next.fsMHz;
        fsRecord.syncWrapLimit = next.syncWrapLimit;
        runDownConverter(tunerSel, ch);
        // Raised before the hardware is programmed and taken back on failure, so a rate change
        // that did not happen leaves no notification request behind.
        fsNotifyRequest = 1;
        if (const uint32_t r = ProgramFs(); r != 0) {
            fsNotifyRequest = 0;
            log(3, __func__, "Tuner%d: setFs err=%d", int(tunerSel), int(r));
            return r;
        }
    } else {
        // The packet format and USB interface setting are about to change, so no transfer may be
        // running while they do. The record is replaced only after the stream has stopped.
        Stop();
        bridge_SetRegister(3, 0x11300);
        fsRecord = next;
        bridge_SetInterface(fsRecord.usbAltSetting);
        runDownConverter(tunerSel, ch);
        fsNotifyRequest = 1;
        if (const uint32_t r = initFsFreqDependentHw(ch.params.ifType); r != 0) {
            fsNotifyRequest = 0;
            log(3, __func__, "Tuner%d: initFsFreqDependentHw err=%d", int(tunerSel), int(r));
            return r;
        }
        if (const uint32_t r = ProgramFs(); r != 0) {
            fsNotifyRequest = 0;
            log(3, __func__, "Tuner%d: setFs err=%d", int(tunerSel), int(r));
            return r;
        }
        decimatorReset = true;
        reason |= kGain;
        // The stream resumes with the new rate's packet format and down-converter.
        handOverSettings();
        Start(1);
    }
    // A changed low IF means the tuner must be programmed again, which the 0x80000 step in
    // applyTunerBits does. It is not requested if 0x100, 0x200000 or 0x10000000 is set, because
    // each of those steps already calls initRfFreqDependentHw.
    if (ch.lowIfHz != lowIfBefore && (reason & (0x100 | 0x200000 | 0x10000000)) == 0) {
        reason |= 0x80000;
    }
    return 0;
}

// Applies the per-tuner bits from low to high. The first failure ends the call, leaving earlier
// steps applied and later ones untouched. Steps may add kGain to reason, which updateSteps acts on
// afterwards.
uint32_t quensa_apiService_tolvan::applyTunerBits(uint32_t t, quensa_apiService_tolvan_channel& ch,
                                                  uint32_t& reason, bool& portSwitched) {
    const auto fail = [&](const char* step, uint32_t r) {
        log(3, __func__, "Tuner%d: %s err=%d", int(t), step, int(r));
        return r;
    };
    // When both tuners are updated together, the new values are in channel A only. This carries
    // one member over to B, and is called after the step has succeeded.
    const auto copyB = [&](auto member) {
        if (t == 3) {
            chanB.params.*member = chanA.params.*member;
        }
    };
    if ((reason & 0x10000) != 0) {
        if (const uint32_t r = setGrLimits(t); r != 0) {
            return fail("setGrLimits", r);
        }
    }
    if ((reason & 0x20000) != 0) {
        runDownConverter(t, ch);
        // Derived into locals so that the result can be compared with what the channel uses now,
        // and so that a frequency that is refused leaves the channel's band state as it was.
        tolvan_RfDependentParamsT next;
        int32_t lo = ch.lo;
        int32_t nonDefault = ch.nonDefaultLo;
        uint32_t r = initRfFreqDependentState(stateContext(), t, ch.params.rfFreq.rfHz, ch.params.loMode,
                                              tolvanFCheckHdrEnable(), next, lo, nonDefault);
        if (r == 0) {
            const bool bandChanged =
                next.bandType != ch.rf.bandType || lo != ch.lo || nonDefault != ch.nonDefaultLo ||
                next.bandIndex != ch.rf.bandIndex || next.bandIndexLow != ch.rf.bandIndexLow ||
                next.bandIndexHigh != ch.rf.bandIndexHigh || next.bandIndexAm != ch.rf.bandIndexAm ||
                next.fineBand != ch.rf.fineBand || next.hdr != ch.rf.hdr;
            rfNotifyRequest = 1;
            // A new band or LO needs the full RF setup and a fresh gain, since the permitted gain
            // depends on the band. A move within the same band only needs the new LO offset and
            // ProgramRf, which is the cheaper path.
            if (bandChanged) {
                ch.rf = next;
                ch.lo = lo;
                ch.nonDefaultLo = nonDefault;
                r = initRfFreqDependentHw(t, 0);
                reason |= kGain;
            } else {
                ch.rf.loOffsetHz = next.loOffsetHz;
                r = ProgramRf(t);
            }
            if (r != 0) {
                rfNotifyRequest = 0;
            }
        }
        if (r != 0) {
            return fail("RF update", r);
        }
        copyB(&quensa_api_RxChannelParamsT::rfFreq);
    }
    // Bandwidth and IF type share one sequence and differ in the flag passed to
    // initRfFreqDependentHw. With both bits set, the sequence runs twice. The 0x80000 bit may also
    // come from applySampleRate and not from the client.
    for (const uint32_t bit : {0x40000u, 0x80000u}) {
        if ((reason & bit) == 0) {
            continue;
        }
        runDownConverter(t, ch);
        uint32_t r = initRfFreqDependentState(stateContext(), t, ch.params.rfFreq.rfHz, ch.params.loMode,
                                              tolvanFCheckHdrEnable(), ch.rf, ch.lo, ch.nonDefaultLo);
        if (r == 0) {
            r = initRfFreqDependentHw(t, bit == 0x40000 ? 1 : 0);
        }
        if (r != 0) {
            return fail(bit == 0x40000 ? "bwType" : "ifType", r);
        }
        reason |= kGain;
        if (bit == 0x40000) {
            copyB(&quensa_api_RxChannelParamsT::bwType);
        } else {
            copyB(&quensa_api_RxChannelParamsT::ifType);
        }
    }
    if ((reason & 0x100000) != 0) {
        if (const uint32_t r = setTunerDc(t); r != 0) {
            return fail("setTunerDc", r);
        }
        copyB(&quensa_api_RxChannelParamsT::dcOffsetTuner);
    }
    // The LO mode is set first, then the state that depends on it is derived, then the hardware is
    // programmed. Each stage runs only if the one before returned 0.
    if ((reason & 0x200000) != 0) {
        uint32_t r = setLoMode(t);
        if (r == 0) {
            r = initRfFreqDependentState(stateContext(), t, ch.params.rfFreq.rfHz, ch.params.loMode,
                                         tolvanFCheckHdrEnable(), ch.rf, ch.lo, ch.nonDefaultLo);
        }
        if (r == 0) {
            r = initRfFreqDependentHw(t, 0);
        }
        if (r != 0) {
            return fail("setLoMode", r);
        }
        copyB(&quensa_api_RxChannelParamsT::loMode);
    }
    struct Step {
        uint32_t bit;
        uint32_t (quensa_apiService_tolvan::*fn)(uint32_t);
        const char* name;
    };
    static constexpr Step steps[] = {
        {0x400000, &quensa_apiService_tolvan::dcOffsetIQimbalanceControl, "dcOffsetIQimbalanceControl"},
        {0x800000, &quensa_apiService_tolvan::decimateControl, "decimateControl"},
        {0x1000000, &quensa_apiService_tolvan::agcControl, "agcControl"},
        {0x2000000, &quensa_apiService_tolvan::adsbControl, "adsbControl"},
        {0x4000000, &quensa_apiService_tolvan::overloadMsgAck, "overloadMsgAck"},
    };
    for (const Step& s : steps) {
        if ((reason & s.bit) == 0) {
            continue;
        }
        // Here the copy comes before the step, unlike those above, so channel B already holds the
        // new values while the step runs for both tuners. All four members are copied whichever
        // bit is set.
        if (t == 3) {
            chanB.params.dcOffset = chanA.params.dcOffset;
            chanB.params.decimation = chanA.params.decimation;
            chanB.params.agc = chanA.params.agc;
            chanB.params.adsbMode = chanA.params.adsbMode;
        }
        if (const uint32_t r = (this->*s.fn)(t); r != 0) {
            return fail(s.name, r);
        }
    }
    // This bias-T belongs to tuner 2 alone, so a request for tuner 1 or for both is refused as an
    // invalid parameter.
    if ((reason & 0x8000000) != 0) {
        if (t != 2) {
            log(3, __func__, "Tuner%d: tolvanEBiasTControl wrong tuner", int(t));
            return quensa_api_InvalidParam;
        }
        if (const uint32_t r = tolvanEBiasTControl(2, 1, 0); r != 0) {
            return fail("tolvanEBiasTControl", r);
        }
    }
    if ((reason & 0x10000000) != 0) {
        uint32_t r = tolvanEAmPortSelect(t);
        if (r == 0) {
            r = initRfFreqDependentHw(t, 0);
        }
        if (r != 0) {
            return fail("tolvanEAmPortSelect", r);
        }
        // The AM-port change is applied alone: what follows waits for the next update.
        portSwitched = true;
        return 0;
    }
    if ((reason & 0x20000000) != 0) {
        if (const uint32_t r = tolvanETuner1AmNotchEnable(t, 1); r != 0) {
            return fail("tolvanETuner1AmNotchEnable", r);
        }
    }
    if ((reason & 0x40000000) != 0) {
        if (const uint32_t r = tolvanEBroadcastNotchEnable(t, 1); r != 0) {
            return fail("tolvanEBroadcastNotchEnable", r);
        }
        copyB(&quensa_api_RxChannelParamsT::tolvanE);
    }
    if ((reason & 0x80000000) != 0) {
        if (const uint32_t r = tolvanEDabNotchEnable(t, 1); r != 0) {
            return fail("tolvanEDabNotchEnable", r);
        }
        // Of the three notch steps, this is the one that also has the gain applied again.
        reason |= kGain;
        copyB(&quensa_api_RxChannelParamsT::tolvanE);
    }
    return 0;
}

// Programs the gain directly when the AGC is off or HDR is active. With the AGC in charge, it only
// checks the client's values and leaves flags for the AGC to act on.
uint32_t quensa_apiService_tolvan::applyGain(uint32_t t, quensa_apiService_tolvan_channel& ch) {
    if (ch.params.agc.enable == 0 || tolvanFCheckHdrEnable()) {
        grNotifyRequest = 1;
        if (const uint32_t r = ProgramGr(t, 0, 1); r != 0) {
            grNotifyRequest = 0;
            log(3, __func__, "Tuner%d: ProgramGr() Error", int(t));
            return r;
        }
        if (t == 3) {
            chanB.params.gain = chanA.params.gain;
        }
        return 0;
    }
    tolvan_LnaQuery q;
    q.hwVersion = hwVersion;
    q.bandType = static_cast<uint32_t>(ch.rf.bandType);
    q.rfHz = ch.params.rfFreq.rfHz;
    q.tuner = t;
    q.amPortSel =
        hwVersion == quensa_api_Hw_TolvanD ? ch.params.tolvanD.amPortSel : ch.params.tolvanE.tuner1AmPortSel;
    // The highest LNA state depends on hardware, band, frequency and antenna port, so it is looked
    // up for the current setup. The limit itself is allowed: with a limit of 9, state 9 passes and
    // 10 is refused.
    const uint32_t lnaMax = tolvan_MaxLnaState(q, tolvan_LnaCheck::GainStep);
    if (ch.params.gain.LNAstate > lnaMax) {
        log(3, __func__, "Tuner%d: LNAstate out of range LNAstate=%d", int(t), ch.params.gain.LNAstate);
        TOLVAN_LAST_ERROR("Tuner%d: LNAstate out of range LNAstate=%d", int(t), ch.params.gain.LNAstate);
        return quensa_api_OutOfRange;
    }
    if (ch.params.gain.syncUpdate > 1) {
        log(3, __func__, "Tuner%d: Gain syncUpdate out of range (%d:%d) = %d", int(t), 0, 1,
            ch.params.gain.syncUpdate);
        TOLVAN_LAST_ERROR("Tuner%d: Gain syncUpdate out of range (%d:%d) = %d", int(t), 0, 1,
                          ch.params.gain.syncUpdate);
        return quensa_api_OutOfRange;
    }
    // The second entry is null unless both tuners are updated, so a single-tuner update does not
    // disturb the other channel's AGC.
    for (quensa_apiService_tolvan_channel* c : {&ch, t == 3 ? &chanB : nullptr}) {
        if (c != nullptr) {
            c->dsp.agc.agcForce = 1;
            c->dsp.agc.agcUserGr = 1;
        }
    }
    return 0;
}

// Wraps updateSteps so that the handover happens on each of its many return paths, including the
// failing ones, where some steps may already have taken effect.
uint32_t quensa_apiService_tolvan::Update(uint32_t tunerSel, uint32_t reason, uint32_t reasonExt1,
                                          uint32_t withDevice) {
    const uint32_t r = updateSteps(tunerSel, reason, reasonExt1, withDevice);
    // Whatever the steps changed, the stream's next block is worked with all of it.
    handOverSettings();
    return r;
}

// Copies the client's parameters, then applies device bits, tuner bits, the slave flag reset and
// finally the gain. The gain comes last because earlier steps may request it and may change the
// band its limits depend on.
uint32_t quensa_apiService_tolvan::updateSteps(uint32_t tunerSel, uint32_t reason, uint32_t reasonExt1,
                                               uint32_t withDevice) {
    if (runState == 1) {
        log(3, __func__, "Wrong state: Uninitialised");
        return quensa_api_NotInitialised;
    }
    quensa_apiService_tolvan_channel& ch = tunerSel == 2 ? chanB : chanA;
    quensa_api_RxChannelParamsT* client = tunerSel == 2 ? clientChB : clientChA;
    if (tunerSel == 3 && clientChA != nullptr && clientChB != nullptr && clientChB != clientChA) {
        *clientChB = *clientChA;
    }
    // Done before the test for empty reasons, so an Update without reason bits still refreshes the
    // channel's parameters but programs nothing.
    if (client != nullptr) {
        ch.params = *client;
    }
    if (reason == 0 && reasonExt1 == 0) {
        return 0;
    }
    // With withDevice at 0, the device bits and the extended bits handled in this block are
    // ignored, and deviceParams is not refreshed.
    if (withDevice != 0) {
        if (clientDevice != nullptr) {
            deviceParams = *clientDevice;
        }
        // Each step gets reason by reference, so a bit it sets is seen by the later steps and by
        // applyTunerBits. The lambdas capture nothing, which lets them convert to plain function
        // pointers in a constexpr table.
        struct DeviceStep {
            uint32_t bit;
            const char* name;
            uint32_t (*fn)(quensa_apiService_tolvan&, uint32_t, uint32_t&);
        };
        using Rx = quensa_apiService_tolvan;
        static constexpr DeviceStep steps[] = {
            {0x1, "setFs", [](Rx& rx, uint32_t t, uint32_t& rs) { return rx.applySampleRate(t, rs); }},
            {0x2, "setPpm", [](Rx& rx, uint32_t, uint32_t&) { return rx.setPpm(); }},
            {0x4, "setSyncUpdate", [](Rx& rx, uint32_t, uint32_t&) { return rx.setSyncUpdate(); }},
            {0x8, "resetUpdateFlags",
             [](Rx& rx, uint32_t t, uint32_t&) {
                 const uint32_t r = rx.resetUpdateFlags(t);
                 // The requests are cleared in the client's own block once they have been handed
                 // on, so the next Update does not repeat them.
                 if (rx.clientDevice != nullptr) {
                     rx.clientDevice->resetRequests = quensa_api_ResetRequestsT{};
                 }
                 return r;
             }},
            {0x10, "BiasTControl",
             [](Rx& rx, uint32_t, uint32_t&) {
                 return rx.hwVersion == quensa_api_Hw_TolvanC ? rx.tolvanCBiasTControl(1, 0)
                                                              : rx.tolvanBBiasTControl(1, 0);
             }},
            {0x20, "BroadcastNotchEnable",
             [](Rx& rx, uint32_t, uint32_t&) {
                 return rx.hwVersion == quensa_api_Hw_TolvanC ? rx.tolvanCBroadcastNotchEnable(1)
                                                              : rx.tolvanBBroadcastNotchEnable(1);
             }},
            {0x40, "DabNotchEnable",
             [](Rx& rx, uint32_t, uint32_t& rs) {
                 rs |= kGain;
                 return rx.hwVersion == quensa_api_Hw_TolvanC ? rx.tolvanCDabNotchEnable(1)
                                                              : rx.tolvanBDabNotchEnable(1);
             }},
            {0x80, "tolvanDBiasTControl",
             [](Rx& rx, uint32_t, uint32_t&) { return rx.tolvanDBiasTControl(1, 0); }},
            {0x100, "tolvanDAmPortSelect",
             [](Rx& rx, uint32_t t, uint32_t& rs) {
                 rs |= kGain;
                 uint32_t r = rx.tolvanDAmPortSelect();
                 return r != 0 ? r : rx.initRfFreqDependentHw(t, 0);
             }},
            {0x200, "tolvanDAntennaControl",
             [](Rx& rx, uint32_t, uint32_t&) { return rx.tolvanDAntennaControl(1); }},
            {0x400, "tolvanDRfNotchEnable",
             [](Rx& rx, uint32_t, uint32_t&) { return rx.tolvanDRfNotchEnable(1); }},
            {0x800, "tolvanDExternalReferenceControl",
             [](Rx& rx, uint32_t, uint32_t&) { return rx.tolvanDExternalReferenceControl(1); }},
            {0x1000, "tolvanEExternalReferenceControl",
             [](Rx& rx, uint32_t, uint32_t&) { return rx.tolvanEExternalReferenceControl(1); }},
        };
        // Runs in table order. The first failure ends the whole update, so the tuner bits and the
        // gain are not applied after it.
        for (const DeviceStep& s : steps) {
            if ((reason & s.bit) == 0) {
                continue;
            }
            if (const uint32_t r = s.fn(*this, tunerSel, reason); r != 0) {
                log(3, __func__, "Tuner%d: %s err=%d", int(tunerSel), s.name, int(r));
                return r;
            }
        }
        // Translated into the RF frequency bit, so the work is done by the 0x20000 step in
        // applyTunerBits.
        if ((reasonExt1 & 0x1) != 0) {
            reason |= 0x20000;
        }
        uint32_t lastFailure = 0;
        const struct {
            uint32_t bit;
            const char* name;
            uint32_t (quensa_apiService_tolvan::*fn)(uint32_t);
            bool gain;
        } extSteps[] = {
            {0x4, "tolvanFAntennaControl", &quensa_apiService_tolvan::tolvanFAntennaControl, true},
            {0x8, "tolvanFBroadcastNotchEnable", &quensa_apiService_tolvan::tolvanFBroadcastNotchEnable,
             false},
            {0x10, "tolvanFDabNotchEnable", &quensa_apiService_tolvan::tolvanFDabNotchEnable, true},
        };
        if ((reasonExt1 & 0x2) != 0) {
            lastFailure = tolvanFBiasTControl(1, 0);
            if (lastFailure != 0) {
                log(3, __func__, "Tuner%d: tolvanFBiasTControl err=%d", int(tunerSel), int(lastFailure));
            }
        }
        for (const auto& s : extSteps) {
            if ((reasonExt1 & s.bit) == 0) {
                continue;
            }
            lastFailure = (this->*s.fn)(1);
            if (lastFailure != 0) {
                log(3, __func__, "Tuner%d: %s err=%d", int(tunerSel), s.name, int(lastFailure));
            }
            if (s.gain) {
                reason |= kGain;
            }
        }
        if ((reasonExt1 & 0x20) != 0) {
            // HDR mode decides which path applyGain takes, so the gain has to be applied again
            // after a change.
            reason |= kGain;
            if (const uint32_t r = tolvanFHdrMode(); r != 0) {
                log(3, __func__, "Tuner%d: tolvanFHdrMode err=%d", int(tunerSel), int(r));
                return r;
            }
        }
        if (lastFailure != 0) {
            return lastFailure;
        }
    }
    bool portSwitched = false;
    if (const uint32_t r = applyTunerBits(tunerSel, ch, reason, portSwitched); r != 0) {
        return r;
    }
    // An AM-port change ends the update here, before the slave flag reset and the gain.
    if (portSwitched) {
        return 0;
    }
    if ((reasonExt1 & 0x40) != 0) {
        // The client's two request flags are cleared only if the reset succeeded.
        if (resetSlaveUpdateFlags(tunerSel) == 0 && client != nullptr) {
            client->slaveGainReset = 0;
            client->slaveRfReset = 0;
        }
    }
    if ((reason & kGain) != 0) {
        return applyGain(tunerSel, ch);
    }
    return 0;
}
