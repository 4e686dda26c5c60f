#pragma once

// A module pane's surroundings without the engine: the module host over settings kept in memory,
// the global settings and their AGC profiles, and a stand-in main receiver registered as
// "Primary SP" whose every property the test sets. The controllers' libraries are the real ones.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/tests/StubRadioDeviceController.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"

namespace module_pane_host {

// The stand-in receiver, also noting the operations a pane calls on it.
class MainReceiver : public controllers_test::StubRadioDeviceController {
public:
    void UpdateIqFileName(const std::string& fileName) override { fileNames.push_back(fileName); }
    void SetSeek(uint32_t seconds) override { seeks.push_back(seconds); }
    void PlayIqFileAtNextStart(const std::string& path) override { presetFiles.push_back(path); }
    // Band framing requests: the label, or "" for the request to end framing.
    void RequestBandFraming(const std::string& band) override { bandRequests.push_back(band); }
    void RequestDisableBandFraming() override { bandRequests.emplace_back(); }

    std::vector<std::string> fileNames;
    std::vector<uint32_t> seeks;
    std::vector<std::string> presetFiles;
    std::vector<std::string> bandRequests;
};

struct Host {
    // The receiver outlives the host, which unsubscribes from it when it goes.
    MainReceiver primary;
    models_test::InMemorySettingsStore store;
    GlobalSettingsProvider globalSettings{store};
    DisplayRouterController router;
    AudioAgcProfilesController agcProfiles{globalSettings};
    ColourPaletteController palettes{globalSettings};
    ModuleController moduleController{{store, globalSettings, router, agcProfiles, palettes}};

    Host() { moduleController.RegisterSource(PrimarySourceName, &primary); }
};

// The names a view model announces, in order.
class Announcements {
public:
    template <typename Model>
    explicit Announcements(Model& model) {
        QObject::connect(&model, &Model::propertyChanged, &context_,
                         [this](const QString& name) { names.push_back(name.toStdString()); });
    }
    std::vector<std::string> names;

private:
    QObject context_;
};

}  // namespace module_pane_host
