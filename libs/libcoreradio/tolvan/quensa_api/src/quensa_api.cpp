// The client API: service start and stop, the service command exchange, selection and the
// per-device calls, and the last-error bookkeeping.
#include "tolvan/quensa_api/src/quensa_api.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_device.h"
#include "tolvan/quensa_api/src/quensa_api_log.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService.h"

namespace {

// Response limits in milliseconds: the device listing gets the long one, 20 seconds, while the
// other commands must be answered within one second.
constexpr uint32_t kResponseMs = 1000;
constexpr uint32_t kLongResponseMs = 20000;

// State of one service session, replaced as a whole by a fresh Open. The shared handles are null
// while no service is connected, and the calls test mutex for that. apiError holds what this
// client recorded, serviceError the last copy fetched from the service.
struct ClientState {
    shared_resource_t* block = nullptr;
    void* blockPtr = nullptr;
    shared_resource_t* mutex = nullptr;
    shared_resource_t* cmdSem = nullptr;
    shared_resource_t* respSem = nullptr;
    std::unique_ptr<quensa_api_log> log;
    quensa_api_TimedErrorInfoT apiError{};
    quensa_api_TimedErrorInfoT serviceError{};
    uint8_t selectByte = 0;
    // The main and the slave device are tracked apart, so one of each can be selected at the same
    // time, but not two of a kind.
    bool selected = false;
    bool slaveSelected = false;
    quensa_thread_t* serviceThread = nullptr;
    quensa_api_ErrorInfoT info{};
    // Device objects handed out and not yet released.
    std::set<quensa_api_device*> devices;
};

ClientState g;
// Survive Open: the stop event of the service thread and the connect delay.
quensa_event_t* g_stopEvent = nullptr;
int g_connectDelay = 0;
// Clients of this process that opened the service and have not closed it: one service serves
// them all, and only the last Close stops it.
int g_openCount = 0;
// Serialises Open and Close: a second Open waits until the first has either a running service or a
// finished clean-up behind it. The other calls do not take this lock.
std::mutex g_openGuard;

// There is no g.log before the first Open or after the last Close, so a call that logs then writes
// to the static fallback instead of through a null pointer.
quensa_api_log& Log() {
    static quensa_api_log fallback;
    return g.log ? *g.log : fallback;
}

// A macro, so that function and line are those of the failing place. Helpers such as Select call
// the function directly with the public call's name, because __func__ there would give the
// helper's own.
#define API_LAST_ERROR(...) quensa_api_SetLastError(&g.apiError, __FILE__, __func__, __LINE__, __VA_ARGS__)

void SystemLine(const char* text) {
    quensa_LogWrite(6, "[" + std::to_string(quensa_ThreadId()) + "]: " + text);
}

// To be used only after a successful Lock: blockPtr is null without a service, and the mutex keeps
// other clients from overwriting command and payload during an exchange.
quensa_api_ServiceCmdBlockT& Block() {
    return *static_cast<quensa_api_ServiceCmdBlockT*>(g.blockPtr);
}

// Closes in the reverse of the opening order. The null checks let it clean up after an Open that
// got only part of the way, and clearing the handles makes a second call harmless and lets Lock
// see that the service is gone.
void CloseObjects() {
    if (g.respSem != nullptr) {
        quensa_SharedSemaphoreClose(g.respSem);
    }
    if (g.cmdSem != nullptr) {
        quensa_SharedSemaphoreClose(g.cmdSem);
    }
    if (g.mutex != nullptr) {
        quensa_SharedMutexClose(g.mutex);
    }
    if (g.block != nullptr) {
        quensa_SharedMemoryClose(g.block, &g.blockPtr);
    }
    g.respSem = g.cmdSem = g.mutex = g.block = nullptr;
    g.blockPtr = nullptr;
}

// The order matters: signal the event so that the worker can leave, join it, and only then destroy
// the event it was given at its creation. Missing objects are skipped.
void StopService() {
    if (g_stopEvent != nullptr) {
        quensa_EventSignal(g_stopEvent);
    }
    if (g.serviceThread != nullptr) {
        if (quensa_ThreadJoin(g.serviceThread, 0) != 0) {
            Log().log(3, "quensa_api_Close", "Waiting for srvThread failed");
        }
        g.serviceThread = nullptr;
    }
    if (g_stopEvent != nullptr) {
        quensa_EventDestroy(g_stopEvent);
        g_stopEvent = nullptr;
    }
}

bool Lock() {
    if (g.mutex == nullptr) {
        return false;
    }
    // Result 2 is taken as "still held by someone else": it is logged and the wait starts again,
    // without a limit on the rounds. Other non-zero results end the loop with false.
    for (;;) {
        const int r = quensa_SharedMutexLock(g.mutex, 1000);
        if (r == 0) {
            return true;
        }
        if (r != 2) {
            return false;
        }
        Log().log(1, "quensa_api_LockDeviceApi", "Waiting for hComMutex %d", r);
    }
}

// Needs no null check here, since the callers in this file come to it only after Lock returned
// true.
void Unlock() {
    quensa_SharedMutexUnlock(g.mutex);
}

// With the API mutex held and the command written: false on time-out.
bool SendCommandAndWaitForResponse(uint32_t command) {
    Block().command = command;
    // An answer that came after its command had timed out leaves the semaphore signalled. Without
    // this zero-time wait the next command would return at once and its caller would read old
    // data. Example: command 6 times out at 1000 ms, is answered at 1200 ms, and command 3
    // follows.
    if (quensa_SharedSemaphoreWait(g.respSem, 0) == 0) {
        SystemLine("quensa_api: hRespSem already signalled - cleared now!");
    }
    // The command and its payload must be in the block by now, because this release is what lets
    // the service read them. After a true return the answer stays there for the caller until it
    // unlocks.
    quensa_SharedSemaphoreRelease(g.cmdSem, 1, nullptr);
    if (quensa_SharedSemaphoreWait(g.respSem, kResponseMs) != 0) {
        Log().log(2, __func__, "WaitForResponse for command %d timed out", int(command));
        quensa_api_SetLastError(&g.apiError, __FILE__, __func__, __LINE__,
                                "WaitForResponse for command %d timed out", int(command));
        return false;
    }
    return true;
}

// The caller holds the API mutex here too, so commands of other clients may have to wait behind a
// slow listing for up to 20 seconds.
bool SendCommandAndWaitForResponseLong(uint32_t command) {
    Block().command = command;
    quensa_SharedSemaphoreRelease(g.cmdSem, 1, nullptr);
    if (quensa_SharedSemaphoreWait(g.respSem, kLongResponseMs) != 0) {
        Log().log(2, __func__, "WaitForResponseLong for command %d timed out", int(command));
        return false;
    }
    return true;
}

// The opaque handle of the public calls is the object pointer that Select stored in device->dev.
// The cast checks nothing, so a handle must not be used after its release.
quensa_api_device* Device(void* dev) {
    return static_cast<quensa_api_device*>(dev);
}

// Runs one device-handle call under the device mutex.
template <typename F>
quensa_api_ErrT UnderDeviceMutex(void* dev, const char* function, F f) {
    // The public function's name comes in as an argument, since __func__ in this template would
    // put the template's name into the log lines and error records.
    if (dev == nullptr) {
        Log().log(3, function, "Device NOT initialised");
        quensa_api_SetLastError(&g.apiError, __FILE__, function, __LINE__, "Dev NULL ptr");
        return quensa_api_NotInitialised;
    }
    quensa_api_device* d = Device(dev);
    if (d->mutexLock(function) != 0) {
        Log().log(3, function, "Failed to lock mutex");
        quensa_api_SetLastError(&g.apiError, __FILE__, function, __LINE__, "Failed to lock mutex");
        return quensa_api_Fail;
    }
    // f returns a plain number, which becomes the public code at the end. A failed unlock replaces
    // that result with quensa_api_Fail, even when the work itself was done.
    const uint32_t r = f(*d);
    if (d->mutexUnlock(function) != 0) {
        Log().log(3, function, "Failed to unlock mutex");
        quensa_api_SetLastError(&g.apiError, __FILE__, function, __LINE__, "Failed to unlock mutex");
        return quensa_api_Fail;
    }
    return quensa_api_ErrT(r);
}

quensa_api_ErrT Select(quensa_api_DeviceT* device, bool slave, const quensa_api_CallbackFnsT* callbacks,
                       void* context) {
    const char* fn = slave ? "quensa_api_SelectSlaveDevice" : "quensa_api_SelectDevice";
    if (slave ? g.slaveSelected : g.selected) {
        const char* text = slave ? "Slave device already selected" : "Device already selected";
        Log().log(3, fn, "%s", text);
        quensa_api_SetLastError(&g.apiError, __FILE__, fn, __LINE__, "%s", text);
        return quensa_api_Fail;
    }
    if (device == nullptr) {
        Log().log(3, fn, "NULL ptr");
        quensa_api_SetLastError(&g.apiError, __FILE__, fn, __LINE__, "Device NULL ptr");
        return quensa_api_InvalidParam;
    }
    if (!Lock()) {
        Log().log(3, fn, "Failed to lock device");
        return quensa_api_Fail;
    }
    // sel refers straight into the shared block: the request goes out through it and the service's
    // rootName comes back through it, so the mutex must stay held until the name is copied.
    auto& sel = Block().payload.select;
    sel.device = *device;
    sel.reserved = g.selectByte;
    if (!SendCommandAndWaitForResponse(3)) {
        Unlock();
        return quensa_api_ServiceNotResponding;
    }
    // A refusal reaches the caller as the service's own code. No object has been created yet, so
    // there is nothing to undo.
    if (const uint32_t status = Block().status; status != 0) {
        Unlock();
        return quensa_api_ErrT(status);
    }
    // The name is copied out of shared memory and terminated by force: index 31 of the 32 bytes
    // becomes 0, so at most 31 characters count even if the service filled the field.
    char root[32];
    std::memcpy(root, sel.rootName, sizeof(root));
    root[sizeof(root) - 1] = 0;
    auto* d = new quensa_api_device(device->hwVer, root, device->tuner, device->tolvanEMode, g.log.get(),
                                    callbacks, context);
    device->dev = d;
    // Recorded so that the last Close can call Abandon on it. Deleting the object remains the task
    // of Release.
    g.devices.insert(d);
    if (d->CreateSharedResources() != 0) {
        Unlock();
        Log().log(3, fn, "dev->CreateSharedResources() failed");
        return quensa_api_Fail;
    }
    (slave ? g.slaveSelected : g.selected) = true;
    // Gives the new device the log level already in force for this client, which a
    // quensa_api_DebugEnable before the selection may have set.
    d->DebugEnable(uint32_t(Log().get_log_enable()));
    Unlock();
    return quensa_api_Success;
}

quensa_api_ErrT Release(quensa_api_DeviceT* device, bool slave) {
    const char* fn = slave ? "quensa_api_ReleaseSlaveDevice" : "quensa_api_ReleaseDevice";
    Log().log(3, fn, "%s", "");
    if (device == nullptr) {
        Log().log(3, fn, "NULL ptr");
        quensa_api_SetLastError(&g.apiError, __FILE__, fn, __LINE__, "Device NULL ptr");
        return quensa_api_InvalidParam;
    }
    if (!Lock()) {
        if (g.mutex == nullptr && device->dev != nullptr) {
            // Left over from a service that was closed under it: only the object itself remains.
            delete Device(device->dev);
            device->dev = nullptr;
        }
        return quensa_api_Fail;
    }
    if (device->dev != nullptr) {
        quensa_api_device* d = Device(device->dev);
        // Stopped here, within the device command's own time, the service's release stays short.
        if (d->initialised() && d->mutexLock(fn) == 0) {
            d->Uninit();
            d->mutexUnlock(fn);
        }
        Log().log(3, fn, "delete device");
        // Taken out of the set before the delete, so that a later Close cannot call Abandon on a
        // dead pointer.
        g.devices.erase(d);
        delete d;
        device->dev = nullptr;
    }
    // Copied after dev was cleared, so the service receives the device description with a null
    // handle and not a pointer to the deleted object.
    Block().payload.release = *device;
    if (!SendCommandAndWaitForResponse(4)) {
        Unlock();
        return quensa_api_ServiceNotResponding;
    }
    (slave ? g.slaveSelected : g.selected) = false;
    // Read before Unlock, because afterwards another client's command may overwrite the block.
    const uint32_t status = Block().status;
    Unlock();
    return quensa_api_ErrT(status);
}

// The service's record, refreshed by command 6; false when it could not be asked.
bool RefreshServiceError() {
    if (g.mutex == nullptr || !Lock()) {
        return false;
    }
    const bool ok = SendCommandAndWaitForResponse(6);
    // Copied while the mutex is held. When the exchange fails, g.serviceError keeps the record of
    // the last successful one.
    if (ok) {
        g.serviceError = Block().payload.lastError;
    }
    Unlock();
    return ok;
}

// Works under the device mutex, not the API mutex. After a true return the callers read the
// fetched record from d.serviceLastError.
bool RefreshDeviceError(quensa_api_device& d) {
    if (d.mutexLock(__func__) != 0) {
        return false;
    }
    const uint32_t r = d.DevGetLastError();
    d.mutexUnlock(__func__);
    return r == 0;
}

// Returns the one buffer in g and leaves out the time stamp. The next call overwrites the text
// behind the same pointer, so a caller must copy what it wants to keep and must not free it. The
// copy sizes are those of the target fields, so the record's fields must be at least as long.
quensa_api_ErrorInfoT* Info(const quensa_api_TimedErrorInfoT& record) {
    std::memcpy(g.info.file, record.file, sizeof(g.info.file));
    std::memcpy(g.info.function, record.function, sizeof(g.info.function));
    g.info.line = record.line;
    std::memcpy(g.info.message, record.message, sizeof(g.info.message));
    return &g.info;
}

}  // namespace

