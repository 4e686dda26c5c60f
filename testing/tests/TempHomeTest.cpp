// The temp-HOME fixture really steers alsa-lib (and PortAudio on top of it): sound played to the
// default device lands in the WAV file of the file route, the null route swallows it, and the
// failing route cannot be opened.

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <portaudio.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "testing/WavFiles.h"
#include "testing/tests/ToolRunner.h"

namespace veltrix::testing {
namespace {

constexpr double kSoundRate = 48000.0;

// Tells an unset variable (nullopt) from an empty one. The value is copied at once, since a later
// change of the environment may invalidate the pointer from getenv.
std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// Left: 1 kHz at 0.5; right: 1.5 kHz at 0.25.
std::vector<float> StereoTones(size_t frames) {
    std::vector<float> x(frames * 2);
    for (size_t n = 0; n < frames; ++n) {
        // Both tones start at sin(0), so the first frame is zero in both channels.
        const double t = static_cast<double>(n) / kSoundRate;
        x[2 * n] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 * t));
        x[2 * n + 1] = static_cast<float>(0.25 * std::sin(2.0 * kPi * 1500.0 * t));
    }
    return x;
}

// What the two channels of a captured file must hold. Leading and trailing silence (PortAudio
// primes and pads its buffers) is cut off first.
void ExpectStereoTones(const WavFile& wav, size_t minFrames) {
    // A failed ASSERT leaves this helper, not the test that called it; the caller carries on with
    // its next statement.
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.sampleRate, 48000u);
    // A lower bound, because padding may lengthen the file. The exact length is checked after the
    // silence has been cut off.
    ASSERT_GE(wav.frames, minFrames);
    for (int ch = 0; ch < 2; ++ch) {
        auto x = wav.Channel(ch);
        const auto first = std::find_if(x.begin(), x.end(), [](float v) { return v != 0.0f; });
        // base() of the reverse iterator points one past the last non-zero sample, so last - first
        // is the number of samples kept. In a silent channel `first` is end() and `last` is
        // begin(); the assertion below then stops before end() is dereferenced.
        const auto last = std::find_if(x.rbegin(), x.rend(), [](float v) { return v != 0.0f; }).base();
        ASSERT_LT(first, last) << "channel " << ch << " is silent";
        const std::span<const float> sound(&*first, static_cast<size_t>(last - first));
        // The trimming also removes the tone's own zero at the start: 24000 frames leave 23999.
        // The tolerance of 2 covers this.
        EXPECT_NEAR(static_cast<double>(sound.size()), static_cast<double>(minFrames), 2.0)
            << "channel " << ch;
        const double f = ch == 0 ? 1000.0 : 1500.0;
        const double a = ch == 0 ? 0.5 : 0.25;
        EXPECT_NEAR(FindToneFrequency(sound, kSoundRate, 100.0, 5000.0), f, 0.01) << "channel " << ch;
        EXPECT_NEAR(ToneAmplitude(sound, kSoundRate, f), a, 0.002) << "channel " << ch;
        // Plain 16-bit rounding noise lies about 86 dB below a tone of amplitude 0.25, so the 60
        // dB limit suits 16-bit and float files alike.
        EXPECT_GT(ToneSnr(sound, kSoundRate, {.bandLowHz = 100.0, .bandHighHz = 20000.0}).snrDb, 60.0);
    }
}

// Plays interleaved stereo float frames to an ALSA PCM; returns the first error, or 0.
int PlayWithAlsa(const std::vector<float>& frames, const char* name = "default") {
    snd_pcm_t* pcm = nullptr;
    // If the open fails there is no handle to close, so the error is returned straight away.
    int rc = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, 0);
    if (rc < 0) {
        return rc;
    }
    // Two channels at 48 kHz, with ALSA's resampling allowed and a latency of 100,000
    // microseconds. If this fails, rc stays negative, the loop and the drain are skipped, and the
    // PCM is still closed.
    rc =
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 48000, 1, 100'000);
    size_t done = 0;
    while (rc >= 0 && done < frames.size() / 2) {
        // ALSA counts in frames and the vector in floats, hence the factors of two. A write may
        // take fewer frames than offered; the next pass goes on at `done`.
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm, frames.data() + 2 * done, frames.size() / 2 - done);
        // An error, an underrun included, ends playback and is returned; nothing is recovered
        // here, so a broken route cannot pass for a working one.
        rc = n < 0 ? static_cast<int>(n) : 0;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (rc >= 0) {
        // Waits until the queued frames have been played. Closing without it would drop what is
        // still in the buffer and shorten the recording.
        rc = snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
    return rc < 0 ? rc : 0;
}

