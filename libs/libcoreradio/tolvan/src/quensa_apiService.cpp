/*
 * Runs the service side of a one-request, one-answer exchange. The worker thread creates the named
 * objects, then waits on the command semaphore, lets Serve replace the request in the shared block
 * with its answer, and releases the response semaphore. The mutex is created and destroyed here,
 * but this code never takes it. State, hold flag and last error live at file scope, so they can
 * still be read after the thread has ended. A starter calls quensa_apiService_MarkStarting first,
 * because the state is otherwise still Ended and looks like a worker that failed.
 */
#include "tolvan/src/quensa_apiService.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService_DeviceControl.h"

namespace {

std::atomic<int> g_state{quensa_apiService_Ended};
std::atomic<bool> g_hold{false};
quensa_api_TimedErrorInfoT g_lastError{};

void ServiceLine(const char* text) {
    quensa_LogWrite(6, "[" + std::to_string(quensa_ThreadId()) + "]: quensa_apiService: " + text);
}

struct ServiceObjects {
    shared_resource_t* block = nullptr;
    void* blockPtr = nullptr;
    shared_resource_t* mutex = nullptr;
    shared_resource_t* cmdSem = nullptr;
    shared_resource_t* respSem = nullptr;

    // Undoes creation in reverse order and skips what was never created, so it also serves a start
    // that failed halfway. Emptying the object afterwards makes a second call do nothing.
    void destroy() {
        if (respSem != nullptr) {
            quensa_SharedSemaphoreDestroy(respSem);
        }
        if (cmdSem != nullptr) {
            quensa_SharedSemaphoreDestroy(cmdSem);
        }
        if (mutex != nullptr) {
            quensa_SharedMutexDestroy(mutex);
        }
        if (block != nullptr) {
            quensa_SharedMemoryDestroy(block, &blockPtr);
        }
        *this = {};
    }
};

// Reads the request from the block and writes the answer over it. Each case sets the status, so no
// status from an earlier command is left standing.
void Serve(quensa_apiService_DeviceControl& control, quensa_api_ServiceCmdBlockT& b) {
    switch (b.command) {
        case 1:
            b.status = 0;
            b.payload.version = quensa_apiService_Version;
            break;
        case 2: {
            uint32_t status = 0;
            // The order matters: the first call scans the bus, the second merges that scan into
            // the device table, and GetDevices reads the table. A failure skips the steps after
            // it.
            if (const int r = control.UpdateDevices(); r != 0) {
                quensa_apiService_log(3, "quensa_apiServiceWorkerThread", "UpdateDevices() failed %d", r);
                status = uint32_t(r);
            } else if (const int u = control.UpdateDevicesList(); u != 0) {
                quensa_apiService_log(3, "quensa_apiServiceWorkerThread", "UpdateDevicesList() failed %d", u);
                status = uint32_t(u);
            }
            uint32_t count = 0;
            if (status == 0) {
                // Asking for 40 devices gives 16, asking for 4 gives 4.
                const uint32_t wanted = std::min(b.payload.list.maxDevices, quensa_api_MaxDevices);
                if (const int g = control.GetDevices(b.payload.list.devices, &count, wanted); g != 0) {
                    quensa_apiService_log(3, "quensa_apiServiceWorkerThread", "GetDevices() failed %d", g);
                    status = uint32_t(g);
                    count = 0;
                }
            }
            b.payload.list.numDevices = count;
            b.status = status;
            break;
        }
        case 3: {
            auto& sel = b.payload.select;
            std::memset(sel.rootName, 0, sizeof(sel.rootName));
            if (const int r = control.SelectDevice(&sel.device, sel.rootName, sel.reserved); r != 0) {
                quensa_apiService_log(3, "quensa_apiServiceWorkerThread", "SelectDevice() failed %d", r);
                b.status = uint32_t(r);
            } else {
                b.status = 0;
            }
            break;
        }
        case 4:
            b.status = uint32_t(control.ReleaseDevice(&b.payload.release));
            break;
        case 5:
            quensa_apiService_log_enable(int(b.payload.logLevel));
            b.status = 0;
            break;
        case 6: {
            // The control's records and the service's own: the newer one is the service's error.
            const quensa_api_TimedErrorInfoT& c = control.lastError;
            // On equal times the service's own record is used, so with no error anywhere the
            // answer is an empty record.
            b.payload.lastError = c.time > g_lastError.time ? c : g_lastError;
            b.status = 0;
            break;
        }
        default:
            quensa_api_SetLastError(&g_lastError, __FILE__, "quensa_apiServiceWorkerThread", __LINE__,
                                    "Unknown command");
            b.status = quensa_api_Fail;
            break;
    }
}

}  // namespace