quensa_api_ErrT quensa_api_Open() {
    std::lock_guard open(g_openGuard);
    // A further Open in the same process only counts up: three opens bring g_openCount to 3, and
    // the service stops with the third Close.
    if (g_openCount > 0 && g.serviceThread != nullptr) {
        ++g_openCount;
        return quensa_api_Success;
    }
    SystemLine("quensa_api_Open");
    // Drops the flags, device set and error records of the previous session. The assignment
    // forgets handles without closing them, so they must be closed by now; Close and the failure
    // paths below see to that.
    g = ClientState{};
    g.log = std::make_unique<quensa_api_log>();
    if (g_stopEvent == nullptr && quensa_EventCreate(&g_stopEvent) != 0) {
        Log().log(3, __func__, "CreateEvent(g_ServiceStopEvent) returned error");
        return quensa_api_Fail;
    }
    quensa_EventReset(g_stopEvent);
    // Must come before the thread exists: the loop below could otherwise read a state left by an
    // earlier run, take Ended for the new worker's end and give up.
    quensa_apiService_MarkStarting();
    if (quensa_ThreadCreate(&g.serviceThread, &quensa_apiServiceWorkerThread, g_stopEvent) != 0) {
        Log().log(3, __func__, "CreateThread(quensa_apiServiceWorkerThread) returned error");
        g.serviceThread = nullptr;
        StopService();
        return quensa_api_Fail;
    }
    // Polls until the worker reports Ready or Ended; there is no time limit besides these two. The
    // shared objects are opened after Ready, since they belong to the service.
    for (;;) {
        const auto state = quensa_apiService_State();
        if (state == quensa_apiService_Ready) {
            break;
        }
        // Ended before Ready means that the start failed. The worker still has to be joined and
        // its event destroyed.
        if (state == quensa_apiService_Ended) {
            StopService();
            return quensa_api_Fail;
        }
        quensa_Sleep(10);
    }
    // Leaves g.log and g.apiError in place, so quensa_api_GetLastError can still tell why the Open
    // failed.
    const auto fail = [&] {
        // Nothing of a failed start is left running: the next Open starts afresh.
        CloseObjects();
        StopService();
        return quensa_api_Fail;
    };
    // The first miss fails at once but leaves g_connectDelay at 200, so the next Open is more
    // patient: it tries, sleeps 10 and counts down from 200 to 190 and on to 0, which makes 20
    // tries before it fails and sets 200 again. A successful mapping puts the delay back to 0.
    while (quensa_SharedMemoryOpen(&g.block, "Glbl\\sdrSrvComShMem", sizeof(quensa_api_ServiceCmdBlockT),
                                   &g.blockPtr) != 0) {
        if (g_connectDelay == 0) {
            Log().log(3, __func__, "Could not open file mapping object");
            API_LAST_ERROR("Could not open file mapping object");
            g_connectDelay = 200;
            return fail();
        }
        quensa_Sleep(10);
        const int before = g_connectDelay;
        g_connectDelay -= 10;
        if (before == 10) {
            Log().log(3, __func__, "Could not open file mapping object (delayed)");
            API_LAST_ERROR("Could not open file mapping object (delayed)");
            g_connectDelay = 200;
            return fail();
        }
    }
    g_connectDelay = 0;
    if (quensa_SharedMutexOpen(&g.mutex, "Glbl\\sdrSrvComMtx") != 0) {
        Log().log(3, __func__, "Could not create common mutex");
        API_LAST_ERROR("Could not create common mutex");
        return fail();
    }
    if (quensa_SharedSemaphoreOpen(&g.cmdSem, "Glbl\\sdrSrvCmdSema") != 0 ||
        quensa_SharedSemaphoreOpen(&g.respSem, "Glbl\\sdrSrvRespSema") != 0) {
        Log().log(3, __func__, "Could not create command semaphore");
        API_LAST_ERROR("Could not create command semaphore");
        return fail();
    }
    // Set only when everything is open: a failed start leaves the count at 0, and the next Open
    // takes the full path again.
    g_openCount = 1;
    return quensa_api_Success;
}

