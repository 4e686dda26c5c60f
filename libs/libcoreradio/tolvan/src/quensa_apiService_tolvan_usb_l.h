#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan_usb.h"

// The transport over the USB seam. Eight transfers of 196,608 bytes stay in flight while the
// stream runs, resubmitted from their own completion (on the thread that pumps the host's
// events), which appends their bytes to a 12 MiB ring; the stream thread takes whole blocks
// from the ring.
class quensa_apiService_tolvan_usb_l : public quensa_apiService_tolvan_usb {
public:
    static constexpr int kTransfers = 8;
    static constexpr int32_t kTransferBytes = 196608;
    static constexpr int32_t kRingBytes = 12582912;
    static constexpr uint8_t kStreamEndpoint = 0x81;
    static constexpr uint32_t kMutexTimeoutMs = 10000;
    static constexpr uint32_t kStopTimeoutMs = 4000;
    static constexpr int kReadWaits = 1002;

    quensa_apiService_tolvan_usb_l();
    ~quensa_apiService_tolvan_usb_l() override;

    void quensa_apiService_tolvan_usb_constructor(quensa::usb::Handle* usbHandle,
                                                  quensa_apiService_tolvan_log* log) override;
    uint32_t usb_Init(uint8_t* isHS, uint8_t* isStreaming) override;
    uint32_t usb_Uninit() override;
    uint32_t usb_SetInterface(int64_t alternateSetting) override;
    uint32_t usb_ControlTransfer(const uint8_t* setup, uint8_t* data, uint16_t length) override;
    uint32_t usb_Suspend() override { return 0; }
    uint32_t usb_Resume() override { return 0; }
    uint32_t usb_DeviceReset() override { return 0; }
    uint32_t portRecover() { return 0; }
    void setResumeDelay(uint32_t ms) {}
    uint32_t usb_StreamInit(void** handle) override;
    uint32_t usb_StreamUninit(void** handle) override;
    uint32_t usb_StreamRead(void* handle, uint8_t* buffer, uint32_t length) override;
    uint32_t usb_StreamStatus(void* handle, uint32_t* count) override;
    int32_t isDeviceRemoved() override;
    uint32_t usb_SetTransferTimeout(uint32_t ms) override { return 0; }
    uint32_t usb_StreamFlush() override;
    uint32_t usb_FlushLocalBuffer() override;

    // Transfers submitted and not yet completed (for diagnostics and tests).
    int outstandingTransfers() const { return _outstanding.load(); }

private:
    struct TransferSlot {
        quensa_apiService_tolvan_usb_l* owner = nullptr;
        std::unique_ptr<quensa::usb::Transfer> transfer;
        int32_t secondRound = 0;
        bool inFlight = false;
    };

    static void libusbDriverCallback(quensa::usb::Transfer& transfer, void* user);
    void completed(TransferSlot& slot);
    void fillTransfer(TransferSlot& slot);
    // Not resubmitted: counted, and released.
    void retire(TransferSlot& slot);
    void retireAndCheck(TransferSlot& slot);
    void resubmit(TransferSlot& slot);
    void append(const uint8_t* data, int32_t n);
    int32_t resyncOffset(const uint8_t* buffer);
    // With the ring mutex held: cancels what is in flight and waits, with the mutex released,
    // until every transfer has completed or the time-out has passed. True when none is left.
    bool cancelAndDrain(uint32_t timeoutMs);
    // Stops and drains what is in flight (the ring mutex taken here), before the mutex goes.
    void stopAndDrain();
    bool lockRing();
    void unlockRing();

    quensa::usb::Handle* _usbHandle = nullptr;
    int32_t _streaming = 0;
    quensa_mutex_t* _ringMutex = nullptr;
    int64_t _alternateSetting = 0;
    std::atomic<int32_t> _retiredCount{0};
    int32_t _resyncPending = 0;
    int32_t _overflowReported = 0;
    int32_t _removed = 0;
    int32_t _stopRequested = 0;
    int32_t _writePos = 0;
    int32_t _readPos = 0;
    int32_t _isoPacketSize = 3072;
    int32_t _isoPacketCount = 64;
    int32_t _available = 0;
    std::unique_ptr<uint8_t[]> _transferBuffers;
    std::unique_ptr<uint8_t[]> _ring;
    uint8_t _flushScratch[1024] = {};
    TransferSlot _transfers[kTransfers];
    std::atomic<int> _outstanding{0};
    quensa_apiService_tolvan_log* _log = nullptr;
};
