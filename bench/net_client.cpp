// The protocol client's receive path fed from memory: deframe, decipher, dispatch and convert,
// in random read sizes, for one second of stream per iteration. Each iteration's time is the CPU
// cost of one stream second; stream_s_per_s is its inverse.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include <zstd.h>

#include <cmath>

#include "codec/CoreRadioAudioOpusDecoder.h"
#include "codec/CoreRadioAudioOpusEncoder.h"
#include "netserver-client/client/NetworkServerClient.h"
#include "netserver-client/netsource/CoreRadioNetworkChannelIqReceiver.h"
#include "netserver-client/netsource/CoreRadioZstdDecompressor.h"
#include "netserver-client/protocol/NetworkServerHelloKeys.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "netserver-client/protocol/NetworkServerPayload.h"

namespace {

struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> reads;
};

// One second of traffic: `receivers` streams (id 1..n; 0 means full IQ without an id) of
// `rate` complex samples per second each, in frames of `samplesPerFrame`. Framed under the key
// a client holds before its first Hello, which the deframer then uses.
Stream MakeStream(unsigned type, unsigned receivers, double rate, size_t samplesPerFrame) {
    const std::vector<uint32_t> key(kNetworkServerHelloKey.begin(), kNetworkServerHelloKey.end());
    const bool withId = type != 203;
    std::mt19937 rng(7);
    Stream stream;
    std::vector<uint8_t> payload((withId ? 4 : 0) + samplesPerFrame * 4);
    for (uint8_t& b : payload) {
        b = static_cast<uint8_t>(rng());
    }
    std::vector<uint8_t> frame(payload.size() + 32);
    const size_t framesPerReceiver = static_cast<size_t>(rate / static_cast<double>(samplesPerFrame));
    for (size_t f = 0; f < framesPerReceiver; ++f) {
        for (unsigned r = 0; r < (withId ? receivers : 1); ++r) {
            if (withId) {
                NetworkServerPayload::PutU32(payload.data(), r + 1);
            }
            const size_t size =
                NetworkServerMessage::WriteFrame(static_cast<uint8_t>(type), payload.data(), payload.size(),
                                                 frame.data(), frame.size(), key, kNetworkServerHelloMask);
            stream.bytes.insert(stream.bytes.end(), frame.begin(),
                                frame.begin() + static_cast<std::ptrdiff_t>(size));
        }
    }
    // Socket reads of random sizes, up to the transport's 64 KiB.
    for (size_t offset = 0; offset < stream.bytes.size();) {
        const size_t read = std::min<size_t>(1 + rng() % (64 * 1024), stream.bytes.size() - offset);
        stream.reads.push_back(read);
        offset += read;
    }
    return stream;
}

void Feed(benchmark::State& state, const Stream& stream) {
    NetworkServerClient client("127.0.0.1", 9);
    double sum = 0.0;
    client.SetSamplesCallback([&sum](const complex_t* s, uint32_t n) { sum += n > 0 ? s[n - 1].re : 0.0f; });
    client.SetRemoteChannelIqCallback(
        [&sum](uint32_t, const complex_t* s, uint32_t n) { sum += n > 0 ? s[n - 1].re : 0.0f; });
    for (auto _ : state) {
        size_t offset = 0;
        for (size_t read : stream.reads) {
            client.ClientDataReceived(stream.bytes.data() + offset, read);
            offset += read;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.bytes.size()));
    state.counters["stream_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FullIq10MsPerSecond(benchmark::State& state) {
    static const Stream stream = MakeStream(203, 0, 10e6, 200'000);  // 800 KB frames
    Feed(state, stream);
}
BENCHMARK(BM_FullIq10MsPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChannelIq8Receivers250kPerSecond(benchmark::State& state) {
    static const Stream stream = MakeStream(216, 8, 250e3, 4096);
    Feed(state, stream);
}
BENCHMARK(BM_ChannelIq8Receivers250kPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 20 ms Opus packet of a 1 kHz stereo tone (48 kHz, 32 kbit/s VBR) decoded per iteration.
void BM_OpusDecodePer20MsPacket(benchmark::State& state) {
    constexpr uint32_t kFrames = 960;
    std::vector<float> tone(2 * kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) {
        tone[2 * i] = tone[2 * i + 1] =
            0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    }
    CoreRadioAudioOpusEncoder encoder;
    encoder.Configure(48000.0, 32000, 2, true);
    std::vector<uint8_t> packet(4000);
    const int length =
        encoder.Encode(tone.data(), kFrames, packet.data(), static_cast<uint32_t>(packet.size()));
    CoreRadioAudioOpusDecoder decoder;
    decoder.Configure(48000.0, 2);
    std::vector<float> audio(2 * kFrames);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            decoder.Decode(packet.data(), static_cast<uint32_t>(std::max(length, 0)), audio.data(), kFrames));
    }
}
BENCHMARK(BM_OpusDecodePer20MsPacket)->Unit(benchmark::kMicrosecond);

// One zstd-compressed main-display line (level 22, as servers send them) per iteration.
void BM_ZstdDisplayLine(benchmark::State& state) {
    const size_t width = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> line(width);
    std::mt19937 rng(3);
    for (size_t i = 0; i < width; ++i) {
        line[i] = static_cast<uint8_t>(80 + static_cast<int>(rng() % 24) + (i % 200 == 0 ? 100 : 0));
    }
    std::vector<uint8_t> frame(ZSTD_compressBound(width));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), line.data(), line.size(), 22));
    CoreRadioZstdDecompressor decompressor(65536);
    for (auto _ : state) {
        benchmark::DoNotOptimize(decompressor.Decompress(frame.data(), frame.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * width));
}
BENCHMARK(BM_ZstdDisplayLine)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMicrosecond);

// One zstd-compressed channel-IQ block (level 12, 16-bit pairs) decompressed and converted to
// complex floats per iteration: 50 ms of an AM channel (31,250 S/s) and of a WFM channel (250 kS/s).
void BM_ZstdChannelBlock(benchmark::State& state) {
    struct NoSink final : ICoreRadioReceiverAudioSink {
        void OnAudioReady(audioinput_t, float*, uint32_t) override {}
    } sink;
    const size_t samples = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> block(4 * samples);
    std::mt19937 rng(5);
    for (size_t i = 0; i < samples; ++i) {
        const auto re = static_cast<int16_t>(8000.0 * std::cos(0.01 * static_cast<double>(i)) + rng() % 64);
        const auto im = static_cast<int16_t>(8000.0 * std::sin(0.01 * static_cast<double>(i)) + rng() % 64);
        block[4 * i] = static_cast<uint8_t>(re & 0xff);
        block[4 * i + 1] = static_cast<uint8_t>((re >> 8) & 0xff);
        block[4 * i + 2] = static_cast<uint8_t>(im & 0xff);
        block[4 * i + 3] = static_cast<uint8_t>((im >> 8) & 0xff);
    }
    std::vector<uint8_t> frame(ZSTD_compressBound(block.size()));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), block.data(), block.size(), 12));
    // Not started: the block is decompressed and converted, then turned away at the input.
    CoreRadioNetworkChannelIqReceiver receiver(sink, 1, 1);
    for (auto _ : state) {
        receiver.OnCompressedChannelIqReady(frame.data(), static_cast<uint32_t>(frame.size()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
}
BENCHMARK(BM_ZstdChannelBlock)->Arg(1568)->Arg(12504)->Unit(benchmark::kMicrosecond);

}  // namespace
