// A host of the engine library reached only through dlopen/dlsym plays a generated recording,
// paced by the samples it has taken in (its IQ handler holds the source back until the wall clock
// catches up with them, as a sound card paces playback), and counts the main display's rows
// against the input the device has consumed: at every transform size and rows-per-second setting
// the rows come at the set rate, whether the frames overlap or leave gaps, and whatever the input
// blocks' length.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FlatHost.h"
#include "testing/SignalGenerator.h"
#include "testing/TempHome.h"

namespace flat_display_rate {

using namespace veltrix::testing;
using namespace std::chrono_literals;

using flat_host::Engine;
using flat_host::Kestrune;

// ---- the host's handlers -------------------------------------------------------------------------

using HostClock = std::chrono::steady_clock;

// The display rows a host can receive.
enum Stream { MainDisplay, AuxDisplay, AudioSpectrum, MpxSpectrum, StreamCount };

// Input samples the device has handed out, and the input count at each row of the streams being
// counted.
struct Host {
    std::mutex mutex;
    std::condition_variable changed;
    double sampleRate = 1.0;
    uint64_t samples = 0;
    HostClock::time_point dueAt{};
    bool counting[StreamCount] = {};
    std::vector<uint64_t> rowsAt[StreamCount];
};

Host& TheHost() {
    static Host host;
    return host;
}

// Runs on the device's source thread: holding it back paces the whole device by the input, one
// block's time after the one before. A block that comes late is not made up for by a burst of
// input (a stalled machine would otherwise feed the display faster than real time).
void OnIq(void*, uint32_t floats) {
    Host& h = TheHost();
    HostClock::time_point due;
    {
        std::lock_guard lock(h.mutex);
        const HostClock::time_point now = HostClock::now();
        const auto block = std::chrono::duration_cast<HostClock::duration>(
            std::chrono::duration<double>(static_cast<double>(floats / 2) / h.sampleRate));
        if (h.samples == 0 || h.dueAt + block < now) {
            h.dueAt = now;
        }
        h.dueAt += block;
        h.samples += floats / 2;
        due = h.dueAt;
        h.changed.notify_all();
    }
    std::this_thread::sleep_until(due);
}

template <Stream S>
void OnRow(uint64_t, void*, uint32_t) {
    Host& h = TheHost();
    std::lock_guard lock(h.mutex);
    if (h.counting[S]) {
        h.rowsAt[S].push_back(h.samples);
        h.changed.notify_all();
    }
}

// ---- the cases -----------------------------------------------------------------------------------

// Input time a count spans (at least, and at least kMinRows rows), and the input let pass after a
// change before counting.
constexpr double kWindowSeconds = 2.0;
constexpr size_t kMinRows = 8;
constexpr double kSettleSeconds = 0.3;

void WriteRecording(const std::string& path, uint32_t rate) {
    SignalGenerator generator(rate);
    generator.AddCarrier(rate / 8.0, 0.3);
    generator.AddNoise(-70.0);
    // A second, played over and over.
    flat_host::WriteIqRecording(path, generator, rate, 100'000'000, 10);
}

// A recording of the given rate on repeat, one receiver (the main display's client), every row
// handler connected, the IQ handler pacing.
class DisplayRateHost : public TempHomeTest {
protected:
    static void SetUpTestSuite() { Kestrune().Load(KESTRUNE_LIBRARY_PATH); }

