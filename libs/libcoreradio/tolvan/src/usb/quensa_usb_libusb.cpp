/*
 * Puts the USB host interface on top of libusb-1.0: a host owns the library context, lists devices
 * and opens them, an open device makes transfers, and a transfer brings its callback back out of
 * libusb. A caller runs init, then listDevices, then hands a listed token to open. Submitted
 * transfers complete while a thread is handling events, normally in handleEvents. One mutex guards
 * the context and the device lists, but it is let go before the wait for events. Handles have to
 * be closed before exit, as libusb needs its context for that.
 */
#include "tolvan/src/usb/quensa_usb_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <cstdint>

namespace quensa::usb {

// The seam's codes are libusb's own, so results pass through unchanged.
constexpr bool SameCode(UsbError ours, libusb_error theirs) {
    return static_cast<int>(ours) == static_cast<int>(theirs);
}
static_assert(SameCode(ErrorIo, LIBUSB_ERROR_IO) && SameCode(ErrorNoDevice, LIBUSB_ERROR_NO_DEVICE) &&
              SameCode(ErrorBusy, LIBUSB_ERROR_BUSY) && SameCode(ErrorTimeout, LIBUSB_ERROR_TIMEOUT) &&
              SameCode(ErrorNotSupported, LIBUSB_ERROR_NOT_SUPPORTED) &&
              SameCode(ErrorOther, LIBUSB_ERROR_OTHER));
// status() casts libusb's number straight to TransferStatus, so a mismatch in these values has to
// stop the build.
static_assert(static_cast<int>(TransferStatus::NoDevice) == LIBUSB_TRANSFER_NO_DEVICE &&
              static_cast<int>(TransferStatus::Overflow) == LIBUSB_TRANSFER_OVERFLOW &&
              static_cast<int>(TransferStatus::Cancelled) == LIBUSB_TRANSFER_CANCELLED);

namespace {

class LibusbTransfer : public Transfer {
public:
    explicit LibusbTransfer(libusb_transfer* transfer) : _transfer(transfer) {}
    // libusb forbids freeing a transfer that is still in flight, so it must have completed or been
    // cancelled and reported first. The data buffer is not freed here and stays the caller's.
    ~LibusbTransfer() override { libusb_free_transfer(_transfer); }

    void fillIso(uint8_t endpoint, uint8_t* buffer, int length, int numPackets, int packetLength,
                 unsigned timeoutMs, Callback callback, void* user) override {
        _callback = callback;
        _user = user;
        // The fill overwrites dev_handle, so the handle stored by bind() is passed back in.
        // numPackets must not exceed the count given to makeTransfer, which sized the packet
        // array.
        libusb_fill_iso_transfer(_transfer, _transfer->dev_handle, endpoint, buffer, length, numPackets,
                                 &LibusbTransfer::Completed, this, timeoutMs);
        // Has to follow the fill: it loops over num_iso_packets, which the fill has just set.
        libusb_set_iso_packet_lengths(_transfer, static_cast<unsigned>(packetLength));
    }

    void fillBulk(uint8_t endpoint, uint8_t* buffer, int length, unsigned timeoutMs, Callback callback,
                  void* user) override {
        _callback = callback;
        _user = user;
        libusb_fill_bulk_transfer(_transfer, _transfer->dev_handle, endpoint, buffer, length,
                                  &LibusbTransfer::Completed, this, timeoutMs);
    }

    int submit() override { return libusb_submit_transfer(_transfer); }
    // Only asks for the cancellation; the transfer stays in flight until its callback runs.
    int cancel() override { return libusb_cancel_transfer(_transfer); }
    TransferStatus status() const override { return static_cast<TransferStatus>(_transfer->status); }
    int actualLength() const override { return _transfer->actual_length; }
    int numIsoPackets() const override { return _transfer->num_iso_packets; }
    int isoPacketActualLength(int packet) const override {
        // With 8 packets the indexes 0 to 7 are read; -1 or 8 gives 0 instead of reading outside
        // the array.
        return packet >= 0 && packet < _transfer->num_iso_packets
                   ? static_cast<int>(_transfer->iso_packet_desc[packet].actual_length)
                   : 0;
    }
    uint8_t* buffer() const override { return _transfer->buffer; }
    int length() const override { return _transfer->length; }

