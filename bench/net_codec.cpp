// Frame codec throughput: reading (deframe + decipher) and writing (frame + encipher).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "netserver-client/protocol/CoreRadioCryptoXTea.h"
#include "netserver-client/protocol/NetworkServerDeframer.h"
#include "netserver-client/protocol/NetworkServerMessage.h"

namespace {

// Measures both directions of the frame codec. For reading, Stream builds a buffer of identical
// frames with WriteFrame before timing starts, and each iteration hands that whole buffer to the
// same deframer. For writing, the timed loop calls WriteFrame alone, over one reused output
// buffer. Both directions share kKey and kMask, which must match for the deframer to read what
// Stream wrote.
const std::vector<uint32_t> kKey = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
constexpr uint32_t kMask = 0x5A5AA5A5;

std::vector<uint8_t> Stream(uint8_t type, size_t payload, size_t frames) {
    std::vector<uint8_t> body(payload, 0x42);
    std::vector<uint8_t> frame(payload + 32);
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < frames; ++i) {
        const size_t size = NetworkServerMessage::WriteFrame(type, body.data(), body.size(), frame.data(),
                                                             frame.size(), kKey, kMask);
        // WriteFrame's result is the frame's length; the buffer has 32 bytes of room beyond the
        // payload, and whatever the frame leaves unused must not enter the stream.
        stream.insert(stream.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(size));
    }
    return stream;
}

// Arguments: frame type, payload bytes. Reads 8 MB of frames per iteration.
void BM_DeframeAndDecipher(benchmark::State& state) {
    const auto type = static_cast<uint8_t>(state.range(0));
    const auto payload = static_cast<size_t>(state.range(1));
    // The quotient is cut and one added, so the payloads total more than 8 MiB: 1024 bytes give
    // 8193 frames, 800'000 give 11. A payload of 0 would divide by zero.
    const std::vector<uint8_t> stream = Stream(type, payload, (8u << 20) / payload + 1);
    NetworkServerDeframer deframer;
    deframer.setCipherKey(kKey);
    deframer.setHeaderMask(kMask);
    size_t frames = 0;
    deframer.setFrameCallback([&frames](unsigned, unsigned, unsigned char*) { ++frames; });
    for (auto _ : state) {
        benchmark::DoNotOptimize(deframer.processBuffer(stream.data(), stream.size()));
    }
    benchmark::DoNotOptimize(frames);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DeframeAndDecipher)->Args({40, 1024})->Args({203, 800'000})->Unit(benchmark::kMillisecond);

// Arguments: frame type, payload bytes. One frame written and enciphered per iteration.
void BM_WriteAndEncipher(benchmark::State& state) {
    const auto type = static_cast<uint8_t>(state.range(0));
    const auto payload = static_cast<size_t>(state.range(1));
    std::vector<uint8_t> body(payload, 0x42);
    std::vector<uint8_t> frame(payload + 32);
    for (auto _ : state) {
        benchmark::DoNotOptimize(NetworkServerMessage::WriteFrame(type, body.data(), body.size(),
                                                                  frame.data(), frame.size(), kKey, kMask));
    }
    // Counts payload bytes only, whereas the read benchmark counts whole frames, framing included.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload));
}
BENCHMARK(BM_WriteAndEncipher)->Args({40, 16})->Args({40, 1008})->Args({203, 800'000});

}  // namespace