quensa_api_ErrT quensa_api_Close() {
    std::lock_guard open(g_openGuard);
    if (g_openCount > 1) {
        --g_openCount;
        return quensa_api_Success;
    }
    // Reached with a count of 1, or of 0 after a failed Open or a surplus Close. In the latter
    // case the null checks below skip what is not there.
    g_openCount = 0;
    SystemLine("quensa_api_Close");
    // A device still selected must not keep waiting on channels the service is about to destroy.
    for (quensa_api_device* d : g.devices) {
        d->Abandon();
    }
    // The set does not own the objects. Their holders still have the handles and free them through
    // Release, which then finds no mutex and just deletes the object.
    g.devices.clear();
    // The service waits for a command a second at a time; the stop and one command-semaphore
    // release wake it at once, so a close (and every device-list refresh) does not wait out
    // the rest of that second.
    if (g_stopEvent != nullptr) {
        quensa_EventSignal(g_stopEvent);
    }
    if (g.cmdSem != nullptr) {
        quensa_SharedSemaphoreRelease(g.cmdSem, 1, nullptr);
    }
    CloseObjects();
    StopService();
    // Comes last because StopService may still log a failed join.
    g.log.reset();
    return quensa_api_Success;
}

quensa_api_ErrT quensa_api_ApiVersion(float* version) {
    if (!Lock()) {
        return quensa_api_Fail;
    }
    if (!SendCommandAndWaitForResponse(1)) {
        Unlock();
        return quensa_api_ServiceNotResponding;
    }
    quensa_api_ErrT result = quensa_api_Success;
    const float remote = Block().payload.version;
    // The service's status is judged first, then the version, and the caller's pointer last, so a
    // mismatch is reported even when version is null.
    if (Block().status != 0) {
        Log().log(3, __func__, "Couldn't retrieve service version");
        API_LAST_ERROR("Couldn't retrieve service version");
        result = quensa_api_Fail;
    } else if (remote != quensa_apiService_Version) {
        Log().log(3, __func__, "Remote API versions don't match (local=%.2f remote=%.2f)",
                  double(quensa_api_Version), double(remote));
        API_LAST_ERROR("Remote API versions don't match (local=%.2f remote=%.2f)",
                       double(quensa_apiService_Version), double(remote));
        result = quensa_api_InvalidServiceVersion;
    } else if (version == nullptr) {
        API_LAST_ERROR("NULL ptr");
        result = quensa_api_InvalidParam;
    } else {
        *version = quensa_api_Version;
    }
    Unlock();
    return result;
}

