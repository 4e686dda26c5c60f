// Filter primitives: ns per sample of the FIR filter, the decimators, the second-order sections,
// the fast-convolution filter, the notches and the oscillator; and the vector kernels beside
// their scalar references (range(1) = 1: the fast form).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/CoreRadioComplexMultiply.h"
#include "dsp/CoreRadioComplexNco.h"
#include "dsp/CoreRadioDotProduct.h"
#include "dsp/CoreRadioFastAtan2.h"
#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFilterDesign.h"
#include "dsp/CoreRadioFirDecim.h"
#include "dsp/CoreRadioFirDecimatorReal.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "dsp/CoreRadioFmDemodulator.h"
#include "dsp/CoreRadioNotchFilterBank.h"
#include "dsp/CoreRadioRealInputFastConvolutionFilter.h"
#include "dsp/CoreRadioSecondOrderSection.h"
#include "receiver/CoreRadioFirDecimatorComplex.h"

namespace {

// Measures signal-processing primitives on blocks of seeded noise and reports the time per sample.
// Each benchmark configures its object and allocates its arrays before the loop, so that only the
// processing calls are timed, and ends by passing PerSample the number of samples one iteration
// consumed. The dot product is the exception and counts outputs. Where an input block must be
// restored between iterations, the copy is made with the timer paused. The last three benchmarks
// choose between a fast and a scalar form by an argument, on identical data.
constexpr size_t kBlock = 4096;

// The seed is fixed, so every call restarts the same sequence: runs are repeatable, and two calls
// with the same length return equal vectors.
std::vector<float> Noise(size_t n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) {
        x = dist(rng);
    }
    return v;
}

std::vector<complex_t> ComplexNoise(size_t n) {
    // Draws two floats per sample and pairs neighbours: sample i takes values 2i and 2i + 1 as re
    // and im.
    const std::vector<float> v = Noise(2 * n);
    std::vector<complex_t> c(n);
    for (size_t i = 0; i < n; ++i) {
        c[i] = {v[2 * i], v[2 * i + 1]};
    }
    return c;
}

