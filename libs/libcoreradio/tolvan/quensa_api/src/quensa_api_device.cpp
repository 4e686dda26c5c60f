/*
 * Drives one device through three shared-memory channels, each made of a mapped block and two
 * semaphores. CreateSharedResources opens them, points the parameter pointers into the command
 * block and then starts the stream and event threads; Init has to succeed before Update or Uninit
 * will work. A command method writes its arguments into the block, releases one semaphore and
 * waits on the other before reading the status. Meanwhile the two threads walk their rings slot by
 * slot, call the client's callbacks and give each slot back. Teardown stops the threads first and
 * closes the channels afterwards.
 */
#include "tolvan/quensa_api/src/quensa_api_device.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_log.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"

// A macro rather than a function, so that the file, function and line recorded are those of the
// place reporting the error. It names the lastError member and therefore works only inside methods
// of the device class.
#define DEVICE_LAST_ERROR(...) quensa_api_SetLastError(&lastError, __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

// Limit for a single wait on the response semaphore. A call that must first wait out an earlier
// unanswered command can spend it twice, so it may block for up to 10 seconds.
constexpr uint32_t kCommandTimeoutMs = 5000;

// Goes straight to the sink, past the level filter of _log, so the entry and exit of the threads
// are written whatever the log level. Priority 6 is LOG_INFO.
void DeviceLine(const std::string& text) {
    quensa_LogWrite(6, "[" + std::to_string(quensa_ThreadId()) + "]: quensa_api_device: " + text);
}

}  // namespace

quensa_api_device::quensa_api_device(uint8_t hwVersion, const char* rootName, uint32_t tuner,
                                     uint32_t tolvanEMode, quensa_api_log* log,
                                     const quensa_api_CallbackFnsT* callbacks, void* cbContext)
    : _hwVersion(hwVersion), _tuner(tuner), _tolvanEMode(tolvanEMode), _log(log) {
    // A root name longer than 31 characters is cut to fit. Names of the shared objects are built
    // from this copy, so two long names that differ only after that point would lead to the same
    // objects.
    std::snprintf(_rootName, sizeof(_rootName), "%s", rootName);
    // Without callbacks both members keep their null defaults, and the loops skip null callbacks
    // until Init supplies others.
    if (callbacks != nullptr) {
        _callbacks = *callbacks;
        _context = cbContext;
    }
}

quensa_api_device::~quensa_api_device() {
    _configured = false;
    // The loops read slots through the mapped blocks, so the threads are stopped before the
    // channels are closed. After Abandon both calls find nothing left to do.
    KillThreads();
    DeleteSharedResources();
}

// Opens the three objects of one channel under names derived from the root: root X and name mCmd
// give X_mCmdSem, X_mCmdRSem and X_mCmdMap. The longest possible name, 31 + 1 + 6 + 4 = 42
// characters, fits objectName. On failure the objects already opened stay in ch, and the caller
// must close them.
int quensa_api_device::CreateCommObject(const char* name, size_t size, Channel& ch) {
    const std::string base = std::string(_rootName) + "_" + name;
    char objectName[64];
    std::snprintf(objectName, sizeof(objectName), "%sSem", base.c_str());
    if (quensa_SharedSemaphoreOpen(&ch.sem, objectName) != 0) {
        _log->log(3, __func__, "Could not create %s->cSem %s", name, objectName);
        DEVICE_LAST_ERROR("Could not create %s->cSem %s", name, objectName);
        return 1;
    }
    std::snprintf(objectName, sizeof(objectName), "%sRSem", base.c_str());
    if (quensa_SharedSemaphoreOpen(&ch.rsem, objectName) != 0) {
        _log->log(3, __func__, "Could not create %s->rSem %s", name, objectName);
        DEVICE_LAST_ERROR("Could not create %s->rSem %s", name, objectName);
        return 1;
    }
    std::snprintf(objectName, sizeof(objectName), "%sMap", base.c_str());
    if (quensa_SharedMemoryOpen(&ch.map, objectName, size, &ch.block) != 0) {
        _log->log(3, __func__, "Could not open %s->map %s", name, objectName);
        DEVICE_LAST_ERROR("Could not create %s->map %s", name, objectName);
        return 1;
    }
    return 0;
}