    void Open(uint32_t sampleRate) {
        Home().RouteAlsaToFailingDevice();
        sampleRate_ = sampleRate;
        // One folder for every recording of the test: a reopened device plays the same file anew.
        if (!folder_) {
            folder_.emplace("flat-display-rate");
        }
        const std::string recording = folder_->File("carrier.wav").string();
        WriteRecording(recording, sampleRate);

        Engine& k = Kestrune();
        {
            Host& h = TheHost();
            std::lock_guard lock(h.mutex);
            h.sampleRate = sampleRate;
            h.samples = 0;
            for (int s = 0; s < StreamCount; ++s) {
                h.counting[s] = false;
                h.rowsAt[s].clear();
            }
        }
        main_ = k.new_ICoreRadioReceiverMainDisplayFftCallback();
        aux_ = k.new_ICoreRadioReceiverFftCallback();
        audio_ = k.new_ICoreRadioReceiverAudioFftCallback();
        mpx_ = k.new_ICoreRadioReceiverMpxFftCallback();
        iq_ = k.new_ICoreRadioDeviceIqCallback();
        k.ICoreRadioReceiverMainDisplayFftCallback_director_connect(main_, OnRow<MainDisplay>);
        k.ICoreRadioReceiverFftCallback_director_connect(aux_, OnRow<AuxDisplay>);
        k.ICoreRadioReceiverAudioFftCallback_director_connect(audio_, OnRow<AudioSpectrum>);
        k.ICoreRadioReceiverMpxFftCallback_director_connect(mpx_, OnRow<MpxSpectrum>);
        k.ICoreRadioDeviceIqCallback_director_connect(iq_, OnIq);
        root_ = k.new_CoreRadio();
        ASSERT_EQ(k.CoreRadio_OpenDevice(root_, "FILE", 1, recording.c_str(), 0, &handle_), 0u);
        device_ = k.CoreRadio_GetDevice(root_, handle_);
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(k.ICoreRadioDevice_SetDeviceRepeatEnable(device_, 1), 1u);
        ASSERT_EQ(k.ICoreRadioDevice_AddReceiver(device_, &receiverId_), 1u);
        receiver_ = k.ICoreRadioDevice_GetReceiver(device_, receiverId_);
        ASSERT_NE(receiver_, nullptr);
        k.ICoreRadioReceiver_SetMainDisplayFftCallback(receiver_, main_);
        k.ICoreRadioReceiver_SetDisplayFftCallback(receiver_, aux_);
        k.ICoreRadioReceiver_SetAudioFftCallback(receiver_, audio_);
        k.ICoreRadioReceiver_SetMpxFftCallback(receiver_, mpx_);
        k.ICoreRadioDevice_SetIqCallback(device_, iq_);
        k.ICoreRadioDevice_SetIqCallbackEnabled(device_, 1);
    }

    void TearDown() override {
        Engine& k = Kestrune();
        if (device_ != nullptr) {
            k.ICoreRadioDevice_Stop(device_);
            k.CoreRadio_CloseDevice(root_, handle_);
        }
        if (root_ != nullptr) {
            k.delete_CoreRadio(root_);
        }
        for (void* callback : {main_, aux_, audio_, mpx_}) {
            if (callback == nullptr) {
                continue;
            }
            if (callback == main_) {
                k.delete_ICoreRadioReceiverMainDisplayFftCallback(callback);
            } else if (callback == aux_) {
                k.delete_ICoreRadioReceiverFftCallback(callback);
            } else if (callback == audio_) {
                k.delete_ICoreRadioReceiverAudioFftCallback(callback);
            } else {
                k.delete_ICoreRadioReceiverMpxFftCallback(callback);
            }
        }
        if (iq_ != nullptr) {
            k.delete_ICoreRadioDeviceIqCallback(iq_);
        }
        folder_.reset();
        TempHomeTest::TearDown();
    }

    // Rows a second of input, for each stream with a rate given: the input between the first and
    // the last row of a count that spans at least windowSeconds of input and kMinRows rows.
    std::vector<double> MeasureRowRates(const std::vector<std::pair<Stream, uint32_t>>& streams,
                                        double windowSeconds = kWindowSeconds) {
        Host& h = TheHost();
        const double fs = sampleRate_;
        std::unique_lock lock(h.mutex);
        const uint64_t settled = h.samples + static_cast<uint64_t>(kSettleSeconds * fs);
        EXPECT_TRUE(h.changed.wait_for(lock, 120s, [&] { return h.samples >= settled; }));
        for (const auto& [stream, perSecond] : streams) {
            h.rowsAt[stream].clear();
            h.counting[stream] = true;
        }
        const auto spanned = [&] {
            for (const auto& [stream, perSecond] : streams) {
                const std::vector<uint64_t>& at = h.rowsAt[stream];
                const size_t rows =
                    std::max<size_t>(kMinRows, static_cast<size_t>(perSecond * windowSeconds) + 1);
                if (at.size() < rows || static_cast<double>(at.back() - at.front()) < windowSeconds * fs) {
                    return false;
                }
            }
            return true;
        };
        const bool counted = h.changed.wait_for(lock, 120s, spanned);
        EXPECT_TRUE(counted) << static_cast<double>(h.samples - settled) / fs << " s of input";
        std::vector<double> rates;
        for (const auto& [stream, perSecond] : streams) {
            h.counting[stream] = false;
            const std::vector<uint64_t>& at = h.rowsAt[stream];
            rates.push_back(at.size() < 2 || at.back() == at.front()
                                ? 0.0
                                : static_cast<double>(at.size() - 1) * fs /
                                      static_cast<double>(at.back() - at.front()));
        }
        return rates;
    }

