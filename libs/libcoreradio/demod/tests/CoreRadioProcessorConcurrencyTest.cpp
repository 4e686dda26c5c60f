// Settings changed from a control thread while the worker runs Execute: every change is picked up
// at a block boundary, and no value, however odd, lets a non-finite sample into the audio.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "demod/CoreRadioAmProcessor.h"
#include "demod/CoreRadioNfmProcessor.h"
#include "demod/CoreRadioSamProcessor.h"
#include "demod/CoreRadioSsbProcessor.h"
#include "demod/CoreRadioWfmProcessor.h"
#include "demod/tests/DemodTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/WfmStereoGenerator.h"

using namespace veltrix::testing;

namespace {

// Stress tests that let one thread push sample blocks through a processor while another keeps
// calling its setters. A test sets its processor up first, then hands RunWhileChanging a block
// function and a list of setter calls. The AM, NFM, SAM and SSB tests share HammerMono; WFM has
// its own block function, since it yields two channels and changes its rate midway. Blocks with
// bad samples are counted on the worker and judged only after it has been joined. Which setter
// meets which block is up to the scheduler, so the checks must hold for every interleaving.
constexpr unsigned int kMaxU = std::numeric_limits<unsigned int>::max();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Runs `blocks` calls of work(block index) on a worker thread while the calling thread applies
// the actions in turn, round and round, until the worker is done. Returns the number of actions
// applied.
size_t RunWhileChanging(int blocks, const std::function<void(int)>& work,
                        const std::vector<std::function<void()>>& actions) {
    // Shared by both threads, hence atomic: the worker sets it after its last block and the
    // calling thread polls it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int b = 0; b < blocks; ++b) {
            work(b);
        }
        done.store(true);
    });
    size_t applied = 0;
    while (!done.load()) {
        // The list must not be empty, because its size is the divisor. With 17 actions, the call
        // at applied = 17 takes index 0 again, so settings left by the end of one round are the
        // starting point of the next.
        actions[applied % actions.size()]();
        ++applied;
    }
    // After the join the worker's writes are visible here, which lets callers keep their block
    // counters as plain variables. It also ends every use of the locals that the work function
    // captured by reference.
    worker.join();
    return applied;
}

// Runs one mono processor through selection filter, demodulator and audio filter on the worker, in
// that order. The configure step comes before the thread starts, so the first block already has a
// valid rate.
template <typename Processor>
void HammerMono(Processor& p, const std::function<void(Processor&)>& configure,
                const std::vector<std::function<void()>>& actions) {
    constexpr double kAudioFs = 48000.0;
    SignalGenerator gen(kAudioFs);
    gen.AddAm(300.0, 0.5, 1000.0, 0.5);
    gen.AddNfm(-2000.0, 0.2, 700.0, 2500.0);
    gen.AddNoise(-50.0);
    const std::vector<complex_t> signal = gen.GenerateComplexT(48000);
    CoreRadioFastConvolutionFilter selection;
    // A failed ASSERT returns from this helper only, not from the calling test, and needs the
    // helper to return void.
    ASSERT_TRUE(demodtest::DesignSelectionFilter(selection, kAudioFs, -4000.0, 4000.0));
    configure(p);
    size_t bad = 0;
    const uint32_t n = 2400;
    const size_t applied = RunWhileChanging(
        60,
        [&](int b) {
            // The 48000 samples make 20 blocks of 2400, so 60 blocks play the signal three times:
            // b = 59 takes block 19, samples 45600 to 47999. Each block is a fresh copy because
            // the selection filter changes it in place.
            std::vector<complex_t> iq(signal.begin() + (b % 20) * n, signal.begin() + (b % 20 + 1) * n);
            std::vector<float> audio(n);
            CoreRadioBuffer<complex_t> block{iq.data(), n};
            CoreRadioBuffer<float> out{audio.data(), n};
            p.ExecuteSelectionFilter(selection, block);
            p.Execute(block, out, 0.0f);
            p.ExecuteAudioFilter(out);
            // A closed squelch cannot hide a fault here: muting multiplies the audio by 1e-15, and
            // NaN or infinity stays non-finite under that.
            if (!demodtest::AllFinite(audio)) {
                ++bad;
            }
        },
        actions);
    EXPECT_EQ(bad, 0u) << "blocks with non-finite audio";
    // Zero would mean that the worker finished before a single setter ran, and the run would show
    // nothing about concurrent changes.
    EXPECT_GT(applied, 0u);
}

