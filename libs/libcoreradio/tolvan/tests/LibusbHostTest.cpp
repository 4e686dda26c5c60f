// The production USB host on whatever bus the build machine has (often none at all).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "testing/SimUsbHost.h"
#include "testing/WaitUntil.h"
#include "tolvan/src/usb/quensa_usb_host.h"
#include "tolvan/src/usb/quensa_usb_libusb.h"

namespace {

using namespace quensa::usb;

TEST(LibusbHost, InitListAndExitWhateverTheBusHolds) {
    LibusbHost host;
    const int started = host.init();
    if (started != Success) {
        // A machine without USB: the error comes back in the seam's terms.
        EXPECT_LT(started, 0);
        std::vector<DeviceInfo> devices;
        EXPECT_LT(host.listDevices(devices), 0);
        host.exit();
        return;
    }
    std::vector<DeviceInfo> devices;
    const int listed = host.listDevices(devices);
    if (listed >= 0) {
        EXPECT_EQ(static_cast<size_t>(listed), devices.size());
    }
    std::unique_ptr<Handle> handle;
    EXPECT_EQ(host.open(0xDEADBEEF, handle), ErrorNotFound);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(host.handleEvents(0), Success);
    host.exit();
    host.exit();
}

// The service's event thread stops between two waits for USB events: an interrupt ends the wait at
// once, also one asked for just before the wait starts, instead of after its whole time-out.
TEST(UsbHosts, AnInterruptEndsAWaitForEventsThatIsWaitingOrAboutToWait) {
    using namespace std::chrono_literals;
    const std::vector<std::pair<const char*, std::shared_ptr<Host>>> hosts{
        {"libusb", std::make_shared<LibusbHost>()},
        {"simulated", std::make_shared<veltrix::testing::SimUsbHost>()}};
    for (const auto& [name, host] : hosts) {
        SCOPED_TRACE(name);
        if (host->init() != Success) {
            continue;  // a machine without USB
        }
        for (const bool interruptFirst : {false, true}) {
            SCOPED_TRACE(interruptFirst ? "interrupt before the wait" : "interrupt during the wait");
            if (interruptFirst) {
                host->interruptEvents();
            }
            std::atomic<bool> returned{false};
            std::thread events([&returned, &usb = host] {
                usb->handleEvents(300'000);
                returned = true;
            });
            if (!interruptFirst) {
                host->interruptEvents();
            }
            EXPECT_TRUE(veltrix::testing::WaitUntil([&] { return returned.load(); }, 120s));
            events.join();
        }
        host->exit();
    }
}

TEST(LibusbHost, IsTheHostUnlessATestInstalledAnother) {
    EXPECT_NE(dynamic_cast<LibusbHost*>(CurrentHost().get()), nullptr);
    struct NullHost : Host {
        int init() override { return 0; }
        void exit() override {}
        int listDevices(std::vector<DeviceInfo>& d) override { return 0; }
        int open(uint64_t, std::unique_ptr<Handle>&) override { return ErrorNotFound; }
        int handleEvents(unsigned) override { return 0; }
        void interruptEvents() override {}
    };
    auto installed = std::make_shared<NullHost>();
    InstallHost(installed);
    EXPECT_EQ(CurrentHost(), installed);
    InstallHost(nullptr);
    EXPECT_NE(dynamic_cast<LibusbHost*>(CurrentHost().get()), nullptr);
}

}  // namespace
