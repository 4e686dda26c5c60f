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
#include "testing/TempHome.h"

namespace {

using veltrix::testing::TempHomeTest;
using Mode = CoreRadioAudioRoutingProcessor::RoutingMode;

constexpr uint32_t kBlock = 2412;  // frames per buffer at 48000 Hz and 50 ms

// Interleaved frames whose values are unique per frame: left = +index, right = -index (scaled).
std::vector<float> Ramp(uint32_t firstFrame, uint32_t frames) {
    std::vector<float> v(2 * frames);
    for (uint32_t i = 0; i < frames; ++i) {
        v[2 * i] = 1e-4f * static_cast<float>(firstFrame + i);
        v[2 * i + 1] = -1e-4f * static_cast<float>(firstFrame + i);
    }
    return v;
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
            EXPECT_EQ(played, Ramp(firstFrame, kBlock)) << "after write " << write;
        }
    }
    EXPECT_EQ(blockReadyAfterWrite, (std::vector<bool>{false, false, true, false, true}));
}

TEST_F(AudioInputQueue, FullQueueDropsTheRestForANonBlockingWriter) {
    CoreRadioAudioInput input(1, 0, 50, 48000.0, false, false);
    ASSERT_TRUE(input.Start());
    input.SetMute(false);
    input.SetOutputGainEnabled(false);

    // Seven blocks into a queue of five: the first five stay, the rest is lost.
    std::vector<float> all = Ramp(0, 7 * kBlock);
    input.WriteAudio(all.data(), 7 * kBlock);
    for (uint32_t block = 0; block < CoreRadioAudioInput::kQueueBuffers; ++block) {
        EXPECT_EQ(Request(input), Ramp(block * kBlock, kBlock)) << "block " << block;
    }
    EXPECT_TRUE(IsSilent(Request(input)));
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
        {"gain 100 %", false, false, 100, true, 0, false, 0.2e-6f, 0.6e-6f},
        {"gain disabled", false, false, 50, false, 0, false, 0.2e-6f, 0.6e-6f},
        {"mono left", false, false, 50, true, 1, false, 0.4e-6f, 0.0f},
        {"mono right", false, false, 50, true, 2, false, 0.0f, 0.4e-6f},
        {"unknown routing plays silence", false, false, 50, true, 9, true, 0, 0},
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
            for (uint32_t i = 0; i < kBlock; i += 601) {
                EXPECT_NEAR(played[2 * i], c.left * applied, 1e-6f * std::abs(c.left * applied) + 1e-30f);
                EXPECT_NEAR(played[2 * i + 1], c.right * applied,
                            1e-6f * std::abs(c.right * applied) + 1e-30f);
            }
        }
        // Whatever was played, the block was taken: the queue is empty again.
        EXPECT_TRUE(IsSilent(Request(input)));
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
        std::vector<float> chunk(2 * 480, 1e-6f);
        for (int i = 0; i < 200; ++i) {  // 40 blocks' worth, 8 times the queue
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