TEST(ProcessorConcurrency, AmSettingsWhileRunning) {
    CoreRadioAmProcessor p;
    // Neighbouring entries matter as pairs: bandwidth 0 followed by low cut kMaxU asks for a band
    // whose lower edge lies above its upper one. The rates NaN and 0.0 are ignored by the
    // processor, so it stays at 48000 Hz.
    HammerMono<CoreRadioAmProcessor>(
        p, [](CoreRadioAmProcessor& q) { q.Configure(48000.0); },
        {[&] { p.SetBandwidth(0); }, [&] { p.SetLowCutFrequency(kMaxU); }, [&] { p.SetBandwidth(kMaxU); },
         [&] { p.SetLowCutFrequency(0); }, [&] { p.SetAudioFilterTaps(0); },
         [&] { p.SetAudioFilterTaps(1000); }, [&] { p.SetLowCutFrequency(4000); },
         [&] { p.SetBandwidth(8000); }, [&] { p.SetSquelchThreshold(kNaN); },
         [&] { p.SetSquelchThreshold(-kInf); }, [&] { p.SetSquelchEnable(true); },
         [&] { p.SetSquelchThreshold(kInf); }, [&] { p.SetSquelchEnable(false); },
         [&] { p.SetAudioFilterTaps(201); }, [&] { p.Configure(std::nan("")); }, [&] { p.Configure(0.0); },
         [&] { p.SetLowCutFrequency(50); }});
}

TEST(ProcessorConcurrency, NfmSettingsWhileRunning) {
    CoreRadioNfmProcessor p;
    // The edges are pushed to both extremes before 8000 and 200 ask for a usable band again. The
    // rate -1.0 is ignored, like the other unusable rates.
    HammerMono<CoreRadioNfmProcessor>(
        p, [](CoreRadioNfmProcessor& q) { q.Configure(48000.0); },
        {[&] { p.SetBandwidth(0); }, [&] { p.SetLowFrequency(kMaxU); }, [&] { p.SetBandwidth(kMaxU); },
         [&] { p.SetLowFrequency(0); }, [&] { p.SetLowFrequency(4000); }, [&] { p.SetBandwidth(8000); },
         [&] { p.SetSquelchThreshold(kNaN); }, [&] { p.SetSquelchEnable(true); },
         [&] { p.SetSquelchThreshold(-kInf); }, [&] { p.SetSquelchEnable(false); },
         [&] { p.Configure(-1.0); }, [&] { p.SetLowFrequency(200); }});
}

TEST(ProcessorConcurrency, SamSettingsWhileRunning) {
    CoreRadioSamProcessor p;
    // Atomic, so the callback may count from whichever thread it is called on.
    std::atomic<int> nonFiniteReports{0};
    p.SetOffsetCallback([&](float hz) { nonFiniteReports += std::isfinite(hz) ? 0 : 1; });
    HammerMono<CoreRadioSamProcessor>(
        p, [](CoreRadioSamProcessor& q) { q.Configure(48000.0); },
        {[&] { p.SetBandwidth(0); }, [&] { p.SetLowCutFrequency(kMaxU); },
         [&] { p.SetReportOffsetEnable(true); }, [&] { p.SetAudioFilterTaps(kMaxU); },
         [&] { p.SetLowCutFrequency(0); }, [&] { p.SetReportOffsetEnable(false); },
         [&] { p.SetSquelchThreshold(kNaN); }, [&] { p.SetSquelchEnable(true); },
         [&] { p.SetBandwidth(8000); }, [&] { p.SetReportOffsetEnable(true); },
         [&] { p.SetSquelchEnable(false); }, [&] { p.SetLowCutFrequency(50); },
         [&] { p.SetAudioFilterTaps(201); }, [&] { p.Configure(std::nan("")); }});
    EXPECT_EQ(nonFiniteReports.load(), 0);
}

TEST(ProcessorConcurrency, SsbSettingsWhileRunning) {
    CoreRadioSsbProcessor p;
    // Starting in CW makes the shift matter from the first block. The oscillator runs at minus the
    // shift, and the smallest int has no int negative: 2147483648 is one above the largest. The
    // last CW entries return to an ordinary band, 600 +- 250 Hz, or 350 to 850 Hz.
    HammerMono<CoreRadioSsbProcessor>(
        p, [](CoreRadioSsbProcessor& q) { q.Configure(48000.0, CoreRadioSsbProcessor::ModeCw); },
        {[&] { p.SetCwShiftFrequency(std::numeric_limits<int>::min()); }, [&] { p.SetBandwidth(0); },
         [&] { p.SetMode(CoreRadioSsbProcessor::ModeUsb); },
         [&] { p.SetCwShiftFrequency(std::numeric_limits<int>::max()); },
         [&] { p.SetLowCutFrequency(kMaxU); },
         [&] { p.SetMode(static_cast<CoreRadioSsbProcessor::Mode>(17)); },
         [&] { p.SetMode(CoreRadioSsbProcessor::ModeCw); }, [&] { p.SetBandwidth(kMaxU); },
         [&] { p.SetCwShiftFrequency(0); }, [&] { p.SetMode(CoreRadioSsbProcessor::ModeLsb); },
         [&] { p.SetLowCutFrequency(0); }, [&] { p.SetCwShiftFrequency(-700); },
         [&] { p.SetSquelchThreshold(kNaN); }, [&] { p.SetSquelchEnable(true); },
         [&] { p.SetMode(CoreRadioSsbProcessor::ModeCw); }, [&] { p.SetBandwidth(500); },
         [&] { p.SetCwShiftFrequency(600); }, [&] { p.SetSquelchEnable(false); }});
}

