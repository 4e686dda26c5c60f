#pragma once

// The client side of one selected front end: it opens the channels the service made for the
// device (command block, data ring, event ring), sends device commands one at a time, and runs the
// two threads that hand each filled data slot to the stream callbacks and each event to the event
// callback.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "tolvan/quensa_api/src/quensa_api_types.h"

class quensa_api_log;
struct shared_resource_t;
struct quensa_thread_t;
struct quensa_mutex_t;

class quensa_api_device {
public:
    quensa_api_device(uint8_t hwVersion, const char* rootName, uint32_t tuner, uint32_t tolvanEMode,
                      quensa_api_log* log, const quensa_api_CallbackFnsT* callbacks = nullptr,
                      void* cbContext = nullptr);
    ~quensa_api_device();
    quensa_api_device(const quensa_api_device&) = delete;
    quensa_api_device& operator=(const quensa_api_device&) = delete;

    uint32_t CreateSharedResources();
    quensa_api_DeviceParamSetT* GetDeviceParams();
    quensa_api_InternalParamsT** GetInternalDeviceParams();

    uint32_t Init(const quensa_api_CallbackFnsT* callbacks, void* cbContext);
    uint32_t Uninit();
    uint32_t Update(uint32_t tuner, uint32_t reason, uint32_t reasonExt);
    uint32_t InternalUpdate(uint32_t reason);
    uint32_t SwapTuner(uint32_t tuner);
    uint32_t ChangeSampleRate(double rate);
    uint32_t SwapTolvanEActiveTuner(uint32_t* tuner, uint32_t amPortSelect);
    uint32_t SwapTolvanEDualTunerModeSampleRate(double* currentRate, double newRate);
    uint32_t DevGetLastError();
    uint32_t DebugEnable(uint32_t level);
    uint32_t mutexLock(const char* name);
    uint32_t mutexUnlock(const char* name);
    void KillThreads();
    void DeleteSharedResources();
    // The service is going away under a device that was never released: its threads stop and its
    // channels close now; every later call answers 10 and only the release (deletion) remains.
    void Abandon();

    bool initialised() const { return _initialised; }
    quensa_api_CallbackFnsT callbacks() const {
        std::lock_guard lock(_callbackGuard);
        return _callbacks;
    }
    void* context() const {
        std::lock_guard lock(_callbackGuard);
        return _context;
    }
    uint8_t hwVersion() const { return _hwVersion; }

    quensa_api_TimedErrorInfoT lastError{};
    quensa_api_TimedErrorInfoT serviceLastError{};

private:
    struct Channel {
        shared_resource_t* sem = nullptr;
        shared_resource_t* rsem = nullptr;
        shared_resource_t* map = nullptr;
        void* block = nullptr;
    };

    int CreateCommObject(const char* name, size_t size, Channel& ch);
    void CloseChannel(Channel& ch);
    // A command the service did not answer in time may still be running there, reading the
    // block: the block is not written again, nor that command's late answer taken for the next
    // one's, until the answer has come.
    uint32_t AwaitUnansweredCommand();
    uint32_t SendDeviceCommandAndWaitForResponse(uint32_t command, uint32_t& status);
    static void* StreamEntry(void* self);
    static void* EventEntry(void* self);
    void StreamLoop();
    void EventLoop();

    uint8_t _hwVersion;
    char _rootName[32] = {};
    // Swapped by a command while the stream thread reads it for every block.
    std::atomic<uint32_t> _tuner;
    uint32_t _tolvanEMode;
    quensa_api_log* _log;
    bool _configured = false;
    std::atomic<bool> _initialised{false};
    std::atomic<bool> _kill{false};
    Channel _cmd, _data, _event;
    quensa_api_DeviceCmdBlockT* _block = nullptr;
    quensa_api_DeviceParamSetT _params{};
    quensa_api_InternalParamsT* _internal = nullptr;
    // A second Init (a tuner swap) replaces the callbacks while the stream and event threads run:
    // they take both under this guard and call outside it.
    mutable std::mutex _callbackGuard;
    quensa_api_CallbackFnsT _callbacks{};
    void* _context = nullptr;
    quensa_thread_t* _streamThread = nullptr;
    quensa_thread_t* _eventThread = nullptr;
    quensa_mutex_t* _mutex = nullptr;
    uint32_t _expectedBlock = 0;
    bool _commandUnanswered = false;
    uint32_t _unansweredCommand = 0;
};