// Reports the time per input sample (shown with its SI prefix, e.g. 2.5n = 2.5 ns).
void PerSample(benchmark::State& state, size_t samplesPerIteration) {
    state.SetItemsProcessed(state.iterations() * samplesPerIteration);
    // kIsRate divides the count by the elapsed time and kInvert turns the result over into time
    // per sample. For example, 1000 iterations of 4096 samples in 10.24 ms give 10.24 ms /
    // 4,096,000 = 2.5 ns.
    state.counters["time/sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * samplesPerIteration),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FirFilterReal(benchmark::State& state) {
    const uint32_t taps = static_cast<uint32_t>(state.range(0));
    CoreRadioFirFilterReal fir;
    fir.DesignBandPass(300, 3000, taps, 12000);
    const std::vector<float> source = Noise(kBlock);
    std::vector<float> block = source;
    // The buffer refers to the vector's storage by pointer and length, so block must outlive it
    // and must not be resized while it is in use.
    CoreRadioBuffer<float> b{block.data(), block.size()};
    for (auto _ : state) {
        fir.Execute(b);
        benchmark::DoNotOptimize(block.data());
    }
    PerSample(state, kBlock);
}

void BM_FirDecimatorReal(benchmark::State& state) {
    const uint32_t stages = static_cast<uint32_t>(state.range(0));
    CoreRadioFirDecimatorReal decimator;
    decimator.Configure(stages, 250000);
    const std::vector<float> source = Noise(kBlock);
    std::vector<float> block(kBlock);
    for (auto _ : state) {
        state.PauseTiming();
        // Restores the input so that every iteration decimates the same samples, whatever Execute
        // leaves in the block. The timer is paused to keep this copy out of the result; block
        // already has the right size, so the copy needs no new storage.
        block = source;
        state.ResumeTiming();
        // Made anew in each iteration, so Execute always starts from the full 4096 samples.
        CoreRadioBuffer<float> b{block.data(), block.size()};
        benchmark::DoNotOptimize(decimator.Execute(b));
    }
    // Counts input samples, so the figures for different stage counts compare directly although
    // the stages shorten the output.
    PerSample(state, kBlock);
}

void BM_FirDecimComplex(benchmark::State& state) {
    const uint32_t taps = static_cast<uint32_t>(state.range(0));
    std::vector<float> h;
    CoreRadioFilterDesign::LowPass(h, taps, 0.24, 1.0);
    CoreRadioFirDecim<complex_t> stage;
    // The coefficients must exist first: LowPass fills h, and the stage takes them from there.
    stage.SetCoefficients(h);
    const std::vector<complex_t> source = ComplexNoise(kBlock);
    std::vector<complex_t> block(kBlock);
    for (auto _ : state) {
        state.PauseTiming();
        // Execute is given only this one array, so the block is refilled from source, outside the
        // timing, before each pass.
        block = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(stage.Execute(block.data(), block.size()));
    }
    PerSample(state, kBlock);
}

// The receiver's own half-band stage (171 taps) on complex samples, per input sample.
void BM_HalfBandComplex(benchmark::State& state) {
    CoreRadioFirDecimatorComplex stage;
    stage.ConfigureHalfBand(500000.0, 1);
    const std::vector<complex_t> source = ComplexNoise(kBlock);
    // A half-band stage gives one output for two inputs, so 4096 samples need room for 2048.
    std::vector<complex_t> out(kBlock / 2);
    for (auto _ : state) {
        // The source is const and the output goes to its own array, so no refill and no timer
        // pause are needed here, unlike in the two decimator benchmarks above.
        benchmark::DoNotOptimize(stage.Execute(source.data(), source.size(), out.data()));
    }
    PerSample(state, kBlock);
}

void BM_SecondOrderSection(benchmark::State& state) {
    CoreRadioSecondOrderSection s;
    s.DesignBandPass(250000, 19000, 40);
    std::vector<float> block = Noise(kBlock);
    for (auto _ : state) {
        s.Execute(block.data(), block.size());
        benchmark::DoNotOptimize(block.data());
    }
    PerSample(state, kBlock);
}

void BM_FastConvolution(benchmark::State& state) {
    const uint32_t taps = static_cast<uint32_t>(state.range(0));
    CoreRadioFastConvolutionFilter filter;
    filter.DesignBandPass(250000, taps, 30000, 30000.5);
    std::vector<complex_t> block = ComplexNoise(kBlock);
    for (auto _ : state) {
        filter.Execute(block.data(), block.size());
        benchmark::DoNotOptimize(block.data());
    }
    PerSample(state, kBlock);
}

// The same band-pass on a real input (the analytic filters of the FM multiplex).
void BM_FastConvolutionRealInput(benchmark::State& state) {
    const uint32_t taps = static_cast<uint32_t>(state.range(0));
    CoreRadioRealInputFastConvolutionFilter filter;
    // Same design arguments and tap counts as in BM_FastConvolution, so the two results show the
    // difference between real and complex input.
    filter.DesignBandPass(250000, taps, 30000, 30000.5);
    std::vector<float> in = Noise(kBlock);
    // Real input gives complex output, so the result needs its own array.
    std::vector<complex_t> out(kBlock);
    for (auto _ : state) {
        filter.Execute(in.data(), out.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    PerSample(state, kBlock);
}

void BM_Notches(benchmark::State& state) {
    const int notches = static_cast<int>(state.range(0));
    CoreRadioNotchFilterBank bank;
    bank.SetSampleRate(48000);
    for (int i = 0; i < notches; ++i) {
        uint32_t id = 0;
        // Spreads the notches 1000 apart: an argument of 4 passes 1000, 2000, 3000 and 4000. The
        // id is dropped because no notch is changed or removed later.
        bank.AddNotch(id, 500, 1000 * (i + 1));
    }
    std::vector<complex_t> block = ComplexNoise(kBlock);
    for (auto _ : state) {
        bank.Process(block.data(), static_cast<uint32_t>(block.size()));
        benchmark::DoNotOptimize(block.data());
    }
    PerSample(state, kBlock);
}

void BM_OscillatorShift(benchmark::State& state) {
    CoreRadioComplexNco nco;
    nco.Configure(250000, 12345);
    std::vector<complex_t> block = ComplexNoise(kBlock);
    for (auto _ : state) {
        // Source and destination are the same array, so the shift runs in place.
        nco.ExecuteNco(block.data(), block.data(), static_cast<unsigned>(block.size()));
        benchmark::DoNotOptimize(block.data());
    }
    PerSample(state, kBlock);
}

// The down-converter's pattern: 768 new samples a transform (2 MS/s, 8192 points, decimation by
// 8) turned straight into output blocks of 2500 samples (10 ms), so that the run that fills a
// block is cut in two at an arbitrary length.
void BM_OscillatorShiftInRuns(benchmark::State& state) {
    constexpr uint32_t kRun = 768;
    constexpr uint32_t kOutputLength = 2500;
    CoreRadioComplexNco nco;
    nco.Configure(250000, 12345);
    std::vector<complex_t> transform = ComplexNoise(kRun);
    std::vector<complex_t> output(kOutputLength);
    // Kept across iterations, so the cut falls at a different point of the transform from one
    // output block to the next.
    uint32_t fill = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kRun;) {
            // Takes what is left of the transform or of the output block, whichever is shorter.
            // After three transforms fill is 2304, so the fourth is cut into 196 samples, which
            // complete the block, and 572 that start the next.
            const uint32_t run = std::min(kRun - i, kOutputLength - fill);
            nco.ExecuteNco(transform.data() + i, output.data() + fill, run);
            i += run;
            // The wrap to 0 at 2500 keeps fill below kOutputLength. Without it the next run would
            // have length 0 and the inner loop would never end.
            fill = (fill + run) % kOutputLength;
        }
        benchmark::DoNotOptimize(output.data());
    }
    // One iteration consumes a single transform of 768 samples, not a kBlock.
    PerSample(state, kRun);
}

void BM_OscillatorValues(benchmark::State& state) {
    CoreRadioComplexNco nco;
    nco.Configure(48000, 1000);
    std::vector<complex_t> block(kBlock);
    for (auto _ : state) {
        nco.StepNco(block.data(), static_cast<unsigned>(block.size()));
        benchmark::DoNotOptimize(block.data());
    }
    PerSample(state, kBlock);
}

void BM_FmDiscriminator(benchmark::State& state) {
    CoreRadioFmDemodulator fm(0.5f);
    std::vector<complex_t> in = ComplexNoise(kBlock);
    std::vector<float> out(kBlock);
    CoreRadioBuffer<complex_t> ib{in.data(), in.size()};
    CoreRadioBuffer<float> ob{out.data(), out.size()};
    for (auto _ : state) {
        fm.Demodulate(ib, ob);
        benchmark::DoNotOptimize(out.data());
    }
    PerSample(state, kBlock);
}

// One complex output of an n-tap filter (a decimator's dot product), per output.
void BM_DotProductComplex(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const std::vector<float> taps = Noise(2 * n);
    // One sample more than the taps need, so that n samples remain after the start is moved on by
    // one.
    const std::vector<complex_t> x = ComplexNoise(n + 1);
    const bool fast = state.range(1) != 0;
    for (auto _ : state) {
        // Off by one sample, as a filter line mostly is.
        complex_t y = fast ? CoreRadioDotProduct::Complex(taps.data(), x.data() + 1, n)
                           : CoreRadioDotProduct::ComplexScalar(taps.data(), x.data() + 1, n);
        benchmark::DoNotOptimize(y);
    }
    // One iteration makes one output whatever n is, so the rate counts outputs and not taps or
    // input samples.
    state.SetItemsProcessed(state.iterations());
}

void BM_ComplexMultiplyAccumulate(benchmark::State& state) {
    const std::vector<complex_t> x = ComplexNoise(kBlock);
    const std::vector<complex_t> h = ComplexNoise(kBlock);
    // Starts at zero and is never cleared, so the sums carry over from one iteration to the next.
    std::vector<complex_t> acc(kBlock);
    const bool fast = state.range(0) != 0;
    for (auto _ : state) {
        // Tested once per block of 4096 samples, so the branch hardly weighs on the time per
        // sample.
        if (fast) {
            CoreRadioComplexMultiply::MultiplyAccumulate(x.data(), h.data(), acc.data(), kBlock);
        } else {
            CoreRadioComplexMultiply::MultiplyAccumulateScalar(x.data(), h.data(), acc.data(), kBlock);
        }
        benchmark::DoNotOptimize(acc.data());
    }
    PerSample(state, kBlock);
}

void BM_Atan2(benchmark::State& state) {
    const std::vector<complex_t> x = ComplexNoise(kBlock);
    std::vector<float> out(kBlock);
    const bool fast = state.range(0) != 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kBlock; ++i) {
            // The imaginary part comes first, as std::atan2 takes y before x; the result is the
            // sample's phase in radians.
            out[i] = fast ? CoreRadioFastAtan2(x[i].im, x[i].re) : std::atan2(x[i].im, x[i].re);
        }
        benchmark::DoNotOptimize(out.data());
    }
    PerSample(state, kBlock);
}

}  // namespace

