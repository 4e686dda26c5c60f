/*
 * Chooses the USB host under a mutex: an installed one is shared between callers.
 */
#include "tolvan/src/usb/quensa_usb_host.h"

#include <mutex>

#include "tolvan/src/usb/quensa_usb_libusb.h"

namespace quensa::usb {

namespace {

std::mutex gHostGuard;
std::shared_ptr<Host> gInstalled;

}  // namespace

std::shared_ptr<Host> CurrentHost() {
    std::lock_guard lock(gHostGuard);
    if (gInstalled) {
        return gInstalled;
    }
    // With nothing installed, each call makes a new host that is not remembered.
    return std::make_shared<LibusbHost>();
}

void InstallHost(std::shared_ptr<Host> host) {
    std::lock_guard lock(gHostGuard);
    gInstalled = std::move(host);
}

}  // namespace quensa::usb
