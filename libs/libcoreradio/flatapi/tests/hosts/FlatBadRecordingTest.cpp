// Recordings with damaged or foreign headers and samples, opened by a host as the desktop opens
// them: each one is either refused with a reason that says what is wrong with it (the host names
// the file itself), or it plays, and then every sample that leaves the engine is a number: at the
// sound card, in the receiver's audio callback (which the host's recorder writes to its files).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FlatHost.h"
#include "testing/TempHome.h"
#include "testing/WavBytes.h"
#include "testing/WavFiles.h"

namespace {

using namespace veltrix::testing;
using flat_host::Engine;
using flat_host::Kestrune;

// Header default and clock of the generated samples alike: a case that overrides Fmt::rate changes
// only what the header claims, while the samples stay spaced at 48 kHz.
constexpr uint32_t kRate = 48'000;
constexpr double kAudioRate = 48000.0;
constexpr int32_t kAm = 1;

using namespace veltrix::testing::wav_bytes;
// Copies the bit pattern instead of converting the value, so NaN and the infinities reach the file
// as they are.
void PutFloat(Bytes& b, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(b, bits);
}

// The defaults describe consistent 16-bit stereo PCM. Apart from the byte rate no field is derived
// from another, so a case can make the header contradict itself or its data. Designated
// initialisers must name the fields in this order.
struct Fmt {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = kRate;
    std::optional<uint32_t> byteRate = std::nullopt;  // rate x block align unless given
    uint16_t blockAlign = 4;
    uint16_t bits = 16;
};

// Serialises the fields in chunk order without checking them: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
Bytes FmtBody(const Fmt& f) {
    Bytes b;
    Put16(b, f.tag);
    Put16(b, f.channels);
    Put32(b, f.rate);
    // With the defaults this gives 48000 x 4 = 192000. The product is computed even when a byte
    // rate is given, and then dropped.
    Put32(b, f.byteRate.value_or(static_cast<uint32_t>(static_cast<uint64_t>(f.rate) * f.blockAlign)));
    Put16(b, f.blockAlign);
    Put16(b, f.bits);
    return b;
}

// A RIFF (or, with a ds64 data size, RF64) file of one "fmt " and one "data" chunk.
Bytes Wav(const Fmt& fmt, const Bytes& data, std::optional<uint64_t> ds64DataSize = std::nullopt) {
    Bytes b;
    const bool rf64 = ds64DataSize.has_value();
    PutId(b, rf64 ? "RF64" : "RIFF");
    // Placeholder: the outer size is known only once every chunk is in, and is patched in at the
    // end.
    Put32(b, 0);
    PutId(b, "WAVE");
    if (rf64) {
        PutId(b, "ds64");
        // The ds64 body is 8 + 8 + 8 + 4 = 28 bytes. Only the data size in the middle carries the
        // caller's claim; the other fields stay zero.
        Put32(b, 28);
        Put64(b, 0);
        Put64(b, *ds64DataSize);
        Put64(b, 0);
        Put32(b, 0);
    }
    const Bytes body = FmtBody(fmt);
    PutId(b, "fmt ");
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    PutId(b, "data");
    // In RF64 all ones refers the reader to the ds64 size; a plain RIFF file states the true
    // length of the data.
    Put32(b, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // The outer size leaves out the first eight bytes, the id and the size itself. Two seconds of
    // 16-bit pairs are 384000 bytes after 44 bytes of headers, so the field holds 384036.
    const uint32_t outer = rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &outer, 4);
    return b;
}

// An AM carrier at the centre, 1 kHz tone, as 16-bit, 8-bit or float pairs, for `seconds`.
double AmSample(uint64_t k, bool q) {
    const double t = static_cast<double>(k) / kRate;
    // The envelope runs from 0.3 x 0.2 = 0.06 to 0.3 x 1.8 = 0.54: it never reaches zero or full
    // scale, so the integer conversions below cannot overflow.
    const double envelope = 0.3 * (1.0 + 0.8 * std::sin(2.0 * M_PI * 1000.0 * t));
    return q ? 0.0 : envelope;
}

Bytes S16Data(double seconds) {
    Bytes b;
    const uint64_t n = static_cast<uint64_t>(seconds * kRate);
    for (uint64_t k = 0; k < n; ++k) {
        // The cast truncates: the peak of 0.54 becomes 17694. Q is written as zero after each I.
        Put16(b, static_cast<uint16_t>(static_cast<int16_t>(AmSample(k, false) * 32767.0)));
        Put16(b, 0);
    }
    return b;
}

Bytes U8Data(double seconds) {
    Bytes b;
    const uint64_t n = static_cast<uint64_t>(seconds * kRate);
    for (uint64_t k = 0; k < n; ++k) {
        // Unsigned 8-bit samples have their zero at 128, so the peak of 0.54 becomes 128 + 69 =
        // 197 and a silent Q is 128, not 0.
        b.push_back(static_cast<uint8_t>(128 + std::lround(AmSample(k, false) * 127.0)));
        b.push_back(128);
    }
    return b;
}

// Float pairs with NaN, both infinities and a huge value strewn over the recording.
Bytes F32DataWithBadValues(double seconds) {
    Bytes b;
    const uint64_t n = static_cast<uint64_t>(seconds * kRate);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f};
    for (uint64_t k = 0; k < n; ++k) {
        float i = static_cast<float>(AmSample(k, false));
        float q = 0.0f;
        if (k % 4801 == 100) {
            i = bad[(k / 4801) % 5];
            // The shift by two pairs different kinds of bad value: NaN with minus infinity first,
            // then infinity with 3.0e38, and at the fourth hit 3.0e38 with NaN.
            q = bad[(k / 4801 + 2) % 5];
        }
        PutFloat(b, i);
        PutFloat(b, q);
    }
    return b;
}

