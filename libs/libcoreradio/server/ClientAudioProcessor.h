#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "codec/CoreRadioAudioOpusEncoder.h"
#include "server/ClientFifoProcessor.h"

// Turns one receiver's 48 kHz stereo audio into 20 ms Opus packets (or 16-bit PCM) for its
// session, after the client's gain.
class ClientAudioProcessor : public ClientFifoProcessor {
public:
    static constexpr uint32_t kBlockFrames = 960;
    static constexpr uint32_t kPacketCapacity = 32768;
    // Opus at 32 kbit/s codes mono audio (both channels alike) well, but stereo whose channels
    // differ (a WFM station in stereo) loses the weaker side: a tone only in the right channel came
    // out 9 dB down in noise as loud as itself, while the left stayed clean. From 56 kbit/s both
    // sides arrive whole, so stereo goes at 64 kbit/s and mono stays at 32.
    static constexpr uint32_t kMonoBitrate = 32000;
    static constexpr uint32_t kStereoBitrate = 64000;
    // Mono blocks in a row (20 ms each) before a stereo stream drops back to the mono rate: a
    // station that loses its pilot for a moment does not flip the rate to and fro.
    static constexpr uint32_t kMonoBlocksBeforeMonoRate = 50;

    ClientAudioProcessor(IClientStreamSink& session, uint64_t managerId, uint32_t receiverId);
    ~ClientAudioProcessor() override;

    int GetType() const override { return Audio; }
    // Audio is always 48 kHz.
    void Configure(double sampleRate) override {}
    void PostAudio(const float* samples, uint32_t frames) override;
    // 0 to 100 % (more counts as 100) maps to 35 to 70 dB of linear gain.
    void SetAudioGainPercent(uint32_t percent) override;
    void SetAudioCompressionEnable(bool enable) override { _compression = enable; }

    float GetGain() const { return _gain; }
    // The Opus bitrate of the last packet (any thread).
    uint32_t GetEncoderBitrate() const { return _bitrate; }
    static float GainForPercent(uint32_t percent);

protected:
    uint32_t GetPoolBlockLength() const override { return kBlockFrames; }
    void ProcessBlock(CoreRadioSharedBuffer<complex_t>& block) override;

private:
    std::atomic<float> _gain;
    std::atomic<bool> _compression{true};
    void ChooseBitrate(const float* samples, uint32_t frames);

    CoreRadioAudioOpusEncoder _encoder;
    uint32_t _monoBlocks = 0;
    std::atomic<uint32_t> _bitrate{kMonoBitrate};
    std::vector<uint8_t> _packet;
    std::vector<uint8_t> _pcm;
};
