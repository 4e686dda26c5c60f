// RDS sensitivity: how often, and how soon, the programme service name of a stereo station with
// RDS (4 % injection) is decoded at a given carrier-to-noise ratio, the noise measured in a
// 200 kHz channel. The channel (250 kHz, the receiver's selection filter of +-96 kHz) goes through
// the discriminator and the RDS demodulator, block decoder and group decoder, in step on one
// thread, so no block is dropped and every run gives the same figures.
//
// Counters, over 12 noise seeds of 8 s each (every run has the same audio time):
//   decoded       fraction of the runs that showed the whole, right name within the run
//   first_ps_s    mean time to the whole name in the runs that got it
//   wrong_ps      complete names that differed from the one sent (all runs together)
//   wrong_groups  groups delivered that the station never sent (all runs together)
//   wrong_rt      RadioText updates holding a character the station never sent at that place
//   groups_s      groups decoded per second (the station sends 11.4)
//   ber           fraction of the demodulated bits that differ from the ones sent, after the
//                 first second (the bits lined up with the sent ones window by window, so that
//                 a slip of the clock costs only its window)
// The noise-only run counts every name, text, PI report and group that comes out of 12 runs of
// 30 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
constexpr double kNoiseSeconds = 30.0;
constexpr int kNormalTrials = 12;
constexpr double kAmplitude = 0.5;