// Lets a caller keep the API mutex over several calls. Each success needs one matching
// quensa_api_UnlockDeviceApi; until then commands of other clients wait.
quensa_api_ErrT quensa_api_LockDeviceApi() {
    if (g.mutex == nullptr) {
        API_LAST_ERROR("NULL ptr");
        return quensa_api_Fail;
    }
    return Lock() ? quensa_api_Success : quensa_api_Fail;
}

quensa_api_ErrT quensa_api_UnlockDeviceApi() {
    if (g.mutex == nullptr) {
        API_LAST_ERROR("NULL ptr");
        return quensa_api_Fail;
    }
    return quensa_SharedMutexUnlock(g.mutex) == 0 ? quensa_api_Success : quensa_api_Fail;
}

quensa_api_ErrT quensa_api_GetDevices(quensa_api_DeviceT* devices, uint32_t* numDevs, uint32_t maxDevs) {
    if (devices == nullptr || numDevs == nullptr) {
        Log().log(3, __func__, "NULL ptr");
        API_LAST_ERROR("NULL ptr");
        return quensa_api_InvalidParam;
    }
    if (!Lock()) {
        return quensa_api_Fail;
    }
    // A request beyond the room in the shared block is cut down instead of refused, so a caller
    // may get fewer entries than it has space for.
    if (maxDevs > quensa_api_MaxDevices) {
        Log().log(3, __func__, "Requested maxDevs (%d) too large for shared memory, requesting %d",
                  int(maxDevs), int(quensa_api_MaxDevices));
        maxDevs = quensa_api_MaxDevices;
    }
    Block().payload.list.maxDevices = maxDevs;
    if (!SendCommandAndWaitForResponseLong(2)) {
        Unlock();
        return quensa_api_ServiceNotResponding;
    }
    const uint32_t status = Block().status;
    if (status == 0) {
        // The service's count is cut to the number asked for, so the copy stays within the
        // caller's array: 3 reported with maxDevs 2 copies 2. With a non-zero status neither
        // output is touched.
        const uint32_t n = std::min(Block().payload.list.numDevices, maxDevs);
        *numDevs = n;
        std::memcpy(devices, Block().payload.list.devices, n * sizeof(quensa_api_DeviceT));
    }
    Unlock();
    return quensa_api_ErrT(status);
}

