// Part of the test build of the engine library only (never of the release build): when the library
// loads and VELTRIX_SIM_TOLVAN names a Tolvan model and its RF scene, the USB service finds that
// front end on a simulated bus instead of the machine's, so the whole program can be run against
// it. The value is ','-separated (a ';' would split a test's environment list):
//   MODEL                       TolvanB .. TolvanN (TolvanE: the two-tuner model)
//   am=HZ:DBFS:TONE_HZ:DEPTH    an AM station (repeatable); carrier=HZ:DBFS for a plain one
//   b=PHASE_DEG:LEVEL_DB        tuner B's path against tuner A's
//   noise=DBFS                  at the converters
// Carrier levels are before the front end's gain reduction (59 dB as it starts): a station meant
// to be heard must reach the converters well above their step (-78 dBFS at 14 bits).
// e.g. "TolvanE,am=100300000:10:1000:0.5,b=60:0,noise=-80".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "testing/SimTolvanFrontEnd.h"
#include "testing/SimUsbHost.h"
#include "tolvan/src/quensa_apiService_makerdata.h"
#include "tolvan/src/usb/quensa_usb_host.h"

namespace {

constexpr uint16_t kVendor = 0x1111;

const std::map<std::string, uint8_t>& Models() {
    static const std::map<std::string, uint8_t> models{{"TolvanB", 255}, {"TolvanC", 6}, {"TolvanD", 2},
                                                       {"TolvanE", 3},   {"TolvanF", 4}, {"TolvanG", 7},
                                                       {"TolvanN", 5}};
    return models;
}

uint16_t ProductOf(uint8_t hw) {
    return hw == 255 ? 0x2201 : static_cast<uint16_t>(0x2200 + hw);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> values;
    for (const auto& part : Split(text, ':')) {
        size_t used = 0;
        values.push_back(std::stod(part, &used));
        if (used != part.size()) {
            throw std::invalid_argument(part);
        }
    }
    return values;
}

// Lives for the whole process: the engine's USB service may use the bus until the very end.
struct SimulatedBus {
    std::filesystem::path maker;
    std::shared_ptr<veltrix::testing::SimUsbHost> host = std::make_shared<veltrix::testing::SimUsbHost>();
    std::shared_ptr<veltrix::testing::SimTolvanFrontEnd> frontEnd;

    ~SimulatedBus() {
        std::error_code ignored;
        std::filesystem::remove_all(maker, ignored);
    }
};

SimulatedBus* Install(const std::string& scene) {
    const auto fields = Split(scene, ',');
    const auto model = fields.empty() ? Models().end() : Models().find(fields[0]);
    if (model == Models().end()) {
        throw std::invalid_argument("unknown model");
    }
    auto bus = std::make_unique<SimulatedBus>();
    std::string pattern = (std::filesystem::temp_directory_path() / "veltrix-sim-tolvan-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("no folder for the maker's files");
    }
    bus->maker = pattern;
    {
        std::ofstream ids(bus->maker / "devices.txt");
        ids << "vendor = 0x" << std::hex << kVendor << "\n";
        for (const auto& [name, hw] : Models()) {
            ids << name << " = 0x" << std::hex << ProductOf(hw) << "\n";
        }
        std::ofstream(bus->maker / "bridge.img", std::ios::binary)
            << std::string(tolvan_BridgeImageBytes, '\x5A');
        std::ofstream(bus->maker / "bridge_e.img", std::ios::binary)
            << std::string(tolvan_BridgeImageBytesE, '\x5A');
    }
    veltrix::testing::SimTolvanDevice::Identity id;
    id.vid = kVendor;
    id.pid = ProductOf(model->second);
    id.bcdDevice = 0x0300;
    id.serial = "SIM00001";
    id.bus = 1;
    id.port = 1;
    bus->frontEnd = std::make_shared<veltrix::testing::SimTolvanFrontEnd>(id);
    bus->frontEnd->setTwoTuners(fields[0] == "TolvanE");
    // Below the dual-tuner rate, which a sanitizer build keeps up with; the samples stay continuous.
    bus->frontEnd->setPacing(veltrix::testing::SimTolvanDevice::Pacing::RealTime, 2e6);
    for (size_t k = 1; k < fields.size(); ++k) {
        const auto equals = fields[k].find('=');
        const std::string key = fields[k].substr(0, equals);
        const auto values =
            Numbers(equals == std::string::npos ? std::string() : fields[k].substr(equals + 1));
        if (key == "am" && values.size() == 4) {
            bus->frontEnd->addCarrier({values[0], values[1], values[2], values[3]});
        } else if (key == "carrier" && values.size() == 2) {
            bus->frontEnd->addCarrier({values[0], values[1]});
        } else if (key == "b" && values.size() == 2) {
            bus->frontEnd->setSecondTunerPath(values[0], values[1]);
        } else if (key == "noise" && values.size() == 1) {
            bus->frontEnd->setNoise(values[0]);
        } else {
            throw std::invalid_argument(fields[k]);
        }
    }
    bus->host->addDevice(bus->frontEnd);
    tolvan_SetMakerDataFolder(bus->maker.string());
    quensa::usb::InstallHost(bus->host);
    return bus.release();
}

std::unique_ptr<SimulatedBus>& Installed() {
    static std::unique_ptr<SimulatedBus> bus;
    return bus;
}

__attribute__((constructor)) void InstallFromEnvironment() {
    const char* scene = std::getenv("VELTRIX_SIM_TOLVAN");
    if (!scene || !*scene) {
        return;
    }
    try {
        Installed().reset(Install(scene));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VELTRIX_SIM_TOLVAN \"%s\" not installed: %s\n", scene, e.what());
    }
}

}  // namespace
