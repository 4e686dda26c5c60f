#pragma once

// A device path over the scripted front end, made HDR-capable, started with exclusive control and
// a maximum rate of 10 MS/s, with its receiver pane (which picks each demodulator's filter): what
// the side bar's band selector and keypad act on.

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/tests/device/ScriptedBackend.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"

namespace side_bar_test {

// The scripted front end with HDR mode, and a display that shows what was asked of it.
class HdrScriptedBackend : public device_test::ScriptedBackend {
public:
    bool supportsHdr = true;
    bool hdr = false;

    bool GetDeviceSupportsHdrMode(uint64_t deviceId) override {
        ScriptedBackend::GetDeviceSupportsHdrMode(deviceId);
        return supportsHdr;
    }
    bool GetDeviceHdrEnable(uint64_t deviceId) override {
        ScriptedBackend::GetDeviceHdrEnable(deviceId);
        return hdr;
    }
    bool SetDeviceHdrEnable(uint64_t deviceId, bool enable) override {
        ScriptedBackend::SetDeviceHdrEnable(deviceId, enable);
        hdr = enable;
        return true;
    }
    double SetReceiverMainDisplayPrescaleEnable(uint64_t deviceId, uint64_t receiverId, int64_t offset,
                                                double bandwidth) override {
        ScriptedBackend::SetReceiverMainDisplayPrescaleEnable(deviceId, receiverId, offset, bandwidth);
        return bandwidth;
    }
    // The calls of the given names, in order.
    std::vector<std::string> CallsOf(const std::vector<std::string>& names) const {
        std::vector<std::string> found;
        for (const auto& call : Calls()) {
            for (const auto& name : names) {
                if (call.rfind(name + "(", 0) == 0) {
                    found.push_back(call);
                }
            }
        }
        return found;
    }
};

inline veltrix::ICoreRadioBackend::Device TunerEntry(const std::string& id = "tolvan-1") {
    veltrix::ICoreRadioBackend::Device tuner;
    tuner.type = "Tolvan";
    tuner.deviceType = veltrix::ICoreRadioBackend::DeviceType::IqDevice;
    tuner.displayName = "Tolvan";
    tuner.id = id;
    return tuner;
}

class StartedPathTest : public ::testing::Test {
protected:
    static constexpr int kWaitMs = 20000;

    void SetUp() override { Restart(); }

    // A fresh front end, path and pane, started.
    void Restart() {
        pane_.reset();
        path_.reset();
        backend_ = std::make_unique<HdrScriptedBackend>();
        backend_->devices = {TunerEntry()};
        path_ = std::make_unique<RadioDeviceController>(*backend_, nullptr, nullptr, nullptr, nullptr);
        pane_ = std::make_unique<MainRadioViewModel>(
            MainRadioViewModel::Services{nullptr, &globalSettings_, nullptr});
        pane_->SetRadioDeviceController(path_.get());
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return path_->RefreshDevicesComplete() && path_->Devices().size() == 1; }, kWaitMs));
        path_->Start(0);
        ASSERT_TRUE(path_->Started());
        ASSERT_TRUE(path_->HaveExclusiveControl());
        ASSERT_TRUE(path_->SupportsHdrMode());
        backend_->ClearCalls();
    }

    models_test::InMemorySettingsStore store_;
    GlobalSettingsProvider globalSettings_{store_};
    std::unique_ptr<HdrScriptedBackend> backend_;
    std::unique_ptr<RadioDeviceController> path_;
    std::unique_ptr<MainRadioViewModel> pane_;
};

}  // namespace side_bar_test