quensa_api_ErrT quensa_api_SelectDevice(quensa_api_DeviceT* device) {
    return Select(device, false, nullptr, nullptr);
}

// Gives the new object its callbacks and context at construction, where quensa_api_SelectDevice
// passes null for both. A later quensa_api_Init brings its own in either case.
quensa_api_ErrT quensa_api_SelectDeviceCB(quensa_api_DeviceT* device, quensa_api_CallbackFnsT* callbacks,
                                          void* cbContext) {
    return Select(device, false, callbacks, cbContext);
}

quensa_api_ErrT quensa_api_SelectSlaveDevice(quensa_api_DeviceT* device) {
    return Select(device, true, nullptr, nullptr);
}

quensa_api_ErrT quensa_api_ReleaseDevice(quensa_api_DeviceT* device) {
    return Release(device, false);
}

quensa_api_ErrT quensa_api_ReleaseSlaveDevice(quensa_api_DeviceT* device) {
    return Release(device, true);
}

quensa_api_ErrT quensa_api_GetDeviceParams(void* dev, quensa_api_DeviceParamSetT** params) {
    // The pointer is fetched under the device mutex but used by the caller without it.
    // quensa_api_SwapTolvanEMode replaces the device object, so a pointer obtained earlier must
    // not be used after it.
    return UnderDeviceMutex(dev, __func__, [&](quensa_api_device& d) {
        if (params == nullptr) {
            // The cast matches the type of the 0u below: a lambda with a deduced return type needs
            // the same type in both returns.
            return uint32_t(quensa_api_InvalidParam);
        }
        *params = d.GetDeviceParams();
        return 0u;
    });
}

quensa_api_ErrT quensa_api_GetInternalDeviceParams(void* dev, quensa_api_InternalParamsT*** params) {
    return UnderDeviceMutex(dev, __func__, [&](quensa_api_device& d) {
        if (params == nullptr) {
            return uint32_t(quensa_api_InvalidParam);
        }
        *params = d.GetInternalDeviceParams();
        return 0u;
    });
}

quensa_api_ErrT quensa_api_GetInternalParams(void* dev, quensa_api_InternalParamsT*** params) {
    return quensa_api_GetInternalDeviceParams(dev, params);
}