void quensa_apiService_HoldCommands(bool hold) {
    g_hold = hold;
}

quensa_apiService_StateT quensa_apiService_State() {
    return quensa_apiService_StateT(g_state.load());
}

void quensa_apiService_MarkStarting() {
    g_state = quensa_apiService_Starting;
}

quensa_api_TimedErrorInfoT* quensa_apiService_LastError() {
    return &g_lastError;
}

void* quensa_apiServiceWorkerThread(void* arg) {
    auto* stop = static_cast<quensa_event_t*>(arg);
    ServiceLine("quensa_apiServiceWorkerThread: Entry");
    ServiceObjects o;
    const char* fn = "quensa_apiServiceWorkerThread";
    bool ok = true;
    if (quensa_SharedMemoryCreate(&o.block, "Glbl\\sdrSrvComShMem", sizeof(quensa_api_ServiceCmdBlockT),
                                  &o.blockPtr) != 0) {
        quensa_apiService_log(3, fn, "Could not create file mapping object");
        ok = false;
    } else if (quensa_SharedMutexCreate(&o.mutex, "Glbl\\sdrSrvComMtx") != 0) {
        quensa_apiService_log(3, fn, "Could not create common mutex");
        // Count 0 and maximum 1: nothing is pending at the start, and one command at most can
        // wait.
        ok = false;
    } else if (quensa_SharedSemaphoreCreate(&o.cmdSem, "Glbl\\sdrSrvCmdSema", 0, 1) != 0 ||
               quensa_SharedSemaphoreCreate(&o.respSem, "Glbl\\sdrSrvRespSema", 0, 1) != 0) {
        quensa_apiService_log(3, fn, "Could not create command semaphore");
        ok = false;
    }
    if (!ok) {
        o.destroy();
        g_state = quensa_apiService_Ended;
        ServiceLine("quensa_apiServiceWorkerThread: Exit");
        return nullptr;
    }
    std::memset(o.blockPtr, 0, sizeof(quensa_api_ServiceCmdBlockT));
    auto control = std::make_unique<quensa_apiService_DeviceControl>(nullptr);
    g_lastError = {};
    // Published only once the objects, the cleared block and the control exist, so whoever sees
    // Ready can open the names.
    g_state = quensa_apiService_Ready;
    auto& block = *static_cast<quensa_api_ServiceCmdBlockT*>(o.blockPtr);
    for (;;) {
        // The timeout bounds how long a stop event without a semaphore release goes unnoticed:
        // about a second.
        if (quensa_SharedSemaphoreWait(o.cmdSem, 1000) == 0) {
            // A release that comes with the stop only wakes the loop: no command is pending then.
            if (quensa_EventWait(stop, 0) == 0) {
                break;
            }
            while (g_hold && quensa_EventWait(stop, 0) != 0) {
            }
            quensa_apiService_log(1, fn, "Got cmdId %d", int(block.command));
            Serve(*control, block);
            quensa_SharedSemaphoreRelease(o.respSem, 1, nullptr);
        }
        if (quensa_EventWait(stop, 0) == 0) {
            break;
        }
    }
    // The control closes its devices before the named objects go. Ended is reported last, so a
    // starter that waits for it does not create the same names while the old ones still exist.
    control.reset();
    o.destroy();
    g_state = quensa_apiService_Ended;
    ServiceLine("quensa_apiServiceWorkerThread: Exit");
    return nullptr;
}