// Accepts a channel that was opened only in part, or not at all, because each handle is tested on
// its own.
void quensa_api_device::CloseChannel(Channel& ch) {
    if (ch.map != nullptr) {
        quensa_SharedMemoryClose(ch.map, &ch.block);
    }
    if (ch.rsem != nullptr) {
        quensa_SharedSemaphoreClose(ch.rsem);
    }
    if (ch.sem != nullptr) {
        quensa_SharedSemaphoreClose(ch.sem);
    }
    // Clearing the handles makes a second close do nothing, which the destructor relies on after
    // Abandon.
    ch = {};
}

uint32_t quensa_api_device::CreateSharedResources() {
    if (_configured) {
        return quensa_api_AlreadyInitialised;
    }
    // The slave opens its own set of channels, prefixed s; every other mode uses the set prefixed
    // m.
    const bool slave = _tolvanEMode == quensa_api_TolvanEMode_AsSlave;
    const char* names[3] = {slave ? "sCmd" : "mCmd", slave ? "sData" : "mData", slave ? "sEvent" : "mEvent"};
    Channel* channels[3] = {&_cmd, &_data, &_event};
    const size_t sizes[3] = {sizeof(quensa_api_DeviceCmdBlockT),
                             sizeof(quensa_api_DataSlotT) * quensa_api_RingSlots,
                             sizeof(quensa_api_EventSlotT) * quensa_api_RingSlots};
    for (int k = 0; k < 3; ++k) {
        if (CreateCommObject(names[k], sizes[k], *channels[k]) != 0) {
            _log->log(3, __func__, "Could not create %s", names[k]);
            // Closes the channels opened in earlier rounds as well as the partly opened one of
            // this round.
            DeleteSharedResources();
            return quensa_api_Fail;
        }
    }
    // The parameter pointers lead directly into the shared command block, so what a client writes
    // through them is in shared memory at once, before any command is sent.
    _block = static_cast<quensa_api_DeviceCmdBlockT*>(_cmd.block);
    _params.deviceParams = &_block->devParams;
    _params.channelA = &_block->channel[0];
    _params.channelB = &_block->channel[1];
    _internal = &_block->internalParams;
    // A null pointer tells the client which parts it doesn't control. On this hardware the slave
    // gets no device parameters, and a single tuner sees only its own channel: the first leaves
    // channelB null, the second channelA. With any other tuner value both channels stay. Other
    // hardware has channelA only.
    if (_hwVersion == quensa_api_Hw_TolvanE) {
        if (slave) {
            _params.deviceParams = nullptr;
        }
        if (_tuner == quensa_api_Tuner_First) {
            _params.channelB = nullptr;
        } else if (_tuner == quensa_api_Tuner_Second) {
            _params.channelA = nullptr;
        }
    } else {
        _params.channelB = nullptr;
    }
    // The threads come last because each loop reads its block pointer once, on entry, so the maps
    // must already be in place.
    bool ok = quensa_MutexCreate(&_mutex) == 0;
    if (!ok) {
        _log->log(3, __func__, "Could not create mtx");
        DEVICE_LAST_ERROR("Could not create mtx");
    } else {
        // Cleared before the first thread starts; a flag left set by an earlier KillThreads would
        // end the loops at once.
        _kill = false;
        if (quensa_ThreadCreate(&_streamThread, &StreamEntry, this) != 0) {
            _log->log(3, __func__, "Could not create thread strmHandlerThread");
            DEVICE_LAST_ERROR("Could not create thread strmHandlerThread");
            ok = false;
        } else if (quensa_ThreadCreate(&_eventThread, &EventEntry, this) != 0) {
            _log->log(3, __func__, "Could not create thread eventHandlerThread");
            DEVICE_LAST_ERROR("Could not create thread eventHandlerThread");
            ok = false;
        }
    }
    if (!ok) {
        _log->log(3, __func__, "failed to create threads");
        // KillThreads tests each handle separately, so it also stops a stream thread that was
        // running when the event thread failed to start.
        KillThreads();
        DeleteSharedResources();
        return quensa_api_Fail;
    }
    // Set only when everything is up, so the getters and Init refuse to work on a half-built
    // device.
    _configured = true;
    return 0;
}

