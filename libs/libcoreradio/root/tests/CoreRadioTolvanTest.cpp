// The engine root with Tolvan front ends on a simulated USB bus: listing, opening, an AM station
// heard through the whole chain, and the device service gone again after the close.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "root/CoreRadio.h"
#include "testing/DeviceTestSupport.h"
#include "testing/SignalMeasure.h"
#include "testing/SimTolvanBus.h"
#include "testing/TempHome.h"
#include "testing/ThreadCount.h"
#include "testing/WaitUntil.h"
#include "tolvan/src/usb/quensa_usb_host.h"

namespace {

using veltrix::devicetest::AudioCapture;
using veltrix::devicetest::kTimeout;
using veltrix::testing::SimTolvanBus;
using veltrix::testing::SimUsbHost;

// Every test of this program that reaches the "Tolvan" kind finds an empty simulated bus, never
// the machine's USB.
class EmptyTolvanBus : public ::testing::Environment {
public:
    void SetUp() override { quensa::usb::InstallHost(std::make_shared<SimUsbHost>()); }
    void TearDown() override { quensa::usb::InstallHost(nullptr); }
};
[[maybe_unused]] ::testing::Environment* const kEmptyTolvanBus =
    ::testing::AddGlobalTestEnvironment(new EmptyTolvanBus);

using veltrix::testing::ThreadCount;

struct Listed {
    std::string displayName;
    int32_t breadcrum;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> TolvanEntries(CoreRadio& root) {
    std::vector<Listed> out;
    for (const coreradio_device_t& d : root.GetDeviceList()) {
        if (d.type == "Tolvan") {
            out.push_back({d.displayName, d.breadcrum});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Listed& a, const Listed& b) { return a.displayName < b.displayName; });
    return out;
}

veltrix::testing::ToneSnrOptions ToneOptions() {
    veltrix::testing::ToneSnrOptions options;
    options.bandLowHz = 100.0;
    options.bandHighHz = 5000.0;
    options.toneHz = 1000.0;
    return options;
}

// A 1 kHz tone that stands at least 30 dB above everything else in the audio band.
void ExpectTheStationsTone(std::span<const float> audio) {
    ASSERT_GE(audio.size(), 12000u);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(audio, 48000.0, 300.0, 3000.0), 1000.0, 1.0);
    EXPECT_GE(veltrix::testing::ToneSnr(audio, 48000.0, ToneOptions()).sinadDb, 30.0);
}

// The audio the capture receives from now on, once `seconds` of it have arrived; the first
// quarter second (the chain settling after a retune) is left out.
std::vector<float> NextAudio(AudioCapture& capture, double seconds) {
    const size_t from = capture.Frames() + 12000;
    EXPECT_TRUE(capture.WaitForFrames(from + static_cast<size_t>(seconds * 48000.0)));
    const std::vector<float> all = capture.Left();
    return std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                              all.end());
}

using TolvanEngineRoot = veltrix::testing::TempHomeTest;

