// The service device object: channels, command handler threads and the receiver of one front end.
#include "tolvan/src/quensa_apiService_device.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"

namespace {

// Shared by the handlers of every device in the process and atomic because HandlerLoop polls it
// from its own thread.
std::atomic<bool> g_holdHandlers{false};

constexpr size_t kCmdBytes = sizeof(quensa_api_DeviceCmdBlockT);
constexpr size_t kDataBytes = sizeof(quensa_api_DataSlotT) * quensa_api_RingSlots;
constexpr size_t kEventBytes = sizeof(quensa_api_EventSlotT) * quensa_api_RingSlots;
// The part of the command block that InitialiseParams writes: the records up to the error record.
constexpr size_t kParamArea = offsetof(quensa_api_DeviceCmdBlockT, lastError) - 32;

// Returns at the first failure and leaves the pieces already made in ch. DestroyChannel has to
// clean them up, which CreateInterfaceObjects reaches through ReleaseAll. rsem starts at 0, so a
// wait on it succeeds only after the other side has released it.
int CreateChannel(quensa_apiService_tolvan_log& log, const char* root, const char* name, size_t size,
                  int64_t semInitial, int64_t maximum, quensa_apiService_channel& ch) {
    const std::string base = std::string(root) + "_" + name;
    if (quensa_SharedSemaphoreCreate(&ch.sem, (base + "Sem").c_str(), semInitial, maximum) != 0) {
        log.log(3, __func__, "Could not create %s->cSem %s", name, (base + "Sem").c_str());
        return 1;
    }
    if (quensa_SharedSemaphoreCreate(&ch.rsem, (base + "RSem").c_str(), 0, maximum) != 0) {
        log.log(3, __func__, "Could not create %s->rSem %s", name, (base + "RSem").c_str());
        return 1;
    }
    if (quensa_SharedMemoryCreate(&ch.map, (base + "Map").c_str(), size, &ch.block) != 0) {
        log.log(3, __func__, "Could not create %s->map %s", name, (base + "Map").c_str());
        return 1;
    }
    std::memset(ch.block, 0, size);
    return 0;
}

// Tests each pointer, so a half-built channel can be passed. Clearing ch at the end turns a second
// call into a no-op.
void DestroyChannel(quensa_apiService_channel& ch) {
    if (ch.map != nullptr) {
        quensa_SharedMemoryDestroy(ch.map, &ch.block);
    }
    if (ch.rsem != nullptr) {
        quensa_SharedSemaphoreDestroy(ch.rsem);
    }
    if (ch.sem != nullptr) {
        quensa_SharedSemaphoreDestroy(ch.sem);
    }
    ch = {};
}

void LogSystem(const char* text) {
    quensa_LogWrite(6, "[" + std::to_string(quensa_ThreadId()) + "]: quensa_apiService_device: " + text);
}

}  // namespace

// Each Role points back to this object, so the device must stay at one address from here on;
// HandlerEntry follows that pointer.
quensa_apiService_device::quensa_apiService_device(int32_t devIdx, void* serviceContext, uint8_t hwVersion,
                                                   quensa::usb::Handle* usbHandle, uint32_t tolvanEMode,
                                                   double sampleRate, uint32_t flag)
    : _devIdx(devIdx),
      _serviceContext(serviceContext),
      _hwVersion(hwVersion),
      _usbHandle(usbHandle),
      _tolvanEMode(tolvanEMode),
      _sampleRate(sampleRate),
      _flag(flag),
      _log(devIdx) {
    _master.owner = this;
    _slave.owner = this;
    _slave.slave = true;
}

quensa_apiService_device::~quensa_apiService_device() {
    ReleaseAll();
}

