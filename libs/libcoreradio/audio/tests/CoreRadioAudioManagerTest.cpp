// Audio manager and sound-card sink end to end: real PortAudio over ALSA, with ALSA pointed (per
// test, through a temporary HOME) at WAV files, at nothing, or at a sound card that cannot open.

#include <gtest/gtest.h>

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/CoreRadioAudioManager.h"
#include "audio/CoreRadioAudioSinkPortAudioImpl.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "testing/WavFiles.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_audio_manager_test {

namespace {

using veltrix::testing::FindToneFrequency;
using veltrix::testing::TempHome;
using veltrix::testing::TempHomeTest;
using veltrix::testing::ToneAmplitude;
using veltrix::testing::ToneLevelDb;
using veltrix::testing::ToneSnr;
using veltrix::testing::WavFile;
using Mode = CoreRadioAudioRoutingProcessor::RoutingMode;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 2412;
constexpr auto kTimeout = std::chrono::seconds(30);

// A stereo test signal at the engine's audio level (around 1e-6): a cosine per channel.
struct Tone {
    double leftHz;
    double rightHz;
    double leftAmplitude = 1e-6;
    double rightAmplitude = 1e-6;

    void Fill(uint64_t firstFrame, float* out, uint32_t frames) const {
        for (uint32_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(firstFrame + i) / kRate;
            out[2 * i] =
                static_cast<float>(leftAmplitude * std::cos(2 * std::numbers::pi * leftHz * t + 0.3));
            out[2 * i + 1] =
                static_cast<float>(rightAmplitude * std::cos(2 * std::numbers::pi * rightHz * t + 1.1));
        }
    }
};

// Writes frames of the tone through the manager in chunks of 480 frames (10 ms), as a receiver
// does. The tone is made before the first write, so the writer keeps up with the sound card (which
// runs faster than real time here) and the capture holds little silence.
uint64_t WriteTone(CoreRadioAudioManager& manager, audioinput_t id, const Tone& tone, uint64_t firstFrame,
                   uint64_t frames) {
    std::vector<float> all(2 * frames);
    tone.Fill(firstFrame, all.data(), static_cast<uint32_t>(frames));
    std::vector<float> chunk(2 * 480);
    uint64_t done = 0;
    while (done < frames) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(480, frames - done));
        // WriteAudio applies the volume in place: hand it a copy.
        std::copy_n(all.begin() + 2 * done, 2 * n, chunk.begin());
        manager.WriteAudio(id, chunk.data(), n);
        done += n;
    }
    return done;
}

// The frames that carry sound: what the sound card played from the input's queue, without the
// silent periods it played while the queue was empty (the file and null routes take audio faster
// than real time, so there are many).
struct Played {
    std::vector<float> left;
    std::vector<float> right;
    uint64_t silentFrames = 0;
};

Played NonSilentFrames(const WavFile& wav) {
    Played p;
    for (uint64_t f = 0; f < wav.frames; ++f) {
        const float l = wav.samples[2 * f];
        const float r = wav.samples[2 * f + 1];
        if (l == 0.0f && r == 0.0f) {
            ++p.silentFrames;
            continue;
        }
        p.left.push_back(l);
        p.right.push_back(r);
    }
    return p;
}

// ALSA configuration with several capture devices, each writing its own WAV file (16-bit, 48 kHz,
// stereo), a two-channel and a one-channel device that discard, and "default" discarding too.
std::string CaptureDevicesAsoundrc(const TempHome& home, int captures) {
    std::string text = "pcm.!default {\n    type null\n}\n";
    for (int k = 1; k <= captures; ++k) {
        text += "pcm.veltrix_capture" + std::to_string(k) +
                " {\n"
                "    type plug\n"
                "    slave {\n"
                "        pcm {\n"
                "            type file\n"
                "            slave.pcm { type null }\n"
                "            file \"" +
                home.File("capture" + std::to_string(k) + ".wav").string() +
                "\"\n"
                "            format \"wav\"\n"
                "        }\n"
                "        format S16_LE\n"
                "        rate 48000\n"
                "        channels 2\n"
                "    }\n"
                "}\n";
    }
    text +=
        "pcm.veltrix_stereo {\n"
        "    type multi\n"
        "    slaves.a { pcm { type null } channels 2 }\n"
        "    bindings.0 { slave a channel 0 }\n"
        "    bindings.1 { slave a channel 1 }\n"
        "}\n"
        "pcm.veltrix_mono {\n"
        "    type multi\n"
        "    slaves.a { pcm { type null } channels 1 }\n"
        "    bindings.0 { slave a channel 0 }\n"
        "}\n";
    return text;
}

