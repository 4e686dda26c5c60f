#pragma once

// Shared pieces of the tests that play stations through a device (the device's own tests and the
// engine root's): three AM stations, one AM receiver per station with its audio captured, and the
// check that a receiver's audio carries its own station.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioDevice.h"
#include "interfaces/ICoreRadioReceiver.h"
#include "interfaces/ICoreRadioReceiverAudioCallback.h"
#include "interfaces/ICoreRadioReceiverRdsUpdateCallback.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

namespace veltrix::devicetest {

// Audio inputs as the audio manager hands them out: numbered from 1, the live ones counted, the
// audio itself dropped.
struct AudioInputs {
    std::mutex mutex;
    std::set<audioinput_t> live;
    audioinput_t next = 1;

    void Install(ICoreRadioDevice& device) {
        device.SetCreateAudioInputCallback([this](audioinput_t& id, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            id = next++;
            live.insert(id);
            return true;
        });
        device.SetRemoveAudioInputCallback([this](audioinput_t id) {
            std::lock_guard<std::mutex> lock(mutex);
            return live.erase(id) == 1;
        });
        device.SetAudioCallback([](audioinput_t, float*, uint32_t) {});
    }
    size_t Live() {
        std::lock_guard<std::mutex> lock(mutex);
        return live.size();
    }
};

constexpr auto kTimeout = std::chrono::seconds(30);

// Three AM stations around the centre, each modulated with its own tone.
struct Station {
    double offset;
    double tone;
};
inline constexpr Station kStations[] = {{-400'000.0, 700.0}, {150'000.0, 1100.0}, {550'000.0, 1700.0}};

// The three stations (15 % of full scale, 50 % modulation) over noise at -80 dB, at sampleRate
// (2 MS/s or more holds them all).
inline veltrix::testing::SignalGenerator ThreeAmStations(double sampleRate) {
    veltrix::testing::SignalGenerator generator(sampleRate);
    for (const Station& s : kStations) {
        generator.AddAm(s.offset, 0.15, s.tone, 0.5);
    }
    generator.AddNoise(-80.0);
    return generator;
}

// One receiver's audio reports: the left channel.
class AudioCapture : public ICoreRadioReceiverAudioCallback {
public:
    void Execute(uint64_t receiverId, void* samples, uint32_t floatCount, bool muted) override {
        const float* f = static_cast<const float*>(samples);
        std::lock_guard<std::mutex> lock(_mutex);
        for (uint32_t k = 0; k + 1 < floatCount; k += 2) {
            _left.push_back(f[k]);
        }
        _changed.notify_all();
    }
    bool WaitForFrames(size_t frames) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, kTimeout, [&] { return _left.size() >= frames; });
    }
    size_t Frames() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _left.size();
    }
    std::vector<float> Left() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _left;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<float> _left;
};

struct Receivers {
    std::vector<receiverid_t> ids;
    std::vector<std::unique_ptr<AudioCapture>> captures;
};

// Adds one AM receiver per station, each with a capture as its audio callback (not yet tuned: a
// start puts every channel at the centre).
inline void AddReceivers(ICoreRadioDevice& device, Receivers& receivers) {
    for (size_t k = 0; k < std::size(kStations); ++k) {
        receiverid_t id = 0;
        ASSERT_TRUE(device.AddReceiver(&id));
        ASSERT_TRUE(device.SetReceiverDemodulator(id, ICoreRadioReceiver::Am));
        receivers.captures.push_back(std::make_unique<AudioCapture>());
        device.GetReceiver(id)->SetAudioCallback(receivers.captures.back().get());
        receivers.ids.push_back(id);
    }
}

// Own tone against the other stations' tones in one receiver's 48 kHz audio, in dB.
inline double WorstSeparationDb(std::span<const float> audio, size_t own) {
    const double ownDb = veltrix::testing::ToneLevelDb(audio, 48000.0, kStations[own].tone);
    double worst = 1e9;
    for (size_t k = 0; k < std::size(kStations); ++k) {
        if (k != own) {
            worst = std::min(worst, ownDb - veltrix::testing::ToneLevelDb(audio, 48000.0, kStations[k].tone));
        }
    }
    return worst;
}

// The 48 kHz audio carries station `own`: its tone within 0.5 Hz, more than 60 dB above the
// other stations' tones.
inline void ExpectStationHeard(std::span<const float> audio, size_t own) {
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(audio, 48000.0, 300.0, 3000.0), kStations[own].tone, 0.5);
    EXPECT_GT(WorstSeparationDb(audio, own), 60.0);
}

// The left channel of the frames that carry sound (the capture streams run faster than real time
// and play silence whenever the input's queue is empty). Silence comes in runs of whole periods;
// a lone zero frame is a tone crossing zero and stays.
inline std::vector<float> PlayedLeft(const veltrix::testing::WavFile& wav) {
    constexpr uint64_t kShortestSilence = 16;
    std::vector<float> left;
    uint64_t f = 0;
    while (f < wav.frames) {
        uint64_t end = f;
        while (end < wav.frames && wav.samples[2 * end] == 0.0f && wav.samples[2 * end + 1] == 0.0f) {
            ++end;
        }
        if (end - f < kShortestSilence) {
            for (uint64_t g = f; g < end; ++g) {
                left.push_back(0.0f);
            }
        }
        if (end < wav.frames) {
            left.push_back(wav.samples[2 * end]);
            ++end;
        }
        f = end;
    }
    return left;
}

// ALSA devices "veltrix_capture<k>", each writing 16-bit stereo at 48 kHz into its own WAV
// file in the temp HOME; "default" discards.
inline void RouteAlsaToCaptures(const veltrix::testing::TempHome& home, int captures) {
    std::string text = "pcm.!default {\n    type null\n}\n";
    for (int k = 1; k <= captures; ++k) {
        text += "pcm.veltrix_capture" + std::to_string(k) +
                " {\n    type plug\n    slave {\n        pcm {\n            type file\n"
                "            slave.pcm { type null }\n            file \"" +
                home.File("capture" + std::to_string(k) + ".wav").string() +
                "\"\n            format \"wav\"\n        }\n        format S16_LE\n        rate 48000\n"
                "        channels 2\n    }\n}\n";
    }
    std::ofstream(home.File(".asoundrc")) << text;
    veltrix::testing::TempHome::ReloadAlsaConfig();
}

inline int IndexOf(const std::vector<std::string>& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Whether a WFM receiver ever reported stereo, and the last station name its RDS decoder gave.
struct StereoAndName : ICoreRadioReceiverWfmStereoCallback, ICoreRadioReceiverRdsUpdateCallback {
    void Execute(uint64_t, bool on) override {
        std::lock_guard<std::mutex> lock(mutex);
        stereo = stereo || on;
    }
    void Execute(uint64_t, CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t, const std::string& ps,
                 const std::string&, const std::string&, bool) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (type == CoreRadioRdsGroupDecoder::RdsUpdateType::Ps) {
            programService = ps;
        }
        ++updates;
    }
    std::mutex mutex;
    bool stereo = false;
    std::string programService;
    int updates = 0;
};

}  // namespace veltrix::devicetest