    std::optional<veltrix::testing::TempDir> folder_;
    uint32_t sampleRate_ = 0;
    void* root_ = nullptr;
    void* device_ = nullptr;
    void* receiver_ = nullptr;
    void* main_ = nullptr;
    void* aux_ = nullptr;
    void* audio_ = nullptr;
    void* mpx_ = nullptr;
    void* iq_ = nullptr;
    uint64_t handle_ = 0;
    uint64_t receiverId_ = 0;
};

struct Case {
    uint32_t sampleRate;
    uint32_t fftSize;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.sampleRate << " S/s, N = " << c.fftSize;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::to_string(info.param.sampleRate / 1000) + "kSps_N" + std::to_string(info.param.fftSize);
}

class FlatDisplayRate : public DisplayRateHost, public ::testing::WithParamInterface<Case> {};

// Highest rate first: a new setting takes effect at the worker's next step, after at most one
// period of the setting before.
constexpr uint32_t kRowRates[] = {60, 25, 10, 1};

TEST_P(FlatDisplayRate, MainDisplayRowsComeAtTheRateSet) {
    Open(GetParam().sampleRate);
    ASSERT_FALSE(HasFatalFailure());
    Engine& k = Kestrune();
    k.ICoreRadioDevice_SetMainDisplayFftSize(device_, GetParam().fftSize);
    k.ICoreRadioDevice_SetMainDisplayFftPerSecond(device_, kRowRates[0]);
    ASSERT_EQ(k.ICoreRadioDevice_Start(device_), 1u);
    for (uint32_t perSecond : kRowRates) {
        SCOPED_TRACE(::testing::Message() << perSecond << " rows/s");
        k.ICoreRadioDevice_SetMainDisplayFftPerSecond(device_, perSecond);
        const double measured = MeasureRowRates({{MainDisplay, perSecond}})[0];
        RecordProperty("rows_per_second_at_" + std::to_string(perSecond), std::to_string(measured));
#if defined(__SANITIZE_THREAD__)
        // The instrumented transform cannot keep up with the largest sizes at the highest rates
        // (about 38 of 60 rows a second at N = 131072): there the rows may come slower, never faster.
        if (GetParam().fftSize >= 131072) {
            EXPECT_GT(measured, 0.0);
            EXPECT_LE(measured, 1.1 * perSecond);
            continue;
        }
#endif
        EXPECT_NEAR(measured, perSecond, 0.1 * perSecond);
    }
}

const Case kCases[] = {
    {2'000'000, 2048},  {2'000'000, 32768},  {2'000'000, 131072},
    {10'000'000, 2048}, {10'000'000, 32768}, {10'000'000, 131072},
};

INSTANTIATE_TEST_SUITE_P(Sizes, FlatDisplayRate, ::testing::ValuesIn(kCases), CaseName);

// A WFM receiver's own spectra: the channel's (auxiliary) display at the rate set, the audio
// spectrum at its 25 rows a second and the multiplex spectrum at its 15, alongside the main display.
TEST_F(DisplayRateHost, ReceiverSpectraComeAtTheirRates) {
    constexpr int32_t kWfm = 5;
    Open(2'000'000);
    ASSERT_FALSE(HasFatalFailure());
    Engine& k = Kestrune();
    ASSERT_EQ(k.ICoreRadioDevice_SetReceiverDemodulator(device_, receiverId_, kWfm), 1u);
    k.ICoreRadioDevice_SetMainDisplayFftSize(device_, 32768);
    k.ICoreRadioDevice_SetMainDisplayFftPerSecond(device_, 25);
    k.ICoreRadioReceiver_SetAuxDisplayFftEnabled(receiver_, 1);
    k.ICoreRadioReceiver_SetAudioFftEnabled(receiver_, 1);
    k.ICoreRadioReceiver_SetMpxFftEnabled(receiver_, 1);
    ASSERT_EQ(k.ICoreRadioDevice_Start(device_), 1u);
    k.ICoreRadioDevice_StartReceiver(device_, receiverId_);
    for (uint32_t aux : {60u, 25u}) {
        SCOPED_TRACE(::testing::Message() << "auxiliary display at " << aux << " rows/s");
        k.ICoreRadioReceiver_SetAuxDisplayFftPerSecond(receiver_, aux);
        const std::vector<std::pair<Stream, uint32_t>> expected = {
            {MainDisplay, 25}, {AuxDisplay, aux}, {AudioSpectrum, 25}, {MpxSpectrum, 15}};
        // The receiver's own spectra lag the input by the receiver's varying backlog: a longer
        // count keeps that out of the figure.
        const std::vector<double> measured = MeasureRowRates(expected, 2 * kWindowSeconds);
        const char* names[] = {"main display", "auxiliary display", "audio spectrum", "multiplex spectrum"};
        for (size_t i = 0; i < expected.size(); ++i) {
            RecordProperty(std::string(names[expected[i].first]) + " at aux " + std::to_string(aux),
                           std::to_string(measured[i]));
            EXPECT_NEAR(measured[i], expected[i].second, 0.1 * expected[i].second)
                << names[expected[i].first];
        }
    }
}

}  // namespace flat_display_rate