void WriteAsoundrc(const TempHome& home, const std::string& text) {
    std::ofstream(home.File(".asoundrc")) << text;
    TempHome::ReloadAlsaConfig();
}

int IndexOf(const std::vector<std::string>& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

using AudioManager = TempHomeTest;

TEST_F(AudioManager, ToneWrittenIntoAnInputComesOutOfTheSoundCard) {
    Home().RouteAlsaToWavFile({.sampleRate = 48000, .channels = 2});
    const Tone tone{.leftHz = 1000.0, .rightHz = 1500.0, .leftAmplitude = 1e-6, .rightAmplitude = 0.5e-6};
    const uint64_t measured = 48000;                            // one second is compared and measured
    const uint64_t padding = 6 * kBlock;                        // pushes the measured part through the queue
    const float gain = CoreRadioAudioInput::LinearGainFor(50);  // a new input's volume

    {
        CoreRadioAudioManager manager;
        audioinput_t id = 0;
        bool running = false;
        ASSERT_TRUE(manager.CreateInput(id, /*blocking=*/true, &running));
        EXPECT_EQ(id, 1u);
        EXPECT_TRUE(running);
        EXPECT_TRUE(manager.IsInputPlaying(id));
        ASSERT_TRUE(manager.SetInputMute(id, false));

        auto writer =
            std::async(std::launch::async, [&] { WriteTone(manager, id, tone, 0, measured + padding); });
        ASSERT_EQ(writer.wait_for(kTimeout), std::future_status::ready);
        writer.get();
        ASSERT_TRUE(manager.RemoveInput(id));
    }

    const WavFile wav = Home().ReadAlsaWav();
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.sampleRate, 48000u);
    const Played played = NonSilentFrames(wav);
    ASSERT_GE(played.left.size(), measured);

    // Blocking input: every written frame came out, in order, scaled by the volume (16-bit file).
    std::vector<float> expected(2 * measured);
    tone.Fill(0, expected.data(), static_cast<uint32_t>(measured));
    double worst = 0.0;
    for (uint64_t f = 0; f < measured; ++f) {
        worst = std::max(worst, static_cast<double>(std::abs(played.left[f] - expected[2 * f] * gain)));
        worst = std::max(worst, static_cast<double>(std::abs(played.right[f] - expected[2 * f + 1] * gain)));
    }
    EXPECT_LT(worst, 3.0 / 32768.0);

    const std::span<const float> left(played.left.data(), measured);
    const std::span<const float> right(played.right.data(), measured);
    EXPECT_NEAR(FindToneFrequency(left, kRate, 100.0, 5000.0), 1000.0, 0.01);
    EXPECT_NEAR(FindToneFrequency(right, kRate, 100.0, 5000.0), 1500.0, 0.01);
    EXPECT_NEAR(ToneAmplitude(left, kRate, 1000.0), 1e-6 * gain, 1e-6 * gain * 0.01);
    EXPECT_NEAR(ToneAmplitude(right, kRate, 1500.0), 0.5e-6 * gain, 0.5e-6 * gain * 0.01);
    EXPECT_GT(ToneSnr(left, kRate, {.bandLowHz = 50.0, .bandHighHz = 20000.0}).sinadDb, 60.0);
    EXPECT_GT(ToneSnr(right, kRate, {.bandLowHz = 50.0, .bandHighHz = 20000.0}).sinadDb, 60.0);
}

