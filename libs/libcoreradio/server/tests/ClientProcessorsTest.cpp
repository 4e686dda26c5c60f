/*
 * Checks the per-client stream processors for audio, display and raw IQ, the IQ pipeline and the
 * sample conversion they rest on, by posting known signals and examining the bytes that come out.
 * The three processors deliver from a worker to a RecordingSink, which copies each block under its
 * mutex, and the tests wait on its block count before they look at anything. Blocks are never
 * cleared, so counts and indices run on through a whole test, over a Stop and a second Start too.
 * The pipeline and the conversion functions are called directly and need no sink.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "codec/CoreRadioAudioOpusDecoder.h"
#include "server/ClientAudioProcessor.h"
#include "server/ClientDisplayProcessor.h"
#include "server/ClientIqPipeline.h"
#include "server/ClientRawIqProcessor.h"
#include "server/ClientSampleConversion.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"

namespace {

using namespace std::chrono_literals;
// Bounds each wait on the sink, so that a worker which delivers nothing fails the test instead of
// hanging it.
constexpr auto kTimeout = 30s;

// The session's side: keeps every block; can hold the worker up inside a delivery.
class RecordingSink : public IClientStreamSink {
public:
    struct Block {
        uint32_t receiverId;
        std::vector<uint8_t> data;
        bool compressed;
    };

    void EncodedAudioReady(uint32_t id, const uint8_t* data, uint32_t length, bool compressed) override {
        Add(id, data, length, compressed);
    }
    void MainDisplayReady(uint32_t id, const uint8_t* data, uint32_t length, bool compressed) override {
        Add(id, data, length, compressed);
    }
    void RawIqReady(uint32_t id, const uint8_t* data, uint32_t length, bool compressed) override {
        Add(id, data, length, compressed);
    }

    // The count is the total since the sink was made, not the number of new blocks. False means
    // the time ran out first.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, kTimeout, [&] { return _blocks.size() >= count; });
    }
    // Returns a copy taken under the lock, so the caller can go through it while the worker goes
    // on adding.
    std::vector<Block> Blocks() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _blocks;
    }
    void Hold(bool hold) {
        std::lock_guard<std::mutex> lock(_mutex);
        _held = hold;
        _changed.notify_all();
    }
    // Returns true once a delivery is stopped inside Add. Hold(true) alone is not enough for that:
    // a block must also be posted, or this runs into the timeout.
    bool WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, kTimeout, [&] { return _holding; });
    }

private:
    // All three stream callbacks end here, on the thread that delivers. With a hold set, it
    // reports itself through _holding and sleeps until the hold is lifted; the wait releases the
    // mutex, so the test can still call Hold and Blocks. The bytes are copied only after the hold,
    // so the caller's buffer has to stay valid until this returns.
    void Add(uint32_t id, const uint8_t* data, uint32_t length, bool compressed) {
        std::unique_lock<std::mutex> lock(_mutex);
        _holding = _held;
        _changed.notify_all();
        _changed.wait(lock, [&] { return !_held; });
        _holding = false;
        _blocks.push_back({id, std::vector<uint8_t>(data, data + length), compressed});
        _changed.notify_all();
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Block> _blocks;
    // _held is what the test asks for; _holding tells that a delivery is really stopped because of
    // it.
    bool _held = false;
    bool _holding = false;
};

int16_t Le16(const std::vector<uint8_t>& data, size_t index) {
    return static_cast<int16_t>(data[2 * index] | (data[2 * index + 1] << 8));
}

std::vector<float> Stereo(const std::vector<float>& mono) {
    std::vector<float> out;
    for (float v : mono) {
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

TEST(ClientSampleConversion, SaturatesInsteadOfWrappingAndKeepsInRangeValues) {
    struct Case {
        float x;
        float scale;
        int16_t expected16;
    };
    // Values are cut toward zero, not rounded: 0.25 x 32767.5 = 8191.875 gives 8191, and the
    // negative gives -8191 where rounding down would give -8192. Beyond the range they stop at the
    // limits, and NaN becomes 0.
    const Case cases[] = {{0.5f, 32768.0f, 16384},   {-0.5f, 32768.0f, -16384}, {1.0f, 32768.0f, 32767},
                          {-1.0f, 32768.0f, -32768}, {1.5f, 32767.5f, 32767},   {-1.5f, 32767.5f, -32768},
                          {1.0f, 32767.5f, 32767},   {0.25f, 32767.5f, 8191},   {-0.25f, 32767.5f, -8191},
                          {1e30f, 32768.0f, 32767},  {NAN, 32768.0f, 0},        {0.99998f, 32768.0f, 32767}};
    for (const Case& c : cases) {
        EXPECT_EQ(SaturateToInt16(c.x, c.scale), c.expected16) << c.x << " x " << c.scale;
        uint8_t bytes[2];
        ConvertToLe16(&c.x, bytes, 1, c.scale);
        EXPECT_EQ(int16_t(bytes[0] | (bytes[1] << 8)), c.expected16);
    }
    // 0.5 x 255 = 127.5 is cut to 127 and still fits; 1.0 x 255 = 255 does not and is held at 127.
    EXPECT_EQ(SaturateToInt8(0.5f, 255.0f), 127);
    EXPECT_EQ(SaturateToInt8(-0.5f, 255.0f), -127);
    EXPECT_EQ(SaturateToInt8(1.0f, 255.0f), 127);
    EXPECT_EQ(SaturateToInt8(-1.0f, 255.0f), -128);
    // In range, saturation changes nothing against plain truncation.
    for (int i = -1000; i <= 1000; ++i) {
        // The factor 0.999 keeps the largest product near 32734.7, inside the 16-bit range, so the
        // plain cast it is compared with is well defined.
        const float x = float(i) / 1000.0f * 0.999f;
        EXPECT_EQ(SaturateToInt16(x, 32767.5f), int16_t(std::trunc(x * 32767.5f)));
    }
}

TEST(ClientAudioProcessor, ToneBecomesOpusPacketsThatDecodeToTheTone) {
    RecordingSink sink;
    ClientAudioProcessor processor(sink, 3, 7);
    processor.Start();
    const float gain = processor.GetGain();
    std::vector<float> tone(96000);
    for (size_t n = 0; n < tone.size(); ++n) {
        // Dividing by the gain cancels the one the processor applies, so the encoder gets a tone
        // with a peak of 0.5.
        tone[n] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(n) / 48000.0)) / gain;
    }
    const std::vector<float> stereo = Stereo(tone);
    // Two seconds of audio go in as 200 posts of 480 frames; a packet takes 960 frames, so 100
    // packets are due.
    for (size_t frame = 0; frame < tone.size(); frame += 480) {
        processor.PostAudio(stereo.data() + 2 * frame, 480);
        // Every eighth post waits for all but the newest packet. At frame 3360, for example, 3840
        // frames are posted, which makes four packets, and the wait is for 3360 / 960 = 3. The
        // result is ignored because this only sets the pace; the assertion after the loop does the
        // checking.
        if ((frame / 480) % 8 == 7) {
            sink.WaitFor(frame / 960);  // keep within the pool, as a real-time receiver does
        }
    }
    ASSERT_TRUE(sink.WaitFor(100));
    processor.Stop();

    CoreRadioAudioOpusDecoder decoder;
    ASSERT_TRUE(decoder.Configure(48000.0, 2));
    std::vector<float> decoded;
    // 5760 frames are 120 ms at 48 kHz, the longest Opus packet, so any packet fits. The buffer is
    // reused, hence only the frames just decoded are appended below.
    std::vector<float> frame(2 * 5760);
    for (const auto& block : sink.Blocks()) {
        EXPECT_EQ(block.receiverId, 7u);
        EXPECT_TRUE(block.compressed);
        const uint32_t frames =
            decoder.Decode(block.data.data(), uint32_t(block.data.size()), frame.data(), 5760);
        decoded.insert(decoded.end(), frame.begin(), frame.begin() + 2 * frames);
    }
    const auto left = veltrix::testing::Deinterleave(decoded, 2, 0);
    // The codec's start-up would count as noise in the measurement, so the first 0.2 s are left
    // out.
    const auto settled = veltrix::testing::SkipSeconds(left, 48000.0, 0.2);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, 48000.0, 100.0, 20000.0), 1000.0, 1.0);
    veltrix::testing::ToneSnrOptions options;
    options.bandLowHz = 100.0;
    options.bandHighHz = 20000.0;
    const auto report = veltrix::testing::ToneSnr(settled, 48000.0, options);
    EXPECT_GE(report.snrDb, 25.0);
    std::printf("opus tone: %.3f Hz, SNR %.1f dB\n", report.frequencyHz, report.snrDb);
}

// A tone only on the left (1 kHz) and another only on the right (3 kHz), over faint noise as a
// stereo station's audio has it: at the mono rate Opus lost the right tone (9 dB down in noise as
// loud as itself). Stereo goes at the stereo rate, and both sides arrive whole; mono audio goes
// back to the mono rate after a second of it.
TEST(ClientAudioProcessor, StereoAudioKeepsBothSidesWholeAndMonoKeepsTheMonoRate) {
    RecordingSink sink;
    ClientAudioProcessor processor(sink, 3, 7);
    processor.Start();
    EXPECT_EQ(processor.GetEncoderBitrate(), ClientAudioProcessor::kMonoBitrate);
    const float gain = processor.GetGain();
    const size_t frames = 3 * 48000;
    // The fixed seed gives the same noise on every run.
    std::mt19937 rng(4);
    std::normal_distribution<double> noise(0.0, 0.001);
    std::vector<float> stereo(2 * frames);
    for (size_t n = 0; n < frames; ++n) {
        stereo[2 * n] = float(0.23 * std::sin(2.0 * M_PI * 1000.0 * double(n) / 48000.0) + noise(rng)) / gain;
        stereo[2 * n + 1] =
            float(0.23 * std::sin(2.0 * M_PI * 3000.0 * double(n) / 48000.0) + noise(rng)) / gain;
    }
    for (size_t frame = 0; frame < frames; frame += 480) {
        processor.PostAudio(stereo.data() + 2 * frame, 480);
        if ((frame / 480) % 8 == 7) {
            sink.WaitFor(frame / 960);  // keep within the pool, as a real-time receiver does
        }
    }
    ASSERT_TRUE(sink.WaitFor(frames / 960));
    EXPECT_EQ(processor.GetEncoderBitrate(), ClientAudioProcessor::kStereoBitrate);

    CoreRadioAudioOpusDecoder decoder;
    ASSERT_TRUE(decoder.Configure(48000.0, 2));
    std::vector<float> decoded;
    std::vector<float> pcm(2 * 5760);
    for (const auto& block : sink.Blocks()) {
        const uint32_t n = decoder.Decode(block.data.data(), uint32_t(block.data.size()), pcm.data(), 5760);
        decoded.insert(decoded.end(), pcm.begin(), pcm.begin() + 2 * n);
    }
    const auto left = veltrix::testing::Deinterleave(decoded, 2, 0);
    const auto right = veltrix::testing::Deinterleave(decoded, 2, 1);
    const auto l = veltrix::testing::SkipSeconds(left, 48000.0, 0.5);
    const auto r = veltrix::testing::SkipSeconds(right, 48000.0, 0.5);
    const double leftOwn = veltrix::testing::ToneLevelDb(l, 48000.0, 1000.0);
    const double rightOwn = veltrix::testing::ToneLevelDb(r, 48000.0, 3000.0);
    // Both tones went in at the same level, so they must come out within 1 dB of each other. The
    // next two checks compare each tone with its leakage into the other channel, which must be at
    // least 20 dB weaker.
    EXPECT_NEAR(rightOwn, leftOwn, 1.0);
    EXPECT_GE(leftOwn - veltrix::testing::ToneLevelDb(r, 48000.0, 1000.0), 20.0);
    EXPECT_GE(rightOwn - veltrix::testing::ToneLevelDb(l, 48000.0, 3000.0), 20.0);
    EXPECT_LT(veltrix::testing::SineFitResidualDb(l, 48000.0, 1000.0), -20.0);
    EXPECT_LT(veltrix::testing::SineFitResidualDb(r, 48000.0, 3000.0), -20.0);

    // A second of mono (both channels alike) and the rate is back.
    const size_t before = sink.Blocks().size();
    // Copying the left channel to both sides makes them identical, noise included; independent
    // noise on each side would still be a stereo difference.
    const std::vector<float> mono = Stereo(veltrix::testing::Deinterleave(stereo, 2, 0));
    // 60 packets of 960 frames are 1.2 s, a little more than the second of mono after which the
    // rate drops. The waits add the earlier block count because the sink still holds the stereo
    // packets.
    for (size_t frame = 0; frame < 60 * 960; frame += 480) {
        processor.PostAudio(mono.data() + 2 * frame, 480);
        if ((frame / 480) % 8 == 7) {
            sink.WaitFor(before + frame / 960);
        }
    }
    ASSERT_TRUE(sink.WaitFor(before + 60));
    EXPECT_EQ(processor.GetEncoderBitrate(), ClientAudioProcessor::kMonoBitrate);
    processor.Stop();
}

TEST(ClientAudioProcessor, ThousandFramesMakeOnePacketAndTheRestWaits) {
    RecordingSink sink;
    ClientAudioProcessor processor(sink, 1, 1);
    processor.Start();
    const std::vector<float> frames(2 * 1000, 0.0f);
    processor.PostAudio(frames.data(), 1000);
    ASSERT_TRUE(sink.WaitFor(1));
    processor.PostAudio(frames.data(), 920);  // 40 waiting + 920 = the second packet
    ASSERT_TRUE(sink.WaitFor(2));
    // 1000 + 920 = 1920 frames are exactly two packets, so nothing is left over for a third.
    EXPECT_EQ(sink.Blocks().size(), 2u);
}

TEST(ClientAudioProcessor, GainFollowsThePercentTable) {
    // The gain grows by an equal factor per percent: the points fit 10^(3.5 + 0.035 x percent), so
    // 25 gives 10^4.375 = 23713.74. Above 100 it stays at the value for 100.
    const std::pair<uint32_t, float> table[] = {{0, 3162.28f}, {25, 23713.74f}, {100, 1e7f}, {250, 1e7f}};
    for (const auto& [percent, gain] : table) {
        EXPECT_NEAR(ClientAudioProcessor::GainForPercent(percent), gain, gain * 1e-5f) << percent;
    }
    RecordingSink sink;
    ClientAudioProcessor processor(sink, 1, 1);
    // Read before any gain is set: a new processor starts at the 25 percent value.
    EXPECT_NEAR(processor.GetGain(), 23713.74f, 0.5f);
    processor.SetAudioGainPercent(250);
    EXPECT_EQ(processor.GetGain(), ClientAudioProcessor::GainForPercent(100));
}

TEST(ClientAudioProcessor, PcmSaturatesLoudAudio) {
    RecordingSink sink;
    ClientAudioProcessor processor(sink, 1, 9);
    processor.SetAudioCompressionEnable(false);
    processor.Start();
    const float gain = processor.GetGain();
    const float levels[] = {1.0f, 1.5f, -1.5f, 0.25f};
    std::vector<float> samples;
    for (int n = 0; n < 960; ++n) {
        samples.push_back(levels[n % 4] / gain);
        samples.push_back(-levels[n % 4] / gain);
    }
    processor.PostAudio(samples.data(), 960);
    ASSERT_TRUE(sink.WaitFor(1));
    const auto block = sink.Blocks()[0];
    EXPECT_FALSE(block.compressed);
    // 960 frames of two 16-bit channels, 4 bytes a frame, make 3840 bytes.
    ASSERT_EQ(block.data.size(), 960u * 4);
    const int16_t expected[] = {32767, 32767, -32768, 8191};
    for (int n = 0; n < 8; ++n) {
        EXPECT_NEAR(Le16(block.data, 2 * n), expected[n % 4], 1) << n;
        // The right channel carries the negated levels, so the limits swap sides: -1.5 on the left
        // is 1.5 here and stops at 32767. The tolerance of 1 allows for the rounding of dividing
        // by the gain and multiplying by it again.
        EXPECT_NEAR(Le16(block.data, 2 * n + 1), n % 4 == 2 ? 32767 : n % 4 == 3 ? -8191 : -32768, 1) << n;
    }
}

TEST(ClientAudioProcessor, HeldUpWorkerDropsAndNeverBlocksTheProducer) {
    RecordingSink sink;
    ClientAudioProcessor processor(sink, 1, 1);
    processor.SetAudioCompressionEnable(false);
    processor.Start();
    const std::vector<float> block(2 * 960, 0.0f);
    // The hold has to be set before the first post, or the worker could deliver that block and
    // never stop.
    sink.Hold(true);
    processor.PostAudio(block.data(), 960);
    ASSERT_TRUE(sink.WaitUntilHeld());
    for (int i = 0; i < 100; ++i) {
        processor.PostAudio(block.data(), 960);  // returns at once with the worker held up
    }
    sink.Hold(false);
    // The held block (already given back) and a full pool of ten get through; the rest was dropped.
    ASSERT_TRUE(sink.WaitFor(1 + ClientFifoProcessor::kPoolCount));
    // Posting resumes once the worker has given the buffers back.
    const std::vector<float> marker(2 * 960, 1.0f / processor.GetGain());
    // After the gain the marker is close to full scale while the earlier blocks are silence, so a
    // loud last block proves that this post was taken and not dropped.
    processor.PostAudio(marker.data(), 960);
    ASSERT_TRUE(sink.WaitFor(2 + ClientFifoProcessor::kPoolCount));
    const auto blocks = sink.Blocks();
    ASSERT_EQ(blocks.size(), 2 + ClientFifoProcessor::kPoolCount);
    EXPECT_GT(Le16(blocks.back().data, 0), 30000);
    processor.Stop();
    const size_t after = sink.Blocks().size();
    processor.PostAudio(block.data(), 960);  // after Stop: ignored (no worker to deliver it)
    EXPECT_EQ(sink.Blocks().size(), after);
}

// Decompresses a frame with the zstd command-line tool.
std::vector<uint8_t> ZstdCliDecompress(const std::vector<uint8_t>& frame) {
    veltrix::testing::TempDir dir;
    const std::string in = (dir.Path() / "line.zst").string();
    const std::string out = (dir.Path() / "line").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    // A failed run, for instance with no zstd tool installed, gives an empty result, which then
    // fails the comparison with the expected line.
    if (std::system(("zstd -q -d -f '" + in + "' -o '" + out + "'").c_str()) != 0) {
        return {};
    }
    std::ifstream file(out, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST(ClientDisplayProcessor, CompressedLinesDecodeToTheLineAndOverlongLinesAreDropped) {
    RecordingSink sink;
    ClientDisplayProcessor processor(sink, 4, 2);
    processor.Start();
    std::vector<uint8_t> line(8193);
    for (size_t i = 0; i < line.size(); ++i) {
        // The i / 100 term shifts the pattern by one every 100 bytes, so it does not simply repeat
        // every 256 bytes and a misplaced stretch would show.
        line[i] = uint8_t((i * 7 + i / 100) & 0xFF);
    }
    processor.PostDisplay(line.data(), 8193);  // one byte too long: dropped
    processor.PostDisplay(line.data(), 8192);
    processor.PostDisplay(line.data(), 1024);
    ASSERT_TRUE(sink.WaitFor(2));
    const auto blocks = sink.Blocks();
    // Had the 8193-byte line been let through, there would be a third block, or the first would
    // not decode to 8192 bytes.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].compressed);
    EXPECT_EQ(ZstdCliDecompress(blocks[0].data), std::vector<uint8_t>(line.begin(), line.begin() + 8192));
    EXPECT_EQ(ZstdCliDecompress(blocks[1].data), std::vector<uint8_t>(line.begin(), line.begin() + 1024));

    processor.SetUseCompression(false);
    processor.PostDisplay(line.data(), 300);
    ASSERT_TRUE(sink.WaitFor(3));
    EXPECT_FALSE(sink.Blocks()[2].compressed);
    EXPECT_EQ(sink.Blocks()[2].data, std::vector<uint8_t>(line.begin(), line.begin() + 300));

    processor.Stop();
    for (int i = 0; i < 12; ++i) {
        processor.PostDisplay(line.data(), 64);  // queued while the pool lasts
    }
    // With the worker stopped nothing takes lines off the queue, so it fills until the pool is
    // empty and the remaining posts are dropped. The audio processor differs: it ignores posts
    // after Stop.
    EXPECT_EQ(processor.GetQueuedCount(), ClientDisplayProcessor::kPoolCount);
}

TEST(ClientRawIqProcessor, WideChannelsGoRawAndNarrowOnesCompressedWhenSmaller) {
    RecordingSink sink;
    ClientRawIqProcessor processor(sink, 5, 3);
    processor.Configure(48000.0);
    EXPECT_EQ(processor.GetBlockLength(), 968u);
    processor.Start();
    std::vector<complex_t> samples(968 * 2, complex_t{1.0f, 1.5f});
    samples[1] = complex_t{-1.5f, 0.5f};
    processor.PostRawIq(samples.data(), uint32_t(samples.size()));
    ASSERT_TRUE(sink.WaitFor(2));
    for (const auto& block : sink.Blocks()) {
        // These samples are nearly all alike and would compress well, so the block goes out raw
        // because of the channel's rate and not because compression failed to shrink it.
        EXPECT_FALSE(block.compressed);
        // 968 samples of two 16-bit values are 3872 bytes.
        EXPECT_EQ(block.data.size(), 3872u);
        EXPECT_EQ(block.receiverId, 3u);
    }
    const auto first = sink.Blocks()[0].data;
    EXPECT_EQ(Le16(first, 0), 32767);
    EXPECT_EQ(Le16(first, 1), 32767);
    EXPECT_EQ(Le16(first, 2), -32768);
    // 0.5 x 32767.5 = 16383.75 is cut to 16383; a scale of 32768, as the IQ pipeline uses, would
    // give 16384.
    EXPECT_EQ(Le16(first, 3), 16383);
    processor.Stop();

    // The new rate is set between Stop and Start, while no worker is running, and changes the
    // block length to 632 samples, or 2528 bytes raw.
    processor.Configure(31250.0);
    EXPECT_EQ(processor.GetBlockLength(), 632u);
    processor.Start();
    std::vector<complex_t> quiet(632, complex_t{0.1f, -0.1f});
    std::vector<complex_t> noise(632);
    uint32_t state = 12345;
    for (auto& s : noise) {
        // The unsigned product wraps at 32 bits, which gives a repeatable pseudo-random sequence.
        // Read as signed and divided by 2^31, each value lies between -1 and 1.
        state = state * 1664525u + 1013904223u;
        s.re = float(int32_t(state)) / 2147483648.0f;
        state = state * 1664525u + 1013904223u;
        s.im = float(int32_t(state)) / 2147483648.0f;
    }
    processor.PostRawIq(quiet.data(), 632);
    processor.PostRawIq(noise.data(), 632);
    ASSERT_TRUE(sink.WaitFor(4));
    const auto blocks = sink.Blocks();
    // Indices 2 and 3 are the quiet and the noisy block, after the two from the first run. The
    // constant one shrinks and is sent compressed; the noise does not, so it goes out raw at its
    // full 2528 bytes.
    EXPECT_TRUE(blocks[2].compressed);
    EXPECT_LT(blocks[2].data.size(), 2528u);
    EXPECT_FALSE(blocks[3].compressed);
    EXPECT_EQ(blocks[3].data.size(), 2528u);
    processor.Stop();
    processor.PostRawIq(noise.data(), 632);
    EXPECT_EQ(sink.Blocks().size(), 4u);
}

TEST(ClientIqPipeline, FullIqConvertsSaturatedAndSplitsLongBlocks) {
    int released = 0;
    // The callback counts releases and frees nothing, as the block lives on the stack; that is why
    // the same block can be used again after each release.
    CoreRadioSharedBuffer<complex_t> block(300000, [&](CoreRadioSharedBuffer<complex_t>*) { ++released; });
    for (uint32_t n = 0; n < block.length; ++n) {
        block.data[n] = complex_t{float(n % 1000) / 1000.0f, -0.5f};
    }
    block.data[0] = complex_t{0.5f, 1.0f};
    // Each pass through the pipeline gives up one reference, so one is added before every call.
    block.AddReference();
    ClientIqPipeline pipeline;
    std::vector<uint8_t> out(16);
    NetworkServerCommand type{};
    // 16 bytes hold four IQ pairs of 16 bits, so only the start of the block is converted, yet the
    // reference is given up all the same.
    EXPECT_EQ(pipeline.Process(&block, out.data(), 16, type), 16u);
    EXPECT_EQ(type, NetworkServerCommand::RawIq16);
    EXPECT_EQ(Le16(out, 0), 16384);
    EXPECT_EQ(Le16(out, 1), 32767);
    EXPECT_EQ(Le16(out, 3), -16384);
    EXPECT_EQ(released, 1);

    pipeline.SetSampleFormat(ClientIqPipeline::Format8Bit);
    pipeline.SetSampleFormat(ClientIqPipeline::ClientIqPipelineSampleFormat_t(3));  // ignored
    block.AddReference();
    // In the 8-bit format a pair takes 2 bytes, so these 4 bytes hold two pairs. The type still
    // being RawIq8 shows that the unknown format 3 did not replace the earlier choice.
    EXPECT_EQ(pipeline.Process(&block, out.data(), 4, type), 4u);
    EXPECT_EQ(type, NetworkServerCommand::RawIq8);
    EXPECT_EQ(int8_t(out[0]), 127);
    EXPECT_EQ(int8_t(out[1]), 127);
    // -0.5 x 255 = -127.5 is cut toward zero to -127.
    EXPECT_EQ(int8_t(out[3]), -127);

    pipeline.SetSampleFormat(ClientIqPipeline::Format16Bit);
    block.AddReference();
    std::vector<uint32_t> frames;
    std::vector<int16_t> firstValues;
    pipeline.ProcessFrames(&block, [&](const uint8_t* data, uint32_t length, NetworkServerCommand t) {
        EXPECT_EQ(t, NetworkServerCommand::RawIq16);
        frames.push_back(length);
        firstValues.push_back(int16_t(data[0] | (data[1] << 8)));
    });
    // 300000 pairs are 1200000 bytes: a first frame of 0xFFFF0 = 1048560 and a second with the
    // remaining 151440. The limit is a multiple of 4, so no pair is split between frames.
    EXPECT_EQ(frames, (std::vector<uint32_t>{0xFFFF0, 300000 * 4 - 0xFFFF0}));
    // The second frame must go on at pair 1048560 / 4 = 262140, whose real part is 0.14; 0.14 x
    // 32768 = 4587.52 gives 4587.
    EXPECT_EQ(firstValues[1], SaturateToInt16(block.data[0xFFFF0 / 4].re, 32768.0f));
    // One release for each of the three passes: the split into two frames still gives up a single
    // reference.
    EXPECT_EQ(released, 3);
}

}  // namespace