// Guards `heard`, which the audio callback fills while the test waits. These are globals because
// the callback is a plain function that gets no pointer to the fixture.
std::mutex hostMutex;
std::condition_variable hostChanged;
std::vector<float> heard;

// `count` is the number of floats, not of frames: a stereo frame adds two. The samples are copied
// here, so the check can run after playback has ended.
void OnAudio(uint64_t, void* samples, uint32_t count, uint32_t) {
    std::lock_guard lock(hostMutex);
    const float* f = static_cast<const float*>(samples);
    heard.insert(heard.end(), f, f + count);
    hostChanged.notify_all();
}

// Registered as the library's string callback. The copy comes from malloc, which is why TakeText
// releases it with free; the two must change together.
char* CopyText(const char* text) {
    return strdup(text != nullptr ? text : "");
}

// Takes ownership of the text, so a pointer may be passed only once. Null gives an empty string.
std::string TakeText(char* text) {
    std::string copy = text != nullptr ? text : "";
    std::free(text);
    return copy;
}

struct Case {
    const char* name;
    Bytes bytes;
    // Refused: the open result and words of the reason. Played: no result.
    std::optional<uint32_t> refusedWith;
    // Searched for as a part of the engine's text, so it may stop before the details. It is not
    // looked at when the recording is expected to play.
    std::string reason;
};