TEST_F(AudioManager, SeveralInputsEachPlayThroughTheirOwnStream) {
    WriteAsoundrc(Home(), CaptureDevicesAsoundrc(Home(), 4));

    struct InputCase {
        Tone tone;
        uint32_t volume;
        uint32_t routing;
        bool unmute;
    };
    const InputCase cases[] = {
        {{700.0, 700.0}, 30, 0, true},
        {{1100.0, 1100.0}, 70, 0, true},
        {{1700.0, 2300.0}, 50, 1, true},   // mono on the left: both tones on the left, right silent
        {{2900.0, 2900.0}, 50, 0, false},  // never unmuted: plays silence
    };
    const double allTones[] = {700.0, 1100.0, 1700.0, 2300.0, 2900.0};
    const uint64_t measured = 12000;
    const uint64_t padding = 6 * kBlock;

    {
        CoreRadioAudioManager manager;
        const std::vector<std::string> devices = manager.GetDeviceList();
        // All inputs are made on the default device (which discards) and moved to their own capture
        // device only when their writer starts, so the capture streams run only while it writes.
        std::vector<audioinput_t> ids;
        for (size_t k = 0; k < std::size(cases); ++k) {
            audioinput_t id = 0;
            ASSERT_TRUE(manager.CreateInput(id, /*blocking=*/true));
            EXPECT_EQ(id, k + 1);
            ASSERT_TRUE(manager.SetInputVolume(id, cases[k].volume));
            ASSERT_TRUE(manager.SetInputAudioRouting(id, static_cast<Mode>(cases[k].routing)));
            if (cases[k].unmute) {
                ASSERT_TRUE(manager.SetInputMute(id, false));
            }
            ids.push_back(id);
        }
        // Each writer moves its input to its own capture device, writes and removes the input, all
        // at the same time.
        std::vector<std::future<void>> writers;
        for (size_t k = 0; k < ids.size(); ++k) {
            const int device = IndexOf(devices, "veltrix_capture" + std::to_string(k + 1) + " [ALSA]");
            ASSERT_GT(device, 0) << "capture device " << k + 1 << " not listed";
            writers.push_back(std::async(std::launch::async, [&, k, device] {
                EXPECT_TRUE(manager.SetInputOutputDevice(ids[k], device));
                EXPECT_TRUE(manager.IsInputPlaying(ids[k]));
                WriteTone(manager, ids[k], cases[k].tone, 0, measured + padding);
                EXPECT_TRUE(manager.RemoveInput(ids[k]));
            }));
        }
        for (auto& w : writers) {
            ASSERT_EQ(w.wait_for(kTimeout), std::future_status::ready);
            w.get();
        }
    }

    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE("input " + std::to_string(k + 1));
        const WavFile wav =
            veltrix::testing::ReadWav(Home().File("capture" + std::to_string(k + 1) + ".wav"));
        ASSERT_EQ(wav.channels, 2);
        ASSERT_GT(wav.frames, 0u);  // the stream ran
        const Played played = NonSilentFrames(wav);
        const InputCase& c = cases[k];
        if (!c.unmute) {
            EXPECT_TRUE(played.left.empty());
            continue;
        }
        ASSERT_GE(played.left.size(), measured);
        const std::span<const float> left(played.left.data(), measured);
        const std::span<const float> right(played.right.data(), measured);
        const double gain = CoreRadioAudioInput::LinearGainFor(c.volume);
        if (c.routing == 1) {
            EXPECT_TRUE(
                std::all_of(played.right.begin(), played.right.end(), [](float x) { return x == 0.0f; }));
            EXPECT_NEAR(ToneAmplitude(left, kRate, c.tone.leftHz), 0.5e-6 * gain, 0.5e-6 * gain * 0.01);
            EXPECT_NEAR(ToneAmplitude(left, kRate, c.tone.rightHz), 0.5e-6 * gain, 0.5e-6 * gain * 0.01);
            continue;
        }
        EXPECT_NEAR(FindToneFrequency(left, kRate, 100.0, 5000.0), c.tone.leftHz, 0.02);
        EXPECT_NEAR(FindToneFrequency(right, kRate, 100.0, 5000.0), c.tone.rightHz, 0.02);
        EXPECT_NEAR(ToneAmplitude(left, kRate, c.tone.leftHz), 1e-6 * gain, 1e-6 * gain * 0.01);
        // The other inputs' tones do not leak into this stream.
        const double own = ToneLevelDb(left, kRate, c.tone.leftHz);
        for (double other : allTones) {
            if (other != c.tone.leftHz) {
                EXPECT_LT(ToneLevelDb(left, kRate, other), own - 60.0) << other << " Hz";
            }
        }
    }
}

