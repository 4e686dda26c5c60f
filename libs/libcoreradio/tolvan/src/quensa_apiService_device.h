#pragma once

// The service side of one selected front end: its named channels (command block, data ring and
// event ring, a second set for a TolvanE's slave role), the command handler threads that run the
// client's device commands against the receiver, and the receiver itself.

#include <atomic>
#include <cstdint>
#include <memory>

#include "tolvan/quensa_api/src/quensa_api_types.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

struct shared_resource_t;
struct quensa_thread_t;

// One named channel as its creator holds it.
struct quensa_apiService_channel {
    shared_resource_t* sem = nullptr;
    shared_resource_t* rsem = nullptr;
    shared_resource_t* map = nullptr;
    void* block = nullptr;
};

class quensa_apiService_device {
public:
    quensa_apiService_device(int32_t devIdx, void* serviceContext, uint8_t hwVersion,
                             quensa::usb::Handle* usbHandle, uint32_t tolvanEMode, double sampleRate,
                             uint32_t flag);
    ~quensa_apiService_device();
    quensa_apiService_device(const quensa_apiService_device&) = delete;
    quensa_apiService_device& operator=(const quensa_apiService_device&) = delete;

    // 0, or 1 with every channel that was made destroyed again.
    int CreateInterfaceObjects(char* rootName);
    int AttachToDevice(uint32_t tuner);
    void GetRootNm(char* rootName) const;
    void ResetSlaveParams();
    void ReleaseAll();
    // The master leaves while a slave client still holds the slave channels: the receiver stops
    // (the slave is told the device is gone) and goes, the channels stay until the slave's release.
    void DetachReceiver();
    void InitialiseParams(quensa_api_DeviceCmdBlockT* block, bool slave);

    quensa_apiService_tolvan* receiver() { return _rx.get(); }
    // Tests only: while held, every device's handlers leave posted commands unanswered.
    static void HoldHandlers(bool hold);
    bool isTolvanE() const { return _hwVersion == quensa_api_Hw_TolvanE; }

private:
    struct Role {
        quensa_apiService_channel cmd, data, event;
        quensa_apiService_tolvan_ring dataRing, eventRing;
        quensa_thread_t* handler = nullptr;
        std::atomic<bool> kill{false};
        quensa_apiService_device* owner = nullptr;
        bool slave = false;
    };

    int CreateRole(Role& role, bool slave);
    void DestroyRole(Role& role);
    void StopHandler(Role& role);
    static void* HandlerEntry(void* role);
    void HandlerLoop(Role& role);
    uint32_t Execute(Role& role, quensa_api_DeviceCmdBlockT& block);
    quensa_api_DeviceCmdBlockT* block(Role& role) {
        return static_cast<quensa_api_DeviceCmdBlockT*>(role.cmd.block);
    }

    int32_t _devIdx;
    void* _serviceContext;
    uint8_t _hwVersion;
    quensa::usb::Handle* _usbHandle;
    uint32_t _tolvanEMode;
    double _sampleRate;
    uint32_t _rate8192 = 0;
    uint32_t _flag;
    char _rootName[32] = {};
    bool _attached = false;
    bool _released = false;
    Role _master, _slave;
    quensa_apiService_tolvan_log _log;
    std::unique_ptr<quensa_apiService_tolvan> _rx;
};
