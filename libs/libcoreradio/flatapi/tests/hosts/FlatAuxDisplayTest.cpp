// A host of the engine library reached only through dlopen/dlsym plays a recording with a USB
// station whose tone lies a known distance above the carrier, listens to it in USB and reads the
// receiver's own channel display (the auxiliary rows): at every zoom step whose window holds the
// tone, the row's maximum lies on the column a display axis gives the tone's frequency, after the
// selection filter and before it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FlatHost.h"
#include "testing/SignalGenerator.h"
#include "testing/TempHome.h"

namespace flat_aux_display {

using namespace veltrix::testing;
using namespace std::chrono_literals;

using flat_host::Engine;
using flat_host::Kestrune;

constexpr int32_t kUsb = 2;
constexpr uint32_t kRecordingRate = 2'000'000;
constexpr uint32_t kWidth = 301;

// The rows of the auxiliary display: the last one, and how many have come.
struct Rows {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint8_t> last;
    uint64_t count = 0;
};

Rows& TheRows() {
    static Rows rows;
    return rows;
}

void OnAuxRow(uint64_t, void* line, uint32_t width) {
    Rows& rows = TheRows();
    std::lock_guard lock(rows.mutex);
    const auto* bytes = static_cast<const uint8_t*>(line);
    rows.last.assign(bytes, bytes + width);
    ++rows.count;
    rows.changed.notify_all();
}

// The column a display of `width` pixels, zoomed by `zoom` over a channel of `channelRate`,
// gives a frequency `hz` above the channel's centre: the middle of the row is the centre.
double AxisColumn(double hz, double channelRate, uint32_t zoom, double width) {
    const double scale = std::pow(10.0, 0.15 * zoom);
    return width * 0.5 + hz * scale * width / channelRate;
}

class AuxDisplayHost : public TempHomeTest {
protected:
    static void SetUpTestSuite() { Kestrune().Load(KESTRUNE_LIBRARY_PATH); }

    // A USB station at the recording's centre carrying the given tones, played on repeat; one
    // receiver on it in USB with the auxiliary display `kWidth` bytes wide.
    void Open(double toneHz) {
        Close();
        Home().RouteAlsaToFailingDevice();
        folder_.emplace("flat-aux-display");
        const std::string recording = folder_->File("usb.wav").string();
        {
            SignalGenerator generator(kRecordingRate);
            generator.AddUsb(0, 0.3, toneHz);
            generator.AddNoise(-85.0);
            flat_host::WriteIqRecording(recording, generator, kRecordingRate, 7'100'000, 10);
        }
        Engine& k = Kestrune();
        aux_ = k.new_ICoreRadioReceiverFftCallback();
        k.ICoreRadioReceiverFftCallback_director_connect(aux_, OnAuxRow);
        root_ = k.new_CoreRadio();
        ASSERT_EQ(k.CoreRadio_OpenDevice(root_, "FILE", 1, recording.c_str(), 0, &handle_), 0u);
        device_ = k.CoreRadio_GetDevice(root_, handle_);
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(k.ICoreRadioDevice_SetDeviceRepeatEnable(device_, 1), 1u);
        ASSERT_EQ(k.ICoreRadioDevice_AddReceiver(device_, &receiverId_), 1u);
        receiver_ = k.ICoreRadioDevice_GetReceiver(device_, receiverId_);
        ASSERT_NE(receiver_, nullptr);
        ASSERT_EQ(k.ICoreRadioDevice_SetReceiverDemodulator(device_, receiverId_, kUsb), 1u);
        ASSERT_EQ(k.ICoreRadioDevice_SetReceiverTuneOffset(device_, receiverId_, 0), 1u);
        k.ICoreRadioReceiver_SetDisplayFftCallback(receiver_, aux_);
        k.ICoreRadioReceiver_SetAuxDisplayFftOutputWidth(receiver_, kWidth);
        k.ICoreRadioReceiver_SetAuxDisplayFftPerSecond(receiver_, 60);
        k.ICoreRadioReceiver_SetAuxDisplayFftTopLevel(receiver_, 0);
        k.ICoreRadioReceiver_SetAuxDisplayFftBottomLevel(receiver_, -140);
        k.ICoreRadioReceiver_SetAuxDisplayFftEnabled(receiver_, 1);
        ASSERT_EQ(k.ICoreRadioDevice_Start(device_), 1u);
        k.ICoreRadioDevice_StartReceiver(device_, receiverId_);
    }