// Also sets _rate8192 as a side effect, which AttachToDevice hands to the receiver. The first 32
// bytes of the block and everything from lastError onward keep their contents.
void quensa_apiService_device::InitialiseParams(quensa_api_DeviceCmdBlockT* b, bool slave) {
    std::memset(reinterpret_cast<uint8_t*>(b) + 32, 0, kParamArea);
    _rate8192 = 0;
    quensa_api_RxChannelParamsT& a = b->channel[0];
    a.bwType = 200;
    a.loMode = 1;
    a.gain.gRdB = 50;
    a.gain.minGr = 20;
    a.rfFreq.rfHz = 200e6;
    a.dcOffsetTuner.dcCal = 3;
    a.dcOffsetTuner.trackTime = 1;
    a.dcOffsetTuner.refreshRateTime = 2048;
    a.dcOffset.DCenable = 1;
    a.dcOffset.IQenable = 1;
    a.decimation.decimationFactor = 1;
    a.agc.enable = 2;
    a.agc.setPoint_dBfs = -60;
    a.tolvanD.antennaSel = 5;
    a.tolvanF.hdrBw = 3;
    // A slave block, or a TolvanE in two-tuner or master mode, takes its rate and IF from
    // _sampleRate: 8e6 gives fsHz 8e6 with the 2.048 IF, while an unlisted 7e6 falls back to 6e6
    // with the 1.620 IF. Other cases start at 2e6 with zero IF.
    const bool rateChooses = slave || (isTolvanE() && (_tolvanEMode == quensa_api_TolvanEMode_TwoTuners ||
                                                       _tolvanEMode == quensa_api_TolvanEMode_AsMaster));
    if (rateChooses) {
        if (_sampleRate == 8e6) {
            b->devParams.fsFreq.fsHz = 8e6;
            a.ifType = quensa_api_IF_2_048;
        } else if (_sampleRate == 8.192e6) {
            b->devParams.fsFreq.fsHz = 8.192e6;
            a.ifType = quensa_api_IF_2_048;
            _rate8192 = 1;
        } else {
            b->devParams.fsFreq.fsHz = 6e6;
            a.ifType = quensa_api_IF_1_620;
        }
    } else {
        b->devParams.fsFreq.fsHz = 2e6;
        a.ifType = quensa_api_IF_Zero;
    }
    // Copied last, so that channel 1 also receives the IF type chosen above.
    b->channel[1] = a;
}

// Stops at the first channel that fails and destroys nothing itself; the caller's ReleaseAll
// removes what was made.
int quensa_apiService_device::CreateRole(Role& role, bool slave) {
    const char* cmd = slave ? "sCmd" : "mCmd";
    const char* data = slave ? "sData" : "mData";
    const char* event = slave ? "sEvent" : "mEvent";
    if (CreateChannel(_log, _rootName, cmd, kCmdBytes, 0, 1, role.cmd) != 0) {
        _log.log(3, __func__, "Could not create %s", cmd);
        return 1;
    }
    // Has to follow CreateChannel, which zeroes the block, and comes before the handler thread
    // exists, so no command can meet unset parameters.
    InitialiseParams(block(role), slave);
    // A ring's sem counts free slots and its rsem filled ones, so the ring starts with eight free
    // and none filled.
    if (CreateChannel(_log, _rootName, data, kDataBytes, 8, 8, role.data) != 0) {
        _log.log(3, __func__, "Could not create %s", data);
        return 1;
    }
    if (CreateChannel(_log, _rootName, event, kEventBytes, 8, 8, role.event) != 0) {
        _log.log(3, __func__, "Could not create %s", event);
        return 1;
    }
    role.dataRing = {static_cast<uint8_t*>(role.data.block), role.data.sem, role.data.rsem, 0, 0};
    role.eventRing = {static_cast<uint8_t*>(role.event.block), role.event.sem, role.event.rsem, 0, 0};
    return 0;
}

