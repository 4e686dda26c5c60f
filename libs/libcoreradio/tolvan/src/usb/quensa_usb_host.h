#pragma once

// The device service's view of USB, shaped after libusb so that every layer above runs unchanged
// on the real bus (LibusbHost) and on a simulated one in tests. Results and statuses are in
// libusb's terms: an int that is 0 or a byte count on success and a negative UsbError otherwise.

#include <cstdint>
#include <memory>
#include <vector>

namespace quensa::usb {

enum UsbError : int {
    Success = 0,
    ErrorIo = -1,
    ErrorInvalidParam = -2,
    ErrorAccess = -3,
    ErrorNoDevice = -4,
    ErrorNotFound = -5,
    ErrorBusy = -6,
    ErrorTimeout = -7,
    ErrorOverflow = -8,
    ErrorPipe = -9,
    ErrorInterrupted = -10,
    ErrorNoMem = -11,
    ErrorNotSupported = -12,
    ErrorOther = -99,
};

enum class TransferStatus : int {
    Completed = 0,
    Error = 1,
    TimedOut = 2,
    Cancelled = 3,
    Stall = 4,
    NoDevice = 5,
    Overflow = 6,
};

// One device on the bus. The token names it to Host::open until the next listing.
struct DeviceInfo {
    uint16_t vid = 0;
    uint16_t pid = 0;
    uint16_t bcdDevice = 0;
    uint8_t serialIndex = 0;  // string descriptor index of the serial number
    uint8_t bus = 0;
    uint8_t port = 0;
    uint64_t token = 0;
    uint8_t address = 0;  // the device's address on its bus, as the system's USB tools show it
};

// A device left out of a listing because its device descriptor could not be read.
struct UnreadableDevice {
    uint8_t bus = 0;
    uint8_t port = 0;
    uint8_t address = 0;
    int error = 0;  // the library's error
};

// What the USB library says of itself, for the enumeration's diagnostics.
struct LibraryInfo {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t micro = 0;
    uint16_t nano = 0;
    bool hotplug = false;
    bool kernelDetach = false;
};

// An asynchronous transfer. Its callback runs inside Host::handleEvents; the callback may
// destroy the transfer (that is how a transfer is retired), but nothing else may destroy one
// that is submitted and not yet completed.
class Transfer {
public:
    using Callback = void (*)(Transfer& transfer, void* user);

    virtual ~Transfer() = default;

    virtual void fillIso(uint8_t endpoint, uint8_t* buffer, int length, int numPackets, int packetLength,
                         unsigned timeoutMs, Callback callback, void* user) = 0;
    virtual void fillBulk(uint8_t endpoint, uint8_t* buffer, int length, unsigned timeoutMs,
                          Callback callback, void* user) = 0;
    virtual int submit() = 0;
    virtual int cancel() = 0;

    // Read inside the callback.
    virtual TransferStatus status() const = 0;
    virtual int actualLength() const = 0;
    virtual int numIsoPackets() const = 0;
    virtual int isoPacketActualLength(int packet) const = 0;
    virtual uint8_t* buffer() const = 0;
    virtual int length() const = 0;
};

// An opened device; destroying it closes the device.
class Handle {
public:
    virtual ~Handle() = default;

    virtual int getConfiguration(int* configuration) = 0;
    virtual int setConfiguration(int configuration) = 0;
    virtual int claimInterface(int interfaceNumber) = 0;
    virtual int releaseInterface(int interfaceNumber) = 0;
    // 1 active, 0 not, or an error.
    virtual int kernelDriverActive(int interfaceNumber) = 0;
    virtual int detachKernelDriver(int interfaceNumber) = 0;
    virtual int attachKernelDriver(int interfaceNumber) = 0;
    // Length of the text written (terminated) or an error.
    virtual int getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) = 0;
    // Bytes transferred or an error.
    virtual int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                uint8_t* data, uint16_t length, unsigned timeoutMs) = 0;
    virtual int setAlternateSetting(int interfaceNumber, int alternateSetting) = 0;
    virtual int bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                             unsigned timeoutMs) = 0;
    // A transfer with room for isoPackets isochronous packets (0 for bulk); null on failure.
    virtual std::unique_ptr<Transfer> makeTransfer(int isoPackets) = 0;
};

class Host {
public:
    virtual ~Host() = default;

    virtual int init() = 0;
    virtual LibraryInfo libraryInfo() const { return {}; }
    // Every handle must be gone first.
    virtual void exit() = 0;
    // Replaces the list; the number of devices or an error. A device whose descriptor cannot be
    // read is left out (one such device must not hide the others) and named by unreadable().
    virtual int listDevices(std::vector<DeviceInfo>& devices) = 0;
    // The devices the last listing left out.
    virtual std::vector<UnreadableDevice> unreadable() const { return {}; }
    // The USB library's own messages on standard error: 0 none, 1 errors, 2 warnings too, 3 and 4
    // more.
    virtual void setDebugLevel(int level) {}
    virtual int open(uint64_t token, std::unique_ptr<Handle>& handle) = 0;
    // Runs the callbacks of completed transfers, waiting up to the time-out for one.
    virtual int handleEvents(unsigned timeoutMs) = 0;
    // Makes a handleEvents waiting in another thread return at once (or the next one, when none is
    // waiting), so that an event thread told to stop need not wait out its time-out.
    virtual void interruptEvents() = 0;
};

// The host the service starts with: a LibusbHost unless a test installed another before.
std::shared_ptr<Host> CurrentHost();
// Installs the host that later service starts use; null goes back to libusb.
void InstallHost(std::shared_ptr<Host> host);

}  // namespace quensa::usb