TEST_F(AudioManager, InputCreatedUnderMasterMuteStaysSilentUntilItIsCleared) {
    Home().RouteAlsaToWavFile({.sampleRate = 48000, .channels = 2});
    const Tone tone{.leftHz = 1000.0, .rightHz = 1000.0};
    const uint64_t mutedFrames = 20 * kBlock;
    const uint64_t audibleFrames = 26 * kBlock;
    {
        CoreRadioAudioManager manager;
        manager.SetMasterMute(true);
        EXPECT_TRUE(manager.GetMasterMute());
        audioinput_t id = 0;
        ASSERT_TRUE(manager.CreateInput(id, /*blocking=*/true));
        ASSERT_TRUE(manager.SetInputMute(id, false));
        manager.SetMasterOutputGain(0);  // has no effect

        auto writer = std::async(std::launch::async, [&] {
            WriteTone(manager, id, tone, 0, mutedFrames);
            manager.SetMasterMute(false);
            WriteTone(manager, id, tone, mutedFrames, audibleFrames);
        });
        ASSERT_EQ(writer.wait_for(kTimeout), std::future_status::ready);
        writer.get();
        EXPECT_FALSE(manager.GetMasterMute());
        ASSERT_TRUE(manager.RemoveInput(id));
    }
    const Played played = NonSilentFrames(Home().ReadAlsaWav());
    // While muted, all but the last queue's worth of blocks were played as silence; after the
    // master mute is cleared, all but the last queue's worth come out.
    const uint64_t queue = CoreRadioAudioInput::kQueueBuffers * kBlock;
    EXPECT_GE(played.left.size(), audibleFrames - queue - kBlock);
    EXPECT_LE(played.left.size(), audibleFrames + queue);
    EXPECT_NEAR(FindToneFrequency(played.left, kRate, 100.0, 5000.0), 1000.0, 0.05);
}

TEST_F(AudioManager, BlockingWriterDropsInsteadOfHangingWhenTheSoundCardFails) {
    Home().RouteAlsaToFailingDevice();
    CoreRadioAudioManager manager;
    audioinput_t id = 0;
    bool running = true;
    // The input is still made (the receiver must keep running) and the failure is reported.
    ASSERT_TRUE(manager.CreateInput(id, /*blocking=*/true, &running));
    EXPECT_FALSE(running);
    EXPECT_FALSE(manager.IsInputPlaying(id));
    ASSERT_TRUE(manager.SetInputMute(id, false));

    auto writer = std::async(std::launch::async, [&] {
        WriteTone(manager, id, Tone{1000.0, 1000.0}, 0, 40 * kBlock);
    });
    ASSERT_EQ(writer.wait_for(kTimeout), std::future_status::ready)
        << "blocking writer hangs on a dead stream";
    writer.get();

    // Moving it to a device that does not exist either keeps it harmless.
    EXPECT_TRUE(manager.SetInputOutputDevice(id, 5));
    EXPECT_FALSE(manager.IsInputPlaying(id));
    auto second = std::async(std::launch::async, [&] {
        WriteTone(manager, id, Tone{1000.0, 1000.0}, 0, 40 * kBlock);
    });
    ASSERT_EQ(second.wait_for(kTimeout), std::future_status::ready);
    second.get();
    EXPECT_TRUE(manager.RemoveInput(id));
}

