#include "audio/CoreRadioAudioSinkPortAudioImpl.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// PortAudio's initialise, terminate, open and close are not safe to call from several threads at
// once; every sink of the process goes through this lock and counts its own initialisation.
std::mutex& PortAudioLock() {
    static std::mutex lock;
    return lock;
}
int g_portAudioUsers = 0;

}  // namespace

CoreRadioAudioSinkPortAudioImpl::CoreRadioAudioSinkPortAudioImpl() {
    _outputParameters.device = paNoDevice;
    _outputParameters.channelCount = 2;
    _outputParameters.sampleFormat = paFloat32;
    _outputParameters.suggestedLatency = 0.0;
    _outputParameters.hostApiSpecificStreamInfo = nullptr;
    Initialise();
    if (_initialised) {
        BuildDeviceList();
    }
}

CoreRadioAudioSinkPortAudioImpl::~CoreRadioAudioSinkPortAudioImpl() {
    Stop();
    Close();
    Deinitialise();
}

void CoreRadioAudioSinkPortAudioImpl::Initialise() {
    std::lock_guard<std::mutex> lock(PortAudioLock());
    if (g_portAudioUsers == 0) {
        // alsa-lib keeps its parsed configuration for the life of the process and does not notice
        // a changed HOME or ~/.asoundrc; nobody uses it now, so let it read the files again.
        snd_config_update_free_global();
    }
    _initialised = Pa_Initialize() == paNoError;
    if (_initialised) {
        ++g_portAudioUsers;
    }
}

void CoreRadioAudioSinkPortAudioImpl::Deinitialise() {
    std::lock_guard<std::mutex> lock(PortAudioLock());
    if (_initialised) {
        Pa_Terminate();
        _initialised = false;
        --g_portAudioUsers;
    }
}

void CoreRadioAudioSinkPortAudioImpl::BuildDeviceList() {
    std::lock_guard<std::mutex> lock(PortAudioLock());
    _deviceNames.clear();
    _deviceTable.clear();
    _deviceNames.emplace_back("Default");
    _deviceTable[0] = paNoDevice;

    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* device = Pa_GetDeviceInfo(i);
        if (device == nullptr) {
            continue;
        }
        const PaHostApiInfo* hostApi = Pa_GetHostApiInfo(device->hostApi);
        if (hostApi == nullptr || device->maxOutputChannels <= 1) {
            continue;
        }
        const int index = static_cast<int>(_deviceNames.size());
        _deviceNames.push_back(std::string(device->name ? device->name : "") + " [" +
                               (hostApi->name ? hostApi->name : "") + "]");
        _deviceTable[index] = i;
    }
}

bool CoreRadioAudioSinkPortAudioImpl::Open(int deviceIndex, double sampleRate, int framesPerBuffer,
                                           double suggestedLatency) {
    if (!_initialised) {
        std::printf("open() not initialised!\n");
        std::fflush(stdout);
        return false;
    }
    std::lock_guard<std::recursive_mutex> control(_controlMutex);
    // A second Open replaces the stream instead of leaking it.
    Stop();
    Close();
    _lost.store(false);

    std::lock_guard<std::mutex> lock(PortAudioLock());
    PaDeviceIndex device = paNoDevice;
    if (deviceIndex == 0) {
        device = Pa_GetDefaultOutputDevice();
    } else {
        if (deviceIndex < 0 || deviceIndex >= static_cast<int>(_deviceNames.size())) {
            return false;
        }
        auto entry = _deviceTable.find(deviceIndex);
        if (entry == _deviceTable.end()) {
            return false;
        }
        device = entry->second;
    }
    if (device == paNoDevice || device < 0 || Pa_GetDeviceInfo(device) == nullptr) {
        return false;
    }

    _outputParameters.device = device;
    _outputParameters.channelCount = 2;
    _outputParameters.sampleFormat = paFloat32;
    _outputParameters.suggestedLatency = suggestedLatency;
    _outputParameters.hostApiSpecificStreamInfo = nullptr;

    PaStream* stream = nullptr;
    const PaError error = Pa_OpenStream(&stream, nullptr, &_outputParameters, sampleRate,
                                        static_cast<unsigned long>(framesPerBuffer), paNoFlag,
                                        &CoreRadioAudioSinkPortAudioImpl::PortAudioCallback, this);
    if (error != paNoError) {
        _stream = nullptr;
        return false;
    }
    _stream = stream;
    Pa_SetStreamFinishedCallback(_stream, &CoreRadioAudioSinkPortAudioImpl::PortAudioFinishedCallback);
    return true;
}

