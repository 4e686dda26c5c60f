#pragma once

// The service's view of the USB bus: the scan that finds the Tolvan front ends (and programs the
// bridges that come up without firmware), the table of up to 16 known devices merged from each
// scan, the public records made from it, and selection and release of a device.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tolvan/quensa_api/src/quensa_api_types.h"
#include "tolvan/src/quensa_apiService_makerdata.h"
#include "tolvan/src/usb/quensa_usb_host.h"

class quensa_apiService_device;
struct quensa_thread_t;

// One device as the scan saw it and the table keeps it.
struct quensa_usb_DeviceT {
    uint32_t vid = 0;
    uint32_t pid = 0;
    uint32_t rev = 0;  // 0x0200 while the bridge has no firmware
    char serNo[64] = {};
    char devName[260] = {};
    uint64_t token = 0;  // the host's name for the device until its next listing
    uint8_t available = 0;
    uint8_t hwVer = 0;
    uint8_t tunersInUse = 0;
    uint8_t tolvanEMode = 0;
    uint8_t masterTuner = 0;
    double rate = 0.0;
    uint8_t selectByte = 0;
    uint8_t slaveClosesAll = 0;
    uint8_t bus = 0;
    uint8_t port = 0;
    bool kernelDetached = false;
    // The device left the bus while selected: kept, unlisted, until its release.
    bool gone = false;
    bool occupied = false;
    std::unique_ptr<quensa::usb::Handle> handle;
    std::unique_ptr<quensa_apiService_device> device;
};

class quensa_apiService_DeviceControl {
public:
    static constexpr int kMaxDevices = 16;
    static constexpr uint16_t kUnprogrammed = 0x0200;

    explicit quensa_apiService_DeviceControl(void* serviceContext);
    ~quensa_apiService_DeviceControl();
    quensa_apiService_DeviceControl(const quensa_apiService_DeviceControl&) = delete;
    quensa_apiService_DeviceControl& operator=(const quensa_apiService_DeviceControl&) = delete;

    int UpdateDevices();
    int UpdateDevicesList();
    int GetDevices(quensa_api_DeviceT* records, uint32_t* count, uint32_t maximum);
    int SelectDevice(const quensa_api_DeviceT* record, char* rootName, uint8_t selectByte);
    int ReleaseDevice(const quensa_api_DeviceT* record);

    int openDriver(quensa_usb_DeviceT& entry);
    void closeDriver(quensa_usb_DeviceT& entry);
    int fwDownload(quensa::usb::Handle& handle, uint8_t hwVersion);
    int cpuReset(quensa::usb::Handle& handle, uint16_t ramSelect);
    int EEPROMRead(quensa::usb::Handle& handle, uint16_t length, uint16_t address, uint8_t* buffer);
    int usb_CtrlTransferL(quensa::usb::Handle& handle, uint8_t requestType, uint8_t request, uint16_t value,
                          uint16_t index, uint8_t* buffer, uint16_t length);

    quensa_api_TimedErrorInfoT lastError{};

private:
    int UpdateDevicesL();
    // The first table entry whose serial matches (ignoring case); -1 when none. Selected entries
    // come first, so a device that came back while its old selection lives finds the selection.
    int FindEntry(const char* serNo) const;
    void ShutDownUsb();
    void StopEventThread();
    static void* EventThreadEntry(void* self);
    void ReleaseWhole(quensa_usb_DeviceT& entry);
    void LoadGainFile(uint8_t hwVersion);
    // Tells the user, once per device and program start, that an open was refused for permission.
    void TellIfRefused(const quensa::usb::DeviceInfo& device, int result);

    void* _serviceContext;
    std::shared_ptr<quensa::usb::Host> _host;
    bool _hostUp = false;
    // libusb's debug level is 2 (set while the detailed log is on).
    bool _usbDebug = false;
    tolvan_MakerIdsT _ids;
    quensa_usb_DeviceT _scan[kMaxDevices];
    quensa_usb_DeviceT _table[kMaxDevices];
    int _numDevices = 0;
    quensa_thread_t* _eventThread = nullptr;
    std::atomic<bool> _stopEvents{false};
    uint32_t _bridgeFlag = 1;
};

// The user's notices (no front-end ids, an open refused for permission) come once per program
// start; tests that look for them start afresh with this.
void quensa_apiService_ForgetToldNotices();

// The service log: one process-wide level (default 3).
void quensa_apiService_log_enable(int level);
int quensa_apiService_get_log_enable();
void quensa_apiService_log(int level, const char* function, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
