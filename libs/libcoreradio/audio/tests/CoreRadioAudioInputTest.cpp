// Audio input: block arithmetic, gain, routing, and the queue between the writer and the sound
// card. The queue tests point ALSA at a sound card that cannot open, so no stream thread takes
// buffers and the test itself plays the sound card by calling RequestAudioCallback.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <vector>

#include "audio/CoreRadioAudioInput.h"
#include "audio/CoreRadioAudioRoutingProcessor.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"

namespace {

using veltrix::testing::TempHomeTest;
using Mode = CoreRadioAudioRoutingProcessor::RoutingMode;

constexpr uint32_t kBlock = 2412;  // frames per buffer at 48000 Hz and 50 ms

// The output limiter's look-ahead, in frames: what is played lags what was written by this much.
constexpr uint32_t kDelayFrames = CoreRadioAudioLimiter::kLookAhead / 2;

// Interleaved frames whose values are unique per frame: left = +index, right = -index (scaled),
// all under the output limiter's ceiling. Frames before the first one (negative indices) are the
// silence the limiter's look-ahead starts with.
std::vector<float> Ramp(int64_t firstFrame, uint32_t frames) {
    std::vector<float> v(2 * frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const int64_t frame = std::max<int64_t>(firstFrame + i, 0);
        v[2 * i] = 1e-5f * static_cast<float>(frame);
        v[2 * i + 1] = -1e-5f * static_cast<float>(frame);
    }
    return v;
}

// What the sound card gets for Ramp(0, ...) written from the start, from frame firstFrame on.
std::vector<float> PlayedRamp(int64_t firstFrame, uint32_t frames) {
    return Ramp(firstFrame - kDelayFrames, frames);
}

std::vector<float> Request(CoreRadioAudioInput& input, uint32_t frames = kBlock) {
    std::vector<float> out(2 * frames, 123.0f);  // garbage that must be overwritten
    input.RequestAudioCallback(out.data(), frames);
    return out;
}

bool IsSilent(const std::vector<float>& v) {
    for (float x : v) {
        if (x != 0.0f) {
            return false;
        }
    }
    return true;
}

TEST(AudioInputArithmetic, BlockLengthAndGain) {
    struct BlockCase {
        double rate;
        uint32_t ms;
        uint32_t frames;
    };
    for (const BlockCase& c :
         {BlockCase{48000.0, 50, 2412}, BlockCase{44100.0, 50, 2212}, BlockCase{8000.0, 1, 20}}) {
        EXPECT_EQ(CoreRadioAudioInput::BlockLengthFor(c.rate, c.ms), c.frames)
            << c.rate << " Hz " << c.ms << " ms";
    }

    struct GainCase {
        uint32_t percent;
        float linear;
    };
    for (const GainCase& c : {GainCase{0, 3162.28f}, GainCase{50, 177827.9f}, GainCase{100, 1e7f},
                              GainCase{101, 1e7f}, GainCase{1000, 1e7f}}) {
        EXPECT_NEAR(CoreRadioAudioInput::LinearGainFor(c.percent), c.linear, c.linear * 1e-5)
            << c.percent << " %";
    }
}

TEST(AudioRoutingProcessor, ModesOnOneFrame) {
    struct RoutingCase {
        uint32_t mode;
        float left;
        float right;
    };
    for (const RoutingCase& c :
         {RoutingCase{0, 0.2f, 0.6f}, RoutingCase{1, 0.4f, 0.0f}, RoutingCase{2, 0.0f, 0.4f}}) {
        CoreRadioAudioRoutingProcessor routing;
        routing.SetRoutingMode(static_cast<Mode>(c.mode));
        const float in[4] = {0.2f, 0.6f, 0.2f, 0.6f};
        float out[4] = {9, 9, 9, 9};
        routing.Execute(in, out, 4);
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_FLOAT_EQ(out[2 * frame], c.left) << "mode " << c.mode;
            EXPECT_FLOAT_EQ(out[2 * frame + 1], c.right) << "mode " << c.mode;
        }
    }
    // An unknown mode writes nothing.
    CoreRadioAudioRoutingProcessor routing;
    routing.SetRoutingMode(static_cast<Mode>(7));
    const float in[2] = {0.2f, 0.6f};
    float out[2] = {9, 9};
    routing.Execute(in, out, 2);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(out[1], 9.0f);
}