TEST(TempHome, GivesAFreshHomeAndPutsEverythingBack) {
    // Runs once with the variables set and once with them unset, because putting back "unset" is a
    // different case from putting back a value.
    for (const std::optional<std::string>& outer :
         {std::optional<std::string>("/nonexistent/home"), std::optional<std::string>()}) {
        ScopedEnv env("HOME", outer);
        ScopedEnv alsaEnv("ALSA_CONFIG_PATH", outer);
        std::filesystem::path path;
        {
            // The inner scope ends the TempHome's life before the checks on the restored variables
            // and the deleted folder.
            TempHome home;
            path = home.Path();
            EXPECT_EQ(Env("HOME"), path.string());
            EXPECT_NE(Env("ALSA_CONFIG_PATH"), outer);
            ASSERT_TRUE(std::filesystem::is_directory(path));
            EXPECT_TRUE(std::filesystem::is_empty(path));
            EXPECT_EQ(home.Route(), AlsaRoute::None);
            // Leaves a subfolder and a file behind, so the clean-up has to remove a folder that is
            // not empty.
            std::filesystem::create_directories(home.File(".veltrix/sub"));
            std::ofstream(home.File(".veltrix/config.json")) << "{}";
            // HOME belongs to the whole process, so a second TempHome is refused while the first
            // one lives.
            EXPECT_THROW(TempHome second, std::logic_error);
        }
        EXPECT_EQ(Env("HOME"), outer);
        EXPECT_EQ(Env("ALSA_CONFIG_PATH"), outer);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Each TempHome is a new folder.
    std::filesystem::path a, b;
    {
        // The first folder is already gone when the second is made, so differing paths show that a
        // name is not simply used again.
        TempHome h;
        a = h.Path();
    }
    {
        TempHome h;
        b = h.Path();
    }
    EXPECT_NE(a, b);
}

TEST_F(TempHomeTest, AplayPlaysIntoTheWavRoute) {
    ASSERT_TRUE(HaveTool("aplay")) << "aplay (alsa-utils) is needed";
    Home().RouteAlsaToWavFile();
    // The IQ fixture writer makes a perfectly ordinary stereo 16-bit file: left = I, right = Q.
    const auto tones = StereoTones(48000);
    std::vector<cfloat> pairs(48000);
    for (size_t i = 0; i < pairs.size(); ++i) {
        pairs[i] = {tones[2 * i], tones[2 * i + 1]};
    }
    const std::string in = Home().File("tones.wav").string();
    WriteIqWav(in, {.sampleRate = 48000, .format = WavSampleFormat::S16}, pairs);

    // aplay runs as a child process and inherits the changed environment, which shows that the
    // route also holds outside the test process. Its error output is merged in so that a failure
    // message says why.
    const auto r = RunCommand("aplay -q " + ShellQuote(in) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ExpectStereoTones(Home().ReadAlsaWav(), 48000);
}

TEST_F(TempHomeTest, RoutesCanChangeWithinOneProcess) {
    const auto tones = StereoTones(24000);
    // Before any route ALSA has no device at all: nothing reaches a real sound card.
    EXPECT_LT(PlayWithAlsa(tones), 0);

    Home().RouteAlsaToWavFile({.floatSamples = true, .fileName = "first.wav"});
    ASSERT_EQ(PlayWithAlsa(tones), 0);
    ExpectStereoTones(Home().ReadAlsaWav(), 24000);

    Home().RouteAlsaToFailingDevice();
    EXPECT_LT(PlayWithAlsa(tones), 0);

    Home().RouteAlsaToNull();
    EXPECT_EQ(PlayWithAlsa(tones), 0);
    snd_pcm_t* pcm = nullptr;
    ASSERT_EQ(snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0), 0);
    // Successful playback alone would not tell a discarding device from one that writes a file, so
    // the type of the opened PCM is checked as well.
    EXPECT_EQ(snd_pcm_type(pcm), SND_PCM_TYPE_NULL);
    snd_pcm_close(pcm);

    // Without floatSamples the route writes 16-bit samples, as checked below. The returned path
    // must match what AlsaWavPath reports from now on.
    const auto second = Home().RouteAlsaToWavFile({.fileName = "second.wav"});
    ASSERT_EQ(PlayWithAlsa(tones), 0);
    EXPECT_EQ(Home().AlsaWavPath(), second);
    const WavFile wav = Home().ReadAlsaWav();
    EXPECT_EQ(wav.bitsPerSample, 16);
    ExpectStereoTones(wav, 24000);
}

// File format and stream format vary separately, so a case can include a conversion on the way,
// such as float in and 16-bit out.
struct PortAudioCase {
    std::string name;
    bool floatFile;
    PaSampleFormat streamFormat;
};

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in a second copy of that base.
class PortAudioThroughTempHome : public TempHomeTest, public ::testing::WithParamInterface<PortAudioCase> {};

// The order that works: route first, then Pa_Initialize (PortAudio lists ALSA's devices there),
// and Pa_Terminate before reading the file (it closes the PCM, which finishes the WAV header).
TEST_P(PortAudioThroughTempHome, DefaultOutputLandsInTheWav) {
    const auto& c = GetParam();
    Home().RouteAlsaToWavFile({.floatSamples = c.floatFile});
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    ASSERT_NE(device, paNoDevice);
    // The device info belongs to PortAudio and may be used until Pa_Terminate.
    EXPECT_STREQ(Pa_GetDeviceInfo(device)->name, "default");

    const auto tones = StereoTones(24000);
    std::vector<int16_t> tones16(tones.size());
    for (size_t i = 0; i < tones.size(); ++i) {
        // Full scale maps to 32767, and lround rounds halves away from zero: a peak of 0.5 gives
        // 16383.5 and so 16384.
        tones16[i] = static_cast<int16_t>(std::lround(tones[i] * 32767.0f));
    }
    PaStream* stream = nullptr;
    // No input, two output channels and 480 frames (10 ms) per buffer. The null callback selects
    // blocking mode, which Pa_WriteStream needs.
    ASSERT_EQ(Pa_OpenDefaultStream(&stream, 0, 2, c.streamFormat, kSoundRate, 480, nullptr, nullptr),
              paNoError);
    ASSERT_EQ(Pa_StartStream(stream), paNoError);
    // `at` counts frames, so the sample offset is 2 * at. Five writes of 4800 frames make up the
    // 24000.
    for (size_t at = 0; at < 24000; at += 4800) {
        const void* block = c.streamFormat == paFloat32 ? static_cast<const void*>(tones.data() + 2 * at)
                                                        : static_cast<const void*>(tones16.data() + 2 * at);
        ASSERT_EQ(Pa_WriteStream(stream, block, 4800), paNoError);
    }
    // Pa_StopStream lets the pending buffers play out, so the end of the tones still reaches the
    // file.
    EXPECT_EQ(Pa_StopStream(stream), paNoError);
    EXPECT_EQ(Pa_CloseStream(stream), paNoError);
    Pa_Terminate();

    ExpectStereoTones(Home().ReadAlsaWav(), 24000);
}

INSTANTIATE_TEST_SUITE_P(Formats, PortAudioThroughTempHome,
                         ::testing::Values(PortAudioCase{"float_to_s16_file", false, paFloat32},
                                           PortAudioCase{"float_to_float_file", true, paFloat32},
                                           PortAudioCase{"int16_to_s16_file", false, paInt16}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(TempHomeTest, FailingRouteLeavesPortAudioWithoutADefaultOutput) {
    Home().RouteAlsaToFailingDevice();
    ASSERT_EQ(Pa_Initialize(), paNoError);
    // PortAudio itself starts up without trouble; the failing device shows as a missing default
    // output, and opening a stream must then fail too.
    EXPECT_EQ(Pa_GetDefaultOutputDevice(), paNoDevice);
    PaStream* stream = nullptr;
    const PaError err = Pa_OpenDefaultStream(&stream, 0, 2, paFloat32, kSoundRate, 480, nullptr, nullptr);
    EXPECT_NE(err, paNoError);
    // Runs just when the expectation above has failed, so that an open stream is not left behind.
    if (err == paNoError) {
        Pa_CloseStream(stream);
    }
    Pa_Terminate();
    EXPECT_FALSE(std::filesystem::exists(Home().File("alsa-out.wav")));
}

// A paced route on a PCM of its own: what plays there lands in the file, "default" discards.
TEST_F(TempHomeTest, APacedRouteOnANamedPcmLeavesTheDefaultDiscarding) {
    // Naming a PCM moves the file route away from "default", which therefore opens as a null
    // device.
    Home().RouteAlsaToPacedWavFile({.pcmName = "veltrix_played"});
    snd_pcm_t* pcm = nullptr;
    ASSERT_EQ(snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0), 0);
    EXPECT_EQ(snd_pcm_type(pcm), SND_PCM_TYPE_NULL);
    snd_pcm_close(pcm);

    ASSERT_EQ(PlayWithAlsa(StereoTones(24000), "veltrix_played"), 0);
    // The pacer takes what is left in its pipe at the stream's rate.
    ASSERT_TRUE(WaitUntil([&] { return Home().ReadAlsaWav().frames >= 24000; }, std::chrono::seconds(30)));
    ExpectStereoTones(Home().ReadAlsaWav(), 24000);
    // A PCM name with a space in it is turned down with an exception.
    EXPECT_THROW(Home().RouteAlsaToPacedWavFile({.pcmName = "two words"}), std::invalid_argument);
}

TEST_F(TempHomeTest, NullRouteTakesPortAudioOutput) {
    Home().RouteAlsaToNull();
    ASSERT_EQ(Pa_Initialize(), paNoError);
    PaStream* stream = nullptr;
    ASSERT_EQ(Pa_OpenDefaultStream(&stream, 0, 2, paFloat32, kSoundRate, 480, nullptr, nullptr), paNoError);
    ASSERT_EQ(Pa_StartStream(stream), paNoError);
    const auto tones = StereoTones(4800);
    // There is no file to look at afterwards, so the return codes of the calls are the whole
    // check.
    EXPECT_EQ(Pa_WriteStream(stream, tones.data(), 4800), paNoError);
    EXPECT_EQ(Pa_StopStream(stream), paNoError);
    EXPECT_EQ(Pa_CloseStream(stream), paNoError);
    Pa_Terminate();
}

}  // namespace
}  // namespace veltrix::testing