// WFM: control threads change the audio band, de-emphasis and stereo/RDS switches and post
// resets while the worker decodes (and now and then reconfigures, as the receiver does on its
// own thread).
TEST(ProcessorConcurrency, WfmSettingsAndResetsWhileRunning) {
    constexpr double kWfmFs = 250000.0;
    CoreRadioWfmProcessor p;
    // Fatal on failure, because an unconfigured processor returns 0 samples per block and the
    // finite check would have nothing to look at.
    ASSERT_TRUE(p.Configure(kWfmFs));
    SignalGenerator gen(kWfmFs);
    AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, {}, 0.5);
    gen.AddNoise(-40.0);
    const uint32_t n = demodtest::BlockLength(kWfmFs);
    const std::vector<complex_t> signal = gen.GenerateComplexT(size_t{n} * 8);
    std::atomic<size_t> mpxSamples{0};
    p.SetMultiplexTap([&](CoreRadioBuffer<float>& block) { mpxSamples += block.length; });
    size_t bad = 0;
    size_t stereoBlocks = 0;
    // From the second round on, low cut 15000 meets a high cut of 15000 and is kept 1 Hz below it,
    // at 14999. De-emphasis values are microseconds, so -3 taken literally at 62500 Hz would give
    // a pole of 1 - exp(5.33), and the filter state would grow about 207-fold per sample.
    const size_t applied = RunWhileChanging(
        40,
        [&](int b) {
            // Blocks 20 to 29 run at 192000 Hz, with audio at 48000 instead of 62500 Hz. The
            // signal is still the one made for 250000 Hz, which is enough for a check on finite
            // values.
            if (b == 20) {
                p.Configure(192000.0);
            } else if (b == 30) {
                p.Configure(kWfmFs);
            }
            std::vector<complex_t> iq(signal.begin() + (b % 8) * n, signal.begin() + (b % 8 + 1) * n);
            std::vector<float> left(n), right(n);
            CoreRadioBuffer<complex_t> block{iq.data(), n};
            CoreRadioBuffer<float> l{left.data(), n}, r{right.data(), n};
            bool stereo = false;
            const uint32_t m = p.Execute(block, l, r, stereo);
            stereoBlocks += stereo ? 1 : 0;
            // Only the first m samples are output, about n / 4 at both rates. The right channel
            // counts only in stereo, as mono blocks leave it unwritten.
            if (!demodtest::AllFinite(std::span<const float>(left.data(), m)) ||
                (stereo && !demodtest::AllFinite(std::span<const float>(right.data(), m)))) {
                ++bad;
            }
        },
        {[&] { p.SetLowCutFrequency(15000); }, [&] { p.SetHighCutFrequency(15000); }, [&] { p.Reset(); },
         [&] { p.SetEnableStereo(false); },
         [&] { p.SetDeemphasisMode(CoreRadioWfmDemphasisFilter::TimeConstant75us); },
         [&] { p.SetLowCutFrequency(kMaxU); }, [&] { p.SetRdsDecodingEnable(true); },
         [&] { p.SetHighCutFrequency(0); }, [&] { p.SetEnableStereo(true); },
         [&] { p.SetDeemphasisMode(static_cast<CoreRadioWfmDemphasisFilter::TimeConstant>(-3)); },
         [&] { p.SetBandwidth(kMaxU); }, [&] { p.ResetRds(); }, [&] { p.SetIsRbdsStandard(true); },
         [&] { p.SetDeemphasisMode(CoreRadioWfmDemphasisFilter::TimeConstantDisabled); },
         [&] { p.SetRdsDecodingEnable(false); }, [&] { p.SetLowCutFrequency(30); },
         [&] { p.SetHighCutFrequency(15000); },
         [&] { p.SetDeemphasisMode(CoreRadioWfmDemphasisFilter::TimeConstant50us); },
         [&] { p.SetIsRbdsStandard(false); }});
    EXPECT_EQ(bad, 0u) << "blocks with non-finite audio";
    EXPECT_GT(applied, 0u);
    // The tap gets the multiplex before decimation, so all n samples of each of the 40 blocks must
    // arrive, whatever resets or rate changes fall in between.
    EXPECT_EQ(mpxSamples.load(), size_t{n} * 40);
}

}  // namespace