TEST_F(TolvanEngineRoot, AnAmStationOnATolvanFPlaysThroughTheEngineBeforeAndAfterARetune) {
    // The default output discards; the receiver moves to a capture file for the retuned stretch
    // only. The capture plays at the stream's own pace, as on a sound card: ALSA's plain file
    // plugin takes silence as fast as it is fed, and reading back the gigabytes it wrote took
    // most of this test's time.
    Home().RouteAlsaToPacedWavFile({.fileName = "capture1.wav", .pcmName = "veltrix_capture1"});
    SimTolvanBus bus(std::make_shared<SimUsbHost>());
    // Paced at half the stream's rate, which the sanitizer build keeps up with.
    auto f = bus.Add(SimTolvanBus::kF, "F000000042", 1e6);
    f->addCarrier({100.3e6, -20.0, 1000.0, 0.5});
    f->setNoise(-90.0);
    bus.Add(SimTolvanBus::kB, "B000000043", 1e6);

    CoreRadio root;
    ASSERT_TRUE(root.RefreshDeviceList(false));
    EXPECT_EQ(TolvanEntries(root),
              (std::vector<Listed>{{"TolvanB (B000000043)", 1}, {"TolvanF (F000000042)", 3}}));

    const int threadsBefore = ThreadCount();
    uint64_t handle = 0;
    ASSERT_EQ(root.OpenDevice("Tolvan", CoreRadioDeviceTypeIq, "F000000042", 3, &handle), 0u);
    ICoreRadioDevice* device = root.GetDevice(handle);
    ASSERT_NE(device, nullptr);
    // A fixed front-end gain: the service's AGC would still be stepping the level (and the AM
    // envelope with it) during the short stretches heard here.
    ASSERT_TRUE(device->SetDeviceAgcEnable(false));
    ASSERT_TRUE(device->SetDeviceIfGainReduction(20));
    ASSERT_TRUE(device->SetDeviceSampleRate(2000000.0));
    ASSERT_TRUE(device->SetDeviceCenterFrequency(100000000));
    receiverid_t id = 0;
    ASSERT_TRUE(device->AddReceiver(&id));
    ASSERT_TRUE(device->SetReceiverDemodulator(id, ICoreRadioReceiver::Am));
    AudioCapture capture;
    device->GetReceiver(id)->SetAudioCallback(&capture);
    ASSERT_TRUE(device->SetReceiverAudioMute(id, false));
    ASSERT_TRUE(device->Start());
    ASSERT_TRUE(device->SetReceiverTuneOffset(id, 100300000));
    {
        SCOPED_TRACE("centre 100 MHz");
        ExpectTheStationsTone(NextAudio(capture, 0.5));
    }

    ASSERT_TRUE(device->SetDeviceCenterFrequency(100200000));
    ASSERT_TRUE(device->SetReceiverTuneOffset(id, 100300000));
    {
        SCOPED_TRACE("centre 100.2 MHz");
        ExpectTheStationsTone(NextAudio(capture, 0.5));
    }

    // The sound card: the capture file takes a short stretch, the device closes right after.
    const int capture1 =
        veltrix::devicetest::IndexOf(root.GetAudioManager()->GetDeviceList(), "veltrix_capture1 [ALSA]");
    ASSERT_GT(capture1, 0);
    ASSERT_TRUE(device->SetReceiverAudioOutputDevice(id, capture1));
    NextAudio(capture, 0.3);
    // The paced capture holds what has played so far: wait for half a second of sound in it.
    const auto playedFrames = [&]() -> size_t {
        try {
            return veltrix::devicetest::PlayedLeft(Home().ReadAlsaWav()).size();
        } catch (const std::exception&) {
            return 0;  // not opened yet, or its header being written
        }
    };
    EXPECT_TRUE(veltrix::testing::WaitUntil([&] { return playedFrames() >= 24000; }, kTimeout));

    device->GetReceiver(id)->SetAudioCallback(nullptr);
    EXPECT_TRUE(root.CloseDevice(handle));
    // The device service's threads go with the last source.
    EXPECT_TRUE(veltrix::testing::WaitUntil([&] { return ThreadCount() <= threadsBefore; }, kTimeout))
        << ThreadCount() << " threads, " << threadsBefore << " before";
    EXPECT_EQ(ThreadCount(), threadsBefore);

    // What the sound card played, read back from ALSA's file plugin.
    // Silence and the switch-over may sit between the stretches heard: the best quarter second
    // counts.
    const std::vector<float> played = veltrix::devicetest::PlayedLeft(Home().ReadAlsaWav());
    ASSERT_GE(played.size(), 12000u);
    double best = -1e9;
    size_t bestAt = 0;
    for (size_t at = 0; at + 12000 <= played.size(); at += 3000) {
        const double sinad = veltrix::testing::ToneSnr(std::span<const float>(played).subspan(at, 12000),
                                                       48000.0, ToneOptions())
                                 .sinadDb;
        if (sinad > best) {
            best = sinad;
            bestAt = at;
        }
    }
    SCOPED_TRACE("sound card");
    ExpectTheStationsTone(std::span<const float>(played).subspan(bestAt, 12000));
}

TEST_F(TolvanEngineRoot, AnOpenWorksAfterManyRefreshes) {
    Home().RouteAlsaToNull();
    SimTolvanBus bus(std::make_shared<SimUsbHost>());
    bus.Add(SimTolvanBus::kB, "B000000044", 1e6);
    CoreRadio root;
    for (int k = 0; k < 300; ++k) {
        ASSERT_TRUE(root.RefreshDeviceList(false));
    }
    EXPECT_EQ(TolvanEntries(root), (std::vector<Listed>{{"TolvanB (B000000044)", 1}}));
    uint64_t handle = 0;
    ASSERT_EQ(root.OpenDevice("Tolvan", CoreRadioDeviceTypeIq, "B000000044", 1, &handle), 0u);
    ASSERT_NE(root.GetDevice(handle), nullptr);
    EXPECT_TRUE(root.GetDevice(handle)->Start());
    EXPECT_TRUE(root.CloseDevice(handle));
}

TEST_F(TolvanEngineRoot, AnEmptyBusListsNoFrontEndAndAnOpenFailsWithEight) {
    Home().RouteAlsaToNull();
    CoreRadio root;
    ASSERT_TRUE(root.RefreshDeviceList(false));
    EXPECT_TRUE(TolvanEntries(root).empty());
    uint64_t handle = 0;
    EXPECT_EQ(root.OpenDevice("Tolvan", CoreRadioDeviceTypeIq, "B000000045", 1, &handle), 108u);
    EXPECT_EQ(handle, 0u);
}

}  // namespace
