// Cost per sample of each packet unpacker over one stream read (384 packets of 1024 bytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tolvan/src/quensa_apiService_tolvan_utilities.h"

namespace {

constexpr int kPackets = 384;

std::vector<uint8_t> RandomBlock() {
    std::vector<uint8_t> block(kPackets * tolvan_PacketBytes);
    // A fixed seed gives the same bytes in every run, so results can be compared. The packet
    // headers are random too, which leaves the sample number and gain without meaning.
    std::mt19937 rng(7);
    for (auto& b : block) {
        b = static_cast<uint8_t>(rng());
    }
    return block;
}

using IqUnpacker = void (*)(const uint8_t*, int16_t*, int16_t*, uint32_t*, uint32_t*, UsbPktInfoT*);

void BM_UnpackIq(benchmark::State& state, IqUnpacker unpack, int pairsPerPacket) {
    const std::vector<uint8_t> block = RandomBlock();
    // Room for 504 pairs per packet, the most a format may pass in. Formats with fewer pairs write
    // their packets back to back and leave the end unused.
    std::vector<int16_t> i(kPackets * 504), q(kPackets * 504);
    uint32_t sampNum = 0, gain = 0;
    UsbPktInfoT info{};
    for (auto _ : state) {
        for (int p = 0; p < kPackets; ++p) {
            unpack(block.data() + p * tolvan_PacketBytes, i.data() + p * pairsPerPacket,
                   q.data() + p * pairsPerPacket, &sampNum, &gain, &info);
        }
        benchmark::DoNotOptimize(i.data());
        benchmark::DoNotOptimize(q.data());
    }
    const double samples = static_cast<double>(kPackets) * pairsPerPacket;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
    // The count is for one iteration and the library multiplies it by the iterations: 193536
    // samples in 193.536 microseconds show as 1 ns.
    state.counters["time_per_sample"] = benchmark::Counter(
        samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Unpack14i(benchmark::State& state) {
    const std::vector<uint8_t> block = RandomBlock();
    std::vector<int16_t> i(kPackets * 504);
    uint32_t sampNum = 0, gain = 0;
    UsbPktInfoT info{};
    for (auto _ : state) {
        for (int p = 0; p < kPackets; ++p) {
            unpack14i(block.data() + p * tolvan_PacketBytes, i.data() + p * 504, &sampNum, &gain, &info);
        }
        benchmark::DoNotOptimize(i.data());
    }
    const double samples = static_cast<double>(kPackets) * 504;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
    state.counters["time_per_sample"] = benchmark::Counter(
        samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(BM_UnpackIq, unpack08, unpack08, tolvan_PairsPerPacket08);
BENCHMARK_CAPTURE(BM_UnpackIq, unpack10, unpack10, tolvan_PairsPerPacket10);
BENCHMARK_CAPTURE(BM_UnpackIq, unpack12, unpack12, tolvan_PairsPerPacket12);
BENCHMARK_CAPTURE(BM_UnpackIq, unpack14, unpack14, tolvan_PairsPerPacket14);
BENCHMARK(BM_Unpack14i);
