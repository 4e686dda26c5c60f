// The production USB host on whatever bus the build machine has (often none at all).
#include <gtest/gtest.h>

#include <vector>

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

TEST(LibusbHost, IsTheHostUnlessATestInstalledAnother) {
    EXPECT_NE(dynamic_cast<LibusbHost*>(CurrentHost().get()), nullptr);
    struct NullHost : Host {
        int init() override { return 0; }
        void exit() override {}
        int listDevices(std::vector<DeviceInfo>& d) override { return 0; }
        int open(uint64_t, std::unique_ptr<Handle>&) override { return ErrorNotFound; }
        int handleEvents(unsigned) override { return 0; }
    };
    auto installed = std::make_shared<NullHost>();
    InstallHost(installed);
    EXPECT_EQ(CurrentHost(), installed);
    InstallHost(nullptr);
    EXPECT_NE(dynamic_cast<LibusbHost*>(CurrentHost().get()), nullptr);
}

}  // namespace