quensa_api_ErrT quensa_api_Init(void* dev, quensa_api_CallbackFnsT* callbacks, void* cbContext) {
    return UnderDeviceMutex(dev, __func__, [&](quensa_api_device& d) {
        // Callbacks may be null at selection but not here.
        if (callbacks == nullptr) {
            Log().log(3, "quensa_api_Init", "NULL ptr");
            return uint32_t(quensa_api_InvalidParam);
        }
        return d.Init(callbacks, cbContext);
    });
}

quensa_api_ErrT quensa_api_Uninit(void* dev) {
    return UnderDeviceMutex(dev, __func__, [&](quensa_api_device& d) { return d.Uninit(); });
}

quensa_api_ErrT quensa_api_Update(void* dev, quensa_api_TunerSelectT tuner,
                                  quensa_api_ReasonForUpdateT reason,
                                  quensa_api_ReasonForUpdateExtension1T reasonExt1) {
    return UnderDeviceMutex(dev, __func__,
                            [&](quensa_api_device& d) { return d.Update(tuner, reason, reasonExt1); });
}

quensa_api_ErrT quensa_api_InternalUpdate(void* dev, quensa_api_ReasonForInternalUpdateT reason) {
    return UnderDeviceMutex(dev, __func__, [&](quensa_api_device& d) { return d.InternalUpdate(reason); });
}

quensa_api_ErrT quensa_api_SwapTolvanEActiveTuner(void* dev, quensa_api_TunerSelectT* tuner,
                                                  quensa_api_TolvanE_AmPortSelectT amPortSel) {
    return UnderDeviceMutex(dev, __func__, [&](quensa_api_device& d) {
        if (tuner == nullptr) {
            return uint32_t(quensa_api_InvalidParam);
        }
        // The device method works on a plain number, so the enum goes through a copy, which is
        // written back even when the method reports an error.
        uint32_t t = *tuner;
        const uint32_t r = d.SwapTolvanEActiveTuner(&t, amPortSel);
        *tuner = quensa_api_TunerSelectT(t);
        return r;
    });
}

quensa_api_ErrT quensa_api_SwapTolvanEDualTunerModeSampleRate(void* dev, double* currentSampleRate,
                                                              double newSampleRate) {
    return UnderDeviceMutex(dev, __func__, [&](quensa_api_device& d) {
        return d.SwapTolvanEDualTunerModeSampleRate(currentSampleRate, newSampleRate);
    });
}