// Returns the address of the member itself, so a client holding it sees the channel pointers
// change after a tuner swap without asking again.
quensa_api_DeviceParamSetT* quensa_api_device::GetDeviceParams() {
    return _configured ? &_params : nullptr;
}

quensa_api_InternalParamsT** quensa_api_device::GetInternalDeviceParams() {
    return _configured ? &_internal : nullptr;
}

void quensa_api_device::KillThreads() {
    // Nothing was started, or an earlier call has already cleaned up, so repeated calls are
    // harmless and log nothing.
    if (_streamThread == nullptr && _eventThread == nullptr && _mutex == nullptr) {
        return;
    }
    _log->log(1, __func__, "Setting killThreads");
    // Both loops test the flag between waits, so an idle stream thread may take up to a second to
    // notice it and an idle event thread up to 100 ms.
    _kill = true;
    if (_streamThread != nullptr && quensa_ThreadJoin(_streamThread, 0) != 0) {
        _log->log(2, __func__, "StrmHandler failed to exit");
    }
    _streamThread = nullptr;
    if (_eventThread != nullptr && quensa_ThreadJoin(_eventThread, 0) != 0) {
        _log->log(2, __func__, "EventHandler failed to exit");
    }
    _eventThread = nullptr;
    if (_mutex != nullptr) {
        quensa_MutexDestroy(_mutex);
        _mutex = nullptr;
    }
}

void quensa_api_device::Abandon() {
    _configured = false;
    _initialised = false;
    KillThreads();
    DeleteSharedResources();
}

void quensa_api_device::DeleteSharedResources() {
    CloseChannel(_cmd);
    CloseChannel(_data);
    CloseChannel(_event);
    _block = nullptr;
    _params = {};
    _internal = nullptr;
    // No answer can come over channels that are gone.
    _commandUnanswered = false;
}

// Takes the late answer off the response semaphore so that the next command can't mistake it for
// its own. If command 12 timed out, the following call waits here for 12 to finish and drops its
// status. Another timeout leaves the flag set, and later calls are refused the same way until the
// answer arrives.
uint32_t quensa_api_device::AwaitUnansweredCommand() {
    if (!_commandUnanswered) {
        return 0;
    }
    if (_block == nullptr || quensa_SharedSemaphoreWait(_cmd.rsem, kCommandTimeoutMs) != 0) {
        _log->log(3, __func__, "Device command %d still unanswered - suspect Service problem",
                  int(_unansweredCommand));
        DEVICE_LAST_ERROR("Device command %d still unanswered - suspect Service problem",
                          int(_unansweredCommand));
        return quensa_api_ServiceNotResponding;
    }
    _commandUnanswered = false;
    return 0;
}

// Runs one command round trip. The return value tells whether the exchange worked, while status
// carries the service's verdict and is written only when the return value is 0; callers have to
// check both. Arguments must already be in the block.
uint32_t quensa_api_device::SendDeviceCommandAndWaitForResponse(uint32_t command, uint32_t& status) {
    if (_block == nullptr) {
        DEVICE_LAST_ERROR("Unconfigured device");
        return quensa_api_NotInitialised;
    }
    if (const uint32_t r = AwaitUnansweredCommand(); r != 0) {
        return r;
    }
    // The command number has to be in the block before the semaphore is released, since the
    // release is what hands the block over.
    _block->command = command;
    quensa_SharedSemaphoreRelease(_cmd.sem, 1, nullptr);
    if (quensa_SharedSemaphoreWait(_cmd.rsem, kCommandTimeoutMs) != 0) {
        _log->log(3, __func__, "WaitForResponse for device command %d timed out - suspect Service problem",
                  int(command));
        DEVICE_LAST_ERROR("WaitForResponse for device command %d timed out - suspect Service problem",
                          int(command));
        // From here the block counts as still in use, and AwaitUnansweredCommand must succeed
        // before anything is written to it again.
        _commandUnanswered = true;
        _unansweredCommand = command;
        return quensa_api_ServiceNotResponding;
    }
    status = _block->status;
    return 0;
}