// Index 3 gives the root "Glbl\sdrSrvDv03" and, for example, the semaphore
// "Glbl\sdrSrvDv03_mCmdSem". rootName must have room for 32 bytes, because the whole array is
// copied, and it is written only on success.
int quensa_apiService_device::CreateInterfaceObjects(char* rootName) {
    std::snprintf(_rootName, sizeof(_rootName), "Glbl\\sdrSrvDv%02d", int(_devIdx));
    // Cleared before anything is created; otherwise the ReleaseAll on the failure path would
    // return early after a previous release and leave the new channels behind.
    _released = false;
    bool ok = CreateRole(_master, false) == 0;
    if (ok && isTolvanE()) {
        ok = CreateRole(_slave, true) == 0;
    }
    // Threads start only once the channels of both roles exist, since HandlerLoop waits on the
    // command semaphore at once.
    if (ok) {
        _master.kill = false;
        if (quensa_ThreadCreate(&_master.handler, &HandlerEntry, &_master) != 0) {
            _log.log(3, __func__, "Could not create thread mCmdHandler");
            ok = false;
        }
    }
    if (ok && isTolvanE()) {
        _slave.kill = false;
        if (quensa_ThreadCreate(&_slave.handler, &HandlerEntry, &_slave) != 0) {
            _log.log(3, __func__, "Could not create thread sCmdHandler");
            ok = false;
        }
    }
    if (!ok) {
        ReleaseAll();
        return 1;
    }
    std::memcpy(rootName, _rootName, sizeof(_rootName));
    return 0;
}

// Needs CreateInterfaceObjects first, because the parameter blocks, the rings and _rate8192 come
// from there. The receiver keeps working on the shared blocks through the pointers passed to
// PostConstruct. A nonzero result leaves _rx in place until DetachReceiver or ReleaseAll.
int quensa_apiService_device::AttachToDevice(uint32_t tuner) {
    _rx = std::make_unique<quensa_apiService_tolvan>();
    _rx->quensa_apiService_tolvan_constructor(_hwVersion, _usbHandle, _tolvanEMode, _rate8192, tuner, &_log,
                                              _devIdx);
    _attached = true;
    quensa_api_DeviceCmdBlockT* m = block(_master);
    quensa_api_RxChannelParamsT* chA = &m->channel[0];
    quensa_api_RxChannelParamsT* chB = &m->channel[1];
    if (isTolvanE()) {
        quensa_api_DeviceCmdBlockT* s = block(_slave);
        // In these two modes the tuners are split between the blocks. With tuner 1, channel A is
        // read from the master's block and channel B from the slave's; with tuner 2 it is the
        // reverse. Otherwise both records stay in the master's block.
        const bool shared = _tolvanEMode == quensa_api_TolvanEMode_OneTuner ||
                            _tolvanEMode == quensa_api_TolvanEMode_AsMaster;
        if (shared && tuner == 1) {
            chB = &s->channel[1];
        } else if (shared && tuner == 2) {
            chA = &s->channel[0];
        }
        _rx->setRings(&_master.dataRing, &_master.eventRing, &_slave.dataRing, &_slave.eventRing);
    } else {
        // Without a second tuner both pointers name the same record, so channel[0] serves for A
        // and B.
        chB = chA;
        _rx->setRings(&_master.dataRing, &_master.eventRing, nullptr, nullptr);
    }
    return int(_rx->PostConstruct(&m->devParams, chA, chB, &m->internalParams));
}

void quensa_apiService_device::GetRootNm(char* rootName) const {
    std::memcpy(rootName, _rootName, sizeof(_rootName));
}

void quensa_apiService_device::ResetSlaveParams() {
    if (!isTolvanE() || _slave.cmd.block == nullptr) {
        return;
    }
    // Clears the whole block, including the first 32 bytes and the error record that
    // InitialiseParams leaves alone.
    std::memset(_slave.cmd.block, 0, kCmdBytes);
    // InitialiseParams would overwrite the rate flag of the device, so it is saved and put back.
    const uint32_t keep = _rate8192;
    InitialiseParams(block(_slave), true);
    _rate8192 = keep;
    // The next slave client reads its rings from slot 0 with every slot free: hand back what the
    // departed one left filled.
    for (auto* ring : {&_slave.data, &_slave.event}) {
        // The zero timeout ends the loop when no filled slot remains. With three filled, sem goes
        // from 5 to 8 and rsem from 3 to 0.
        while (quensa_SharedSemaphoreWait(ring->rsem, 0) == 0) {
            quensa_SharedSemaphoreRelease(ring->sem, 1, nullptr);
        }
    }
    _slave.dataRing.writeIndex = 0;
    _slave.eventRing.writeIndex = 0;
    _slave.dataRing.blocks = 0;
}

