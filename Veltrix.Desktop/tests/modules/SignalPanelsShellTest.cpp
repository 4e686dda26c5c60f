// The RDS, audio spectrum and multiplex spectrum panes in the whole program over the real engine:
// a generated broadcast FM station with RDS plays from a recording, and what the panes show and
// receive is measured.
#include <gtest/gtest.h>
#include <QtQml/QQmlProperty>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix.AudioSpectrum/ViewModels/AudioSpectrumViewModel.h"
#include "Veltrix.MpxSpectrum/ViewModels/MpxSpectrumViewModel.h"
#include "Veltrix.RdsView/CustomControls/ConstellationGeometry.h"
#include "Veltrix.RdsView/ViewModels/RdsViewModel.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/RdsEncoder.h"
#include "testing/ShellHarness.h"
#include "testing/SignalGenerator.h"
#include "testing/WavFiles.h"
#include "testing/WfmStereoGenerator.h"

namespace signal_panels_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;
constexpr uint32_t kCentreHz = 100'000'000;
// At 1,000,000 complex samples a second the recording reaches 500 kHz to either side of its
// centre, so an offset of 250 kHz lies well inside it. The station is then at 100,250,000 Hz.
constexpr double kStationOffsetHz = 250'000;
constexpr double kRate = 1'000'000;
const char* const kRadioText = "Signal panels: a radio text A sent by the generated station";

// A recording of one mono broadcast FM station (1 kHz tone, 19 kHz pilot) carrying RDS, 250 kHz
// above the centre. `configure` may change the encoder before the samples are made.
std::filesystem::path MakeStation(const std::string& name, double seconds,
                                  veltrix::testing::RdsStation station,
                                  const std::function<void(veltrix::testing::RdsEncoder&)>& configure = {}) {
    using namespace veltrix::testing;
    const auto path = ShellHarness::Home().Path() / name;
    SignalGenerator generator(kRate);
    auto& fm = AddWfmStereo(generator, kStationOffsetHz, 0.5, 1000.0, 1000.0);
    RdsEncoder rds(std::move(station));
    rds.ConfigureMpx(kRate, 0.0, 0.04);
    // An empty std::function tests false, so the default argument leaves the encoder as it is.
    // Changes have to be made here, before the loop below draws samples from it.
    if (configure) {
        configure(rds);
    }
    // The lambda holds `rds` by reference and runs while samples are generated, so the encoder
    // must stay alive until the loop ends.
    fm.Multiplex().SetExtraMpx([&rds](float* mpx, size_t n) { rds.AddMpx(mpx, n); });
    IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(kRate);
    options.format = WavSampleFormat::S16;
    options.centreFrequencyHz = kCentreHz;
    IqWavWriter writer(path.string(), options);
    const auto total = static_cast<uint64_t>(seconds * kRate);
    for (uint64_t done = 0; done < total;) {
        // Writing in blocks keeps memory use small however long the recording is. For 30 s,
        // 30,000,000 samples make 457 full blocks and a last one of 50,048.
        const auto count = std::min<uint64_t>(65536, total - done);
        writer.Write(generator.GenerateComplexT(static_cast<size_t>(count)));
        done += count;
    }
    // The file is closed before its path is handed on, since the caller opens it for playing next.
    writer.Close();
    return path;
}

// The view model a pane's view shows.
template <typename Model>
Model* PaneModel(ShellHarness& shell, const char* viewName) {
    // The result is null both when the view is not there and when its model is of another type, so
    // callers check it once.
    QQuickItem* view = shell.Item(viewName);
    return view ? qobject_cast<Model*>(view->property("viewModel").value<QObject*>()) : nullptr;
}

// Finds the spectrum by object name anywhere below the view. Null means that the view or its
// spectrum does not exist yet, which lets callers poll until it does.
QQuickItem* SpectrumOf(ShellHarness& shell, const char* viewName) {
    QQuickItem* view = shell.Item(viewName);
    return view ? view->findChild<QQuickItem*>(QStringLiteral("Spectrum")) : nullptr;
}