uint32_t quensa_api_device::Init(const quensa_api_CallbackFnsT* callbacks, void* cbContext) {
    if (!_configured) {
        DEVICE_LAST_ERROR("Unconfigured device");
        return quensa_api_NotInitialised;
    }
    if (_initialised) {
        DEVICE_LAST_ERROR("Device already initialised");
        return quensa_api_AlreadyInitialised;
    }
    {
        // Stored before the command goes out, so that data or events arriving as soon as the
        // device starts already reach the new callbacks. They stay in place even if the command
        // fails.
        std::lock_guard lock(_callbackGuard);
        _callbacks = *callbacks;
        _context = cbContext;
    }
    uint32_t status = 0;
    if (const uint32_t r = SendDeviceCommandAndWaitForResponse(8, status); r != 0) {
        return r;
    }
    if (status == 0) {
        _initialised = true;
        return 0;
    }
    // A pending start is passed on unchanged and leaves the device uninitialised, so the caller
    // can call Init again. Any other nonzero status is reduced to the general failure code.
    if (status == quensa_api_StartPending) {
        return status;
    }
    _log->log(3, __func__, "Failed to initialise device");
    return quensa_api_Fail;
}

uint32_t quensa_api_device::Uninit() {
    if (!_initialised) {
        DEVICE_LAST_ERROR("Uninitialised device");
        return quensa_api_NotInitialised;
    }
    uint32_t status = 0;
    if (const uint32_t r = SendDeviceCommandAndWaitForResponse(9, status); r != 0) {
        return r;
    }
    // A pending stop keeps the device initialised, so Uninit can be repeated. Any other status,
    // even a failure, ends the initialised state; a timeout returned above doesn't.
    if (status == quensa_api_StopPending) {
        return status;
    }
    _initialised = false;
    return status;
}

uint32_t quensa_api_device::Update(uint32_t tuner, uint32_t reason, uint32_t reasonExt) {
    if (!_initialised) {
        DEVICE_LAST_ERROR("Uninitialised device");
        return quensa_api_NotInitialised;
    }
    // The wait inside SendDeviceCommandAndWaitForResponse would come too late here, because the
    // fields below are written before it is reached. The other commands with arguments do the
    // same.
    if (const uint32_t r = AwaitUnansweredCommand(); r != 0) {
        return r;
    }
    _block->tuner = tuner;
    _block->reason = reason;
    _block->reasonExt = reasonExt;
    uint32_t status = 0;
    if (const uint32_t r = SendDeviceCommandAndWaitForResponse(12, status); r != 0) {
        return r;
    }
    return status;
}

uint32_t quensa_api_device::InternalUpdate(uint32_t reason) {
    // Needs only open channels, not a started device, unlike Update.
    if (!_configured) {
        DEVICE_LAST_ERROR("Unconfigured device");
        return quensa_api_NotInitialised;
    }
    if (const uint32_t r = AwaitUnansweredCommand(); r != 0) {
        return r;
    }
    _block->internalReason = reason;
    uint32_t status = 0;
    if (const uint32_t r = SendDeviceCommandAndWaitForResponse(13, status); r != 0) {
        return r;
    }
    return status;
}

// Only tells the service about the swap. Moving the settings, _params and _tuner to the other
// tuner is done beforehand by SwapTolvanEActiveTuner, which also stops the device first.
uint32_t quensa_api_device::SwapTuner(uint32_t tuner) {
    if (const uint32_t r = AwaitUnansweredCommand(); r != 0) {
        return r;
    }
    _block->tuner = tuner;
    uint32_t status = 0;
    if (const uint32_t r = SendDeviceCommandAndWaitForResponse(10, status); r != 0) {
        return r;
    }
    return status;
}