BENCHMARK(BM_FirFilterReal)->Arg(63)->Arg(101)->Arg(201);
BENCHMARK(BM_FirDecimatorReal)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_FirDecimComplex)->Arg(23)->Arg(63)->Arg(301);
BENCHMARK(BM_HalfBandComplex);
BENCHMARK(BM_SecondOrderSection);
BENCHMARK(BM_FastConvolution)->Arg(513)->Arg(2049);
BENCHMARK(BM_FastConvolutionRealInput)->Arg(513)->Arg(2049);
BENCHMARK(BM_Notches)->Arg(1)->Arg(4);
BENCHMARK(BM_OscillatorShift);
BENCHMARK(BM_OscillatorShiftInRuns);
BENCHMARK(BM_OscillatorValues);
BENCHMARK(BM_FmDiscriminator);
// Runs all four pairs: 23 and 301 taps, each with the scalar form (0) and the fast form (1).
BENCHMARK(BM_DotProductComplex)->ArgsProduct({{23, 301}, {0, 1}});
// Here and for BM_Atan2 the form is range(0), as there is no size argument: 0 is scalar, 1 is
// fast.
BENCHMARK(BM_ComplexMultiplyAccumulate)->Arg(0)->Arg(1);
BENCHMARK(BM_Atan2)->Arg(0)->Arg(1);
