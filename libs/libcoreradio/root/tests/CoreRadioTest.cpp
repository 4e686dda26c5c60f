// The engine root end to end: an IQ recording opened as a "FILE" device, three AM receivers
// playing through sound-card streams of their own (real PortAudio over ALSA, captured to WAV
// files in a temporary HOME), blocking input without loss, a sound card that cannot open, the
// open result codes and the handle rule, servers, the device list and the settings operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/CoreRadioAudioInput.h"
#include "interfaces/ICoreRadioSourceIqListener.h"
#include "iqfile/CoreRadioWavRecordingFileSource.h"
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "root/CoreRadio.h"
#include "server/CoreRadioServerUserManager.h"
#include "server/DeviceController.h"
#include "server/Server.h"
#include "testing/DeviceTestSupport.h"
#include "testing/FakeProtocolServer.h"
#include "testing/OpusTone.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/SyntheticIqSource.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "testing/WavFiles.h"
#include "testing/WfmStereoGenerator.h"

namespace {

using veltrix::devicetest::AddReceivers;
using veltrix::devicetest::ExpectStationHeard;
using veltrix::devicetest::IndexOf;
using veltrix::devicetest::kStations;
using veltrix::devicetest::kTimeout;
using veltrix::devicetest::PlayedLeft;
using veltrix::devicetest::Receivers;
using veltrix::devicetest::RouteAlsaToCaptures;
using veltrix::devicetest::ThreeAmStations;
using veltrix::devicetest::WorstSeparationDb;
using veltrix::testing::SignalGenerator;
using veltrix::testing::TempHome;
using veltrix::testing::TempHomeTest;
using veltrix::testing::WavFile;

constexpr double kRate = 2'000'000.0;
constexpr uint32_t kCentre = 100'000'000;
constexpr uint32_t kFileBlock = 100008;       // the file source's block: 50 ms at 2 MS/s
constexpr uint64_t kTotal = 20 * kFileBlock;  // 1 s: the shortest recording the file source plays
constexpr uint64_t kHalf = kTotal / 2;

// A 2 MS/s recording (16-bit unless told) of the generator's stations, centre in its auxi chunk.
void WriteRecording(const std::string& path, SignalGenerator& generator, uint64_t total = kTotal,
                    veltrix::testing::WavSampleFormat format = veltrix::testing::WavSampleFormat::S16) {
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(kRate);
    options.format = format;
    options.centreFrequencyHz = kCentre;
    veltrix::testing::IqWavWriter writer(path, options);
    for (uint64_t done = 0; done < total; done += kFileBlock) {
        writer.Write(std::span<const complex_t>(generator.GenerateComplexT(kFileBlock)));
    }
    writer.Close();
}

// The recording of three AM stations with different tones.
void WriteRecording(const std::string& path) {
    SignalGenerator generator = ThreeAmStations(kRate);
    WriteRecording(path, generator);
}

std::vector<double> AmStationOffsets() {
    std::vector<double> offsets;
    for (const auto& station : kStations) {
        offsets.push_back(station.offset);
    }
    return offsets;
}

// Listens on the source after the device and holds the source's thread once the given sample
// counts have been delivered (the device has the samples by then), until released.
class Gate : public ICoreRadioSourceIqListener {
public:
    explicit Gate(std::vector<uint64_t> holds) : _holds(std::move(holds)) {}