TEST_F(AudioManager, InputIdsAndUnknownIds) {
    Home().RouteAlsaToNull();
    CoreRadioAudioManager manager;
    EXPECT_EQ(manager.GetBufferMs(), 50u);
    EXPECT_FALSE(manager.GetMasterMute());

    audioinput_t ids[3] = {};
    for (audioinput_t& id : ids) {
        ASSERT_TRUE(manager.CreateInput(id, false));
    }
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    EXPECT_EQ(ids[2], 3u);

    EXPECT_TRUE(manager.RemoveInput(2));
    EXPECT_FALSE(manager.RemoveInput(2));
    audioinput_t again = 0;
    ASSERT_TRUE(manager.CreateInput(again, false));
    EXPECT_EQ(again, 2u);

    // An id that names no input: every setter fails, writing does nothing.
    const audioinput_t unknown = 9;
    EXPECT_FALSE(manager.SetInputVolume(unknown, 10));
    EXPECT_FALSE(manager.SetInputMute(unknown, false));
    EXPECT_FALSE(manager.SetInputAudioRouting(unknown, CoreRadioAudioRoutingProcessor::MonoLeft));
    EXPECT_FALSE(manager.SetInputOutputDevice(unknown, 0));
    EXPECT_FALSE(manager.SetInputOutputGainEnabled(unknown, false));
    EXPECT_FALSE(manager.IsInputPlaying(unknown));
    std::vector<float> block(2 * kBlock, 1e-6f);
    manager.WriteAudio(unknown, block.data(), kBlock);

    EXPECT_TRUE(manager.SetInputOutputGainEnabled(1, false));
    for (audioinput_t id : {1u, 2u, 3u}) {
        EXPECT_TRUE(manager.RemoveInput(id));
    }
}

TEST_F(AudioManager, DeviceListIsDefaultThenStereoOutputs) {
    WriteAsoundrc(Home(), CaptureDevicesAsoundrc(Home(), 1));
    CoreRadioAudioManager manager;
    const std::vector<std::string> list = manager.GetDeviceList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "Default");
    EXPECT_GT(IndexOf(list, "veltrix_stereo [ALSA]"), 0);
    EXPECT_GT(IndexOf(list, "veltrix_capture1 [ALSA]"), 0);
    EXPECT_EQ(IndexOf(list, "veltrix_mono [ALSA]"), -1);  // one output channel only

    // The same list straight from PortAudio: every device with at least two output channels.
    ASSERT_EQ(Pa_Initialize(), paNoError);
    std::vector<std::string> expected{"Default"};
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info != nullptr && info->maxOutputChannels >= 2) {
            expected.push_back(std::string(info->name) + " [" + Pa_GetHostApiInfo(info->hostApi)->name + "]");
        }
    }
    Pa_Terminate();
    EXPECT_EQ(list, expected);
}

TEST_F(AudioManager, SinkOpensOnlyListedDevices) {
    WriteAsoundrc(Home(), CaptureDevicesAsoundrc(Home(), 1));
    CoreRadioAudioSinkPortAudioImpl sink;
    ASSERT_TRUE(sink.IsInitialised());
    const int entries = static_cast<int>(sink.GetDeviceList().size());
    EXPECT_EQ(sink.GetDefaultDeviceIndex(), 0);
    EXPECT_FALSE(sink.Open(entries, kRate, kBlock, 0.0));
    EXPECT_FALSE(sink.Open(-1, kRate, kBlock, 0.0));
    EXPECT_FALSE(sink.Start());  // nothing open

    struct Period {
        std::promise<void> done;
        std::atomic<int> calls{0};
    } period;
    sink.SetRequestCallback([&period](float* out, unsigned int frames) {
        EXPECT_EQ(frames, kBlock);  // one queued block per period
        std::fill(out, out + 2 * frames, 0.0f);
        if (period.calls.fetch_add(1) == 3) {
            period.done.set_value();
        }
    });
    const int capture = IndexOf(sink.GetDeviceList(), "veltrix_capture1 [ALSA]");
    ASSERT_GT(capture, 0);
    ASSERT_TRUE(sink.Open(capture, kRate, kBlock, 0.0));
    ASSERT_TRUE(sink.Start());
    EXPECT_TRUE(sink.Start());  // already started
    EXPECT_EQ(period.done.get_future().wait_for(kTimeout), std::future_status::ready);
    sink.Stop();
    EXPECT_FALSE(sink.IsStarted());
    sink.Close();
    EXPECT_FALSE(sink.IsOpen());
}

