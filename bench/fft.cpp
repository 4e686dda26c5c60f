// FFT transforms per size: planned buffers in place and out of place, and raw arrays.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "fft/CoreRadioFft.h"

namespace {

// Times CoreRadioFft out of place, in place, on raw pointers and for plan creation alone. The
// three transform benchmarks take buffers from the FFT object, fill them with noise, create the
// plan, time only the execution and hand the buffers back to the same object. Fill seeds its
// generator with n, so a given size gets the same samples on each run.
void Fill(ICoreRadioFftBuffer* b, uint32_t n) {
    std::mt19937 rng(n);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (uint32_t i = 0; i < n; ++i) {
        b->GetData()[i] = {dist(rng), dist(rng)};
    }
}

void BM_FftOutOfPlace(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    CoreRadioFft fft;
    ICoreRadioFftBuffer* in = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInput, n);
    ICoreRadioFftBuffer* out = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferOutput, n);
    Fill(in, n);
    if (!fft.CreatePlan(n, in, out, ICoreRadioFft::FftDirectionForward)) {
        // No return is needed here: after SkipWithError the loop below runs zero iterations, and
        // control still reaches the DestroyBuffer calls.
        state.SkipWithError("plan refused");
    }
    for (auto _ : state) {
        fft.ExecutePlan();
        benchmark::DoNotOptimize(out->GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
    fft.DestroyBuffer(in);
    fft.DestroyBuffer(out);
}

void BM_FftInPlace(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    CoreRadioFft fft;
    ICoreRadioFftBuffer* buf = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    Fill(buf, n);
    // One buffer serves as both input and output, so it is also destroyed just once.
    if (!fft.CreatePlan(n, buf, buf, ICoreRadioFft::FftDirectionInverse)) {
        state.SkipWithError("plan refused");
    }
    for (auto _ : state) {
        fft.ExecutePlan();
        benchmark::DoNotOptimize(buf->GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
    fft.DestroyBuffer(buf);
}

void BM_FftRawArrays(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    CoreRadioFft fft;
    ICoreRadioFftBuffer* in = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInput, n);
    ICoreRadioFftBuffer* out = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferOutput, n);
    Fill(in, n);
    if (!fft.CreatePlan(n, nullptr, nullptr, ICoreRadioFft::FftDirectionForward)) {
        state.SkipWithError("plan refused");
    }
    for (auto _ : state) {
        // The plan was created without buffers, so each call names its arrays, by the address of
        // the first sample's re.
        fft.Execute(&in->GetData()->re, &out->GetData()->re);
        benchmark::DoNotOptimize(out->GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
    fft.DestroyBuffer(in);
    fft.DestroyBuffer(out);
}

void BM_FftPlan(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        // Built inside the loop, so the time includes constructing and destroying the FFT object.
        CoreRadioFft fft;
        benchmark::DoNotOptimize(fft.CreatePlan(n, nullptr, nullptr, ICoreRadioFft::FftDirectionForward));
    }
}

}  // namespace

// Doubling from 2^8 to 2^17 gives ten sizes; the in-place run steps by 4 and gives five.
BENCHMARK(BM_FftOutOfPlace)->RangeMultiplier(2)->Range(256, 1 << 17);
BENCHMARK(BM_FftInPlace)->RangeMultiplier(4)->Range(256, 1 << 16);
BENCHMARK(BM_FftRawArrays)->Arg(1024)->Arg(4096)->Arg(65536);
BENCHMARK(BM_FftPlan)->Arg(1024)->Arg(65536);