// The loop notices kill after its current timed wait, or after finishing and answering the command
// it is working on. A null handler means there is nothing to stop, so repeated calls do no harm.
void quensa_apiService_device::StopHandler(Role& role) {
    if (role.handler == nullptr) {
        return;
    }
    const char* name = role.slave ? "s" : "m";
    _log.log(1, __func__, "Setting %sKillCmdHandler", name);
    role.kill = true;
    if (quensa_ThreadJoin(role.handler, 0) != 0) {
        _log.log(3, __func__, "%sCmdHandler failed to exit", name);
    }
    role.handler = nullptr;
    _log.log(1, __func__, "%sCmdHandler killed", name);
}

// Call only after StopHandler, as the loop uses the command semaphores and block. The rings hold
// copies of the channel pointers and are cleared with them.
void quensa_apiService_device::DestroyRole(Role& role) {
    DestroyChannel(role.cmd);
    DestroyChannel(role.data);
    DestroyChannel(role.event);
    role.dataRing = {};
    role.eventRing = {};
}

// _released stays false, so a later ReleaseAll still destroys the channels.
void quensa_apiService_device::DetachReceiver() {
    if (_rx) {
        _rx->PreDestruct();
        // Sent while the receiver and the slave's event ring still exist; slaveTuner is 0 unless
        // the device runs as master.
        if (_rx->slaveTuner != 0) {
            _rx->sendEventRequest(quensa_api_Event_Removed, _rx->slaveTuner, quensa_api_EventParamsT{});
        }
    }
    // Both handlers must end before _rx is reset, because Execute works on the receiver directly.
    StopHandler(_master);
    StopHandler(_slave);
    if (_rx) {
        _rx->PostDestruct();
        _rx.reset();
    }
}

void quensa_apiService_device::ReleaseAll() {
    if (_released) {
        return;
    }
    // Makes the destructor harmless after an explicit release. After DetachReceiver the handlers
    // and _rx are already null, and only the channels remain to be destroyed.
    _released = true;
    if (_rx) {
        _rx->PreDestruct();
    }
    StopHandler(_master);
    StopHandler(_slave);
    if (_rx) {
        _rx->PostDestruct();
        _rx.reset();
    }
    DestroyRole(_master);
    DestroyRole(_slave);
    _attached = false;
}

void quensa_apiService_device::HoldHandlers(bool hold) {
    g_holdHandlers = hold;
}

void* quensa_apiService_device::HandlerEntry(void* arg) {
    auto* role = static_cast<Role*>(arg);
    role->owner->HandlerLoop(*role);
    return nullptr;
}

