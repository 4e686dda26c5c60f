#pragma once

// A fresh HOME folder per test, with ALSA's default PCM routed where the test wants it.
//
// TempHome (RAII) makes a new, empty folder with mkdtemp, points the HOME environment variable at
// it and, on destruction, restores HOME (or unsets it again) and removes the folder with
// everything in it. TempHomeTest is a GoogleTest fixture that gives every test its own TempHome.
//
// ALSA routes (written to ~/.asoundrc):
//   RouteAlsaToWavFile(): "default" is a plug in front of the `file` plugin, which writes a WAV
//       file (fixed rate, channels and sample format, converted by the plug) into the temp HOME
//       and throws the samples away behind it. Read it back with ReadAlsaWav().
//   RouteAlsaToNull():    "default" is the `null` plugin: everything is accepted and discarded.
//   RouteAlsaToFailingDevice(): "default" is a sound card that does not exist: snd_pcm_open fails
//       (-ENOENT), and PortAudio then lists no output device at all (Pa_GetDefaultOutputDevice()
//       is paNoDevice, Pa_OpenDefaultStream fails).
//   No route yet (AlsaRoute::None): ALSA knows no PCM at all; opening "default" fails.
// The null and file routes have no clock: ALSA takes samples as fast as they are written, so a
// playback thread never waits for "real time" (a callback stream runs flat out until stopped).
//
// The ALSA configuration is hermetic: while a TempHome lives, ALSA_CONFIG_PATH points at a small
// top-level file (outside HOME) that loads only ~/.asoundrc. The system's configuration, its
// plugins (PulseAudio, JACK, ...) and real sound cards stay out of the tests. That also keeps
// PortAudio's device scan fast and free of the leaks of those plugins under LeakSanitizer.
//
// ALSA caches its parsed configuration for the whole process and does not notice a changed
// ~/.asoundrc by itself. Every Route...() call and the constructor and destructor drop that cache
// (snd_config_update_free_global), so the next snd_pcm_open reads the new route.
// PortAudio reads its device list once, in Pa_Initialize: route first, then Pa_Initialize, and
// Pa_Terminate before the TempHome goes away (and before reading the WAV: closing the PCM writes
// the final WAV header). The order for one test:
//
//     TEST_F(TempHomeTest, PlaysToWav) {
//         Home().RouteAlsaToWavFile({.sampleRate = 48000, .channels = 2});
//         ASSERT_EQ(Pa_Initialize(), paNoError);
//         ... open the default output, play, stop and close the stream ...
//         Pa_Terminate();
//         WavFile wav = Home().ReadAlsaWav();
//         EXPECT_NEAR(FindToneFrequency(wav.Channel(0), 48000.0, 100.0, 5000.0), 1000.0, 0.01);
//     }
//
// No other thread may use ALSA while a route changes or a TempHome is created or destroyed.
// Child processes started while the TempHome lives (aplay, ...) inherit HOME and the ALSA setup.
// The environment is process-wide: only one TempHome may exist at a time (a second one throws).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testing/WavFiles.h"

namespace veltrix::testing {

// Sets (or, with nullopt, unsets) one environment variable for its lifetime and restores the
// previous state afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// A new empty folder (mkdtemp under TMPDIR, else /tmp) that is removed with everything in it when
// the object goes away. For test files that need no special HOME.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "veltrix-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(const std::string& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

enum class AlsaRoute { None, Null, WavFile, PacedWavFile, FailingDevice };

struct AlsaWavSettings {
    uint32_t sampleRate = 48000;
    int channels = 2;
    // true: 32-bit float samples (the file plugin still writes a PCM header; ReadAlsaWav knows).
    bool floatSamples = false;
    // File name inside the temp HOME.
    std::string fileName = "alsa-out.wav";
    // The paced route's PCM: "default", or a name of its own while "default" discards. Each
    // stream opened on the PCM starts the file anew, so where a process opens several streams
    // (one per receiver) the one to hear picks the named PCM as its output device.
    std::string pcmName = "default";
};

class TempHome {
public:
    // Makes the folder, sets HOME and the hermetic ALSA configuration (no route yet), and keeps the
    // engine's network discovery off (VELTRIX_DISCOVERY=off, as the test scripts set it): a device
    // list then never waits for the network, whichever machine runs the test.
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The home folder; empty at first.
    const std::filesystem::path& Path() const { return path_; }
    // Path of a file or folder inside the temp HOME.
    std::filesystem::path File(const std::string& relative) const { return path_ / relative; }

    // Returns the path of the WAV file that ALSA will write (any older file of that name is
    // removed).
    std::filesystem::path RouteAlsaToWavFile(const AlsaWavSettings& settings = {});
    // As RouteAlsaToWavFile (16-bit samples only, on settings.pcmName), but the frames go through
    // a pipe into a pacer that takes them at the stream's rate and keeps the WAV header current:
    // playback runs at its own speed, as on a sound card, and ReadAlsaWav() gives what has played
    // so far (no frames before the pacer has written its first).
    std::filesystem::path RouteAlsaToPacedWavFile(const AlsaWavSettings& settings = {});
    void RouteAlsaToNull();
    void RouteAlsaToFailingDevice();
    AlsaRoute Route() const { return route_; }

    // The WAV file of the file route (exists once a PCM was opened on it). On the paced route
    // each stream open at the same time has a file of its own: the first stream's is number 0,
    // one opened while it plays number 1 ("alsa-out-1.wav"), and so on.
    std::filesystem::path AlsaWavPath(int stream = 0) const;
    // Reads that file with the right sample interpretation.
    WavFile ReadAlsaWav(int stream = 0) const;

    // Drops ALSA's cached configuration so that the next ALSA call reads it again.
    static void ReloadAlsaConfig();

private:
    void WriteAsoundrc(const std::string& text, AlsaRoute route);

    // Only one TempHome at a time: claimed first, released last.
    struct HomeSlot {
        HomeSlot();
        ~HomeSlot();
        HomeSlot(const HomeSlot&) = delete;
        HomeSlot& operator=(const HomeSlot&) = delete;
    };

    HomeSlot slot_;
    TempDir root_;                // holds home/ and the top-level ALSA configuration
    std::filesystem::path path_;  // root_/home
    std::optional<ScopedEnv> homeEnv_;
    std::optional<ScopedEnv> alsaEnv_;
    std::optional<ScopedEnv> discoveryEnv_;
    AlsaRoute route_ = AlsaRoute::None;
    AlsaWavSettings wav_;
};

// GoogleTest fixture: a fresh TempHome for each test (no ALSA route until the test picks one).
class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override { home_.emplace(); }
    void TearDown() override { home_.reset(); }
    TempHome& Home() { return *home_; }

private:
    std::optional<TempHome> home_;
};

}  // namespace veltrix::testing
