/*
 * Keeps the map from ids to audio inputs and passes audio and settings through it. An id is
 * reserved in _ids before its input is built and freed after that input has been stopped, so _ids
 * can briefly hold an id that _inputs lacks. Each map has its own mutex, and the two are never
 * held together. Setting calls run under _inputsMutex, while audio writes hold it just for the
 * lookup.
 */
#include "audio/CoreRadioAudioManager.h"

#include <cstdio>

CoreRadioAudioManager::~CoreRadioAudioManager() {
    // The owner removes every input first; whatever is left is stopped here so that no stream
    // outlives the manager's tables.
    std::map<audioinput_t, std::shared_ptr<CoreRadioAudioInput>> left;
    {
        std::lock_guard<std::mutex> lock(_inputsMutex);
        // Swapping empties the map under the lock, so the stops below, which can take time, run
        // without it.
        left.swap(_inputs);
    }
    for (auto& entry : left) {
        entry.second->Stop();
    }
}

bool CoreRadioAudioManager::CreateInput(audioinput_t& id, bool blocking, bool* streamRunning) {
    if (streamRunning != nullptr) {
        *streamRunning = false;
    }
    audioinput_t newId = 1;
    {
        std::lock_guard<std::mutex> lock(_idsMutex);
        // Picks the lowest free id: with 1 and 3 taken, the loop stops at 2.
        while (_ids.count(newId) != 0) {
            ++newId;
            if (newId > kMaxInputId) {
                return false;
            }
        }
        // Reserved before the slow construction, so a concurrent CreateInput picks another id.
        _ids[newId] = true;
    }

    bool masterMute;
    {
        std::lock_guard<std::mutex> lock(_inputsMutex);
        masterMute = _masterMute;
    }
    std::shared_ptr<CoreRadioAudioInput> input;
    try {
        input = std::make_shared<CoreRadioAudioInput>(newId, _defaultOutputDevice, _bufferMs,
                                                      _audioSampleRate, masterMute, blocking);
        // A failed start does not stop the creation: the input then drops what it is given.
        input->Start();
    } catch (...) {
        std::lock_guard<std::mutex> lock(_idsMutex);
        _ids.erase(newId);
        throw;
    }

    const bool running = input->IsStreamRunning();
    if (!running) {
        std::fprintf(stderr, "audio input %u: the sound-card stream could not be %s; its audio is dropped\n",
                     static_cast<unsigned>(newId), input->IsStreamOpen() ? "started" : "opened");
    }
    {
        std::lock_guard<std::mutex> lock(_inputsMutex);
        // The master mute may have changed while the input was being made.
        input->SetGlobalMute(_masterMute);
        // Inserted under the same lock that read _masterMute: a later SetMasterMute finds this
        // input in the map, and an earlier one has already been read.
        _inputs[newId] = std::move(input);
    }
    id = newId;
    if (streamRunning != nullptr) {
        *streamRunning = running;
    }
    return true;
}

bool CoreRadioAudioManager::RemoveInput(audioinput_t id) {
    std::shared_ptr<CoreRadioAudioInput> input;
    {
        std::lock_guard<std::mutex> lock(_inputsMutex);
        auto it = _inputs.find(id);
        if (it == _inputs.end()) {
            return false;
        }
        input = std::move(it->second);
        // Once erased, the input can't be found by new writes or by a second RemoveInput for the
        // same id.
        _inputs.erase(it);
    }
    // Stopping releases a writer that still waits in it; the input is destroyed with the last
    // reference (normally here).
    input->Stop();
    input.reset();
    {
        std::lock_guard<std::mutex> lock(_idsMutex);
        _ids.erase(id);
    }
    return true;
}

std::shared_ptr<CoreRadioAudioInput> CoreRadioAudioManager::FindInput(audioinput_t id) {
    std::lock_guard<std::mutex> lock(_inputsMutex);
    auto it = _inputs.find(id);
    return it == _inputs.end() ? nullptr : it->second;
}

void CoreRadioAudioManager::WriteAudio(audioinput_t id, float* samples, uint32_t frames) {
    // The lock is already released when the write begins. A blocking write may wait for a free
    // buffer, and RemoveInput needs _inputsMutex to reach the Stop that wakes it.
    std::shared_ptr<CoreRadioAudioInput> input = FindInput(id);
    if (input) {
        input->WriteAudio(samples, frames);
    }
}

bool CoreRadioAudioManager::SetInputVolume(audioinput_t id, uint32_t percent) {
    std::lock_guard<std::mutex> lock(_inputsMutex);
    auto it = _inputs.find(id);
    if (it == _inputs.end()) {
        return false;
    }
    // Values above 100 are clamped. 50 gives a factor of 10^5.25, about 177,828; 0 still gives
    // 10^3.5, but the input then plays silence.
    it->second->SetOutputGain(percent);
    return true;
}

bool CoreRadioAudioManager::SetInputMute(audioinput_t id, bool mute) {
    std::lock_guard<std::mutex> lock(_inputsMutex);
    auto it = _inputs.find(id);
    if (it == _inputs.end()) {
        return false;
    }
    // A new input starts muted, so it stays silent until this is called with false.
    it->second->SetMute(mute);
    return true;
}

bool CoreRadioAudioManager::SetInputAudioRouting(audioinput_t id,
                                                 CoreRadioAudioRoutingProcessor::RoutingMode mode) {
    std::lock_guard<std::mutex> lock(_inputsMutex);
    auto it = _inputs.find(id);
    if (it == _inputs.end()) {
        return false;
    }
    it->second->SetAudioRoutingMode(mode);
    return true;
}

bool CoreRadioAudioManager::SetInputOutputDevice(audioinput_t id, int deviceIndex) {
    std::lock_guard<std::mutex> lock(_inputsMutex);
    auto it = _inputs.find(id);
    if (it == _inputs.end()) {
        return false;
    }
    // A started input is stopped, reopened and restarted under the lock, so lookups for other
    // inputs wait meanwhile. True means only that the id exists; IsInputPlaying tells whether the
    // new stream runs.
    it->second->SetOutputDevice(deviceIndex);
    return true;
}

bool CoreRadioAudioManager::SetInputOutputGainEnabled(audioinput_t id, bool enabled) {
    std::lock_guard<std::mutex> lock(_inputsMutex);
    auto it = _inputs.find(id);
    if (it == _inputs.end()) {
        return false;
    }
    it->second->SetOutputGainEnabled(enabled);
    return true;
}

bool CoreRadioAudioManager::IsInputPlaying(audioinput_t id) {
    std::lock_guard<std::mutex> lock(_inputsMutex);
    auto it = _inputs.find(id);
    return it != _inputs.end() && it->second->IsStreamRunning();
}

void CoreRadioAudioManager::SetMasterMute(bool mute) {
    std::lock_guard<std::mutex> lock(_inputsMutex);
    // Each input keeps its own mute separately, so lifting the master mute leaves individually
    // muted inputs silent.
    for (auto& entry : _inputs) {
        entry.second->SetGlobalMute(mute);
    }
    _masterMute = mute;
}

bool CoreRadioAudioManager::GetMasterMute() {
    std::lock_guard<std::mutex> lock(_inputsMutex);
    return _masterMute;
}

std::vector<std::string> CoreRadioAudioManager::GetDeviceList() {
    CoreRadioAudioSinkPortAudioImpl sink;
    // The list belongs to the temporary sink, so it is returned as a copy.
    return sink.GetDeviceList();
}