class FlatBadRecording : public TempHomeTest {
protected:
    static void SetUpTestSuite() {
        // Loading comes first: the registration on the next line is itself a function of the
        // library.
        Kestrune().Load(KESTRUNE_LIBRARY_PATH);
        Kestrune().SWIGRegisterStringCallback_coreradiobackend(CopyText);
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path path = Home().File(name);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is handed out. An earlier file of the same name is overwritten.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Opens the file; a refusal gives the open result and the engine's reason.
    struct Opened {
        uint32_t result;
        std::string reason;
    };
    Opened OpenOnly(const std::string& path) {
        Engine& k = Kestrune();
        void* root = k.new_CoreRadio();
        uint64_t handle = 0;
        Opened opened{k.CoreRadio_OpenDevice(root, "FILE", 1, path.c_str(), 0, &handle), ""};
        // Read while the root still exists, for successes and refusals alike. Only an open with
        // result 0 leaves a device to close.
        opened.reason = TakeText(k.CoreRadio_GetLastOpenError(root));
        if (opened.result == 0) {
            k.CoreRadio_CloseDevice(root, handle);
        }
        k.delete_CoreRadio(root);
        return opened;
    }

    // Plays the recording through an AM receiver until the host heard `seconds` of audio; the
    // sound card writes 32-bit floats to a file, so what it was given is read back unchanged.
    void PlayAndCheck(const Case& c) {
        const std::filesystem::path sink =
            Home().RouteAlsaToWavFile({.sampleRate = 48000, .channels = 2, .floatSamples = true});
        {
            // Samples left by a case that ended early would otherwise count towards this one's
            // wait.
            std::lock_guard lock(hostMutex);
            heard.clear();
        }
        const std::string path = Write("play.wav", c.bytes);
        Engine& k = Kestrune();
        void* audioCallback = k.new_ICoreRadioReceiverAudioCallback();
        k.ICoreRadioReceiverAudioCallback_director_connect(audioCallback, OnAudio);
        void* root = k.new_CoreRadio();
        // Together with the receiver's volume and mute below, this lets the signal through to the
        // sound card: silence would pass the finite check without testing anything.
        k.CoreRadio_SetAudioMasterMute(root, 0);
        uint64_t handle = 0;
        ASSERT_EQ(k.CoreRadio_OpenDevice(root, "FILE", 1, path.c_str(), 0, &handle), 0u)
            << TakeText(k.CoreRadio_GetLastOpenError(root));
        EXPECT_EQ(TakeText(k.CoreRadio_GetLastOpenError(root)), "");
        void* device = k.CoreRadio_GetDevice(root, handle);
        uint64_t id = 0;
        ASSERT_EQ(k.ICoreRadioDevice_AddReceiver(device, &id), 1u);
        void* receiver = k.ICoreRadioDevice_GetReceiver(device, id);
        // Set before the device starts, so the first samples are collected too.
        k.ICoreRadioReceiver_SetAudioCallback(receiver, audioCallback);
        ASSERT_EQ(k.ICoreRadioDevice_SetReceiverDemodulator(device, id, kAm), 1u);
        ASSERT_EQ(k.ICoreRadioDevice_SetReceiverAudioVolume(device, id, 100), 1u);
        ASSERT_EQ(k.ICoreRadioDevice_SetReceiverAudioMute(device, id, 0), 1u);
        ASSERT_EQ(k.ICoreRadioDevice_Start(device), 1u);
        {
            std::unique_lock lock(hostMutex);
            // Two passes of a two-second recording: the bad samples of each pass come by.
            EXPECT_TRUE(hostChanged.wait_for(lock, std::chrono::seconds(120), [] {
                // 2 channels x 4.5 s x 48000 = 432000 floats, half a second more than two passes.
                // A timeout is a non-fatal failure, so the teardown below still runs.
                return heard.size() >= static_cast<size_t>(2 * 4.5 * kAudioRate);
            })) << "the recording did not play";
        }
        // Detached before anything is torn down; the callback object itself is deleted last, when
        // neither receiver nor root is left to use it.
        k.ICoreRadioReceiver_SetAudioCallback(receiver, nullptr);
        k.ICoreRadioDevice_Stop(device);
        k.ICoreRadioDevice_RemoveReceiver(device, id);
        k.CoreRadio_CloseDevice(root, handle);
        // The engine's sound output closes with the root: the sink's file is then complete.
        k.delete_CoreRadio(root);
        k.delete_ICoreRadioReceiverAudioCallback(audioCallback);

        std::vector<float> callback;
        {
            std::lock_guard lock(hostMutex);
            callback.swap(heard);
        }
        size_t badInCallback = 0;
        for (float v : callback) {
            badInCallback += std::isfinite(v) ? 0 : 1;
        }
        EXPECT_EQ(badInCallback, 0u) << "non-finite samples in the audio callback, of " << callback.size();

        ASSERT_TRUE(std::filesystem::exists(sink)) << "the sound card was never opened";
        const WavFile played = Home().ReadAlsaWav();
        size_t badAtSink = 0;
        size_t fullScale = 0;
        for (float v : played.samples) {
            badAtSink += std::isfinite(v) ? 0 : 1;
            // Infinities are already counted as bad, so only finite values count as full scale.
            fullScale += std::isfinite(v) && std::fabs(v) >= 0.999f ? 1 : 0;
        }
        EXPECT_GT(played.samples.size(), 0u) << "nothing reached the sound card";
        EXPECT_EQ(badAtSink, 0u) << "non-finite samples at the sound card, of " << played.samples.size();
        // A NaN that a converter turns into a number comes out at full scale.
        EXPECT_LT(static_cast<double>(fullScale), 0.01 * static_cast<double>(played.samples.size()))
            << "full-scale samples at the sound card";
        std::cout << "[ played   ] " << c.name << ": " << callback.size() / 2 << " frames to the callback, "
                  << played.frames << " to the sound card, " << fullScale << " at full scale\n";
    }
};

TEST_F(FlatBadRecording, EachIsRefusedWithItsReasonOrPlaysOnlyNumbers) {
    // The result for a file that was read but whose content is refused; one that cannot be opened
    // at all gives 106, as the next test expects.
    constexpr uint32_t kInvalid = 107;
    // Two seconds long despite the name, which keeps it clear of the "shorter than one second"
    // refusal.
    const Bytes second = S16Data(2.0);
    const Bytes floatPairs = F32DataWithBadValues(2.0);
    // Most rows spoil one property of an otherwise playable file, which ties the outcome to it.
    // Wrong byte rates are expected to play, as is a ds64 claim of 2^40 bytes over the 384000
    // present.
    const std::vector<Case> cases = {
        {"float tag with 16-bit data", Wav({.tag = 3, .blockAlign = 4, .bits = 16}, second), kInvalid,
         "unsupported sample format (IEEE float with 16 bits per sample"},
        {"float tag with 32-bit block align but 16 bits",
         Wav({.tag = 3, .blockAlign = 8, .bits = 16}, floatPairs), kInvalid, "unsupported sample format"},
        {"float pairs with NaN, infinities and huge values",
         Wav({.tag = 3, .blockAlign = 8, .bits = 32}, floatPairs), std::nullopt, ""},
        {"byte rate 0", Wav({.byteRate = 0u}, second), std::nullopt, ""},
        {"byte rate a lie", Wav({.byteRate = 7u}, second), std::nullopt, ""},
        {"zero channels", Wav({.channels = 0}, second), kInvalid,
         "not a WAV IQ file (0 channels, IQ needs 2)"},
        {"one channel", Wav({.channels = 1, .blockAlign = 2}, second), kInvalid,
         "not a WAV IQ file (1 channel"},
        {"1-bit samples in bytes", Wav({.blockAlign = 2, .bits = 1}, U8Data(2.0)), std::nullopt, ""},
        {"24-bit samples", Wav({.blockAlign = 6, .bits = 24}, Bytes(6 * kRate * 2, 0)), kInvalid,
         "unsupported sample format (PCM with block align 6)"},
        {"sample rate 0", Wav({.rate = 0, .byteRate = 4u}, second), kInvalid,
         "unsupported sample rate (0 Hz"},
        {"sample rate 4e9", Wav({.rate = 4'000'000'000u, .byteRate = 4u}, second), kInvalid,
         "unsupported sample rate (4000000000 Hz"},
        {"RF64 whose ds64 claims far more than the file holds", Wav({}, second, uint64_t{1} << 40),
         std::nullopt, ""},
        {"RF64 whose ds64 claims no data", Wav({}, second, uint64_t{0}), kInvalid, "shorter than one second"},
        {"half a second", Wav({}, S16Data(0.5)), kInvalid, "shorter than one second"},
        {"text, not a recording", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'},
         kInvalid, "not a WAV IQ file"},
        {"extensible format tag", Wav({.tag = 0xFFFE}, second), kInvalid,
         "unsupported sample format (format tag 65534)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refusedWith) {
            const Opened opened = OpenOnly(Write("refused.wav", c.bytes));
            EXPECT_EQ(opened.result, *c.refusedWith);
            EXPECT_NE(opened.reason.find(c.reason), std::string::npos) << "reason: '" << opened.reason << "'";
            std::cout << "[ refused  ] " << c.name << ": " << opened.result << ", " << opened.reason << "\n";
        } else {
            // A fatal assertion inside returns only from PlayAndCheck, so the remaining cases
            // still run.
            PlayAndCheck(c);
        }
    }
}

TEST_F(FlatBadRecording, FilesThatCannotBeOpenedSayWhy) {
    namespace fs = std::filesystem;
    const fs::path missing = Home().File("missing.wav");
    const fs::path folder = Home().File("folder.wav");
    fs::create_directories(folder);
    const fs::path loop = Home().File("loop.wav");
    // The target is the bare file name, resolved in the link's own folder, so the link leads back
    // to itself.
    fs::create_symlink(loop.filename(), loop);
    struct Row {
        const char* name;
        fs::path path;
        std::string reason;
    };
    std::vector<Row> rows = {
        {"missing", missing, "no such file"},
        {"a folder", folder, "a folder, not a file"},
        {"a link to itself", loop, "too many levels of symbolic links"},
    };
    // Root reads a file of any mode: the row needs an ordinary account.
    const fs::path locked = Home().File("locked.wav");
    if (::geteuid() != 0) {
        // A valid recording of 1.5 s, so only its mode can cause the refusal. The mode is changed
        // after writing, since Write has to open the file.
        Write("locked.wav", Wav({}, S16Data(1.5)));
        fs::permissions(locked, fs::perms::none);
        rows.push_back({"no read permission", locked, "permission denied"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened opened = OpenOnly(row.path.string());
        EXPECT_EQ(opened.result, 106u);
        // The whole text must match here, unlike the partial match for damaged content.
        EXPECT_EQ(opened.reason, row.reason);
        std::cout << "[ refused  ] " << row.name << ": " << opened.result << ", " << opened.reason << "\n";
    }
    // Same condition as above: for root the file was never created, and fs::permissions would
    // throw.
    if (::geteuid() != 0) {
        fs::permissions(locked, fs::perms::owner_all);
    }
    // A good recording leaves no reason behind from the failure before it.
    const Opened good = OpenOnly(Write("good.wav", Wav({}, S16Data(1.5))));
    EXPECT_EQ(good.result, 0u);
    EXPECT_EQ(good.reason, "");
}

}  // namespace