uint32_t quensa_api_device::ChangeSampleRate(double rate) {
    double fs = 6e6;
    int32_t ifType = quensa_api_IF_1_620;
    // The comparison is exact: 8e6 keeps its rate and selects IF_2_048, while 8.1e6 matches
    // neither value and becomes 6e6 with IF_1_620.
    if (rate == 8.192e6 || rate == 8e6) {
        fs = rate;
        ifType = quensa_api_IF_2_048;
    }
    if (const uint32_t r = AwaitUnansweredCommand(); r != 0) {
        return r;
    }
    _block->devParams.fsFreq.fsHz = fs;
    _block->channel[0].ifType = ifType;
    uint32_t status = 0;
    if (const uint32_t r = SendDeviceCommandAndWaitForResponse(11, status); r != 0) {
        return r;
    }
    return status;
}

// Moves a running single-tuner device to its other tuner by stopping it, copying the channel
// settings across, announcing the swap and starting it again with the same callbacks. A failure
// after the stop returns at once and leaves the device uninitialised.
uint32_t quensa_api_device::SwapTolvanEActiveTuner(uint32_t* tuner, uint32_t amPortSelect) {
    if (!_initialised) {
        return quensa_api_NotInitialised;
    }
    if (_hwVersion != quensa_api_Hw_TolvanE || (_tuner != 1 && _tuner != 2) ||
        _tolvanEMode != quensa_api_TolvanEMode_OneTuner) {
        _log->log(3, __func__, "Invalid state (hwVer=%d, tuner=%d, tolvanEMode=%d)", int(_hwVersion),
                  int(_tuner), int(_tolvanEMode));
        DEVICE_LAST_ERROR("Invalid state (hwVer=%d, tuner=%d, tolvanEMode=%d)", int(_hwVersion), int(_tuner),
                          int(_tolvanEMode));
        return quensa_api_InvalidParam;
    }
    // A pending stop is nonzero too, so it returns here before any tuner state has changed and the
    // call can be repeated.
    if (const uint32_t r = Uninit(); r != 0) {
        _log->log(3, __func__, "Uninit() failed %d", int(r));
        return r;
    }
    const quensa_api_CallbackFnsT callbacks = this->callbacks();
    void* context = this->context();
    if (_tuner == 1) {
        _log->log(1, __func__, "Swapping Tuner1 -> Tuner2");
        // The new tuner takes over all settings of the old one. For _tuner 1, channel[0] is copied
        // to channel[1], channelA becomes null and the caller gets 2 back.
        _block->channel[1] = _block->channel[0];
        _params.channelB = &_block->channel[1];
        _params.channelA = nullptr;
        _tuner = 2;
    } else {
        _log->log(1, __func__, "Swapping Tuner2 -> Tuner1");
        _block->channel[0] = _block->channel[1];
        // Set after the copy, which would otherwise overwrite it. The port selection matters only
        // in this direction; a swap to tuner 2 ignores amPortSelect.
        _block->channel[0].tolvanE.tuner1AmPortSel = amPortSelect;
        _params.channelA = &_block->channel[0];
        _params.channelB = nullptr;
        _tuner = 1;
    }
    *tuner = _tuner;
    if (const uint32_t r = SwapTuner(_tuner); r != 0) {
        _log->log(3, __func__, "SwapTuner() failed %d", int(r));
        return r;
    }
    if (const uint32_t r = Init(&callbacks, context); r != 0) {
        _log->log(3, __func__, "Init() failed %d", int(r));
        return r;
    }
    return 0;
}