    void OnIqReady(complex_t* samples, uint32_t count) override {
        std::unique_lock<std::mutex> lock(_mutex);
        _delivered += count;
        if (!_open && _next < _holds.size() && _delivered >= _holds[_next]) {
            ++_next;
            _held = true;
            _changed.notify_all();
            _changed.wait(lock, [&] { return !_held || _open; });
        }
    }
    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, kTimeout, [&] { return _held; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(_mutex);
        _held = false;
        _changed.notify_all();
    }
    // Lets everything through from now on.
    void Open() {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _held = false;
        _changed.notify_all();
    }
    uint64_t Delivered() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _delivered;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<uint64_t> _holds;
    size_t _next = 0;
    uint64_t _delivered = 0;
    bool _held = false;
    bool _open = false;
};

// Frames of audio the receivers must have made once the first n samples reached the device:
// all of them except what can still be inside the channel path (the partly filled 50 ms block of
// the down-converter and the one of the receiver's input, plus the filters' delay).
size_t LeastFramesFor(uint64_t samples) {
    return static_cast<size_t>(static_cast<double>(samples) * 48000.0 / kRate - 0.125 * 48000.0);
}

// Starts the device and plays the recording once: the receivers are tuned while the source
// waits after its first block (a start puts every channel at the centre); halfway through, once
// the receivers have caught up, `atHalf` runs while the source waits. Returns once the whole
// recording has been handed to the device (the source then waits again).
void PlayRecording(ICoreRadioDevice& device, Gate& gate, Receivers& receivers,
                   const std::vector<double>& offsets, const std::function<void()>& atHalf,
                   uint64_t total = kTotal) {
    ASSERT_TRUE(device.Start());
    ASSERT_TRUE(gate.WaitHeld());
    for (size_t k = 0; k < receivers.ids.size(); ++k) {
        ASSERT_TRUE(
            device.SetReceiverTuneOffset(receivers.ids[k], static_cast<int64_t>(kCentre + offsets[k])));
    }
    gate.Release();
    ASSERT_TRUE(gate.WaitHeld());
    ASSERT_EQ(gate.Delivered(), total / 2);
    for (auto& capture : receivers.captures) {
        ASSERT_TRUE(capture->WaitForFrames(LeastFramesFor(total / 2)));
    }
    atHalf();
    gate.Release();
    ASSERT_TRUE(gate.WaitHeld());
    ASSERT_EQ(gate.Delivered(), total);
}

// Moves receiver k's sound to the capture device k + 1 (RouteAlsaToCaptures made them).
void MoveToCaptureDevices(ICoreRadioDevice& device, const std::vector<std::string>& outputs,
                          const Receivers& receivers) {
    for (size_t k = 0; k < receivers.ids.size(); ++k) {
        const int output = IndexOf(outputs, "veltrix_capture" + std::to_string(k + 1) + " [ALSA]");
        ASSERT_GT(output, 0) << "capture device " << k + 1 << " not listed";
        ASSERT_TRUE(device.SetReceiverAudioOutputDevice(receivers.ids[k], output));
    }
}

// With blocking input every sample of the recording reaches every receiver: the audio of each
// covers the whole recording but for what is still inside the channel path. Returns the audio.
std::vector<std::vector<float>> ExpectWholeRecordingHeard(Receivers& receivers) {
    const double expected = static_cast<double>(kTotal) * 48000.0 / kRate;
    // Once the source waits at the end, only the down-converter's partly filled block and the
    // filters' delay stay inside the path (about 74 ms here). The receivers hand on audio in
    // blocks of about 34 ms and are alike, so all of them can stand on the same count one block
    // short of the end while they finish: the bound lies between that count and the end.
    const size_t least = static_cast<size_t>(expected - 0.08 * 48000.0);
    // The receivers are alike, so they end on the same count once the source waits.
    const bool finished = veltrix::testing::WaitUntil(
        [&] {
            const size_t first = receivers.captures.front()->Frames();
            for (auto& capture : receivers.captures) {
                if (capture->Frames() < least || capture->Frames() != first) {
                    return false;
                }
            }
            return true;
        },
        kTimeout);
    std::vector<std::vector<float>> audio;
    for (auto& capture : receivers.captures) {
        audio.push_back(capture->Left());
        EXPECT_TRUE(finished) << audio.back().size() << " of " << expected;
        EXPECT_LE(audio.back().size(), static_cast<size_t>(expected));
        EXPECT_EQ(audio.back().size(), audio.front().size());
    }
    return audio;
}

using EngineRoot = TempHomeTest;

TEST_F(EngineRoot, ThreeStationsOfARecordingPlayThroughTheirOwnSoundCardStreams) {
    RouteAlsaToCaptures(Home(), 3);
    const std::string path = Home().File("three-stations.wav").string();
    WriteRecording(path);

    Gate gate({kFileBlock, kHalf, kTotal});
    Receivers receivers;
    std::vector<std::vector<float>> reported;
    {
        CoreRadio root;
        uint64_t handle = 0;
        ASSERT_EQ(root.OpenDevice("FILE", CoreRadioDeviceTypeIq, path, 0, &handle), 0u);
        ICoreRadioDevice* device = root.GetDevice(handle);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(root.GetDeviceSampleRate(handle), kRate);
        EXPECT_EQ(device->GetDeviceCenterFrequency(), kCentre);
        device->GetSource()->iqListeners.Register(&gate);

        const std::vector<std::string> outputs = root.GetAudioManager()->GetDeviceList();
        AddReceivers(*device, receivers);
        for (receiverid_t id : receivers.ids) {
            ASSERT_TRUE(device->SetReceiverAudioMute(id, false));
            EXPECT_TRUE(root.GetAudioManager()->IsInputPlaying(device->GetReceiver(id)->GetAudioInputId()));
        }

        // The sound card takes audio far faster than real time and plays silence whenever a
        // stream's queue is empty: the receivers play on the default output (which discards)
        // and move to their capture devices for the second half of the recording only, which
        // keeps the capture files small.
        PlayRecording(*device, gate, receivers, AmStationOffsets(),
                      [&] { MoveToCaptureDevices(*device, outputs, receivers); });
        reported = ExpectWholeRecordingHeard(receivers);

        // Closed while its receivers run: stop, receivers and their audio inputs removed (which
        // closes the sound-card streams and finishes the WAV files), device and source released.
        std::vector<audioinput_t> inputs;
        for (receiverid_t id : receivers.ids) {
            inputs.push_back(device->GetReceiver(id)->GetAudioInputId());
        }
        gate.Open();
        EXPECT_TRUE(root.CloseDevice(handle));
        EXPECT_EQ(root.GetDevice(handle), nullptr);
        for (audioinput_t input : inputs) {
            EXPECT_FALSE(root.GetAudioManager()->IsInputPlaying(input));
            EXPECT_FALSE(root.GetAudioManager()->RemoveInput(input));  // already removed
        }
    }

    for (size_t k = 0; k < std::size(kStations); ++k) {
        SCOPED_TRACE("receiver " + std::to_string(k + 1));
        // The receiver's audio reports.
        const auto audio = veltrix::testing::SkipSeconds(reported[k], 48000.0, 0.25);
        ExpectStationHeard(audio, k);

        // What its sound-card stream played, read back from the capture file.
        const WavFile wav =
            veltrix::testing::ReadWav(Home().File("capture" + std::to_string(k + 1) + ".wav").string());
        ASSERT_EQ(wav.channels, 2);
        ASSERT_EQ(wav.sampleRate, 48000u);
        const std::vector<float> played = PlayedLeft(wav);
        ASSERT_GT(played.size(), static_cast<size_t>(0.4 * 48000.0));
        const auto heard = veltrix::testing::SkipSeconds(played, 48000.0, 0.05);
        ExpectStationHeard(heard, k);
    }
}

TEST_F(EngineRoot, TwoCompactAudioReceiversOfAServerPlayThroughTheirOwnSoundCardStreams) {
    RouteAlsaToCaptures(Home(), 2);
    veltrix::testing::FakeProtocolServer server;
    veltrix::devicetest::AudioCapture captures[2];
    const double tones[2] = {1000.0, 2000.0};
    constexpr size_t kPackets = 50;  // 1 s of 20 ms packets
    {
        CoreRadio root;
        uint64_t handle = 0;
        auto opened = std::async(std::launch::async, [&] {
            return root.OpenDevice("NETWORK-Tolvan", CoreRadioDeviceTypeNetworkAudio,
                                   "host=127.0.0.1;port=" + std::to_string(server.Port()), 0, &handle);
        });
        ASSERT_TRUE(server.WaitForClient());
        ASSERT_TRUE(server.SendHello(veltrix::testing::FakeProtocolServer::DefaultHello()));
        ASSERT_EQ(opened.get(), 0u);
        ICoreRadioDevice* device = root.GetDevice(handle);
        ASSERT_NE(device, nullptr);

        const std::vector<std::string> outputs = root.GetAudioManager()->GetDeviceList();
        receiverid_t ids[2];
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(device->AddReceiver(&ids[k]));
            device->GetReceiver(ids[k])->SetAudioCallback(&captures[k]);
            ASSERT_TRUE(device->SetReceiverAudioMute(ids[k], false));
            const int output = IndexOf(outputs, "veltrix_capture" + std::to_string(k + 1) + " [ALSA]");
            ASSERT_GT(output, 0) << "capture device " << k + 1 << " not listed";
            ASSERT_TRUE(device->SetReceiverAudioOutputDevice(ids[k], output));
            device->StartReceiver(ids[k]);
        }
        ASSERT_TRUE(device->Start());
        const std::vector<std::vector<uint8_t>> streams[2] = {
            veltrix::testing::OpusTonePackets(tones[0], kPackets),
            veltrix::testing::OpusTonePackets(tones[1], kPackets)};
        // At the server's pace: the sound-card queues hold a fraction of a second and drop the rest.
        auto due = std::chrono::steady_clock::now();
        for (size_t p = 0; p < kPackets; ++p) {
            due += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(due);
            for (int k = 0; k < 2; ++k) {
                std::vector<uint8_t> payload =
                    veltrix::testing::FakeProtocolServer::Words({static_cast<uint32_t>(ids[k])});
                payload.insert(payload.end(), streams[k][p].begin(), streams[k][p].end());
                ASSERT_TRUE(server.SendFrame(211, payload));
            }
            for (auto& capture : captures) {
                ASSERT_TRUE(capture.WaitForFrames((p + 1) * 960)) << "packet " << p;
            }
        }
        for (int k = 0; k < 2; ++k) {
            device->GetReceiver(ids[k])->SetAudioCallback(nullptr);
        }
        // Closing removes the audio inputs, which finishes the capture files.
        EXPECT_TRUE(root.CloseDevice(handle));
    }

    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("receiver " + std::to_string(k + 1));
        const auto reported = captures[k].Left();
        const auto report = veltrix::testing::ToneSnr(veltrix::testing::SkipSeconds(reported, 48000.0, 0.1),
                                                      48000.0, {.bandLowHz = 100, .bandHighHz = 8000});
        EXPECT_NEAR(report.frequencyHz, tones[k], 1.0);
        EXPECT_GE(report.snrDb, 25.0);

