#pragma once

// A simulated USB bus with Tolvan front ends, installed for the device service for the fixture's
// lifetime, with the maker's files (test ids and bridge images) in a temporary folder the service
// reads them from. Header-only: it uses the service's seams, so only tests that link the Tolvan
// area include it.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/SimTolvanFrontEnd.h"
#include "testing/SimUsbHost.h"
#include "testing/TempHome.h"
#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_makerdata.h"
#include "tolvan/src/usb/quensa_usb_host.h"

namespace veltrix::testing {

class SimTolvanBus {
public:
    static constexpr uint16_t kVendor = 0x1111;
    static constexpr uint8_t kB = 255, kC = 6, kD = 2, kE = 3, kF = 4, kG = 7, kN = 5;

    static uint16_t ProductOf(uint8_t hw) { return hw == kB ? 0x2201 : uint16_t(0x2200 + hw); }

    // `after` is the host the service gets once the fixture is gone (null: the libusb host).
    explicit SimTolvanBus(std::shared_ptr<quensa::usb::Host> after = nullptr)
        : _maker("tolvan-maker"), _after(std::move(after)) {
        std::ofstream ids(_maker.File("devices.txt"));
        ids << "vendor = 0x" << std::hex << kVendor << "\n";
        for (const auto& [name, hw] : std::vector<std::pair<std::string, uint8_t>>{{"TolvanB", kB},
                                                                                   {"TolvanC", kC},
                                                                                   {"TolvanD", kD},
                                                                                   {"TolvanE", kE},
                                                                                   {"TolvanF", kF},
                                                                                   {"TolvanG", kG},
                                                                                   {"TolvanN", kN}}) {
            ids << name << " = 0x" << std::hex << ProductOf(hw) << "\n";
        }
        for (const auto& [file, size] : std::vector<std::pair<std::string, size_t>>{
                 {"bridge.img", tolvan_BridgeImageBytes}, {"bridge_e.img", tolvan_BridgeImageBytesE}}) {
            std::ofstream(_maker.File(file), std::ios::binary) << std::string(size, '\x5A');
        }
        tolvan_SetMakerDataFolder(_maker.Path().string());
        quensa::usb::InstallHost(_host);
    }

    ~SimTolvanBus() {
        quensa_SetTimeScale(1.0);
        quensa::usb::InstallHost(_after);
        tolvan_SetMakerDataFolder("");
    }

    SimTolvanBus(const SimTolvanBus&) = delete;
    SimTolvanBus& operator=(const SimTolvanBus&) = delete;

    // A programmed front end of the hardware version, streaming in real time at pacingHz samples
    // per second (slower than the rate the service programs is fine: the samples stay continuous).
    std::shared_ptr<SimTolvanFrontEnd> Add(uint8_t hw, const std::string& serial, double pacingHz = 2e6,
                                           uint16_t bcd = 0x0300) {
        SimTolvanDevice::Identity id;
        id.vid = kVendor;
        id.pid = ProductOf(hw);
        id.bcdDevice = bcd;
        id.serial = serial;
        id.bus = 1;
        id.port = uint8_t(++_ports);
        auto device = std::make_shared<SimTolvanFrontEnd>(id);
        device->setTwoTuners(hw == kE);
        device->setPacing(SimTolvanDevice::Pacing::RealTime, pacingHz);
        _host->addDevice(device);
        return device;
    }

    SimUsbHost& Host() { return *_host; }
    const TempDir& MakerFolder() const { return _maker; }

private:
    TempDir _maker;
    std::shared_ptr<quensa::usb::Host> _after;
    std::shared_ptr<SimUsbHost> _host = std::make_shared<SimUsbHost>();
    int _ports = 0;
};

}  // namespace veltrix::testing