// Changes the rate with the device stopped, then restarts it with the callbacks it had. If the
// rate command fails, currentRate is left untouched and the device stays uninitialised.
uint32_t quensa_api_device::SwapTolvanEDualTunerModeSampleRate(double* currentRate, double newRate) {
    if (_hwVersion != quensa_api_Hw_TolvanE || _tolvanEMode != quensa_api_TolvanEMode_AsMaster) {
        _log->log(3, __func__, "Invalid state (hwVer=%d, tolvanEMode=%d)", int(_hwVersion),
                  int(_tolvanEMode));
        DEVICE_LAST_ERROR("Invalid state (hwVer=%d, tolvanEMode=%d)", int(_hwVersion), int(_tolvanEMode));
        return quensa_api_InvalidParam;
    }
    const quensa_api_CallbackFnsT callbacks = this->callbacks();
    void* context = this->context();
    if (const uint32_t r = Uninit(); r != 0) {
        _log->log(3, __func__, "Uninit() failed %d", int(r));
        return r;
    }
    if (const uint32_t r = ChangeSampleRate(newRate); r != 0) {
        _log->log(3, __func__, "SwapSampleRate() failed %d", int(r));
        return r;
    }
    // The rate the front end now runs at: a request the bridge cannot take falls back to 6 MHz.
    if (currentRate != nullptr) {
        *currentRate = _block->devParams.fsFreq.fsHz;
    }
    if (const uint32_t r = Init(&callbacks, context); r != 0) {
        _log->log(3, __func__, "Init() failed %d", int(r));
        return r;
    }
    return 0;
}

uint32_t quensa_api_device::DevGetLastError() {
    if (!_configured) {
        return quensa_api_NotInitialised;
    }
    uint32_t status = 0;
    if (const uint32_t r = SendDeviceCommandAndWaitForResponse(14, status); r != 0) {
        return r;
    }
    // Copied only after the answer has arrived, and kept apart from lastError, which holds errors
    // noticed on the client side.
    serviceLastError = _block->lastError;
    return status;
}

uint32_t quensa_api_device::DebugEnable(uint32_t level) {
    if (!_configured) {
        return quensa_api_NotInitialised;
    }
    if (mutexLock(__func__) != 0) {
        _log->log(3, __func__, "failed to lock mutex");
        return quensa_api_Fail;
    }
    uint32_t status = 0;
    // No early return between lock and unlock: a failed wait or command is carried in r so that
    // the mutex is released on every path.
    uint32_t r = AwaitUnansweredCommand();
    if (r == 0) {
        _block->logLevel = level;
        r = SendDeviceCommandAndWaitForResponse(7, status);
    }
    if (mutexUnlock(__func__) != 0) {
        _log->log(3, __func__, "failed to unlock mutex");
        return quensa_api_Fail;
    }
    // A failed exchange takes precedence, because status means something only when r is 0.
    return r != 0 ? r : status;
}

// Retries for as long as the lock attempt times out (result 2), logging each round, so the call
// has no upper time limit. A missing mutex or any other error gives up at once.
uint32_t quensa_api_device::mutexLock(const char* name) {
    if (_mutex == nullptr) {
        DEVICE_LAST_ERROR("mutex not locked %s mtx=%x", name, 0u);
        return quensa_api_Fail;
    }
    for (int attempt = 1;; ++attempt) {
        const int r = quensa_MutexLock(_mutex, 1000);
        if (r == 0) {
            return 0;
        }
        if (r != 2) {
            DEVICE_LAST_ERROR("mutex not locked %s mtx=%x err != TIMEOUT", name, 1u);
            return quensa_api_Fail;
        }
        _log->log(1, __func__, "mutexLock: Waiting for mtx %s (%d)", name, attempt);
    }
}

uint32_t quensa_api_device::mutexUnlock(const char* name) {
    if (_mutex == nullptr) {
        DEVICE_LAST_ERROR("Invalid mtx %s mtx=%x", name, 0u);
        return quensa_api_Fail;
    }
    return quensa_MutexUnlock(_mutex) == 0 ? 0u : uint32_t(quensa_api_Fail);
}

// Thread entry points must be plain functions, so this static one receives the device pointer
// given to quensa_ThreadCreate and enters the loop on it.
void* quensa_api_device::StreamEntry(void* self) {
    static_cast<quensa_api_device*>(self)->StreamLoop();
    return nullptr;
}

void* quensa_api_device::EventEntry(void* self) {
    static_cast<quensa_api_device*>(self)->EventLoop();
    return nullptr;
}