class AudioInputQueue : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        Home().RouteAlsaToFailingDevice();
    }
};

TEST_F(AudioInputQueue, WholeBlocksInOrderAndSilenceWhenNoneIsReady) {
    CoreRadioAudioInput input(1, 0, 50, 48000.0, false, false);
    ASSERT_EQ(input.GetBlockLength(), kBlock);
    EXPECT_TRUE(input.IsOpen());
    EXPECT_FALSE(input.IsStreamOpen());
    ASSERT_TRUE(input.Start());
    EXPECT_FALSE(input.IsStreamRunning());
    input.SetMute(false);
    input.SetOutputGainEnabled(false);

    // Nothing queued yet: silence.
    EXPECT_TRUE(IsSilent(Request(input)));

    // 1000 frames at a time: the third write completes the first block and leaves 588 frames in
    // the next one; the fifth completes the second block.
    uint32_t written = 0;
    std::vector<bool> blockReadyAfterWrite;
    for (int write = 1; write <= 5; ++write) {
        std::vector<float> chunk = Ramp(written, 1000);
        input.WriteAudio(chunk.data(), 1000);
        written += 1000;
        std::vector<float> played = Request(input);
        const bool ready = !IsSilent(played);
        blockReadyAfterWrite.push_back(ready);
        if (ready) {
            const uint32_t firstFrame = write == 3 ? 0 : kBlock;
            EXPECT_EQ(played, PlayedRamp(firstFrame, kBlock)) << "after write " << write;
        }
    }
    EXPECT_EQ(blockReadyAfterWrite, (std::vector<bool>{false, false, true, false, true}));
}

// The block a played buffer holds (Ramp frames from the start), or -1 for silence.
int64_t PlayedBlock(const std::vector<float>& played) {
    if (IsSilent(played)) {
        return -1;
    }
    const auto frame = static_cast<int64_t>(std::lround(played[0] / 1e-5f)) + kDelayFrames;
    const int64_t block = frame / kBlock;
    EXPECT_EQ(played, PlayedRamp(block * kBlock, kBlock)) << "block " << block;
    return block;
}

TEST_F(AudioInputQueue, FullQueueDropsTheRestAndLeavesRoomForTheNextBurstForANonBlockingWriter) {
    CoreRadioAudioInput input(1, 0, 50, 48000.0, false, false);
    ASSERT_TRUE(input.Start());
    input.SetMute(false);
    input.SetOutputGainEnabled(false);
    uint32_t written = 0;  // blocks
    const auto write = [&](uint32_t blocks) {
        std::vector<float> samples = Ramp(static_cast<int64_t>(written) * kBlock, blocks * kBlock);
        input.WriteAudio(samples.data(), blocks * kBlock);
        written += blocks;
    };

    // Seven blocks at once into a queue of five, as from a receiver that starts on a backlog: the
    // rest of the write is lost, and so are the oldest blocks, down to the newest two. Then one
    // block a period, now and then one period early (two blocks, then none): the room left takes
    // it, and from then on every block is played, in order and without a gap. (Had the queue stayed
    // full, every early block would have found it so.)
    write(7);
    const std::vector<uint32_t> perPeriod = {1, 1, 2, 0, 1, 2, 0, 2, 0, 1, 1, 2, 0, 1, 1, 1, 2, 0, 1, 1};
    std::vector<int64_t> played;
    for (uint32_t blocks : perPeriod) {
        write(blocks);
        played.push_back(PlayedBlock(Request(input)));
    }
    ASSERT_EQ(played.size(), perPeriod.size());
    EXPECT_EQ(played[0], 3);
    EXPECT_EQ(played[1], 4);
    EXPECT_EQ(played[2], 7);
    for (size_t i = 3; i < played.size(); ++i) {
        EXPECT_EQ(played[i], played[i - 1] + 1) << "period " << i;
    }

    // A queue drained by the sound card plays silence until the writer comes back.
    while (PlayedBlock(Request(input)) != -1) {
    }
    write(1);
    EXPECT_EQ(PlayedBlock(Request(input)), written - 1);
}

