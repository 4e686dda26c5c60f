#pragma once

#include <cstdint>

#include "tolvan/src/quensa_apiService_tolvan_usb.h"

class quensa_apiService_tolvan_log;

// The front end's USB bridge: register and EEPROM access, GPIO extenders, tuner readback and
// trims, and the sample stream, as vendor requests and transport calls. Results: 0 success,
// 1 failure, 3 the device is gone (from then on every operation gives 3 without touching USB),
// 4 (stream reads only) the stream was restarted and the second read succeeded.
class quensa_apiService_tolvan_bridge {
public:
    // Called once, when the device is first known to be gone.
    using RemovedCallback = void (*)(void* context, int reason);

    quensa_apiService_tolvan_bridge() = default;
    virtual ~quensa_apiService_tolvan_bridge();
    quensa_apiService_tolvan_bridge(const quensa_apiService_tolvan_bridge&) = delete;
    quensa_apiService_tolvan_bridge& operator=(const quensa_apiService_tolvan_bridge&) = delete;

    // Creates the transport over the opened device.
    void quensa_apiService_tolvan_bridge_constructor(quensa::usb::Handle* usbHandle,
                                                     quensa_apiService_tolvan_log* log,
                                                     RemovedCallback removedCallback, void* context,
                                                     int32_t closeFlag);

    uint32_t bridge_Init(int64_t alternateSetting);
    uint32_t bridge_Uninit();
    uint32_t bridge_CPUReset(uint32_t hold);
    uint32_t bridge_SetRegister(uint8_t reg, uint32_t value);
    uint32_t bridge_GetRegister(uint8_t reg, uint32_t* value);
    uint32_t bridge_SetBitGpioReg(uint32_t mask);
    uint32_t bridge_ClrBitGpioReg(uint32_t mask);
    uint32_t bridge_StartRx();
    uint32_t bridge_StopRx();
    uint32_t bridge_EEPROMRead(uint16_t length, uint16_t address, uint8_t* buffer);
    uint32_t bridge_EEPROMWrite(uint16_t length, uint16_t address, uint8_t* buffer);
    uint32_t bridge_GetFnAddr(uint8_t* fnAddr);
    uint32_t bridge_GpioExtWrite(uint8_t addr, uint8_t data);
    uint32_t bridge_GpioDualExtWrite(uint32_t devId, uint8_t addr, uint8_t data);
    uint32_t bridge_SetInterface(int64_t alternateSetting);
    uint32_t bridge_StreamInit();
    uint32_t bridge_StreamUninit();
    uint32_t bridge_StreamFlush();
    uint32_t bridge_StreamRead(uint8_t* buffer, uint32_t length);
    uint32_t bridge_StreamStatus(uint32_t* count);
    uint32_t bridge_TunerReadback(uint32_t n, uint32_t* value);
    uint32_t bridge_Readback001Trim(uint32_t* t0, uint32_t* t1, uint32_t* t2, uint32_t* t3, uint32_t* t4,
                                    uint32_t* t5);
    uint32_t bridge_Bypass001Trim(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                  uint32_t a5, uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9,
                                  uint32_t a10);
    void bridge_DeviceRemoved();
    int32_t isDeviceRemoved();

    int32_t removed() const { return _removed; }
    int32_t initialised() const { return _initialised; }
    int32_t alternateSetting() const { return _alternateSetting; }
    uint32_t gpioShadow() const { return _gpioShadow; }
    quensa_apiService_tolvan_usb* transport() const { return _transport; }

private:
    uint32_t request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                     uint16_t length);
    uint32_t eepromRequest(uint8_t requestType, uint8_t request, uint16_t length, uint16_t address,
                           uint8_t* buffer, const char* function, const char* failure);
    // Passes a transport result on, noting a lost device.
    uint32_t noteRemoval(uint32_t result);
    void log(const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));

    int32_t _initialised = 0;
    uint8_t _highSpeed = 0;
    uint8_t _streamingPersists = 0;
    void* _streamHandle = nullptr;
    int32_t _alternateSetting = 0;
    int32_t _functionChecked = 0;
    quensa_apiService_tolvan_log* _log = nullptr;
    int32_t _removed = 0;
    RemovedCallback _removedCallback = nullptr;
    void* _callbackContext = nullptr;
    uint32_t _gpioShadow = 0;
    quensa_apiService_tolvan_usb* _transport = nullptr;
    int32_t _closeFlag = 0;
};