// Seconds per run: VELTRIX_BENCH_SECONDS when set (the test suite's short run of every benchmark,
// which then makes one run only).
double Seconds(double normal) {
    const char* text = std::getenv("VELTRIX_BENCH_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : normal;
}

int Trials() {
    return std::getenv("VELTRIX_BENCH_SECONDS") != nullptr ? 1 : kNormalTrials;
}

struct Trial {
    bool decoded = false;
    double firstPsSeconds = 0.0;
    int wrongPs = 0;
    int anyPs = 0;
    int wrongRt = 0;
    int anyRt = 0;
    int anyPi = 0;
    size_t groups = 0;
    size_t wrongGroups = 0;
    double seconds = 0.0;
    size_t bitErrors = 0;
    size_t bitsCompared = 0;
};

// Counts the bits of got that differ from sent, window by window: each window of got is lined up
// with sent at the shift (near the previous window's) that gives the fewest differences.
void CountBitErrors(const std::vector<uint8_t>& got, const std::vector<uint8_t>& sent, size_t skip,
                    Trial& trial) {
    constexpr size_t kWindow = 208;
    constexpr int64_t kFirstReach = 24;
    constexpr int64_t kReach = 3;
    int64_t shift = 0;
    bool first = true;
    for (size_t w = skip; w + kWindow <= got.size(); w += kWindow) {
        size_t best = kWindow + 1;
        int64_t bestShift = shift;
        const int64_t reach = first ? kFirstReach : kReach;
        for (int64_t s = shift - reach; s <= shift + reach; ++s) {
            if (static_cast<int64_t>(w) + s < 0 ||
                w + kWindow + static_cast<size_t>(std::max<int64_t>(s, 0)) > sent.size()) {
                continue;
            }
            size_t errors = 0;
            for (size_t i = 0; i < kWindow; ++i) {
                errors += got[w + i] != sent[static_cast<size_t>(static_cast<int64_t>(w + i) + s)] ? 1 : 0;
            }
            if (errors < best) {
                best = errors;
                bestShift = s;
            }
        }
        if (best > kWindow) {
            break;
        }
        shift = bestShift;
        first = false;
        trial.bitErrors += best;
        trial.bitsCompared += kWindow;
    }
}

bool IsSentGroup(const std::vector<veltrix::testing::RdsEncoder::Group>& cycle, uint32_t a, uint32_t b,
                 uint32_t c, uint32_t d) {
    for (const auto& g : cycle) {
        if (g.blocks[0] == (a & 0xFFFF) && g.blocks[1] == (b & 0xFFFF) && g.blocks[2] == (c & 0xFFFF) &&
            g.blocks[3] == (d & 0xFFFF)) {
            return true;
        }
    }
    return false;
}

// A RadioText is wrong when a place holds a character other than the station's there; places
// not yet received are spaces.
bool IsWrongRt(const std::string& rt, const std::string& expected) {
    for (size_t i = 0; i < rt.size(); ++i) {
        const char sent = i < expected.size() ? expected[i] : ' ';
        if (rt[i] != ' ' && rt[i] != sent) {
            return true;
        }
    }
    return false;
}

Trial RunTrial(double cnrDb, uint64_t seed, bool withStation, double seconds) {
    using namespace veltrix::testing;
    SignalGenerator generator(kFs);
    veltrix::testing::RdsStation content;
    RdsEncoder encoder(content);
    const std::string expected = encoder.ExpectedPs();
    const std::string expectedRt = encoder.ExpectedRadioText();
    const auto cycle = encoder.DefaultCycle();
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
    std::vector<uint8_t> bits;
    demodulator.SetSoftBitFunction([&](bool bit, float level) {
        bits.push_back(bit ? 1 : 0);
        blocks.ExecuteSoftBit(bit, level);
    });
    blocks.SetGroupFunction([&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB) {
        ++trial.groups;
        trial.wrongGroups += IsSentGroup(cycle, a, b, c, d) ? 0 : 1;
        groups.ExecuteGroup(
            a, b, c, d, versionB, blocks.IsGroupReliable(),
            CoreRadioRdsGroupDecoder::GroupTime{blocks.GetGroupPeriod(), blocks.GetAlignment()});
    });
    groups.SetUpdateCallback([&](CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t,
                                 const std::string& ps, const std::string& rt, const std::string&, bool) {
        trial.anyPi += type == CoreRadioRdsGroupDecoder::RdsUpdateType::PiCode ? 1 : 0;
        if (type == CoreRadioRdsGroupDecoder::RdsUpdateType::RadioText) {
            trial.anyRt += rt.find_first_not_of(' ') != std::string::npos ? 1 : 0;
            trial.wrongRt += IsWrongRt(rt, expectedRt) ? 1 : 0;
            return;
        }
        if (type != CoreRadioRdsGroupDecoder::RdsUpdateType::Ps) {
            return;
        }
        trial.anyPs += ps.empty() ? 0 : 1;
        if (ps.size() < expected.size()) {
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
    trial.seconds = seconds;
    const int count = static_cast<int>(seconds * kFs / kBlock);
    for (int b = 0; b < count; ++b) {
        generator.Generate(iq.data(), iq.size());
        selection.Execute(iq.data(), kBlock);
        CoreRadioBuffer<complex_t> in{iq.data(), kBlock};
        CoreRadioBuffer<float> out{mpx.data(), kBlock};
        discriminator.Demodulate(in, out);
        now = (b + 1) * kBlock / kFs;
        demodulator.Process(mpx.data(), kBlock);
    }
    if (withStation) {
        RdsEncoder reference(content);
        CountBitErrors(bits, reference.NextBits(bits.size() + 64), static_cast<size_t>(RdsEncoder::kBitRate),
                       trial);
    }
    return trial;
}

void Report(benchmark::State& state, const std::vector<Trial>& trials, bool noiseOnly) {
    int decoded = 0;
    int wrong = 0;
    int anyPs = 0;
    int wrongRt = 0;
    int anyRt = 0;
    int anyPi = 0;
    double first = 0.0;
    double seconds = 0.0;
    size_t groups = 0;
    size_t wrongGroups = 0;
    size_t bitErrors = 0;
    size_t bitsCompared = 0;
    for (const Trial& t : trials) {
        bitErrors += t.bitErrors;
        bitsCompared += t.bitsCompared;
        decoded += t.decoded ? 1 : 0;
        first += t.decoded ? t.firstPsSeconds : 0.0;
        wrong += t.wrongPs;
        anyPs += t.anyPs;
        wrongRt += t.wrongRt;
        anyRt += t.anyRt;
        anyPi += t.anyPi;
        groups += t.groups;
        wrongGroups += t.wrongGroups;
        seconds += t.seconds;
    }
    state.counters["decoded"] = static_cast<double>(decoded) / static_cast<double>(trials.size());
    state.counters["first_ps_s"] = decoded > 0 ? first / decoded : 0.0;
    state.counters["wrong_ps"] = wrong;
    state.counters["wrong_groups"] = static_cast<double>(wrongGroups);
    state.counters["wrong_rt"] = wrongRt;
    state.counters["groups_s"] = seconds > 0.0 ? static_cast<double>(groups) / seconds : 0.0;
    if (!noiseOnly) {
        state.counters["ber"] =
            bitsCompared > 0 ? static_cast<double>(bitErrors) / static_cast<double>(bitsCompared) : 0.0;
    } else {
        state.counters["any_ps"] = anyPs;
        state.counters["any_rt"] = anyRt;
        state.counters["any_pi"] = anyPi;
        state.counters["groups"] = static_cast<double>(groups);
    }
}

// Argument: the CNR in tenths of a dB.
void BM_RdsPsAtCnr(benchmark::State& state) {
    const double cnr = static_cast<double>(state.range(0)) / 10.0;
    std::vector<Trial> trials;
    for (auto _ : state) {
        trials.clear();
        for (int t = 0; t < Trials(); ++t) {
            trials.push_back(RunTrial(cnr, 1000 + static_cast<uint64_t>(t), true, Seconds(kNormalSeconds)));
        }
    }
    Report(state, trials, false);
}

// Noise alone, loud (the carrier level of the runs above at 0 dB CNR): nothing may come out as a
// name or a text.
void BM_RdsNoiseOnly(benchmark::State& state) {
    std::vector<Trial> trials;
    for (auto _ : state) {
        trials.clear();
        for (int t = 0; t < Trials(); ++t) {
            trials.push_back(RunTrial(0.0, 2000 + static_cast<uint64_t>(t), false, Seconds(kNoiseSeconds)));
        }
    }
    Report(state, trials, true);
}

// What the RDS chain itself costs (demodulator, block decoder, group decoder; no channel work):
// one pass over 4 s of a station's multiplex at 20 dB CNR per iteration.
void BM_RdsChainCost(benchmark::State& state) {
    using namespace veltrix::testing;
    SignalGenerator generator(kFs);
    RdsStation content;
    RdsEncoder encoder(content);
    encoder.ConfigureMpx(kFs);
    WfmStereoStation& station = AddWfmStereo(generator, 0.0, kAmplitude, 1000.0, 3000.0, {}, 0.5);
    station.Multiplex().SetExtraMpx([&encoder](float* mpx, size_t n) { encoder.AddMpx(mpx, n); });
    generator.AddNoise(10.0 * std::log10(kAmplitude * kAmplitude) - 20.0 + 10.0 * std::log10(kFs / 200000.0),
                       9);
    CoreRadioFastConvolutionFilter selection;
    selection.DesignBandPass(kFs, 513, 96000.0, 0.5);
    CoreRadioFmDemodulator discriminator(0.5f);
    const int count = static_cast<int>(4.0 * kFs / kBlock);
    std::vector<float> mpx(static_cast<size_t>(count) * kBlock);
    std::vector<complex_t> iq(kBlock);
    for (int b = 0; b < count; ++b) {
        generator.Generate(iq.data(), iq.size());
        selection.Execute(iq.data(), kBlock);
        CoreRadioBuffer<complex_t> in{iq.data(), kBlock};
        CoreRadioBuffer<float> out{mpx.data() + static_cast<size_t>(b) * kBlock, kBlock};
        discriminator.Demodulate(in, out);
    }
    CoreRadioRdsDemodulator demodulator;
    CoreRadioRdsDecoder blocks;
    CoreRadioRdsGroupDecoder groups;
    demodulator.Configure(kFs);
    size_t delivered = 0;
    demodulator.SetSoftBitFunction([&](bool bit, float level) { blocks.ExecuteSoftBit(bit, level); });
    blocks.SetGroupFunction([&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB) {
        ++delivered;
        groups.ExecuteGroup(
            a, b, c, d, versionB, blocks.IsGroupReliable(),
            CoreRadioRdsGroupDecoder::GroupTime{blocks.GetGroupPeriod(), blocks.GetAlignment()});
    });
    for (auto _ : state) {
        for (int b = 0; b < count; ++b) {
            demodulator.Process(mpx.data() + static_cast<size_t>(b) * kBlock, kBlock);
        }
    }
    state.counters["groups"] = static_cast<double>(delivered);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mpx.size()));
}

BENCHMARK(BM_RdsChainCost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RdsPsAtCnr)->DenseRange(60, 160, 10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RdsNoiseOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
