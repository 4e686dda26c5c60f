// RDS sensitivity: how often, and how soon, the programme service name of a stereo station with
// RDS (4 % injection) is decoded at a given carrier-to-noise ratio, the noise measured in a
// 200 kHz channel. The channel (250 kHz, the receiver's selection filter of +-96 kHz) goes through
// the discriminator and the RDS demodulator, block decoder and group decoder, in step on one
// thread, so no block is dropped and every run gives the same figures.
//
// Counters, over 8 noise seeds of 8 s each:
//   decoded      fraction of the runs that showed the whole, right name
//   first_ps_s   mean time to the whole name in the runs that got it
//   wrong_ps     complete names that differed from the one sent (all runs together)
//   groups_s     groups decoded per second (the station sends 11.4)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFmDemodulator.h"
#include "rds/CoreRadioRdsDecoder.h"
#include "rds/CoreRadioRdsDemodulator.h"
#include "rds/CoreRadioRdsGroupDecoder.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/WfmStereoGenerator.h"

namespace {

constexpr double kFs = 250000.0;
constexpr uint32_t kBlock = 12504;  // 50 ms, as the RDS processor hands them over
constexpr double kNormalSeconds = 8.0;
constexpr int kNormalTrials = 8;
constexpr double kAmplitude = 0.5;

// Seconds per run: VELTRIX_BENCH_SECONDS when set (the test suite's short run of every benchmark,
// which then makes one run only).
double Seconds() {
    const char* text = std::getenv("VELTRIX_BENCH_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : kNormalSeconds;
}

int Trials() {
    return std::getenv("VELTRIX_BENCH_SECONDS") != nullptr ? 1 : kNormalTrials;
}

struct Trial {
    bool decoded = false;
    double firstPsSeconds = 0.0;
    int wrongPs = 0;
    size_t groups = 0;
};

Trial RunTrial(double cnrDb, uint64_t seed, bool withStation) {
    using namespace veltrix::testing;
    SignalGenerator generator(kFs);
    veltrix::testing::RdsStation content;
    RdsEncoder encoder(content);
    const std::string expected = encoder.ExpectedPs();
    encoder.ConfigureMpx(kFs);
    if (withStation) {
        WfmStereoStation& station = AddWfmStereo(generator, 0.0, kAmplitude, 1000.0, 3000.0, {}, 0.5);
        station.Multiplex().SetExtraMpx([&encoder](float* mpx, size_t n) { encoder.AddMpx(mpx, n); });
    }
    // Noise over the whole 250 kHz such that 200 kHz of it hold carrier / 10^(cnr/10).
    const double noiseDb =
        10.0 * std::log10(kAmplitude * kAmplitude) - cnrDb + 10.0 * std::log10(kFs / 200000.0);
    generator.AddNoise(noiseDb, seed);

    CoreRadioFastConvolutionFilter selection;
    selection.DesignBandPass(kFs, 513, 96000.0, 0.5);
    CoreRadioFmDemodulator discriminator(0.5f);
    CoreRadioRdsDemodulator demodulator;
    CoreRadioRdsDecoder blocks;
    CoreRadioRdsGroupDecoder groups;
    demodulator.Configure(kFs);
    Trial trial;
    double now = 0.0;
    demodulator.SetBitFunction([&](bool bit) { blocks.ExecuteBit(bit); });
    blocks.SetGroupFunction([&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB) {
        ++trial.groups;
        groups.ExecuteGroup(a, b, c, d, versionB);
    });
    groups.SetUpdateCallback([&](CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t,
                                 const std::string& ps, const std::string&, const std::string&, bool) {
        if (type != CoreRadioRdsGroupDecoder::RdsUpdateType::Ps || ps.size() < expected.size()) {
            return;
        }
        if (ps == expected) {
            if (!trial.decoded) {
                trial.decoded = true;
                trial.firstPsSeconds = now;
            }
        } else {
            ++trial.wrongPs;
        }
    });
    std::vector<complex_t> iq(kBlock);
    std::vector<float> mpx(kBlock);
    const int count = static_cast<int>(Seconds() * kFs / kBlock);
    for (int b = 0; b < count; ++b) {
        generator.Generate(iq.data(), iq.size());
        selection.Execute(iq.data(), kBlock);
        CoreRadioBuffer<complex_t> in{iq.data(), kBlock};
        CoreRadioBuffer<float> out{mpx.data(), kBlock};
        discriminator.Demodulate(in, out);
        now = (b + 1) * kBlock / kFs;
        demodulator.Process(mpx.data(), kBlock);
    }
    return trial;
}

void Report(benchmark::State& state, const std::vector<Trial>& trials) {
    int decoded = 0;
    int wrong = 0;
    double first = 0.0;
    size_t groups = 0;
    for (const Trial& t : trials) {
        decoded += t.decoded ? 1 : 0;
        first += t.decoded ? t.firstPsSeconds : 0.0;
        wrong += t.wrongPs;
        groups += t.groups;
    }
    state.counters["decoded"] = static_cast<double>(decoded) / static_cast<double>(trials.size());
    state.counters["first_ps_s"] = decoded > 0 ? first / decoded : 0.0;
    state.counters["wrong_ps"] = wrong;
    state.counters["groups_s"] =
        static_cast<double>(groups) / (Seconds() * static_cast<double>(trials.size()));
}

// Argument: the CNR in tenths of a dB.
void BM_RdsPsAtCnr(benchmark::State& state) {
    const double cnr = static_cast<double>(state.range(0)) / 10.0;
    std::vector<Trial> trials;
    for (auto _ : state) {
        trials.clear();
        for (int t = 0; t < Trials(); ++t) {
            trials.push_back(RunTrial(cnr, 1000 + static_cast<uint64_t>(t), true));
        }
    }
    Report(state, trials);
}

// Noise alone, loud (the carrier level of the runs above at 0 dB CNR): nothing may come out as a
// name.
void BM_RdsNoiseOnly(benchmark::State& state) {
    std::vector<Trial> trials;
    for (auto _ : state) {
        trials.clear();
        for (int t = 0; t < Trials(); ++t) {
            trials.push_back(RunTrial(0.0, 2000 + static_cast<uint64_t>(t), false));
        }
    }
    Report(state, trials);
}

BENCHMARK(BM_RdsPsAtCnr)->DenseRange(80, 160, 10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RdsNoiseOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