TEST_F(AudioInputQueue, GainMuteAndRoutingApplyToWhatIsPlayed) {
    CoreRadioAudioInput input(1, 0, 50, 48000.0, /*globalMute=*/false, false);
    ASSERT_TRUE(input.Start());
    EXPECT_TRUE(input.GetMute());  // a new input is muted until asked to play

    struct PlayCase {
        const char* name;
        bool mute;
        bool globalMute;
        uint32_t percent;
        bool gainEnabled;
        uint32_t mode;
        bool silent;
        float left;  // expected output for the input frame (0.2e-6, 0.6e-6), before the gain
        float right;
    };
    const PlayCase cases[] = {
        {"new input is muted", true, false, 50, true, 0, true, 0, 0},
        {"plays when unmuted", false, false, 50, true, 0, false, 0.2e-6f, 0.6e-6f},
        {"master mute", false, true, 50, true, 0, true, 0, 0},
        {"gain 0 % is silent", false, false, 0, true, 0, true, 0, 0},
        {"gain 0 % is silent even without gain", false, false, 0, false, 0, true, 0, 0},
        {"gain disabled", false, false, 50, false, 0, false, 0.2e-6f, 0.6e-6f},
        {"mono left", false, false, 50, true, 1, false, 0.4e-6f, 0.0f},
        {"mono right", false, false, 50, true, 2, false, 0.0f, 0.4e-6f},
        {"unknown routing plays silence", false, false, 50, true, 9, true, 0, 0},
        // 2 and 6 after the gain: the limiter turns both down together, the louder to -1 dBFS.
        {"gain 100 %", false, false, 100, true, 0, false, 0.2e-6f, 0.6e-6f},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        input.SetMute(c.mute);
        input.SetGlobalMute(c.globalMute);
        const float gain = input.SetOutputGain(c.percent);
        input.SetOutputGainEnabled(c.gainEnabled);
        input.SetAudioRoutingMode(static_cast<Mode>(c.mode));

        std::vector<float> block(2 * kBlock);
        for (uint32_t i = 0; i < kBlock; ++i) {
            block[2 * i] = 0.2e-6f;
            block[2 * i + 1] = 0.6e-6f;
        }
        input.WriteAudio(block.data(), kBlock);
        const float applied = c.gainEnabled ? gain : 1.0f;
        // The gain is applied to the writer's samples in place.
        EXPECT_FLOAT_EQ(block[0], 0.2e-6f * applied);

        std::vector<float> played = Request(input);
        if (c.silent) {
            EXPECT_TRUE(IsSilent(played));
        } else {
            // Past the frames the look-ahead still holds from the case before.
            const float turnDown =
                std::max(1.0f, std::abs(c.right * applied) / CoreRadioAudioInput::kOutputCeiling);
            const float tolerance = turnDown > 1.0f ? 1e-3f : 1e-6f;
            for (uint32_t i = 601; i < kBlock; i += 601) {
                EXPECT_NEAR(played[2 * i], c.left * applied / turnDown,
                            tolerance * std::abs(c.left * applied / turnDown) + 1e-30f);
                EXPECT_NEAR(played[2 * i + 1], c.right * applied / turnDown,
                            tolerance * std::abs(c.right * applied / turnDown) + 1e-30f);
            }
        }
        // Whatever was played, the block was taken: the queue is empty again.
        EXPECT_TRUE(IsSilent(Request(input)));
    }
}