TEST_F(AudioManager, DeviceListWithoutASoundCardIsJustDefault) {
    Home().RouteAlsaToFailingDevice();
    CoreRadioAudioManager manager;
    EXPECT_EQ(manager.GetDeviceList(), std::vector<std::string>{"Default"});
    CoreRadioAudioSinkPortAudioImpl sink;
    EXPECT_FALSE(sink.Open(0, kRate, kBlock, 0.0));
    EXPECT_FALSE(sink.Start());
}

// A sound card that accepts the stream, then fails every write (a full disk behind the file
// plugin): PortAudio ends the stream by itself.
const char kFailingWritesRoute[] =
    "pcm.!default {\n"
    "    type plug\n"
    "    slave {\n"
    "        pcm { type file slave.pcm { type null } file \"/dev/full\" format \"raw\" }\n"
    "        format S16_LE\n"
    "        rate 48000\n"
    "        channels 2\n"
    "    }\n"
    "}\n";

// The same failing sound card, restarted again and again while a writer keeps writing: a stream
// that reported an error is never started or drained again (alsa-lib's file plugin aborts the
// process when a failed stream is driven further), only a freshly opened one plays.
TEST_F(AudioManager, FailedStreamIsOnlyAbortedAndRestartsAsANewStream) {
    WriteAsoundrc(Home(), kFailingWritesRoute);
    {
        CoreRadioAudioSinkPortAudioImpl sink;
        ASSERT_TRUE(sink.Open(0, kRate, kBlock, 0.0));
        ASSERT_TRUE(sink.Start());
        // The stream's thread marks the stream lost first, then clears the started flag.
        ASSERT_TRUE(
            veltrix::testing::WaitUntil([&] { return sink.IsLost() && !sink.IsStarted(); }, kTimeout));
        EXPECT_FALSE(sink.Start());
        sink.Stop();
        ASSERT_TRUE(sink.Open(0, kRate, kBlock, 0.0));
        EXPECT_FALSE(sink.IsLost());
        EXPECT_TRUE(sink.Start());
        sink.Close();
    }

    CoreRadioAudioManager manager;
    audioinput_t id = 0;
    ASSERT_TRUE(manager.CreateInput(id, /*blocking=*/true));
    ASSERT_TRUE(manager.SetInputMute(id, false));
    std::atomic<bool> stop{false};
    auto writer = std::async(std::launch::async, [&] {
        while (!stop) {
            WriteTone(manager, id, Tone{1000.0, 1000.0}, 0, 4 * kBlock);
        }
    });
    for (int round = 0; round < 10; ++round) {
        EXPECT_TRUE(veltrix::testing::WaitUntil([&] { return !manager.IsInputPlaying(id); }, kTimeout));
        EXPECT_TRUE(manager.SetInputOutputDevice(id, 0));  // reopens and restarts the stream
    }
    stop = true;
    ASSERT_EQ(writer.wait_for(kTimeout), std::future_status::ready);
    writer.get();
    EXPECT_TRUE(manager.RemoveInput(id));
}

TEST_F(AudioManager, StreamThatFailsWhilePlayingNoLongerHoldsUpABlockingWriter) {
    WriteAsoundrc(Home(), kFailingWritesRoute);
    CoreRadioAudioManager manager;
    audioinput_t id = 0;
    ASSERT_TRUE(manager.CreateInput(id, /*blocking=*/true));
    ASSERT_TRUE(manager.SetInputMute(id, false));

    auto writer = std::async(std::launch::async, [&] {
        WriteTone(manager, id, Tone{1000.0, 1000.0}, 0, 200 * kBlock);
    });
    ASSERT_EQ(writer.wait_for(kTimeout), std::future_status::ready)
        << "blocking writer hangs on a lost stream";
    writer.get();

    veltrix::testing::WaitUntil([&] { return !manager.IsInputPlaying(id); }, kTimeout);
    EXPECT_FALSE(manager.IsInputPlaying(id));
    EXPECT_TRUE(manager.RemoveInput(id));
}

}  // namespace

}  // namespace core_radio_audio_manager_test