        // What its sound-card stream played: its own tone, the other receiver's far below.
        const WavFile wav =
            veltrix::testing::ReadWav(Home().File("capture" + std::to_string(k + 1) + ".wav").string());
        ASSERT_EQ(wav.channels, 2);
        const std::vector<float> played = PlayedLeft(wav);
        ASSERT_GT(played.size(), static_cast<size_t>(0.5 * 48000.0));
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(played, 48000.0, 200.0, 5000.0), tones[k], 2.0);
        EXPECT_GT(veltrix::testing::ToneLevelDb(played, 48000.0, tones[k]) -
                      veltrix::testing::ToneLevelDb(played, 48000.0, tones[1 - k]),
                  20.0);
    }
}

TEST_F(EngineRoot, PlaybackRunsToTheEndWhenTheSoundCardCannotOpen) {
    Home().RouteAlsaToFailingDevice();
    const std::string path = Home().File("three-stations.wav").string();
    WriteRecording(path);

    Gate gate({kFileBlock, kHalf, kTotal});
    Receivers receivers;
    {
        CoreRadio root;
        uint64_t handle = 0;
        ASSERT_EQ(root.OpenDevice("FILE", CoreRadioDeviceTypeIq, path, 0, &handle), 0u);
        ICoreRadioDevice* device = root.GetDevice(handle);
        device->GetSource()->iqListeners.Register(&gate);
        // The receivers are made all the same; their sound-card streams report that they do not run.
        AddReceivers(*device, receivers);
        for (receiverid_t id : receivers.ids) {
            ASSERT_TRUE(device->SetReceiverAudioMute(id, false));
            EXPECT_FALSE(root.GetAudioManager()->IsInputPlaying(device->GetReceiver(id)->GetAudioInputId()));
        }
        PlayRecording(*device, gate, receivers, AmStationOffsets(), [] {});
        const auto reported = ExpectWholeRecordingHeard(receivers);
        for (size_t k = 0; k < reported.size(); ++k) {
            const auto audio = veltrix::testing::SkipSeconds(reported[k], 48000.0, 0.25);
            EXPECT_GT(WorstSeparationDb(audio, k), 60.0) << "receiver " << k + 1;
        }
        // The recording keeps playing (it starts again at its end); the root's destructor stops
        // and closes the device while everything runs.
        gate.Open();
    }
}