    void TearDown() override {
        Close();
        TempHomeTest::TearDown();
    }

    void Close() {
        Engine& k = Kestrune();
        if (device_ != nullptr) {
            k.ICoreRadioDevice_Stop(device_);
            k.CoreRadio_CloseDevice(root_, handle_);
        }
        if (root_ != nullptr) {
            k.delete_CoreRadio(root_);
        }
        if (aux_ != nullptr) {
            k.delete_ICoreRadioReceiverFftCallback(aux_);
        }
        root_ = device_ = receiver_ = aux_ = nullptr;
        folder_.reset();
    }

    // The middle of the highest run of bytes in a row that came `settle` rows after the call.
    static double PeakColumn(uint64_t settle = 20) {
        Rows& rows = TheRows();
        std::unique_lock lock(rows.mutex);
        const uint64_t due = rows.count + settle;
        EXPECT_TRUE(rows.changed.wait_for(lock, 120s, [&] { return rows.count >= due; })) << "no rows";
        const std::vector<uint8_t>& row = rows.last;
        if (row.empty()) {
            return -1;
        }
        const auto top = std::max_element(row.begin(), row.end());
        const auto first = top - row.begin();
        auto last = first;
        while (last + 1 < static_cast<std::ptrdiff_t>(row.size()) && row[last + 1] == *top) {
            ++last;
        }
        return (static_cast<double>(first) + static_cast<double>(last)) / 2.0;
    }

    std::optional<veltrix::testing::TempDir> folder_;
    void* root_ = nullptr;
    void* device_ = nullptr;
    void* receiver_ = nullptr;
    void* aux_ = nullptr;
    uint64_t handle_ = 0;
    uint64_t receiverId_ = 0;
};

// The row's maximum lies within one bin (and a column) of the tone's axis column: bytes show whole
// bins, so a tone between two bins, or a bin wider than a column, can only be placed that closely.
// The levels keep the tone below the top: a clipped tone is a flat run many bins wide.
TEST_F(AuxDisplayHost, ToneLiesOnItsAxisColumnAtEveryZoomStep) {
    struct Case {
        double toneHz;
        uint32_t fftSize;
        std::vector<uint32_t> zooms;
    };
    // The deeper steps' windows are narrow (+-986 Hz at step 8 of a 31.25 kHz channel): each tone
    // is looked at only through windows that hold it.
    const Case cases[] = {
        {1000, 1024, {0, 3, 5, 7}}, {1000, 4096, {0, 7}}, {500, 1024, {8, 9}}, {200, 1024, {11, 12}}};
    Engine& k = Kestrune();
    for (const Case& c : cases) {
        Open(c.toneHz);
        ASSERT_FALSE(HasFatalFailure());
        k.ICoreRadioReceiver_SetAuxDisplayFftSize(receiver_, c.fftSize);
        const double channelRate = k.ICoreRadioReceiver_GetInputSampleRate(receiver_);
        ASSERT_EQ(channelRate, 31250.0);
        for (const bool prefilter : {false, true}) {
            k.ICoreRadioReceiver_SetAuxDisplayPreFilterEnable(receiver_, prefilter ? 1 : 0);
            for (const uint32_t zoom : c.zooms) {
                SCOPED_TRACE(::testing::Message() << c.toneHz << " Hz, N = " << c.fftSize << ", zoom " << zoom
                                                  << (prefilter ? ", before the filter" : ""));
                k.ICoreRadioReceiver_SetAuxDisplayCenterOffset(receiver_, 0, zoom);
                const double expected = AxisColumn(c.toneHz, channelRate, zoom, kWidth);
                const double columnsPerBin = kWidth * std::pow(10.0, 0.15 * zoom) / c.fftSize;
                const double peak = PeakColumn();
                EXPECT_NEAR(peak, expected, columnsPerBin + 1.0);
                RecordProperty("peak_" + std::to_string(static_cast<int>(c.toneHz)) + "Hz_N" +
                                   std::to_string(c.fftSize) + "_zoom" + std::to_string(zoom) +
                                   (prefilter ? "_prefilter" : ""),
                               std::to_string(peak) + " of " + std::to_string(expected));
            }
        }
    }
}

}  // namespace flat_aux_display