// A receiver's tone at the engine's level (peaks at 1e-5) lands 5 dB over full scale at the
// default 50 % and 40 dB over at 100 %. What the sound card gets stays within +-1 and is still
// the tone, only quieter; at 25 % it is the gain law's product itself, 20 frames late.
TEST_F(AudioInputQueue, ToneAtEveryGainReachesTheSoundCardWithinFullScale) {
    constexpr double kTone = 700.0;
    constexpr uint32_t kBlocks = 4;  // what the queue holds, and more than the limiter needs to settle
    for (const uint32_t percent : {25u, 50u, 100u}) {
        SCOPED_TRACE(::testing::Message() << percent << " %");
        CoreRadioAudioInput input(1, 0, 50, 48000.0, false, false);
        ASSERT_TRUE(input.Start());
        input.SetMute(false);
        const float gain = input.SetOutputGain(percent);

        std::vector<float> written;
        std::vector<float> played;
        for (uint32_t b = 0; b < kBlocks; ++b) {
            // Blocks of the lengths a receiver writes, which vary by a frame.
            const uint32_t frames = kBlock + (b % 2 == 0 ? 1 : -1);
            std::vector<float> block(2 * frames);
            for (uint32_t i = 0; i < frames; ++i) {
                const double t = static_cast<double>(written.size() / 2 + i) / 48000.0;
                block[2 * i] = static_cast<float>(1e-5 * std::sin(2.0 * M_PI * kTone * t));
                block[2 * i + 1] = block[2 * i];
            }
            input.WriteAudio(block.data(), frames);
            written.insert(written.end(), block.begin(), block.end());
        }
        for (uint32_t b = 0; b + 1 < kBlocks; ++b) {
            const std::vector<float> out = Request(input);
            played.insert(played.end(), out.begin(), out.end());
        }

        for (float x : played) {
            ASSERT_LE(std::abs(x), 1.0f);
        }
        const std::vector<float> left = veltrix::testing::Deinterleave(played, 2, 0);
        // Each block after the first (in which the limiter meets the tone) is a clean sine.
        for (size_t from = kBlock; from + kBlock <= left.size(); from += kBlock) {
            const std::span<const float> block(left.data() + from, kBlock);
            EXPECT_LT(veltrix::testing::SineFitResidualDb(block, 48000.0, kTone), -40.0)
                << "block at " << from;
        }
        const double peak = veltrix::testing::Peak(std::span<const float>(left).subspan(kBlock));
        if (1e-5 * gain < CoreRadioAudioInput::kOutputCeiling) {
            for (size_t i = 2 * kDelayFrames; i < played.size(); ++i) {
                ASSERT_EQ(played[i], written[i - 2 * kDelayFrames]) << i;
            }
        } else {
            EXPECT_NEAR(peak, CoreRadioAudioInput::kOutputCeiling, 0.02);
        }
    }
}

TEST_F(AudioInputQueue, BlockingWriterDropsWhenTheStreamDoesNotRun) {
    // The sound card cannot open, so nothing will ever take a buffer. A blocking writer must not
    // wait for one: it returns and its audio is dropped.
    CoreRadioAudioInput input(1, 0, 50, 48000.0, false, /*blocking=*/true);
    ASSERT_TRUE(input.Start());
    ASSERT_FALSE(input.IsStreamRunning());
    input.SetMute(false);

    auto writer = std::async(std::launch::async, [&input] {
        for (int i = 0; i < 200; ++i) {  // 40 blocks' worth, 8 times the queue
            // A fresh chunk each time: the input applies its gain to the caller's samples, and
            // one chunk written again and again grows to infinity (which the input plays as 0).
            std::vector<float> chunk(2 * 480, 1e-6f);
            input.WriteAudio(chunk.data(), 480);
        }
    });
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "blocking writer hangs";
    writer.get();

    // What fitted into the queue is still there in order; the rest was dropped.
    for (uint32_t block = 0; block < CoreRadioAudioInput::kQueueBuffers; ++block) {
        EXPECT_FALSE(IsSilent(Request(input))) << "block " << block;
    }
    EXPECT_TRUE(IsSilent(Request(input)));
}

TEST_F(AudioInputQueue, StoppedInputTakesNoAudioAndRestartsEmpty) {
    CoreRadioAudioInput input(1, 0, 50, 48000.0, false, false);
    std::vector<float> block(2 * kBlock, 1e-6f);

    // Not started: writes are ignored and the sound card gets silence.
    input.WriteAudio(block.data(), kBlock);
    EXPECT_TRUE(IsSilent(Request(input)));

    ASSERT_TRUE(input.Start());
    input.SetMute(false);
    input.WriteAudio(block.data(), kBlock);
    EXPECT_TRUE(input.Stop());
    EXPECT_FALSE(input.IsStarted());
    EXPECT_TRUE(IsSilent(Request(input)));

    // A new start begins with an empty queue.
    ASSERT_TRUE(input.Start());
    EXPECT_TRUE(IsSilent(Request(input)));
    EXPECT_TRUE(input.Close());
    EXPECT_FALSE(input.Start());  // a closed input does not start
    EXPECT_FALSE(input.Stop());
}

}  // namespace