quensa_api_ErrT quensa_api_SwapTolvanEMode(quensa_api_DeviceT* device,
                                           quensa_api_DeviceParamSetT** deviceParams,
                                           quensa_api_TolvanEModeT mode, quensa_api_TunerSelectT tuner,
                                           uint32_t bwType, int32_t ifType, double sampleRate,
                                           quensa_api_TolvanE_AmPortSelectT amPortSel) {
    const char* fn = __func__;
    // These checks come before the stream is stopped, so a refusal here leaves the device as it
    // was.
    if (device == nullptr || device->dev == nullptr) {
        Log().log(3, fn, "Device NOT initialised");
        return quensa_api_NotInitialised;
    }
    if (device->hwVer != quensa_api_Hw_TolvanE) {
        Log().log(3, fn, "Invalid hwVer=%d", int(device->hwVer));
        return quensa_api_InvalidParam;
    }
    if (mode == quensa_api_TolvanEMode_AsSlave) {
        Log().log(3, fn, "Can't change to slave mode");
        return quensa_api_InvalidParam;
    }
    if (mode == quensa_api_TolvanEMode_TwoTuners && tuner != quensa_api_Tuner_Pair) {
        Log().log(3, fn, "Can't change to dual tuner mode, for tuner=%d", int(tuner));
        return quensa_api_InvalidParam;
    }
    if (deviceParams == nullptr) {
        return quensa_api_InvalidParam;
    }
    quensa_api_device* d = Device(device->dev);
    // Remembered because a running stream must be stopped for the swap and started again at its
    // end; a device that was not initialised is not started.
    const bool streaming = d->initialised();
    if (streaming) {
        // StopPending means that a slave is still running, so the loop pauses and tries again
        // until it has stopped. Other errors end the swap before anything is replaced.
        for (;;) {
            const quensa_api_ErrT r = quensa_api_Uninit(d);
            if (r == quensa_api_Success) {
                break;
            }
            Log().log(3, fn, "quensa_api_Uninit failed %s\n", quensa_api_GetErrorString(int32_t(r)));
            if (r != quensa_api_StopPending) {
                return r;
            }
            quensa_Sleep(1000);
            Log().log(3, fn, "Waiting for slave to uninitialise\n");
        }
    }
    // What the new device is to inherit is copied by value from here on, because the release below
    // deletes this object.
    const quensa_api_CallbackFnsT callbacks = d->callbacks();
    void* context = d->context();
    quensa_api_DeviceParamSetT* old = d->GetDeviceParams();
    quensa_api_DevParamsT savedDev{};
    quensa_api_RxChannelParamsT savedA{}, savedB{};
    const bool hadA = old != nullptr && old->channelA != nullptr;
    const bool hadB = old != nullptr && old->channelB != nullptr;
    if (old != nullptr && old->deviceParams != nullptr) {
        savedDev = *old->deviceParams;
    }
    if (hadA) {
        savedA = *old->channelA;
    }
    if (hadB) {
        savedB = *old->channelB;
    }
    // Saved as 20 raw bytes and written into the new device's block further down, so both blocks
    // must hold at least that many.
    uint8_t savedInternal[20] = {};
    if (quensa_api_InternalParamsT** internal = d->GetInternalDeviceParams();
        internal != nullptr && *internal) {
        std::memcpy(savedInternal, *internal, sizeof(savedInternal));
    }
    // Read before the new tuner goes into the same field; the channel mapping below compares the
    // two.
    const uint32_t oldTuner = device->tuner;
    *deviceParams = nullptr;
    // Held across release and select, so that no other client can take the device in between. Both
    // calls lock the same mutex again, so the code counts on a mutex that its owner may lock more
    // than once.
    quensa_api_LockDeviceApi();
    if (const quensa_api_ErrT r = quensa_api_ReleaseDevice(device); r != quensa_api_Success) {
        Log().log(3, fn, "quensa_api_ReleaseDevice failed %s\n", quensa_api_GetErrorString(int32_t(r)));
        quensa_api_UnlockDeviceApi();
        return quensa_api_Fail;
    }
    // Select sends this structure to the service and builds the new object from its tuner and
    // mode, so the new values must be in place before the call.
    device->tolvanERateHz = sampleRate;
    device->tuner = tuner;
    device->tolvanEMode = mode;
    const quensa_api_ErrT sel = quensa_api_SelectDevice(device);
    quensa_api_UnlockDeviceApi();
    if (sel != quensa_api_Success) {
        Log().log(3, fn, "quensa_api_SelectDevice failed %s\n", quensa_api_GetErrorString(int32_t(sel)));
        return quensa_api_Fail;
    }
    if (const quensa_api_ErrT r = quensa_api_GetDeviceParams(device->dev, deviceParams);
        r != quensa_api_Success || *deviceParams == nullptr) {
        Log().log(3, fn, "quensa_api_GetDeviceParams failed %s\n", quensa_api_GetErrorString(int32_t(r)));
        return quensa_api_Fail;
    }
    // The old d was deleted by the release, so the pointer must be taken anew.
    d = Device(device->dev);
    quensa_api_DeviceParamSetT* now = *deviceParams;
    if (quensa_api_InternalParamsT** internal = d->GetInternalDeviceParams();
        internal != nullptr && *internal) {
        std::memcpy(*internal, savedInternal, sizeof(savedInternal));
    }
    if (now->deviceParams != nullptr) {
        // The saved device settings come back except for the sample rate, which stays as the new
        // selection set it. One-tuner mode replaces it with sampleRate below.
        const double fs = now->deviceParams->fsFreq.fsHz;
        *now->deviceParams = savedDev;
        now->deviceParams->fsFreq.fsHz = fs;
    }
    if (tuner == quensa_api_Tuner_Neither) {
        Log().log(3, fn, "Invalid tuner quensa_api_Tuner_Neither\n");
        return quensa_api_InvalidParam;
    }
    // Channel A belongs to tuner 1, channel B to tuner 2.
    const auto carry = [](quensa_api_RxChannelParamsT* to, const quensa_api_RxChannelParamsT& from) {
        if (to != nullptr) {
            // The IF type stays as the new selection set it, while the rest comes from the old
            // channel: with 0 in the new channel and 450 in the saved one, 0 remains.
            const int32_t keptIfType = to->ifType;
            *to = from;
            to->ifType = keptIfType;
        }
    };
    // With an unchanged tuner each channel gets its own settings back, if it existed before.
    // Otherwise they move to the channel now in use: from tuner 2 to tuner 1, saved B goes into
    // channel A; from tuner 1 to tuner 2, saved A goes into channel B.
    if (tuner == oldTuner) {
        if (hadA) {
            carry(now->channelA, savedA);
        }
        if (hadB) {
            carry(now->channelB, savedB);
        }
    } else if (tuner != quensa_api_Tuner_Second && oldTuner == quensa_api_Tuner_Second) {
        carry(now->channelA, savedB);
        if (now->channelA != nullptr) {
            // Written after carry, which would otherwise overwrite it with the saved value.
            now->channelA->tolvanE.tuner1AmPortSel = amPortSel;
        }
    } else if (tuner != quensa_api_Tuner_Second) {
        carry(now->channelA, savedA);
    } else {
        carry(now->channelB, savedA);
    }
    // Runs after the channels were carried over, so bwType wins over the saved value. ifType and
    // sampleRate are applied in one-tuner mode alone.
    for (quensa_api_RxChannelParamsT* ch : {now->channelA, now->channelB}) {
        if (ch == nullptr) {
            continue;
        }
        ch->bwType = bwType;
        if (mode == quensa_api_TolvanEMode_OneTuner) {
            ch->ifType = ifType;
            if (now->deviceParams != nullptr) {
                now->deviceParams->fsFreq.fsHz = sampleRate;
            }
        }
    }
    // Starts again with the callbacks and context of the old object. A failure here leaves the new
    // device selected and deviceParams pointing to its settings.
    if (streaming) {
        if (const quensa_api_ErrT r =
                quensa_api_Init(device->dev, const_cast<quensa_api_CallbackFnsT*>(&callbacks), context);
            r != quensa_api_Success) {
            Log().log(3, fn, "quensa_api_Init failed %s\n", quensa_api_GetErrorString(int32_t(r)));
            return r;
        }
    }
    return quensa_api_Success;
}