// The last rows of one spectrum, taken on the engine's thread.
class RowTap {
public:
    // Rows arrive through a subscription that lasts as long as the object. The callback captures
    // `this`, so a RowTap must not be moved or copied while subscribed.
    explicit RowTap(SpectrumPaneViewModel& model) : model_(model) {
        token_ = model.Rows().Subscribe([this](std::span<const uint8_t> row) {
            std::lock_guard lock(mutex_);
            // The span does not own its bytes, so the row is copied for reading after the callback
            // returns.
            rows_.emplace_back(row.begin(), row.end());
            // Beyond 40 rows the oldest goes. Asking Average for more than 40 rows can therefore
            // never succeed.
            if (rows_.size() > 40) {
                rows_.erase(rows_.begin());
            }
        });
    }
    // Unsubscribing goes through the model, which must therefore outlive the tap.
    ~RowTap() { model_.Rows().Unsubscribe(token_); }
    // The per-bin maximum of the last rows of the newest length; empty before enough came.
    std::vector<double> Average(size_t count) {
        // The result is the arithmetic mean of each bin over the newest `count` rows of one
        // length. `count` must be at least 1, because the code below reads the newest row.
        std::lock_guard lock(mutex_);
        if (rows_.size() < count) {
            return {};
        }
        // The newest row sets the length. Rows left from before a change of width are skipped, as
        // their bins stand for other frequencies.
        const size_t length = rows_.back().size();
        std::vector<double> sum(length, 0.0);
        size_t taken = 0;
        for (auto it = rows_.rbegin(); it != rows_.rend() && taken < count; ++it) {
            if (it->size() == length) {
                for (size_t i = 0; i < length; ++i) {
                    sum[i] += (*it)[i];
                }
                ++taken;
            }
        }
        // Enough rows may be held and still too few match. With 10 rows of which 4 have an older
        // length, asking for 10 finds 6 and returns nothing, so the caller polls on.
        if (taken < count) {
            return {};
        }
        for (auto& v : sum) {
            v /= static_cast<double>(taken);
        }
        return sum;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        rows_.clear();
    }

private:
    SpectrumPaneViewModel& model_;
    uint64_t token_ = 0;
    // Guards `rows_`, which the subscription callback fills while the test's thread reads it.
    std::mutex mutex_;
    // Oldest first, so the newest row is at the back and trimming happens at the front.
    std::vector<std::vector<uint8_t>> rows_;
};

// Searches from `from` up to but not including `to` and returns an index into the whole row, not
// into the range. Of equal maxima the lowest bin wins. `to` is cut to the row's length, but `from`
// must already lie within it.
size_t ArgMax(const std::vector<double>& row, size_t from, size_t to) {
    to = std::min(to, row.size());
    return static_cast<size_t>(std::max_element(row.begin() + static_cast<std::ptrdiff_t>(from),
                                                row.begin() + static_cast<std::ptrdiff_t>(to)) -
                               row.begin());
}

// Averages the half-open range from `from` to `to`. After `to` is cut to the row's length it must
// still be greater than `from`, or the division is by zero.
double Mean(const std::vector<double>& row, size_t from, size_t to) {
    to = std::min(to, row.size());
    return std::accumulate(row.begin() + static_cast<std::ptrdiff_t>(from),
                           row.begin() + static_cast<std::ptrdiff_t>(to), 0.0) /
           static_cast<double>(to - from);
}

