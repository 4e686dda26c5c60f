// Host callbacks run with no engine lock held, so a host may take its own locks in them and call
// back into the device; and a device that still runs is stopped before any part of it goes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/CoreRadioIqDevice.h"
#include "interfaces/ICoreRadioReceiverGainCallback.h"
#include "interfaces/ICoreRadioReceiverMainDisplayFftCallback.h"
#include "testing/SyntheticIqSource.h"
#include "testing/WaitUntil.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace device_callbacks_and_teardown_test {

namespace {

using veltrix::testing::SyntheticIqSource;
using veltrix::testing::WaitUntil;

constexpr auto kTimeout = std::chrono::seconds(30);
constexpr uint32_t kBufferMs = 50;

SyntheticIqSource::Config SourceConfig() {
    SyntheticIqSource::Config config;
    config.sampleRate = 2'000'000.0;
    config.centerFrequency = 100'000'000;
    config.blockLength = 100008;
    return config;
}

// Audio inputs as the audio manager hands them out.
struct AudioInputs {
    std::mutex mutex;
    audioinput_t next = 1;
    int live = 0;

    void Install(ICoreRadioDevice& device) {
        device.SetCreateAudioInputCallback([this](audioinput_t& id, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            id = next++;
            ++live;
            return true;
        });
        device.SetRemoveAudioInputCallback([this](audioinput_t) {
            std::lock_guard<std::mutex> lock(mutex);
            --live;
            return true;
        });
    }
    int Live() {
        std::lock_guard<std::mutex> lock(mutex);
        return live;
    }
};

// A host whose callbacks take its own lock, and which removes the receiver the call is about
// when asked to (a controller closing a receiver from its own report).
class Host : public ICoreRadioReceiverGainCallback, public ICoreRadioReceiverMainDisplayFftCallback {
public:
    explicit Host(ICoreRadioDevice& device) : _device(device) {}

    void Execute(uint64_t receiverId, float, uint32_t) override { Report(receiverId); }
    void Execute(uint64_t receiverId, void*, uint32_t) override { Report(receiverId); }