void CoreRadioAudioSinkPortAudioImpl::Close() {
    std::lock_guard<std::recursive_mutex> control(_controlMutex);
    // A running stream is stopped first, so that closing it does not count as losing it.
    Stop();
    std::lock_guard<std::mutex> lock(PortAudioLock());
    if (_initialised && _stream != nullptr) {
        Pa_CloseStream(_stream);
        _stream = nullptr;
    }
}

bool CoreRadioAudioSinkPortAudioImpl::Start() {
    if (!_initialised) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> control(_controlMutex);
    if (_started.load()) {
        return true;
    }
    // A stream that failed is not started again: the device behind it reported an error.
    if (_stream == nullptr || _lost.load()) {
        return false;
    }
    _started.store(true);
    _startReturned.store(false);
    const PaError error = Pa_StartStream(_stream);
    _startReturned.store(true);
    _startReturned.notify_all();
    if (error != paNoError) {
        _started.store(false);
        Pa_StopStream(_stream);
        return false;
    }
    return true;
}

void CoreRadioAudioSinkPortAudioImpl::Stop() {
    if (!_initialised) {
        return;
    }
    std::lock_guard<std::recursive_mutex> control(_controlMutex);
    _started.store(false);
    if (_stream != nullptr && Pa_IsStreamStopped(_stream) == 0) {
        // Stopping drains what is queued through the device; a failed device is not written to
        // again, its stream is only aborted.
        if (_lost.load()) {
            Pa_AbortStream(_stream);
        } else {
            Pa_StopStream(_stream);
        }
    }
}

int CoreRadioAudioSinkPortAudioImpl::PortAudioCallback(const void* input, void* output,
                                                       unsigned long frameCount,
                                                       const PaStreamCallbackTimeInfo* timeInfo,
                                                       PaStreamCallbackFlags statusFlags, void* userData) {
    auto* sink = static_cast<CoreRadioAudioSinkPortAudioImpl*>(userData);
    if (sink == nullptr) {
        return paAbort;
    }
    return sink->AudioCallback(static_cast<float*>(output), static_cast<unsigned int>(frameCount));
}

int CoreRadioAudioSinkPortAudioImpl::AudioCallback(float* output, unsigned int frameCount) {
    // Only the first period of a stream can come before Start has returned (the stream's thread
    // runs as soon as PortAudio has created it); the wait ends as soon as Pa_StartStream returns.
    _startReturned.wait(false);
    if (!_started.load()) {
        return paAbort;
    }
    if (_requestCallback) {
        _requestCallback(output, frameCount);
    } else {
        std::fill(output, output + 2 * static_cast<size_t>(frameCount), 0.0f);
    }
    return _started.load() ? paContinue : paAbort;
}

void CoreRadioAudioSinkPortAudioImpl::PortAudioFinishedCallback(void* userData) {
    auto* sink = static_cast<CoreRadioAudioSinkPortAudioImpl*>(userData);
    if (sink == nullptr) {
        return;
    }
    // Stop clears the flag before it stops the stream; a stream that ends while the flag is still
    // set has stopped on its own and will not ask for audio again.
    // Marked lost before the flag clears, so that a Stop racing this never drains the failed
    // device.
    if (sink->_started.load()) {
        sink->_lost.store(true);
    }
    if (sink->_started.exchange(false)) {
        if (sink->_streamLostCallback) {
            sink->_streamLostCallback();
        }
    }
}