// Plays the recording on the main device path (its file entry) and tunes the main receiver to the
// station on WFM with the RDS decoder on.
IRadioDeviceController* PlayStation(ShellHarness& shell, const std::filesystem::path& recording) {
    // Failures come back as null instead of being asserted here, so the calling test can stop
    // itself with its own ASSERT.
    MainRadioViewModel* pane = shell.Application().MainPane();
    if (!pane || !pane->Controller()) {
        return nullptr;
    }
    IRadioDeviceController* path = pane->Controller();
    const int fileIndex = shell_steps::FileDeviceIndex(*pane);
    if (fileIndex < 0) {
        return nullptr;
    }
    // The file name goes straight to the controller without the dialog, and before Start, so that
    // the device starts on this recording.
    path->UpdateIqFileName(recording.string());
    path->Start(fileIndex);
    // Starting is not taken as done when the call returns. The receiver is set up after the
    // controller reports that it runs.
    if (!ShellHarness::WaitFor([&] { return path->Started(); }, kWaitMs)) {
        return nullptr;
    }
    path->SetDemodulator(::Demodulator::WFM);
    path->SetDeviceTunedFrequency(kCentreHz + static_cast<uint64_t>(kStationOffsetHz));
    path->SetRdsDecoderEnable(true);
    return path;
}

