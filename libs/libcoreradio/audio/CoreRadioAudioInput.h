#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/CoreRadioAudioRoutingProcessor.h"
#include "audio/CoreRadioAudioSinkPortAudioImpl.h"
#include "audioproc/CoreRadioAudioLimiter.h"
#include "threading/CoreRadioSharedBufferFifo.h"

// Id of an audio input of the audio manager: the lowest free value from 1.
using audioinput_t = uint32_t;

// Plays the audio of one receiver on the sound card through an output stream of its own.
//
// The receiver's thread writes interleaved stereo float frames (WriteAudio); the input applies its
// output gain and queues the audio in whole blocks of 5 buffers. The engine's audio is tiny (peaks
// near 1e-5) and the gain law lifts it by up to 70 dB, far past full scale for most of the range,
// so a look-ahead peak limiter with its ceiling at -1 dBFS follows the gain: a sound card never
// gets a sample beyond +-1 (which it would clip or fold), a loud tone is only turned down, and audio
// below the ceiling passes unchanged, 20 frames late. The sink's stream thread takes one
// block per period (RequestAudioCallback), with mute and stereo routing applied, or plays silence
// when no block is ready; it never waits.
//
// A blocking input (IQ-file playback, where no sample may be lost) makes the writer wait for a free
// buffer, but only while its sound-card stream runs: when the stream could not be opened or
// started, or stops by itself, the writer drops the audio instead of waiting for a consumer that
// will never come.
//
// A non-blocking input (a front end or a remote server, whose clock the sound card cannot hold
// back) loses the rest of a block that finds the queue full, and then drops its oldest blocks until
// only kCatchUpBuffers wait. Without that the queue would stay full once a burst had filled it (a
// receiver that starts on a backlog of samples writes several blocks at once): every block that
// came a little early would find it full again, and the audio would break up every few seconds.
// With room for the next bursts it breaks up once.
class CoreRadioAudioInput {
public:
    static constexpr uint32_t kQueueBuffers = 5;
    // Blocks left waiting after an overrun of a non-blocking input.
    static constexpr uint32_t kCatchUpBuffers = 2;
    // -1 dBFS.
    static constexpr float kOutputCeiling = 0.8912509f;

    CoreRadioAudioInput(audioinput_t id, int outputDevice, uint32_t bufferMs, double sampleRate,
                        bool globalMute, bool blocking);
    ~CoreRadioAudioInput();

    CoreRadioAudioInput(const CoreRadioAudioInput&) = delete;
    CoreRadioAudioInput& operator=(const CoreRadioAudioInput&) = delete;

    // Frames per queued buffer and per sound-card period for a rate and a buffer length:
    // ((trunc(rate / 1000 * ms) + 8) rounded down to a multiple of 8) + 4.
    static uint32_t BlockLengthFor(double sampleRate, uint32_t bufferMs);
    // Linear output gain for a percentage (clamped to 100): 10^((p / 100 * 35 + 35) / 10).
    static float LinearGainFor(uint32_t percent);

    // Open opens the sound-card stream; the input counts as open whatever the sound card answered
    // (IsStreamOpen tells). Start makes the queue and starts the stream; it fails only when the
    // input is not open.
    bool Open();
    bool Close();
    bool Start();
    bool Stop();

    // Producer side (receiver's thread). Multiplies the caller's samples in place by the output
    // gain when it is enabled; what is queued for the sound card is that, limited.
    void WriteAudio(float* samples, uint32_t frames);
    // Consumer side (the sink's stream thread): fills frames interleaved stereo frames.
    void RequestAudioCallback(float* output, uint32_t frames);

    float SetOutputGain(uint32_t percent);
    void SetOutputGainEnabled(bool enabled) { _outputGainEnabled.store(enabled); }
    void SetMute(bool mute) { _mute.store(mute); }
    void SetGlobalMute(bool mute) { _globalMute.store(mute); }
    void SetAudioRoutingMode(CoreRadioAudioRoutingProcessor::RoutingMode mode) {
        _routingProcessor.SetRoutingMode(mode);
    }
    // Moves the input to another output device, reopening (and restarting) its stream.
    void SetOutputDevice(int deviceIndex);

    audioinput_t GetId() const { return _id; }
    int GetOutputDevice() const { return _outputDevice; }
    uint32_t GetBlockLength() const { return _blockLength; }
    uint32_t GetOutputGain() const { return _outputGain.load(); }
    float GetLinearOutputGain() const { return _linearOutputGain.load(); }
    bool IsBlocking() const { return _blocking; }
    bool IsOpen() const { return _open; }
    bool IsStarted() const { return _started.load(); }
    bool GetMute() const { return _mute.load(); }
    bool GetGlobalMute() const { return _globalMute.load(); }
    // Whether the sound card accepted the stream (the last Open succeeded).
    bool IsStreamOpen() const { return _streamOpen; }
    // Whether the sound card is taking audio from this input right now.
    bool IsStreamRunning() const { return _started.load() && _sink.IsStarted(); }

private:
    void OnStreamLost();

    CoreRadioAudioRoutingProcessor _routingProcessor;
    audioinput_t _id;
    int32_t _outputDevice;
    uint32_t _blockLength;
    uint32_t _bufferMs;
    double _sampleRate;
    std::atomic<uint32_t> _outputGain{50};
    bool _open = false;
    std::atomic<bool> _started{false};
    std::atomic<bool> _mute{true};
    std::atomic<bool> _globalMute;
    std::atomic<float> _linearOutputGain{0.0f};
    std::atomic<bool> _outputGainEnabled{true};
    bool _blocking;
    bool _streamOpen = false;
    CoreRadioAudioSinkPortAudioImpl _sink;
    CoreRadioSharedBufferFifo<float> _queue;
    // Held by the writer while it fills the queue and by Start while it rebuilds the queue: the
    // queue's partly written buffer belongs to the writer and must not be freed under it.
    std::mutex _writerMutex;
    // The writer's own: both channels share one envelope, so the stereo image stays.
    CoreRadioAudioLimiter _outputLimiter{kOutputCeiling};
    std::vector<float> _limited;
};
