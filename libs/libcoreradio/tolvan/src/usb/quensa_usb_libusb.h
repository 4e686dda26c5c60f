#pragma once

#include <mutex>
#include <vector>

#include "tolvan/src/usb/quensa_usb_host.h"

struct libusb_context;
struct libusb_device;

namespace quensa::usb {

// The production host over libusb-1.0. Each listed device is held by a reference until the next
// listing or exit, so a token stays valid while the caller decides which device to open.
class LibusbHost : public Host {
public:
    LibusbHost() = default;
    ~LibusbHost() override;

    int init() override;
    LibraryInfo libraryInfo() const override;
    void exit() override;
    int listDevices(std::vector<DeviceInfo>& devices) override;
    std::vector<UnreadableDevice> unreadable() const override;
    void setDebugLevel(int level) override;
    int open(uint64_t token, std::unique_ptr<Handle>& handle) override;
    int handleEvents(unsigned timeoutMs) override;
    void interruptEvents() override;

private:
    void releaseListed();

    mutable std::mutex _guard;
    libusb_context* _context = nullptr;
    std::vector<libusb_device*> _listed;
    std::vector<UnreadableDevice> _unreadable;
};

}  // namespace quensa::usb