// Keeps a picture of the window for a person to look at, when VELTRIX_SAVE_GRABS names a folder.
void SaveGrab(ShellHarness& shell, const char* name) {
    const QString folder = qEnvironmentVariable("VELTRIX_SAVE_GRABS");
    // An unset variable reads as an empty string, so ordinary runs save nothing.
    if (!folder.isEmpty()) {
        shell.Grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
}

// isVisible also takes hidden parents into account. An item that does not exist counts as not
// shown, so expecting false here passes for a missing item as well as for a hidden one.
bool Shown(ShellHarness& shell, const char* name) {
    QQuickItem* item = shell.Item(name);
    return item && item->isVisible();
}

// The steps run on one program and one playing station, and each starts from the state the last
// one left. The demodulator, the decoder switch and the selected receiver are therefore put back
// before a later step relies on them.
TEST(SignalPanelsInTheProgram, ShowTheStationsRdsAudioAndMultiplexAndFollowTheSelectedReceiver) {
    ShellHarness::Options options;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    veltrix::testing::RdsStation station;
    // 0xD3C2 is 54210 in decimal, and the pane is expected to show both forms.
    station.pi = 0xD3C2;
    // An RDS station name has eight characters, so the trailing blank is part of it and is
    // expected on the pane too.
    station.ps = "VELTRIX ";
    station.radioText = kRadioText;
    const auto recording = MakeStation("Veltrix_IQ_20240601_120000_100000000HZ.wav", 30, station);
    IRadioDeviceController* path = PlayStation(shell, recording);
    ASSERT_NE(path, nullptr) << "the recording did not play";
    auto& router = ModuleControllerSingleton::Instance().DisplayRouter();

    // --- RDS: the station's name and text within 10 s, undimmed ---
    shell.ShowPane("RDS");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "RdsPsText"); }, kWaitMs))
        << "the RDS values are hidden";
    auto* rds = PaneModel<RdsViewModel>(shell, "RdsView");
    ASSERT_NE(rds, nullptr);
    std::mutex pointsMutex;
    std::vector<float> points;
    // Each block replaces the one before, so `points` holds the newest block. The mutex is needed
    // because the test reads it from its own thread.
    const auto pointsToken = rds->RdsConstellationAvailable().Subscribe([&](std::span<const float> block) {
        std::lock_guard lock(pointsMutex);
        points.assign(block.begin(), block.end());
    });
    // The expected text comes from an encoder given the same station, so the comparison follows
    // what is sent rather than the raw constant.
    const std::string expectedText = veltrix::testing::RdsEncoder(station).ExpectedRadioText();
    EXPECT_TRUE(ShellHarness::WaitFor(
        [&] {
            return shell.Text("RdsPiText") == "54210 (D3C2)" && shell.Text("RdsPsText") == "VELTRIX " &&
                   shell.Text("RdsRadioTextA").toStdString() == expectedText;
        },
        10000))
        << "PI '" << shell.Text("RdsPiText").toStdString() << "' PS '"
        << shell.Text("RdsPsText").toStdString() << "' text A '" << shell.Text("RdsRadioTextA").toStdString()
        << "'";
    EXPECT_FALSE(Shown(shell, "RdsDimming"));
    SaveGrab(shell, "rds");
    {
        // Reads one pixel near the right end of the text box, 6 units below its top. A dimming
        // layer drawn over the box would change the background's red value from 0x33. Scene
        // coordinates are used directly as image pixels, which holds at a device pixel ratio of 1.
        const QImage image = shell.Grab(&shell.WindowOf("RdsTextBox"));
        QQuickItem& box = shell.Required("RdsTextBox");
        const QPoint inBox = box.mapToScene(QPointF(box.width() * 0.95, 6)).toPoint();
        EXPECT_EQ(qRed(image.pixel(inBox)), 0x33) << "the text box is dimmed";
    }

    // --- the constellation: two clusters, mirror images through the centre, inside the control ---
    std::vector<float> block;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            // The block is copied under the lock, so the sums below work on data that no later
            // callback can change.
            std::lock_guard lock(pointsMutex);
            block = points;
            return !block.empty();
        },
        kWaitMs))
        << "no constellation points";
    rds->RdsConstellationAvailable().Unsubscribe(pointsToken);
    {
        double sumAbsI = 0, sumAbsQ = 0;
        size_t inside = 0;
        const size_t n = block.size() / 2;
        for (size_t k = 0; k < n; ++k) {
            sumAbsI += std::fabs(block[2 * k]);
            sumAbsQ += std::fabs(block[2 * k + 1]);
            inside += std::fabs(block[2 * k]) < constellation::Range &&
                      std::fabs(block[2 * k + 1]) < constellation::Range;
        }
        // The clusters lie along the axis that carries the larger share of the signal.
        const size_t axis = sumAbsI >= sumAbsQ ? 0 : 1;
        double plus = 0, minus = 0, other = 0;
        size_t nPlus = 0, nMinus = 0;
        for (size_t k = 0; k < n; ++k) {
            const float v = block[2 * k + axis];
            (v >= 0 ? plus : minus) += v;
            (v >= 0 ? nPlus : nMinus) += 1;
            other += std::fabs(block[2 * k + 1 - axis]);
        }
        // Each side needs more than a fifth of the points, which rules out a single cluster. It
        // also keeps the divisions below from having a zero divisor, even for n = 0, where 0 > 0
        // fails.
        ASSERT_GT(nPlus, n / 5);
        ASSERT_GT(nMinus, n / 5);
        plus /= static_cast<double>(nPlus);
        minus /= static_cast<double>(nMinus);
        other /= static_cast<double>(n);
        ::testing::Test::RecordProperty("constellation_cluster_plus", std::to_string(plus));
        ::testing::Test::RecordProperty("constellation_cluster_minus", std::to_string(minus));
        ::testing::Test::RecordProperty("constellation_spread_across", std::to_string(other));
        ::testing::Test::RecordProperty("constellation_inside_share",
                                        std::to_string(static_cast<double>(inside) / static_cast<double>(n)));
        std::printf("constellation: %zu points on axis %zu, clusters %g and %g, across %g, inside %zu\n", n,
                    axis, plus, minus, other, inside);
        // The centres may differ in size by a quarter of their distance. Clusters at 1.0 and -0.8
        // sum to 0.2, under the limit of 0.45; at 1.0 and -0.5 the sum of 0.5 exceeds 0.375.
        EXPECT_NEAR(plus + minus, 0.0, 0.25 * (plus - minus)) << "not symmetric about the centre";
        EXPECT_LT(other, 0.5 * plus) << "no two clusters";
        // Whole numbers avoid rounding. Of 128 points 116 are enough, as 1160 >= 1152, while 115
        // give 1150 and fail.
        EXPECT_GE(inside * 10, n * 9) << "fewer than 90 % of the points inside the control";
    }

    // --- the audio spectrum: two bins per whole pixel, the tone's bin highest ---
    shell.ShowPane("AudioSP");
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return SpectrumOf(shell, "AudioSpectrumView") != nullptr; }, kWaitMs));
    auto* audio = PaneModel<AudioSpectrumViewModel>(shell, "AudioSpectrumView");
    ASSERT_NE(audio, nullptr);
    QQuickItem* audioSpectrum = SpectrumOf(shell, "AudioSpectrumView");
    // While anchors fill the parent they decide the item's size, so they are cleared before a
    // width is set.
    QQmlProperty::write(audioSpectrum, QStringLiteral("anchors.fill"),
                        QVariant::fromValue<QQuickItem*>(nullptr));
    // A fractional width shows the rounding: 300.2 counts as 301 whole pixels, and two bins for
    // each make 602.
    audioSpectrum->setWidth(300.2);
    EXPECT_EQ(router.AudioDisplayWidth(), 602.0);
    EXPECT_FALSE(Shown(shell, "AudioSpectrumDarkening"));
    {
        // The tap starts empty after the resize and unsubscribes at the end of this block.
        RowTap tap(*audio);
        std::vector<double> row;
        ASSERT_TRUE(ShellHarness::WaitFor(
            [&] {
                row = tap.Average(10);
                return !row.empty();
            },
            kWaitMs))
            << "no audio rows";
        // The row is taken to span 0 to 24 kHz. With 301 bins, 1 kHz falls at 12.54, so the
        // tolerance of 1.5 accepts a peak in bins 12 to 14.
        const double toneBin = 1000.0 / 24000.0 * static_cast<double>(row.size());
        const size_t peak = ArgMax(row, 0, row.size());
        ::testing::Test::RecordProperty("audio_row_bytes", std::to_string(row.size()));
        ::testing::Test::RecordProperty("audio_peak_bin", std::to_string(peak));
        std::printf("audio rows of %zu bytes, peak at %zu (1 kHz at %.2f)\n", row.size(), peak, toneBin);
        EXPECT_EQ(row.size(), 301u) << "the engine sends the upper half of its 602 bins";
        EXPECT_NEAR(static_cast<double>(peak), toneBin, 1.5);
        SaveGrab(shell, "audio");
    }

    // --- the multiplex spectrum: tone and pilot, and the RDS band above the floor ---
    shell.ShowPane("WFMMPX");
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return SpectrumOf(shell, "MpxSpectrumView") != nullptr; }, kWaitMs));
    auto* mpx = PaneModel<MpxSpectrumViewModel>(shell, "MpxSpectrumView");
    ASSERT_NE(mpx, nullptr);
    EXPECT_TRUE(mpx->MpxViewAvailable());
    EXPECT_FALSE(Shown(shell, "MpxSpectrumDarkening"));
    EXPECT_FALSE(Shown(shell, "MpxSpectrumMessage"));
    {
        RowTap tap(*mpx);
        std::vector<double> row;
        ASSERT_TRUE(ShellHarness::WaitFor(
            [&] {
                row = tap.Average(10);
                return !row.empty();
            },
            kWaitMs))
            << "no multiplex rows";
        const double span = mpx->MpxSampleRate();
        ASSERT_GT(span, 60000.0);
        // The row is read as running from 0 Hz to the multiplex sample rate. If 960 bins covered
        // 192 kHz, each would be 200 Hz wide and the 19 kHz pilot would fall in bin 95.
        const double hzPerBin = span / static_cast<double>(row.size());
        const auto bin = [&](double hz) { return static_cast<size_t>(std::lround(hz / hzPerBin)); };
        // Tone and pilot are searched in separate windows, so the stronger of them cannot be
        // mistaken for the other.
        const size_t tone = ArgMax(row, bin(500), bin(2500));
        const size_t pilot = ArgMax(row, bin(17000), bin(21000));
        // The floor is measured above the RDS band. The upper edge stays 5 kHz inside the span
        // when the span is below 115 kHz: at 100 kHz it is 95 kHz.
        const double floor = Mean(row, bin(70000), bin(std::min(110000.0, span - 5000)));
        // RDS sits around 57 kHz, three times the pilot, and the window reaches 1.5 kHz to each
        // side. Mean leaves out its upper bound, so the added 1 brings the last bin in.
        const double rdsBand = Mean(row, bin(55500), bin(58500) + 1);
        std::printf(
            "multiplex rows of %zu bytes over %.0f Hz: tone at %zu (%zu), pilot at %zu (%zu), RDS band "
            "%.1f over a floor of %.1f\n",
            row.size(), span, tone, bin(1000), pilot, bin(19000), rdsBand, floor);
        ::testing::Test::RecordProperty("mpx_rds_band_over_floor", std::to_string(rdsBand - floor));
        EXPECT_NEAR(static_cast<double>(tone), static_cast<double>(bin(1000)), 1.0);
        EXPECT_NEAR(static_cast<double>(pilot), static_cast<double>(bin(19000)), 1.0);
        // Rows hold bytes, so these margins are steps of the 0 to 255 scale and not decibels.
        EXPECT_GT(row[tone], floor + 40);
        EXPECT_GT(row[pilot], floor + 40);
        EXPECT_GT(rdsBand, floor + 20) << "the RDS band does not stand above the floor";
        SaveGrab(shell, "mpx");
    }

    // --- NFM and the decoder switched off ---
    path->SetDemodulator(::Demodulator::NFM);
    shell.ShowPane("RDS");
    // The change may take a moment to reach the pane, so the first check polls. Once the message
    // shows, the other state can be read directly.
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "RdsUnavailableText"); }, 10000));
    EXPECT_FALSE(Shown(shell, "RdsPsText"));
    shell.ShowPane("WFMMPX");
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "MpxSpectrumMessage"); }, 10000));
    EXPECT_EQ(shell.Text("MpxSpectrumMessage"), "MPX view is unavailable");
    SaveGrab(shell, "mpx-nfm");
    // WFM comes back before the decoder is switched off, so that the decoder alone accounts for
    // the text expected next and not the demodulator.
    path->SetDemodulator(::Demodulator::WFM);
    path->SetRdsDecoderEnable(false);
    shell.ShowPane("RDS");
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "RdsDecoderDisabledText"); }, 10000));
    EXPECT_FALSE(Shown(shell, "RdsUnavailableText"));
    SaveGrab(shell, "rds-decoder-off");
    // The later return to the main receiver expects the station name again, which needs the
    // decoder on.
    path->SetRdsDecoderEnable(true);
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "RdsPsText"); }, 10000));

    // --- a virtual receiver on NFM selected, then the main receiver again: the panes follow at once ---
    MainRadioViewModel* pane = shell.Application().MainPane();
    pane->AddVirtualReceiver();
    IRadioDeviceController* vrx = nullptr;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            for (const auto& name : ModuleControllerSingleton::Instance().ActiveSources()) {
                // Searching backwards from position 0 can match at the very start alone, so this
                // is a prefix test. The main source itself has no dash after its name and does not
                // match.
                if (name.rfind(std::string(PrimarySourceName) + "-", 0) == 0) {
                    vrx = ModuleControllerSingleton::Instance()[name];
                }
            }
            return vrx != nullptr;
        },
        kWaitMs));
    vrx->SetDemodulator(::Demodulator::NFM);
    // With the decoder on, NFM is what makes RDS unavailable for this receiver.
    vrx->SetRdsDecoderEnable(true);
    vrx->SetIsActiveAudioDisplaySource(true);
    ASSERT_EQ(router.SelectedSourceName(), vrx->DisplayName());
    // There is deliberately no wait here: the pane must have changed by the time the selection
    // call returns. Polling would hide a late update.
    EXPECT_TRUE(Shown(shell, "RdsUnavailableText")) << "the virtual receiver's NFM";
    EXPECT_FALSE(Shown(shell, "RdsPsText"));
    path->SetIsActiveAudioDisplaySource(true);
    ASSERT_EQ(router.SelectedSourceName(), std::string(PrimarySourceName));
    EXPECT_TRUE(Shown(shell, "RdsPsText"));
    EXPECT_FALSE(Shown(shell, "RdsDimming"));

    // --- a stopped device darkens all three panes, without a message ---
    path->Stop();
    // The dimming is read without polling, so the stop has to be complete first.
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !path->Started(); }, kWaitMs));
    EXPECT_TRUE(Shown(shell, "RdsDimming"));
    EXPECT_FALSE(Shown(shell, "RdsUnavailableText"));
    EXPECT_FALSE(Shown(shell, "RdsDecoderDisabledText"));
    shell.ShowPane("AudioSP");
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "AudioSpectrumDarkening"); }, 10000));
    shell.ShowPane("WFMMPX");
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "MpxSpectrumDarkening"); }, 10000));
    EXPECT_FALSE(Shown(shell, "MpxSpectrumMessage"));
}

