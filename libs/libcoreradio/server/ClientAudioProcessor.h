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
    static float GainForPercent(uint32_t percent);

protected:
    uint32_t GetPoolBlockLength() const override { return kBlockFrames; }
    void ProcessBlock(CoreRadioSharedBuffer<complex_t>& block) override;

private:
    std::atomic<float> _gain;
    std::atomic<bool> _compression{true};
    CoreRadioAudioOpusEncoder _encoder;
    std::vector<uint8_t> _packet;
    std::vector<uint8_t> _pcm;
};