    std::mutex lock;
    std::atomic<int> entered{0};
    std::atomic<int> removed{0};
    std::atomic<bool> removeOwnReceiver{false};

private:
    void Report(uint64_t receiverId) {
        ++entered;
        std::lock_guard<std::mutex> hold(lock);
        if (removeOwnReceiver && _device.RemoveReceiver(static_cast<receiverid_t>(receiverId))) {
            ++removed;
        }
    }
    ICoreRadioDevice& _device;
};

// An opened local device over a synthetic source, with the audio inputs and the host installed.
struct OpenedDevice {
    explicit OpenedDevice(SyntheticIqSource::Generator generator = [](complex_t*, uint32_t) {})
        : source(SourceConfig(), std::move(generator)), device(source, kBufferMs), host(device) {
        audio.Install(device);
        opened = device.Open("x", 0) == 0;
    }
    SyntheticIqSource source;
    AudioInputs audio;  // outlives the device, whose teardown removes the audio inputs
    CoreRadioIqDevice device;
    Host host;
    bool opened = false;
};

TEST(IqDeviceCallbacks, AReportCallbackMayRemoveItsOwnReceiver) {
    OpenedDevice opened;
    ASSERT_TRUE(opened.opened);
    auto& [source, audio, device, host, _] = opened;
    for (int k = 0; k < 2; ++k) {
        receiverid_t id = 0;
        ASSERT_TRUE(device.AddReceiver(&id));
        device.GetReceiver(id)->SetGainCallback(&host);
    }
    host.removeOwnReceiver = true;
    source.RaiseGain(10.0f, 3);  // delivered on this thread: the source is not running
    EXPECT_EQ(host.removed, 2);
    EXPECT_TRUE(device.GetReceiverIds().empty());
    EXPECT_EQ(audio.Live(), 0);

    // The ids are free again once the receivers are gone.
    receiverid_t id = 0;
    ASSERT_TRUE(device.AddReceiver(&id));
    EXPECT_EQ(id, 1u);
}

TEST(IqDeviceCallbacks, ADisplayRowCallbackMayRemoveItsOwnReceiver) {
    OpenedDevice opened([](complex_t* s, uint32_t n) {
        for (uint32_t k = 0; k < n; ++k) {
            s[k] = {0.01f, 0.0f};
        }
    });
    ASSERT_TRUE(opened.opened);
    auto& audio = opened.audio;
    auto& device = opened.device;
    auto& host = opened.host;
    receiverid_t id = 0;
    ASSERT_TRUE(device.AddReceiver(&id));
    device.GetReceiver(id)->SetMainDisplayFftCallback(&host);
    host.removeOwnReceiver = true;
    ASSERT_TRUE(device.Start());
    EXPECT_TRUE(WaitUntil([&] { return host.removed.load() == 1; }, kTimeout));
    EXPECT_TRUE(WaitUntil([&] { return audio.Live() == 0; }, kTimeout));
    EXPECT_TRUE(device.GetReceiverIds().empty());
    device.Stop();
}

// The host holds its lock while it changes the receiver table; meanwhile a report on the source's
// thread waits for that lock inside the callback. With an engine lock held across the callback
// the two would wait for each other for ever.
TEST(IqDeviceCallbacks, TableChangesUnderTheHostLockWhileAReportWaitsForIt) {
    OpenedDevice opened;
    ASSERT_TRUE(opened.opened);
    auto& source = opened.source;
    auto& audio = opened.audio;
    auto& device = opened.device;
    auto& host = opened.host;
    receiverid_t reporting = 0;
    receiverid_t other = 0;
    ASSERT_TRUE(device.AddReceiver(&reporting));
    ASSERT_TRUE(device.AddReceiver(&other));
    device.GetReceiver(reporting)->SetGainCallback(&host);

    std::atomic<bool> reported{false};
    std::unique_lock<std::mutex> hostLock(host.lock);
    std::thread sourceThread([&] {
        source.RaiseGain(1.0f, 1);
        reported = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return host.entered.load() == 1; }, kTimeout));
    EXPECT_TRUE(device.RemoveReceiver(other));
    receiverid_t added = 0;
    EXPECT_TRUE(device.AddReceiver(&added));
    EXPECT_TRUE(device.RemoveReceiver(reporting));  // the very receiver whose report waits
    hostLock.unlock();
    sourceThread.join();
    EXPECT_TRUE(reported);
    EXPECT_EQ(device.GetReceiverIds(), std::vector<receiverid_t>{added});
    EXPECT_TRUE(device.RemoveReceiver(added));
    EXPECT_EQ(audio.Live(), 0);
}

// A device class that keeps state of its own on the path of the source's samples, as the network
// devices do. Deleting it while it runs, without a Stop, must stop the threads before that state
// goes (under ThreadSanitizer, a thread still calling in would show as a race on the object).
class CountingDevice : public CoreRadioIqDevice {
public:
    using CoreRadioIqDevice::CoreRadioIqDevice;
    void OnIqReady(complex_t* samples, uint32_t count) override {
        _blocks->fetch_add(1);
        CoreRadioIqDevice::OnIqReady(samples, count);
    }
    uint64_t Blocks() const { return _blocks->load(); }

private:
    std::unique_ptr<std::atomic<uint64_t>> _blocks = std::make_unique<std::atomic<uint64_t>>(0);
};

TEST(IqDeviceTeardown, ARunningDeviceIsShutDownBeforeItsDerivedPartsGo) {
    for (int round = 0; round < 5; ++round) {
        SyntheticIqSource source(SourceConfig(), [](complex_t*, uint32_t) {});
        AudioInputs audio;
        auto* device = new CountingDevice(source, kBufferMs);
        audio.Install(*device);
        ASSERT_EQ(device->Open("x", 0), 0u);
        receiverid_t id = 0;
        ASSERT_TRUE(device->AddReceiver(&id));
        ASSERT_TRUE(device->Start());
        ASSERT_TRUE(WaitUntil([&] { return device->Blocks() >= 2; }, kTimeout));
        // What the owner (the flat delete entry, the engine root) does.
        ICoreRadioDevice* owned = device;
        owned->Shutdown();
        delete owned;
        EXPECT_EQ(source.iqListeners.GetCount(), 0u);
        EXPECT_EQ(audio.Live(), 0);
        const uint64_t delivered = source.GetSamplesDelivered();
        EXPECT_FALSE(source.WaitForSamples(delivered + 1, std::chrono::milliseconds(0)));
    }
}

}  // namespace

}  // namespace device_callbacks_and_teardown_test
