#pragma once

#include <cstdint>

#include "tolvan/src/usb/quensa_usb_host.h"

class quensa_apiService_tolvan_log;

// The USB transport of one front end's bridge: control requests, alternate settings and the
// sample stream. Results: 0 success, 1 failure, 3 the device is gone.
class quensa_apiService_tolvan_usb {
public:
    virtual ~quensa_apiService_tolvan_usb() = default;

    // usbHandle: the opened device (null: no device, every operation gives 1). Not owned.
    virtual void quensa_apiService_tolvan_usb_constructor(quensa::usb::Handle* usbHandle,
                                                          quensa_apiService_tolvan_log* log) = 0;
    virtual uint32_t usb_Init(uint8_t* isHS, uint8_t* isStreaming) = 0;
    virtual uint32_t usb_Uninit() = 0;
    virtual uint32_t usb_SetInterface(int64_t alternateSetting) = 0;
    // setup: bmRequestType, bRequest, wValue, wIndex (little-endian); the data stage is length bytes.
    virtual uint32_t usb_ControlTransfer(const uint8_t* setup, uint8_t* data, uint16_t length) = 0;
    virtual uint32_t usb_Suspend() = 0;
    virtual uint32_t usb_Resume() = 0;
    virtual uint32_t usb_DeviceReset() = 0;
    virtual uint32_t usb_StreamInit(void** handle) = 0;
    virtual uint32_t usb_StreamUninit(void** handle) = 0;
    virtual uint32_t usb_StreamRead(void* handle, uint8_t* buffer, uint32_t length) = 0;
    virtual uint32_t usb_StreamStatus(void* handle, uint32_t* count) = 0;
    virtual int32_t isDeviceRemoved() = 0;
    virtual uint32_t usb_SetTransferTimeout(uint32_t ms) = 0;
    virtual uint32_t usb_StreamFlush() = 0;
    virtual uint32_t usb_FlushLocalBuffer() = 0;
};
