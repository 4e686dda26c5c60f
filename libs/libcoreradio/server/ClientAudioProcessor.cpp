/*
 * Turns a receiver's stereo audio into frames for the client session. Audio posted as float pairs
 * passes through the base class's FIFO as complex samples; each block is then scaled by the volume
 * gain and handed to the session sink, either encoded or as 16-bit PCM.
 */
#include "server/ClientAudioProcessor.h"

#include <algorithm>
#include <cmath>

#include "server/ClientSampleConversion.h"

namespace {
// Stereo frames are carried in the FIFO as pairs of floats.
static_assert(sizeof(complex_t) == 2 * sizeof(float));
constexpr float kPcmScale = 32767.5f;
}  // namespace

ClientAudioProcessor::ClientAudioProcessor(IClientStreamSink& session, uint64_t managerId,
                                           uint32_t receiverId)
    : ClientFifoProcessor("ClientAudioProcessor", session, managerId, receiverId),
      _gain(GainForPercent(25)),
      _packet(kPacketCapacity) {
    _encoder.Configure(48000.0, kMonoBitrate, 2, true);
}

ClientAudioProcessor::~ClientAudioProcessor() {
    // Must happen here: by the time the base destructor runs, the encoder and buffers that
    // ProcessBlock uses are already destroyed.
    Stop();
}

float ClientAudioProcessor::GainForPercent(uint32_t percent) {
    const float p = static_cast<float>(std::min<uint32_t>(percent, 100));
    // Percent maps linearly to an exponent from 3.5 to 7, so 0 gives about 3162, 25 about 23714
    // and 100 gives 10^7; zero is not mute.
    return std::pow(10.0f, (p / 100.0f * 35.0f + 35.0f) / 10.0f);
}

void ClientAudioProcessor::SetAudioGainPercent(uint32_t percent) {
    _gain = GainForPercent(percent);
}

void ClientAudioProcessor::PostAudio(const float* samples, uint32_t frames) {
    Post(reinterpret_cast<const complex_t*>(samples), frames);
}

void ClientAudioProcessor::ChooseBitrate(const float* samples, uint32_t frames) {
    bool stereo = false;
    for (uint32_t k = 0; k < frames && !stereo; ++k) {
        // One differing left/right pair marks the whole block as stereo.
        stereo = samples[2 * k] != samples[2 * k + 1];
    }
    if (stereo) {
        _monoBlocks = 0;
        if (_encoder.GetBitrate() != kStereoBitrate) {
            _encoder.SetBitrate(kStereoBitrate);
        }
        _bitrate = _encoder.GetBitrate();
        return;
    }
    // Stereo raises the bitrate at once, but mono lowers it only after a run of mono blocks, so
    // brief mono passages don't toggle the encoder.
    if (_monoBlocks < kMonoBlocksBeforeMonoRate) {
        ++_monoBlocks;
    } else if (_encoder.GetBitrate() != kMonoBitrate) {
        _encoder.SetBitrate(kMonoBitrate);
    }
    _bitrate = _encoder.GetBitrate();
}

void ClientAudioProcessor::ProcessBlock(CoreRadioSharedBuffer<complex_t>& block) {
    const uint32_t frames = block.length;
    float* samples = reinterpret_cast<float*>(block.data);
    const float gain = _gain;
    for (uint32_t i = 0; i < 2 * frames; ++i) {
        samples[i] *= gain;
    }
    if (_compression) {
        ChooseBitrate(samples, frames);
        const int bytes = _encoder.Encode(samples, frames, _packet.data(), kPacketCapacity);
        // The samples must not be touched after this; only the packet is still needed.
        block.GiveBack();
        if (bytes > 0) {
            _session.EncodedAudioReady(_receiverId, _packet.data(), static_cast<uint32_t>(bytes), true);
        }
        return;
    }
    // Four bytes per frame, so 480 frames need 1920. The buffer never shrinks, hence the explicit
    // length sent below.
    if (_pcm.size() < size_t(frames) * 4) {
        _pcm.resize(size_t(frames) * 4);
    }
    ConvertToLe16(samples, _pcm.data(), size_t(frames) * 2, kPcmScale);
    block.GiveBack();
    _session.EncodedAudioReady(_receiverId, _pcm.data(), frames * 4, false);
}