void quensa_api_device::StreamLoop() {
    DeviceLine("strmHandlerThread: Entry");
    // Slots are taken strictly in turn from 0, one for each successful wait; the semaphore says
    // that a slot is ready, not which one.
    uint32_t index = 0;
    auto* slots = static_cast<quensa_api_DataSlotT*>(_data.block);
    while (!_kill) {
        const int w = quensa_SharedSemaphoreWait(_data.rsem, 1000);
        if (w != 0) {
            _log->log(1, __func__, "Waiting in data Loop %d (0x%.8x)...", w, unsigned(w));
            // A timeout only leads back to the _kill test, but -1 ends the thread.
            if (w == -1) {
                break;
            }
            continue;
        }
        quensa_api_DataSlotT& slot = slots[index];
        ++_expectedBlock;
        // Block numbers should rise by one, starting at 1. On a gap the loop warns and
        // resynchronises: if 5 was expected and 8 arrives, the next expected number is 9, so one
        // loss is reported once.
        if (slot.blockNumber != _expectedBlock) {
            _log->log(2, __func__, "Params->buf[%d].bufIdx=%d (Error - expected %d)", int(index),
                      int(slot.blockNumber), int(_expectedBlock));
            _expectedBlock = slot.blockNumber;
        }
        quensa_api_CallbackFnsT callbacks{};
        void* context = nullptr;
        {
            // The copy holds for this slot only, so a callback replaced by Init may still finish
            // one last call after Init has returned.
            std::lock_guard lock(_callbackGuard);
            callbacks = _callbacks;
            context = _context;
        }
        // An exception leaving the thread function would end the process, so it is caught here,
        // and the slot below is still given back.
        try {
            if (callbacks.streamCallbackA != nullptr) {
                callbacks.streamCallbackA(slot.xiA, slot.xqA, &slot.paramsA, slot.paramsA.sampleCount,
                                          slot.reset, context);
            }
            // Second-tuner samples are delivered only when both tuners are selected and run in
            // two-tuner mode.
            if (_tuner == quensa_api_Tuner_Pair && _tolvanEMode == quensa_api_TolvanEMode_TwoTuners &&
                callbacks.streamCallbackB != nullptr) {
                callbacks.streamCallbackB(slot.xiB, slot.xqB, &slot.paramsB, slot.paramsB.sampleCount,
                                          slot.reset, context);
            }
        } catch (...) {
            _log->log(3, __func__, "error");
        }
        index = (index + 1) % quensa_api_RingSlots;
        // Released only after the callbacks return, because they were given pointers into the slot
        // itself. A client that needs the samples longer has to copy them.
        quensa_SharedSemaphoreRelease(_data.sem, 1, nullptr);
    }
    DeviceLine("strmHandlerThread: Exit");
}

// Works like StreamLoop, on the event ring and without block numbers to check. The short wait lets
// the thread notice _kill quickly when no events come.
void quensa_api_device::EventLoop() {
    DeviceLine("eventHandlerThread: Entry");
    uint32_t index = 0;
    auto* slots = static_cast<quensa_api_EventSlotT*>(_event.block);
    while (!_kill) {
        if (quensa_SharedSemaphoreWait(_event.rsem, 100) != 0) {
            continue;
        }
        quensa_api_EventSlotT& slot = slots[index];
        quensa_api_CallbackFnsT callbacks{};
        void* context = nullptr;
        {
            std::lock_guard lock(_callbackGuard);
            callbacks = _callbacks;
            context = _context;
        }
        try {
            if (callbacks.eventCallback != nullptr) {
                callbacks.eventCallback(quensa_api_EventT(slot.eventId), quensa_api_TunerSelectT(slot.tuner),
                                        &slot.params, context);
            }
        } catch (...) {
            _log->log(3, __func__, "error");
        }
        // The callback received a pointer to slot.params, so the slot is given back only now.
        quensa_SharedSemaphoreRelease(_event.sem, 1, nullptr);
        index = (index + 1) % quensa_api_RingSlots;
    }
    DeviceLine("eventHandlerThread: Exit");
}