// Receivers of three kinds at the engine's audio level, played at an output gain: what reaches
// the sound card (captured by ALSA's file plugin) never goes past full scale, and each block of it
// is still the station's tone; at 25 % the limiter is idle and the samples are the gain law's.
struct LevelStation {
    const char* name;
    ICoreRadioReceiver::Demodulator demodulator;
    double offset;
    uint32_t bandwidth;
    double tone;
};
const LevelStation kLevelStations[] = {
    {"NFM", ICoreRadioReceiver::Nfm, -400'000.0, 20000, 700.0},
    {"WFM stereo", ICoreRadioReceiver::Wfm, 300'000.0, 200000, 1000.0},
    {"USB", ICoreRadioReceiver::Usb, -100'000.0, 2800, 1500.0},
};

// Whether `played` is a stretch of `reported`, sample for sample within the 16-bit capture's
// step. A tone repeats within the capture's precision, so every start is tried through to the end.
bool IsStretchOf(const std::vector<float>& reported, std::span<const float> played) {
    // The sound card's conversion to 16 bits and back is good to about 2.3 steps.
    constexpr float kStep = 3.0f / 32768.0f;
    for (size_t o = 0; o + played.size() <= reported.size(); ++o) {
        size_t i = 0;
        while (i < played.size() && std::abs(reported[o + i] - played[i]) <= kStep) {
            ++i;
        }
        if (i == played.size()) {
            return true;
        }
    }
    return false;
}

// Long enough for the AGC of the single-sideband receiver to settle before the capture starts.
constexpr uint64_t kLevelTotal = 4 * kTotal;

class SoundCardLevel : public TempHomeTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SoundCardLevel, EverySampleWithinFullScaleAndEveryBlockTheTone) {
    const uint32_t percent = GetParam();
    RouteAlsaToCaptures(Home(), 3);
    const std::string path = Home().File("three-kinds.wav").string();
    {
        SignalGenerator generator(kRate);
        generator.AddNfm(kLevelStations[0].offset, 0.1, kLevelStations[0].tone, 5000.0);
        veltrix::testing::AddWfmStereo(generator, kLevelStations[1].offset, 0.3, kLevelStations[1].tone,
                                       kLevelStations[1].tone, {}, 0.5);
        generator.AddUsb(kLevelStations[2].offset, 0.1, kLevelStations[2].tone);
        generator.AddNoise(-90.0);
        WriteRecording(path, generator, kLevelTotal);
    }

    Gate gate({kFileBlock, kLevelTotal / 2, kLevelTotal});
    Receivers receivers;
    std::vector<double> offsets;
    std::vector<std::vector<float>> reported;
    {
        CoreRadio root;
        uint64_t handle = 0;
        ASSERT_EQ(root.OpenDevice("FILE", CoreRadioDeviceTypeIq, path, 0, &handle), 0u);
        ICoreRadioDevice* device = root.GetDevice(handle);
        ASSERT_NE(device, nullptr);
        device->GetSource()->iqListeners.Register(&gate);
        const std::vector<std::string> outputs = root.GetAudioManager()->GetDeviceList();
        for (const LevelStation& station : kLevelStations) {
            receiverid_t id = 0;
            ASSERT_TRUE(device->AddReceiver(&id));
            ASSERT_TRUE(device->SetReceiverDemodulator(id, station.demodulator));
            ASSERT_TRUE(device->SetReceiverBandwidth(id, station.bandwidth));
            if (station.demodulator == ICoreRadioReceiver::Wfm) {
                ASSERT_TRUE(device->SetReceiverAudioWfmStereoEnable(id, true));
            }
            ASSERT_TRUE(device->SetReceiverAudioVolume(id, percent));
            ASSERT_TRUE(device->SetReceiverAudioMute(id, false));
            // The audio reports carry the samples as the output gain made them.
            receivers.captures.push_back(std::make_unique<veltrix::devicetest::AudioCapture>());
            device->GetReceiver(id)->SetAudioCallback(receivers.captures.back().get());
            receivers.ids.push_back(id);
            offsets.push_back(station.offset);
        }
        // On the discarding default output for the first half, then on the captures.
        PlayRecording(
            *device, gate, receivers, offsets, [&] { MoveToCaptureDevices(*device, outputs, receivers); },
            kLevelTotal);
        for (auto& capture : receivers.captures) {
            ASSERT_TRUE(capture->WaitForFrames(LeastFramesFor(kLevelTotal)));
            reported.push_back(capture->Left());
        }
        gate.Open();
        EXPECT_TRUE(root.CloseDevice(handle));
    }

    for (size_t k = 0; k < std::size(kLevelStations); ++k) {
        const LevelStation& station = kLevelStations[k];
        SCOPED_TRACE(::testing::Message() << station.name << " at " << percent << " %");
        const WavFile wav =
            veltrix::testing::ReadWav(Home().File("capture" + std::to_string(k + 1) + ".wav").string());
        std::vector<float> played = PlayedLeft(wav);
        ASSERT_GT(played.size(), static_cast<size_t>(0.4 * 48000.0));
        // Once the gate lets the source go, the recording starts again: only the second half's
        // audio is one run.
        played.resize(std::min(played.size(), LeastFramesFor(kLevelTotal / 2)));
        // Under -1 dBFS but for the limiter's small overshoot: nothing reached the rails, let alone
        // wrapped past them.
        EXPECT_LT(veltrix::testing::Peak(played), 0.92);
        // The writes made while the stream moved to the capture device are lost: what follows the
        // move is one run.
        const std::span<const float> heard = veltrix::testing::SkipSeconds(played, 48000.0, 0.25);
        const double tone = veltrix::testing::FindToneFrequency(heard, 48000.0, 100.0, 5000.0);
        EXPECT_NEAR(tone, station.tone, 1.0);
        constexpr size_t kBlockFrames = 2400;
        for (size_t from = 0; from + kBlockFrames <= heard.size(); from += kBlockFrames) {
            const std::span<const float> block(heard.data() + from, kBlockFrames);
            EXPECT_LT(veltrix::testing::SineFitResidualDb(block, 48000.0, tone), -40.0)
                << "block at " << from;
        }
        const double reportedPeak =
            veltrix::testing::Peak(veltrix::testing::SkipSeconds(reported[k], 48000.0, 0.25));
        if (reportedPeak < CoreRadioAudioInput::kOutputCeiling) {
            EXPECT_TRUE(IsStretchOf(reported[k], heard)) << "the capture is not the gain law's samples";
        } else {
            // The gain law alone would have sent these past full scale.
            EXPECT_GT(reportedPeak, 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Gains, SoundCardLevel, ::testing::Values(25u, 50u, 100u));

// AM receivers with the AGC and the limiter off: two stations 6 dB apart and a third receiver on
// the louder one at a volume 10 points lower. What the receivers report (the samples as the output
// gain made them) follows the carrier and the volume in every case. What the sound card plays
// follows them only while the gain law leaves it under the -1 dBFS ceiling; above it, every
// station and every volume plays at the ceiling.
struct CarrierLevelCase {
    const char* name;
    double amplitude;  // of the louder station's carrier, of full scale
    bool overCeiling;
};

// Names the case in test listings (the default would print the name's address).
void PrintTo(const CarrierLevelCase& level, std::ostream* os) {
    *os << level.name;
}

class AmLevelWithAgcOff : public TempHomeTest, public ::testing::WithParamInterface<CarrierLevelCase> {};

TEST_P(AmLevelWithAgcOff, AudioFollowsTheCarrierAndTheVolumeUpToTheOutputCeiling) {
    const CarrierLevelCase level = GetParam();
    constexpr uint32_t kVolume = 11;
    constexpr uint32_t kLowerVolume = 1;  // the gain law: 0.7 dB a point, +70.7 dB at 1 %
    const double offsets[] = {-200'000.0, 200'000.0, -200'000.0};
    const uint32_t volumes[] = {kVolume, kVolume, kLowerVolume};
    RouteAlsaToCaptures(Home(), 3);
    const std::string path = Home().File("two-levels.wav").string();
    {
        SignalGenerator generator(kRate);
        generator.AddAm(offsets[0], level.amplitude, 1000.0, 0.5);
        generator.AddAm(offsets[1], level.amplitude / 2, 1000.0, 0.5);
        generator.AddNoise(-100.0);
        // Floats: the quiet stations lie below a 16-bit recording's step.
        WriteRecording(path, generator, kLevelTotal, veltrix::testing::WavSampleFormat::F32);
    }

    Gate gate({kFileBlock, kLevelTotal / 2, kLevelTotal});
    Receivers receivers;
    std::vector<std::vector<float>> reported;
    {
        CoreRadio root;
        uint64_t handle = 0;
        ASSERT_EQ(root.OpenDevice("FILE", CoreRadioDeviceTypeIq, path, 0, &handle), 0u);
        ICoreRadioDevice* device = root.GetDevice(handle);
        ASSERT_NE(device, nullptr);
        device->GetSource()->iqListeners.Register(&gate);
        const std::vector<std::string> outputs = root.GetAudioManager()->GetDeviceList();
        for (uint32_t volume : volumes) {
            receiverid_t id = 0;
            ASSERT_TRUE(device->AddReceiver(&id));
            ASSERT_TRUE(device->SetReceiverDemodulator(id, ICoreRadioReceiver::Am));
            ASSERT_TRUE(device->SetReceiverAgcEnable(id, false));
            ASSERT_TRUE(device->SetReceiverAudioLimitersEnable(id, false));
            ASSERT_TRUE(device->SetReceiverAudioVolume(id, volume));
            ASSERT_TRUE(device->SetReceiverAudioMute(id, false));
            receivers.captures.push_back(std::make_unique<veltrix::devicetest::AudioCapture>());
            device->GetReceiver(id)->SetAudioCallback(receivers.captures.back().get());
            receivers.ids.push_back(id);
        }
        PlayRecording(
            *device, gate, receivers, std::vector<double>(std::begin(offsets), std::end(offsets)),
            [&] { MoveToCaptureDevices(*device, outputs, receivers); }, kLevelTotal);
        for (auto& capture : receivers.captures) {
            ASSERT_TRUE(capture->WaitForFrames(LeastFramesFor(kLevelTotal)));
            reported.push_back(capture->Left());
        }
        gate.Open();
        EXPECT_TRUE(root.CloseDevice(handle));
    }

    std::vector<double> reportedDb;
    std::vector<double> playedDb;
    for (size_t k = 0; k < receivers.ids.size(); ++k) {
        reportedDb.push_back(veltrix::testing::ToneLevelDb(
            veltrix::testing::SkipSeconds(reported[k], 48000.0, 0.5), 48000.0, 1000.0));
        const WavFile wav =
            veltrix::testing::ReadWav(Home().File("capture" + std::to_string(k + 1) + ".wav").string());
        std::vector<float> played = PlayedLeft(wav);
        played.resize(std::min(played.size(), LeastFramesFor(kLevelTotal / 2)));
        ASSERT_GT(played.size(), static_cast<size_t>(0.5 * 48000.0));
        playedDb.push_back(veltrix::testing::ToneLevelDb(veltrix::testing::SkipSeconds(played, 48000.0, 0.25),
                                                         48000.0, 1000.0));
    }
    SCOPED_TRACE(::testing::Message() << level.name << ": reported " << reportedDb[0] << ", " << reportedDb[1]
                                      << ", " << reportedDb[2] << " dB; played " << playedDb[0] << ", "
                                      << playedDb[1] << ", " << playedDb[2] << " dB");
    for (size_t k = 0; k < playedDb.size(); ++k) {
        RecordProperty("reported_db_" + std::to_string(k + 1), std::to_string(reportedDb[k]));
        RecordProperty("played_db_" + std::to_string(k + 1), std::to_string(playedDb[k]));
    }
    EXPECT_NEAR(reportedDb[1] - reportedDb[0], -6.02, 1.0);
    EXPECT_NEAR(reportedDb[2] - reportedDb[0], -0.7 * (kVolume - kLowerVolume), 1.0);
    // A sine at the ceiling reads 20 log10(0.891) - 3.01 = -4.0 dB.
    const double ceilingDb = 20.0 * std::log10(CoreRadioAudioInput::kOutputCeiling) - 3.01;
    if (level.overCeiling) {
        for (double db : playedDb) {
            EXPECT_NEAR(db, ceilingDb, 1.0);
        }
    } else {
        EXPECT_LT(playedDb[0], ceilingDb - 3.0);
        EXPECT_NEAR(playedDb[1] - playedDb[0], -6.02, 1.0);
        EXPECT_NEAR(playedDb[2] - playedDb[0], -0.7 * (kVolume - kLowerVolume), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Carriers, AmLevelWithAgcOff,
                         ::testing::Values(CarrierLevelCase{"quiet", 1e-4, false},
                                           CarrierLevelCase{"strong", 0.1, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A source whose Open answers the option as its result code; counts the live sources.
class ScriptedSource : public veltrix::testing::SyntheticIqSource {
public:
    static std::atomic<int> live;
    explicit ScriptedSource(uint32_t openResult)
        : SyntheticIqSource(SmallBlocks(),
                            [](complex_t* s, uint32_t n) { std::fill(s, s + n, complex_t{}); }),
          _openResult(openResult) {
        ++live;
    }
    ~ScriptedSource() override { --live; }
    uint32_t Open(const std::string& id, uint32_t option) override {
        SyntheticIqSource::Open(id, option);
        return _openResult;
    }

private:
    // Tens of thousands of these may exist at once: keep each small.
    static Config SmallBlocks() {
        Config config;
        config.blockLength = 8;
        return config;
    }
    uint32_t _openResult;
};
std::atomic<int> ScriptedSource::live{0};

class ScriptedRoot : public CoreRadio {
protected:
    ICoreRadioSource* CreateSource(const std::string& kind, uint32_t option) override {
        if (kind == "SCRIPTED") {
            return new ScriptedSource(option);
        }
        return CoreRadio::CreateSource(kind, option);
    }
};

TEST_F(EngineRoot, OpenResultsAndHandles) {
    Home().RouteAlsaToNull();
    const std::string notARecording = Home().File("notes.wav").string();
    std::ofstream(notARecording) << "this is not a recording";
    const std::string missing = Home().File("missing.wav").string();

    struct Case {
        const char* kind;
        uint32_t type;
        std::string id;
        uint32_t option;  // for "SCRIPTED": the source's open result
        bool nullHandle;
        uint32_t result;
        uint64_t handle;  // the handle given out on success
    };
    const Case cases[] = {
        {"FILE", 1, missing, 0, true, 6, 0},
        {"tolvan", 1, "", 0, false, 6, 0},
        {"", 1, "", 0, false, 6, 0},
        {"SCRIPTED", 0, "", 0, false, 6, 0},
        {"SCRIPTED", 5, "", 0, false, 6, 0},
        {"SCRIPTED", 1, "", 0, false, 0, 1},  // the first open gets 1 even after failed ones
        {"SCRIPTED", 1, "", 0, false, 0, 2},
        {"SCRIPTED", 1, "", 1, false, 101, 0},
        {"SCRIPTED", 1, "", 2, false, 1, 0},
        {"SCRIPTED", 1, "", 3, false, 103, 0},
        {"SCRIPTED", 1, "", 4, false, 104, 0},
        {"SCRIPTED", 1, "", 5, false, 105, 0},
        {"SCRIPTED", 2, "", 6, false, 106, 0},
        {"SCRIPTED", 1, "", 7, false, 107, 0},
        {"SCRIPTED", 1, "", 8, false, 108, 0},
        {"SCRIPTED", 1, "", 9, false, 109, 0},
        {"SCRIPTED", 1, "", 10, false, 110, 0},
        {"SCRIPTED", 1, "", 11, false, 111, 0},
        {"SCRIPTED", 1, "", 12, false, 112, 0},
        {"SCRIPTED", 1, "", 13, false, 113, 0},
        {"SCRIPTED", 1, "", 14, false, 114, 0},
        {"SCRIPTED", 1, "", 15, false, 1, 0},
        {"FILE", 1, missing, 0, false, 106, 0},
        {"FILE", 1, notARecording, 0, false, 107, 0},
        {"Tolvan", 1, "0", 1, false, 108, 0},  // no front end can be selected
        {"NETWORK-Tolvan", 2, "", 0, false, 103, 0},
        {"NETWORK-Tolvan", 2, "server.example:50000", 0, false, 103, 0},
        {"NETWORK-Tolvan", 3, "host=127.0.0.1;port=0", 0, false, 104, 0},
        {"NETWORK-Tolvan", 4, "no address", 0, false, 103, 0},
        {"SCRIPTED", 1, "", 0, false, 0, 3},  // failures left no handle behind
    };

    ScriptedRoot root;
    int open = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " type " + std::to_string(c.type) + " option " +
                     std::to_string(c.option));
        uint64_t handle = 0;
        EXPECT_EQ(root.OpenDevice(c.kind, static_cast<CoreRadioDeviceType>(c.type), c.id, c.option,
                                  c.nullHandle ? nullptr : &handle),
                  c.result);
        EXPECT_EQ(handle, c.handle);
        open += c.result == 0 ? 1 : 0;
        // Every failure path released the source it made.
        EXPECT_EQ(ScriptedSource::live.load(), open);
    }

    EXPECT_FALSE(root.CloseDevice(99));
    EXPECT_EQ(root.GetDevice(99), nullptr);
    EXPECT_EQ(root.GetDeviceSampleRate(99), 0.0);
    EXPECT_EQ(root.GetDeviceSampleRate(2), kRate);
    ASSERT_TRUE(root.CloseDevice(1));
    EXPECT_FALSE(root.CloseDevice(1));
    EXPECT_EQ(ScriptedSource::live.load(), 2);  // the closed device's source is released
    uint64_t handle = 0;
    ASSERT_EQ(root.OpenDevice("SCRIPTED", CoreRadioDeviceTypeIq, "", 0, &handle), 0u);
    EXPECT_EQ(handle, 1u);
    EXPECT_EQ(root.GetDeviceHandles(), (std::list<uint64_t>{1, 2, 3}));
}

TEST_F(EngineRoot, NoFreeHandleGivesSevenAndReleasesTheSource) {
    Home().RouteAlsaToNull();
    ScriptedRoot root;
    uint64_t handle = 0;
    for (uint64_t expected = 1; expected <= 65534; ++expected) {
        ASSERT_EQ(root.OpenDevice("SCRIPTED", CoreRadioDeviceTypeIq, "", 0, &handle), 0u);
        ASSERT_EQ(handle, expected);
    }
    handle = 0;
    EXPECT_EQ(root.OpenDevice("SCRIPTED", CoreRadioDeviceTypeIq, "", 0, &handle), 7u);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(ScriptedSource::live.load(), 65534);
    ASSERT_TRUE(root.CloseDevice(40000));
    ASSERT_EQ(root.OpenDevice("SCRIPTED", CoreRadioDeviceTypeIq, "", 0, &handle), 0u);
    EXPECT_EQ(handle, 40000u);
}

TEST_F(EngineRoot, ServersHaveHandlesOfTheirOwn) {
    Home().RouteAlsaToNull();
    ScriptedRoot root;
    uint64_t server = 0;
    EXPECT_FALSE(root.CreateServer("FILE", "", 0, nullptr));
    EXPECT_FALSE(root.CreateServer("file", "", 0, &server));
    ASSERT_TRUE(root.CreateServer("FILE", "", 0, &server));
    EXPECT_EQ(server, 1u);
    uint64_t device = 0;
    ASSERT_EQ(root.OpenDevice("SCRIPTED", CoreRadioDeviceTypeIq, "", 0, &device), 0u);
    EXPECT_EQ(device, 1u);  // device handles are a number space of their own
    ICoreRadioServer* s = root.GetServer(server);
    ASSERT_NE(s, nullptr);
    // A recording without a path cannot be opened.
    EXPECT_FALSE(s->Open("", 0, 50000, "127.0.0.1"));
    ASSERT_TRUE(root.CreateServer("SCRIPTED", "", 0, &server));
    EXPECT_EQ(server, 2u);
    EXPECT_TRUE(root.DestroyServer(1));
    EXPECT_FALSE(root.DestroyServer(1));
    EXPECT_EQ(root.GetServer(1), nullptr);
    ASSERT_TRUE(root.CreateServer("NETWORK-Tolvan", "", 0, &server));
    EXPECT_EQ(server, 1u);
    EXPECT_EQ(ScriptedSource::live.load(), 2);  // the device's and server 2's
    EXPECT_TRUE(root.DestroyServer(2));
    EXPECT_EQ(ScriptedSource::live.load(), 1);
    EXPECT_EQ(&root.GetServerManager()->GetRoot(), &root);
}

TEST_F(EngineRoot, DeviceListIsACopyThatARefreshCannotPullAway) {
    Home().RouteAlsaToNull();
    CoreRadio root;
    EXPECT_TRUE(root.GetDeviceList().empty());
    ASSERT_TRUE(root.RefreshDeviceList(false));
    const CoreRadioDeviceList first = root.GetDeviceList();
    // No front end and no remote server here: the IQ file entry only.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front().type, "FILE");
    EXPECT_EQ(first.front().deviceType, 1u);
    // Discovery on, but on no interface at all: tests send nothing beyond the loopback.
    CoreRadioDeviceDiscovery::Network offline;
    offline.interfaces = [] { return std::vector<CoreRadioDeviceDiscovery::Interface>{}; };
    CoreRadioNetworkServerSource::SetDefaultDiscoveryNetwork(offline);
    ASSERT_TRUE(root.RefreshDeviceList(true));
    CoreRadioNetworkServerSource::SetDefaultDiscoveryNetwork({});
    EXPECT_EQ(root.GetDeviceList().size(), 1u);
    ASSERT_TRUE(root.InitialiseDevices(false));
    EXPECT_EQ(root.GetDeviceList().size(), 2u);

    // One thread refreshes while another reads the entries of its copies.
    std::atomic<bool> done{false};
    std::thread refresher([&] {
        for (int k = 0; k < 300; ++k) {
            root.RefreshDeviceList(false);
        }
        done = true;
    });
    size_t reads = 0;
    while (!done || reads == 0) {
        for (const coreradio_device_t& entry : root.GetDeviceList()) {
            EXPECT_EQ(entry.displayName, "IQ File");
        }
        ++reads;
    }
    refresher.join();
    EXPECT_EQ(root.GetDeviceList().size(), 1u);
}

TEST_F(EngineRoot, SettingsAndAudioOperations) {
    Home().RouteAlsaToNull();
    CoreRadio root;
    EXPECT_TRUE(root.Start());
    const std::string folder = root.GetSettingsPath();
    EXPECT_EQ(folder, Home().Path().string() + "/.veltrix/");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    std::list<coreradio_server_t> servers(2);
    servers.front().port = 50000;
    servers.front().ip_address = "192.0.2.7";
    servers.front().display_name = "Roof";
    servers.front().user_name = "op";
    servers.front().password = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    servers.back().port = 1234;
    servers.back().host_name = "tolvan-n.local";
    servers.back().tolvann = true;
    ASSERT_TRUE(root.SetConfigServerList(servers));
    const std::list<coreradio_server_t> read = root.GetConfigServerList();
    ASSERT_EQ(read.size(), 2u);
    auto a = servers.begin();
    for (auto b = read.begin(); b != read.end(); ++a, ++b) {
        EXPECT_EQ(b->port, a->port);
        EXPECT_EQ(b->ip_address, a->ip_address);
        EXPECT_EQ(b->host_name, a->host_name);
        EXPECT_EQ(b->display_name, a->display_name);
        EXPECT_EQ(b->user_name, a->user_name);
        EXPECT_EQ(b->password, a->password);
        EXPECT_EQ(b->tolvann, a->tolvann);
    }

    ASSERT_TRUE(root.SetDeviceStateConfig("FILE", R"({"gain": 3})"));
    EXPECT_NE(root.GetDeviceStateConfig("FILE").find("\"gain\": 3"), std::string::npos);
    EXPECT_FALSE(root.SetGlobalSettingsConfig("{ not json"));
    EXPECT_TRUE(std::filesystem::exists(folder + "config.json"));

    EXPECT_FALSE(root.GetAudioMasterMute());
    root.SetAudioMasterMute(true);
    EXPECT_TRUE(root.GetAudioMasterMute());
    root.SetAudioMasterGain(10);
    EXPECT_EQ(root.GetAudioManager()->GetBufferMs(), 50u);
    root.Stop();
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Opening a device of a server that requires a login: the open result says whether the
// credentials in the device id were accepted, missing or refused.
TEST_F(EngineRoot, ANetworkDeviceOpensWithCredentialsOnlyAndNotWithAWrongPassword) {
    Home().RouteAlsaToNull();
    // The server reads users.cfg from its working folder.
    const fs::path previous = fs::current_path();
    fs::current_path(Home().Path());
    struct RestoreFolder {
        fs::path folder;
        ~RestoreFolder() { fs::current_path(folder); }
    } restore{previous};
    std::ofstream(Home().Path() / "users.cfg")
        << R"({"users":[{"id":1,"idle_limit":0,"password":"secret","session_limit":0,"user":"ann"}]})";
    fs::permissions(Home().Path() / "users.cfg", fs::perms::owner_read | fs::perms::owner_write);

    const std::string path = Home().File("stations.wav").string();
    WriteRecording(path);
    CoreRadioWavRecordingFileSource recording;
    ASSERT_EQ(recording.Open(path, 0), 0u);
    DeviceController controller(recording);
    CoreRadioServerParameters parameters;
    parameters.ipAddress = "127.0.0.1";
    parameters.port = 0;
    parameters.requireAuthentication = true;
    Server server(controller, 20, 20);
    server.Initialise(parameters);
    ASSERT_TRUE(server.Listen());
    // The accounts are read once per process.
    CoreRadioServerUserManagerUser_t account;
    if (!CoreRadioServerUserManager::GetInstance().GetUser("ann", account) || account.password != "secret") {
        GTEST_SKIP() << "the accounts were read from another test's folder";
    }

    const std::string id = "host=127.0.0.1;port=" + std::to_string(server.GetBoundPort());
    struct Case {
        const char* credentials;
        uint32_t result;
    } const cases[] = {
        {";user=ann;password=secret", 0},
        {"", 110},
        {";user=ann;password=guess", 109},
        {";user=bob;password=secret", 109},
    };
    CoreRadio root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credentials);
        uint64_t handle = 0;
        EXPECT_EQ(root.OpenDevice("NETWORK-Tolvan", CoreRadioDeviceTypeNetworkAudio, id + c.credentials, 0,
                                  &handle),
                  c.result);
        EXPECT_EQ(handle != 0, c.result == 0);
        if (handle != 0) {
            EXPECT_TRUE(root.CloseDevice(handle));
        }
    }
    EXPECT_TRUE(veltrix::testing::WaitUntil([&] { return server.GetClientCount() == 0; }, kTimeout));
}

}  // namespace