    void bind(libusb_device_handle* handle) { _transfer->dev_handle = handle; }

private:
    // Runs on whichever thread is handling libusb events. user_data is the wrapper that the fill
    // methods passed as this, so the wrapper must stay at its address while the transfer is in
    // flight.
    static void LIBUSB_CALL Completed(libusb_transfer* transfer) {
        auto* self = static_cast<LibusbTransfer*>(transfer->user_data);
        // The callback may destroy the transfer: nothing of it is touched afterwards.
        const Callback callback = self->_callback;
        void* user = self->_user;
        if (callback != nullptr) {
            callback(*self, user);
        }
    }

    libusb_transfer* _transfer;
    Callback _callback = nullptr;
    void* _user = nullptr;
};

class LibusbHandle : public Handle {
public:
    explicit LibusbHandle(libusb_device_handle* handle) : _handle(handle) {}
    ~LibusbHandle() override { libusb_close(_handle); }

    int getConfiguration(int* configuration) override {
        return libusb_get_configuration(_handle, configuration);
    }
    int setConfiguration(int configuration) override {
        return libusb_set_configuration(_handle, configuration);
    }
    int claimInterface(int n) override { return libusb_claim_interface(_handle, n); }
    int releaseInterface(int n) override { return libusb_release_interface(_handle, n); }
    // Success has two values here: 1 for an active driver and 0 for none; negative values are
    // errors.
    int kernelDriverActive(int n) override { return libusb_kernel_driver_active(_handle, n); }
    int detachKernelDriver(int n) override { return libusb_detach_kernel_driver(_handle, n); }
    int attachKernelDriver(int n) override { return libusb_attach_kernel_driver(_handle, n); }
    int getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) override {
        return libusb_get_string_descriptor_ascii(_handle, index, data, length);
    }
    // A result of 0 or more is the number of bytes moved, so success is not just 0.
    int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length, unsigned timeoutMs) override {
        return libusb_control_transfer(_handle, requestType, request, value, index, data, length, timeoutMs);
    }
    int setAlternateSetting(int n, int alternateSetting) override {
        return libusb_set_interface_alt_setting(_handle, n, alternateSetting);
    }
    int bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) override {
        // A time-out can come after part of the data has moved, so transferred matters even when
        // the result is an error.
        return libusb_bulk_transfer(_handle, endpoint, data, length, transferred, timeoutMs);
    }
    std::unique_ptr<Transfer> makeTransfer(int isoPackets) override {
        // Bulk transfers need no packet descriptors and pass 0; a negative count is treated the
        // same way.
        libusb_transfer* transfer = libusb_alloc_transfer(std::max(isoPackets, 0));
        if (transfer == nullptr) {
            return nullptr;
        }
        auto wrapped = std::make_unique<LibusbTransfer>(transfer);
        // Must happen before the transfer is handed out, because both fill methods read the handle
        // back from it.
        wrapped->bind(_handle);
        return wrapped;
    }

private:
    libusb_device_handle* _handle;
};

}  // namespace

LibusbHost::~LibusbHost() {
    exit();
}

int LibusbHost::init() {
    std::lock_guard lock(_guard);
    // A repeated init keeps the existing context, so a single exit undoes any number of inits.
    if (_context != nullptr) {
        return Success;
    }
    return libusb_init(&_context);
}

// The caller must already hold _guard; locking it again here would deadlock, as std::mutex is not
// recursive.
void LibusbHost::releaseListed() {
    for (libusb_device* device : _listed) {
        libusb_unref_device(device);
    }
    _listed.clear();
}

void LibusbHost::exit() {
    std::lock_guard lock(_guard);
    // The device references go back before the context they belong to is destroyed. A second exit
    // finds an empty list and a null context and does nothing.
    releaseListed();
    if (_context != nullptr) {
        libusb_exit(_context);
        _context = nullptr;
    }
}