// A station whose programme service name and radio text hold control characters and 0xFF bytes,
// with some groups damaged on the air: the pane shows only what the decoder makes of them, printable
// text on one line each, and the program goes on.
TEST(SignalPanelsInTheProgram, GarbledRdsShowsOnlyTheDecodersPrintableTexts) {
    ShellHarness::Options options;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    veltrix::testing::RdsStation station;
    // The length is given because the bytes are data and not a plain C string: six unprintable
    // ones and "OK" fill the eight places of the name.
    station.ps = std::string("\x01\xff\x1b\x7f\n\rOK", 8);
    station.radioText = std::string("<b>\xff\xff</b>\x07\x1b[2J\r\nLINE\x00END", 23);
    // 300 groups of 104 bits at 1187.5 bits a second last about 26 s, so the damage covers the
    // whole 20 s recording.
    const auto recording = MakeStation(
        "Veltrix_IQ_20240601_130000_100000000HZ.wav", 20, station, [](veltrix::testing::RdsEncoder& rds) {
            // Every third group loses a burst of its third block,
            // every seventh a bit of its second.
            for (uint64_t g = 0; g < 300; ++g) {
                // The two patterns overlap where g is a multiple of 21, so groups 0, 21, 42 and so
                // on are damaged in both blocks. Block numbers count from 0, which makes 2 the
                // third block.
                if (g % 3 == 0) {
                    rds.FlipBurst(veltrix::testing::RdsEncoder::BlockStart(g, 2), 12);
                }
                if (g % 7 == 0) {
                    rds.FlipBit(veltrix::testing::RdsEncoder::BlockStart(g, 1) + 9);
                }
            }
        });
    IRadioDeviceController* path = PlayStation(shell, recording);
    ASSERT_NE(path, nullptr) << "the recording did not play";
    shell.ShowPane("RDS");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "RdsPsText"); }, kWaitMs));
    // The height is kept from before the text is awaited, for comparison at the end: a line break
    // that got through would make the box grow.
    const double lineHeight = shell.Required("RdsRadioTextABox").height();
    // Accepts blank to tilde, the printable ASCII range. An empty text passes too, so a field the
    // station does not fill causes no failure.
    const auto printable = [](const QString& text) {
        return std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
    };
    // "OK" and "LINE" come after the unprintable bytes, so seeing them proves that the decoder got
    // past those bytes and that the checks below look at received text.
    EXPECT_TRUE(ShellHarness::WaitFor(
        [&] {
            return shell.Text("RdsPsText").endsWith("OK") && shell.Text("RdsRadioTextA").contains("LINE");
        },
        20000))
        << "PS '" << shell.Text("RdsPsText").toStdString() << "' text A '"
        << shell.Text("RdsRadioTextA").toStdString() << "'";
    for (const char* name : {"RdsPsText", "RdsRadioTextA", "RdsRadioTextB", "RdsPtyText", "RdsPiText"}) {
        EXPECT_TRUE(printable(shell.Text(name))) << name << " '" << shell.Text(name).toStdString() << "'";
        // Printable characters alone do not rule out wrapping, so the number of lines is checked
        // separately.
        EXPECT_EQ(shell.Required(name).property("lineCount").toInt(), 1) << name;
    }
    EXPECT_EQ(shell.Required("RdsRadioTextABox").height(), lineHeight);
    ::testing::Test::RecordProperty("garbled_ps", shell.Text("RdsPsText").toStdString());
    ::testing::Test::RecordProperty("garbled_radio_text", shell.Text("RdsRadioTextA").toStdString());
    EXPECT_TRUE(path->Started());
}

}  // namespace signal_panels_shell_test
