#pragma once

// Shared pieces of the receiver tests: an audio capture that stands in for the device (audio sink)
// and the desktop program (audio callback), and a feeder that hands generated channel samples to
// a receiver block by block.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "interfaces/ICoreRadioReceiverAudioCallback.h"
#include "interfaces/ICoreRadioReceiverAudioSink.h"
#include "interfaces/ICoreRadioReceiverSamOffsetCallback.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/WaitUntil.h"

namespace veltrix::receivertest {

using namespace std::chrono_literals;
constexpr auto kTimeout = 30s * veltrix::testing::kTimeoutScale;
constexpr double kAudioRate = 48000.0;
constexpr uint32_t kBufferMs = 50;
constexpr uint32_t kAudioBlockFrames = 2400;  // 50 ms at 48 kHz

// Everything a receiver delivers as audio: the interleaved samples through the sink, and per block
// the frame count, the muted flag and the level through the audio callback.
class AudioCapture : public ICoreRadioReceiverAudioSink, public ICoreRadioReceiverAudioCallback {
public:
    struct Block {
        uint32_t frames = 0;
        bool muted = false;
        double rms = 0.0;       // of the left channel
        size_t firstFrame = 0;  // position in the captured stream
    };

    void OnAudioReady(audioinput_t inputId, float* samples, uint32_t frames) override {
        std::lock_guard<std::mutex> lock(_mutex);
        _inputId = inputId;
        for (uint32_t i = 0; i < 2 * frames; ++i) {
            if (!std::isfinite(samples[i])) {
                ++_nonFinite;
            }
        }
        _samples.insert(_samples.end(), samples, samples + 2 * frames);
        _condition.notify_all();
    }

    void Execute(uint64_t receiverId, void* samples, uint32_t floatCount, bool muted) override {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto* s = static_cast<const float*>(samples);
        double sum = 0.0;
        for (uint32_t i = 0; i < floatCount; i += 2) {
            sum += static_cast<double>(s[i]) * s[i];
        }
        Block block;
        block.frames = floatCount / 2;
        block.muted = muted;
        block.rms = block.frames > 0 ? std::sqrt(sum / block.frames) : 0.0;
        block.firstFrame = _samples.size() / 2 - block.frames;
        _blocks.push_back(block);
        _receiverId = receiverId;
    }

    std::vector<float> Channel(int channel) {
        std::lock_guard<std::mutex> lock(_mutex);
        return veltrix::testing::Deinterleave(_samples, 2, channel);
    }
    std::vector<float> Interleaved() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _samples;
    }
    size_t Frames() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _samples.size() / 2;
    }
    std::vector<Block> Blocks() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _blocks;
    }
    uint64_t NonFinite() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _nonFinite;
    }
    bool WaitForFrames(size_t frames) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, kTimeout, [&] { return _samples.size() / 2 >= frames; });
    }
    audioinput_t InputId() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _inputId;
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    std::vector<float> _samples;
    std::vector<Block> _blocks;
    uint64_t _nonFinite = 0;
    audioinput_t _inputId = 0;
    uint64_t _receiverId = 0;
};

// Hands a generator's samples to a receiver in whole blocks, as its down-converter does, and waits
// until the worker has processed them. Under blocking input nothing is lost and the feed runs as
// fast as the receiver works.
class ChannelFeeder {
public:
    ChannelFeeder(CoreRadioIqReceiver& receiver, veltrix::testing::SignalGenerator& generator)
        : _receiver(receiver), _generator(generator), _block(receiver.GetBlockLength()) {}

    // Feeds whole blocks covering at least the given time and waits until they are processed.
    // Returns the number of blocks fed.
    uint64_t FeedSeconds(double seconds) {
        const uint64_t blocks =
            static_cast<uint64_t>(std::ceil(seconds * _generator.SampleRate() / _block.size()));
        FeedBlocks(blocks);
        return blocks;
    }

    void FeedBlocks(uint64_t blocks) {
        for (uint64_t b = 0; b < blocks; ++b) {
            _generator.Generate(_block.data(), _block.size());
            _receiver.OnIqReady(_block.data(), static_cast<uint32_t>(_block.size()));
            ++_fed;
        }
        EXPECT_TRUE(_receiver.WaitForProcessedBlocks(_fed, kTimeout)) << "blocks fed " << _fed;
    }

    uint64_t BlocksFed() const { return _fed; }
    size_t BlockLength() const { return _block.size(); }

private:
    CoreRadioIqReceiver& _receiver;
    veltrix::testing::SignalGenerator& _generator;
    std::vector<complex_t> _block;
    uint64_t _fed = 0;
};

// Every stereo flag a receiver reports, in order.
class StereoReports : public ICoreRadioReceiverWfmStereoCallback {
public:
    void Execute(uint64_t, bool stereo) override {
        std::lock_guard<std::mutex> lock(_mutex);
        _reports.push_back(stereo);
    }
    std::vector<bool> Reports() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _reports;
    }

private:
    std::mutex _mutex;
    std::vector<bool> _reports;
};

// Every carrier offset (Hz) a SAM receiver reports, in order.
class SamOffsetReports : public ICoreRadioReceiverSamOffsetCallback {
public:
    void Execute(uint64_t, float hz) override {
        std::lock_guard<std::mutex> lock(_mutex);
        _reports.push_back(hz);
    }
    std::vector<float> Reports() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _reports;
    }

private:
    std::mutex _mutex;
    std::vector<float> _reports;
};

}  // namespace veltrix::receivertest