LibraryInfo LibusbHost::libraryInfo() const {
    LibraryInfo info;
    // Neither the version nor the capability queries use _context, so this takes no lock.
    if (const libusb_version* v = libusb_get_version(); v != nullptr) {
        info.major = v->major;
        info.minor = v->minor;
        info.micro = v->micro;
        info.nano = v->nano;
    }
    info.hotplug = libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0;
    info.kernelDetach = libusb_has_capability(LIBUSB_CAP_SUPPORTS_DETACH_KERNEL_DRIVER) != 0;
    return info;
}

int LibusbHost::listDevices(std::vector<DeviceInfo>& devices) {
    std::lock_guard lock(_guard);
    devices.clear();
    if (_context == nullptr) {
        return ErrorInvalidParam;
    }
    // Ends the life of all earlier tokens, even if the new listing then fails.
    releaseListed();
    _unreadable.clear();
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(_context, &list);
    if (count < 0) {
        return static_cast<int>(count);
    }
    for (ssize_t n = 0; n < count; ++n) {
        libusb_device_descriptor descriptor{};
        // A device whose descriptor cannot be read is recorded with its error and left out of the
        // result: 5 devices with 1 unreadable return 4.
        if (const int r = libusb_get_device_descriptor(list[n], &descriptor); r != 0) {
            _unreadable.push_back({libusb_get_bus_number(list[n]), libusb_get_port_number(list[n]),
                                   libusb_get_device_address(list[n]), r});
            continue;
        }
        // This extra reference keeps the device alive after the list is freed, and so keeps its
        // address, which serves as the token, from being reused.
        _listed.push_back(libusb_ref_device(list[n]));
        DeviceInfo info;
        info.vid = descriptor.idVendor;
        info.pid = descriptor.idProduct;
        info.bcdDevice = descriptor.bcdDevice;
        info.serialIndex = descriptor.iSerialNumber;
        info.bus = libusb_get_bus_number(list[n]);
        info.port = libusb_get_port_number(list[n]);
        info.address = libusb_get_device_address(list[n]);
        info.token = reinterpret_cast<uintptr_t>(list[n]);
        devices.push_back(info);
    }
    // The 1 drops the list's own reference to each device; those in _listed survive on the
    // reference taken above.
    libusb_free_device_list(list, 1);
    return static_cast<int>(devices.size());
}

std::vector<UnreadableDevice> LibusbHost::unreadable() const {
    std::lock_guard lock(_guard);
    return _unreadable;
}

// Without a context the level is dropped, not kept for a later init.
void LibusbHost::setDebugLevel(int level) {
    std::lock_guard lock(_guard);
    if (_context != nullptr) {
        libusb_set_option(_context, LIBUSB_OPTION_LOG_LEVEL, level);
    }
}

int LibusbHost::open(uint64_t token, std::unique_ptr<Handle>& handle) {
    std::lock_guard lock(_guard);
    // Closes whatever the caller still had open before the new attempt, and leaves handle empty on
    // each failure path.
    handle.reset();
    // The token is only compared, never turned back into a pointer, so a stale or invented value
    // ends in ErrorNotFound.
    const auto found = std::find_if(_listed.begin(), _listed.end(), [&](libusb_device* d) {
        return reinterpret_cast<uintptr_t>(d) == token;
    });
    if (found == _listed.end()) {
        return ErrorNotFound;
    }
    libusb_device_handle* opened = nullptr;
    // libusb_open takes its own reference, so the handle outlives the next listing.
    const int result = libusb_open(*found, &opened);
    if (result != 0) {
        return result;
    }
    handle = std::make_unique<LibusbHandle>(opened);
    return Success;
}

int LibusbHost::handleEvents(unsigned timeoutMs) {
    libusb_context* context = nullptr;
    {
        // Held only to copy the pointer: interruptEvents needs the same lock, and would otherwise
        // be stuck until the wait it should end had run out.
        std::lock_guard lock(_guard);
        context = _context;
    }
    if (context == nullptr) {
        return ErrorInvalidParam;
    }
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us.
    timeval timeout{static_cast<time_t>(timeoutMs / 1000),
                    static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
    return libusb_handle_events_timeout_completed(context, &timeout, nullptr);
}

void LibusbHost::interruptEvents() {
    std::lock_guard lock(_guard);
    if (_context != nullptr) {
        libusb_interrupt_event_handler(_context);
    }
}

}  // namespace quensa::usb