quensa_api_ErrT quensa_api_DebugEnable(void* dev, quensa_api_DbgLvl_t level) {
    if (!Lock()) {
        return quensa_api_Fail;
    }
    // The local level changes first and stays changed even when the service does not answer. With
    // a null dev only client and service are set.
    Log().log_enable(int32_t(level));
    Block().payload.logLevel = level;
    if (!SendCommandAndWaitForResponse(5)) {
        Unlock();
        return quensa_api_ServiceNotResponding;
    }
    if (Block().status == 0 && dev != nullptr) {
        Device(dev)->DebugEnable(level);
    }
    Unlock();
    return quensa_api_Success;
}

const char* quensa_api_GetErrorString(int32_t code) {
    // Indexed by the code itself, so the order must follow the numbers of the error codes: 16
    // gives the text for StopPending. The table covers 0 to 17, 24 is handled apart, and other
    // values, such as 18 or -1, come out as unknown.
    static constexpr const char* kTexts[] = {
        "quensa_api_Success",
        "quensa_api_Fail",
        "quensa_api_InvalidParam",
        "quensa_api_OutOfRange",
        "quensa_api_GainUpdateError",
        "quensa_api_RfUpdateError",
        "quensa_api_FsUpdateError",
        "quensa_api_HwError",
        "quensa_api_AliasingError",
        "quensa_api_AlreadyInitialised",
        "quensa_api_NotInitialised",
        "quensa_api_NotEnabled",
        "quensa_api_HwVerError",
        "quensa_api_OutOfMemError",
        "quensa_api_ServiceNotResponding",
        "quensa_api_StartPending",
        "quensa_api_StopPending",
        "quensa_api_InvalidMode",
    };
    if (code >= 0 && code < int32_t(std::size(kTexts))) {
        return kTexts[code];
    }
    return code == 24 ? "quensa_api_InvalidServiceVersion" : "quensa_api_UnknownError";
}

quensa_api_ErrorInfoT* quensa_api_GetLastError(quensa_api_DeviceT* device) {
    // Looks for the record with the latest time; time 0 marks an empty one. The comparisons are
    // strict, so at equal times the earlier candidate stays. Times of 50 in the client, 70 in the
    // service and 60 in the device give the service's record.
    const quensa_api_TimedErrorInfoT* newest = &g.apiError;
    // When a connected service cannot be asked, the client's own record is returned without a look
    // at the device. A command 6 that timed out has just been recorded there.
    if (g.mutex != nullptr && !RefreshServiceError()) {
        return g.apiError.time == 0 ? nullptr : Info(g.apiError);
    }
    if (g.serviceError.time > newest->time) {
        newest = &g.serviceError;
    }
    if (device != nullptr && device->dev != nullptr) {
        quensa_api_device& d = *Device(device->dev);
        if (d.lastError.time > newest->time) {
            newest = &d.lastError;
        }
        // The device's service-side record is fetched only now; if that fails, the choice made so
        // far stands.
        if (RefreshDeviceError(d) && d.serviceLastError.time > newest->time) {
            newest = &d.serviceLastError;
        }
    }
    return newest->time == 0 ? nullptr : Info(*newest);
}

quensa_api_ErrorInfoT* quensa_api_GetLastErrorByType(quensa_api_DeviceT* device, int type, uint64_t* time) {
    const quensa_api_TimedErrorInfoT* record = nullptr;
    quensa_api_device* d = device != nullptr ? Device(device->dev) : nullptr;
    // Type 0 is the client's record, 1 the device object's, 2 the service's and 3 the service-side
    // one of the device. Types 2 and 3 are fetched anew and give null when that fails; types 1 and
    // 3 also need a selected device.
    switch (type) {
        case 0:
            record = &g.apiError;
            break;
        case 1:
            record = d != nullptr ? &d->lastError : nullptr;
            break;
        case 2:
            record = RefreshServiceError() ? &g.serviceError : nullptr;
            break;
        case 3:
            record = d != nullptr && RefreshDeviceError(*d) ? &d->serviceLastError : nullptr;
            break;
        default:
            break;
    }
    if (record == nullptr) {
        return nullptr;
    }
    // The time is handed out even when it is 0 and the call returns null. It stays untouched when
    // no record could be read.
    if (time != nullptr) {
        *time = record->time;
    }
    return record->time == 0 ? nullptr : Info(*record);
}