// Each post on cmd.sem is answered by one release of cmd.rsem, with the status written beforehand
// so that the client finds it when it wakes. A wait that times out merely leads back to the kill
// test.
void quensa_apiService_device::HandlerLoop(Role& role) {
    const char* name = role.slave ? "sCmdHandlerThread" : "mCmdHandlerThread";
    LogSystem((std::string(name) + ": Entry").c_str());
    while (!role.kill) {
        if (quensa_SharedSemaphoreWait(role.cmd.sem, 100) != 0) {
            continue;
        }
        // The command has already been taken from the semaphore here. Setting kill ends the hold,
        // so StopHandler does not depend on the hold being lifted.
        while (g_holdHandlers && !role.kill) {
            quensa_Sleep(10);
        }
        quensa_api_DeviceCmdBlockT& b = *block(role);
        // Commands that arrive before AttachToDevice still get an answer, so the client is not
        // left waiting.
        if (_rx == nullptr) {
            b.status = quensa_api_Fail;
        } else {
            // apiMtx is taken before grMtx and released after it. The two flags record which lock
            // was obtained, so only those are unlocked.
            const bool api = tolvan_TryLockFor(_rx->apiMtx, std::chrono::seconds(5));
            if (!api) {
                _log.log(3, __func__, "Failed to lock apiMtx");
            }
            const bool gr = tolvan_TryLockFor(_rx->grMtx, std::chrono::seconds(5));
            if (!gr) {
                _log.log(3, __func__, "failed to lock grMtz");
            }
            b.status = Execute(role, b);
            if (gr) {
                _rx->grMtx.unlock();
            }
            if (api) {
                _rx->apiMtx.unlock();
            }
        }
        quensa_SharedSemaphoreRelease(role.cmd.rsem, 1, nullptr);
    }
    LogSystem((std::string(name) + ": Exit").c_str());
}

// Runs one command and returns the value for the block's status. Parameters are read from the
// block of the role that posted it, apart from the tuner swap, which draws on both blocks.
uint32_t quensa_apiService_device::Execute(Role& role, quensa_api_DeviceCmdBlockT& b) {
    quensa_apiService_tolvan& rx = *_rx;
    const uint32_t id = b.command;
    const auto invalidSlave = [&] {
        _log.log(2, __func__, "Invalid slave command %d", int(id));
        // Stored in the receiver, where command 14 can fetch it afterwards.
        quensa_api_SetLastError(&rx.lastError, __FILE__, __func__, __LINE__, "Invalid slave command %d",
                                int(id));
        return uint32_t(quensa_api_Fail);
    };
    switch (id) {
        case 7:
            if (role.slave) {
                return invalidSlave();
            }
            _log.log_enable(int32_t(b.logLevel));
            return 0;
        case 8:
            return role.slave ? rx.InitSlave() : rx.Init();
        case 9:
            return role.slave ? rx.UninitSlave() : rx.Uninit();
        case 10: {
            if (role.slave) {
                return invalidSlave();
            }
            quensa_api_DeviceCmdBlockT* m = block(_master);
            quensa_api_DeviceCmdBlockT* s = block(_slave);
            // No slave block exists unless the device is a TolvanE; then both records come from
            // the master. Otherwise the pairing follows AttachToDevice: tuner 1 takes A from the
            // master and B from the slave.
            if (s == nullptr) {
                return rx.SwapTuner(b.tuner, &m->channel[0], &m->channel[1]);
            }
            return b.tuner == 1 ? rx.SwapTuner(1, &m->channel[0], &s->channel[1])
                                : rx.SwapTuner(b.tuner, &s->channel[0], &m->channel[1]);
        }
        case 11:
            if (role.slave) {
                return invalidSlave();
            }
            _sampleRate = b.devParams.fsFreq.fsHz;
            // Only exactly 8.192e6 sets the flag; 8e6 gives 0.
            rx.dualRate8192 = _sampleRate == 8.192e6 ? 1u : 0u;
            return 0;
        case 12:
            // A slave reason with any of the low 15 bits set is logged and still passed on: 0x8001
            // logs, 0x8000 does not. The last argument, 0 for a slave, tells Update who asked.
            if (role.slave && (b.reason & 0x7FFF) != 0) {
                _log.log(2, __func__, "Invalid slave reasonForUpdate 0x%x", b.reason);
            }
            return rx.Update(b.tuner, b.reason, b.reasonExt, role.slave ? 0u : 1u);
        case 13:
            return role.slave ? rx.InternalUpdateSlave(b.internalReason)
                              : rx.InternalUpdate(b.internalReason);
        case 14:
            b.lastError = rx.lastError;
            return 0;
        default:
            return role.slave ? invalidSlave() : uint32_t(quensa_api_Fail);
    }
}
