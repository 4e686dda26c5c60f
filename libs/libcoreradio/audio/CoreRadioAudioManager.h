#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/CoreRadioAudioInput.h"
#include "audio/CoreRadioAudioRoutingProcessor.h"

// The engine's single owner of sound-card playback: hands out audio inputs (one per receiver, each
// with a sound-card stream of its own), routes audio blocks and per-input settings to them by id,
// and offers a master mute and the list of output devices.
class CoreRadioAudioManager {
public:
    static constexpr double kAudioSampleRate = 48000.0;
    static constexpr uint32_t kBufferMs = 50;
    static constexpr audioinput_t kMaxInputId = 0xfffe;

    CoreRadioAudioManager() = default;
    ~CoreRadioAudioManager();

    CoreRadioAudioManager(const CoreRadioAudioManager&) = delete;
    CoreRadioAudioManager& operator=(const CoreRadioAudioManager&) = delete;

    // Creates, opens and starts an input and stores its id in the reference; false only when no
    // id is free. An input whose sound-card stream could not be opened or started is still created
    // (it plays nothing and never holds up a blocking writer); streamRunning, when given, tells
    // whether the stream runs, and the failure is written to standard error.
    bool CreateInput(audioinput_t& id, bool blocking, bool* streamRunning = nullptr);
    // Stops and destroys the input and frees its id; false for an unknown id.
    bool RemoveInput(audioinput_t id);
    // Hands interleaved stereo audio to the input; may wait when the input is blocking and its
    // stream runs. An unknown id does nothing.
    void WriteAudio(audioinput_t id, float* samples, uint32_t frames);

    // Per-input settings: false for an unknown id.
    bool SetInputVolume(audioinput_t id, uint32_t percent);
    bool SetInputMute(audioinput_t id, bool mute);
    bool SetInputAudioRouting(audioinput_t id, CoreRadioAudioRoutingProcessor::RoutingMode mode);
    bool SetInputOutputDevice(audioinput_t id, int deviceIndex);
    bool SetInputOutputGainEnabled(audioinput_t id, bool enabled);
    // Whether the input's sound-card stream is running; false for an unknown id.
    bool IsInputPlaying(audioinput_t id);

    void SetMasterMute(bool mute);
    bool GetMasterMute();
    // Has no effect.
    void SetMasterOutputGain(uint32_t gain) {}
    uint32_t GetBufferMs() const { return _bufferMs; }

    // "Default" followed by every output device with at least two channels (empty when the audio
    // library does not initialise); a name's position is the index SetInputOutputDevice takes.
    std::vector<std::string> GetDeviceList();

private:
    std::shared_ptr<CoreRadioAudioInput> FindInput(audioinput_t id);

    bool _masterMute = false;
    double _audioSampleRate = kAudioSampleRate;
    uint32_t _bufferMs = kBufferMs;
    int32_t _defaultOutputDevice = 0;
    // Shared so that a writer that is still inside WriteAudio keeps its input alive while the
    // input is removed; the input itself is stopped by RemoveInput.
    std::map<audioinput_t, std::shared_ptr<CoreRadioAudioInput>> _inputs;
    std::mutex _inputsMutex;
    std::map<audioinput_t, bool> _ids;
    std::mutex _idsMutex;
};
