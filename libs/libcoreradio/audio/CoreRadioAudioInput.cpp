#include "audio/CoreRadioAudioInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/CoreRadioFiniteSamples.h"

CoreRadioAudioInput::CoreRadioAudioInput(audioinput_t id, int outputDevice, uint32_t bufferMs,
                                         double sampleRate, bool globalMute, bool blocking)
    : _id(id),
      _outputDevice(outputDevice),
      _blockLength(BlockLengthFor(sampleRate, bufferMs)),
      _bufferMs(bufferMs),
      _sampleRate(sampleRate),
      _globalMute(globalMute),
      _blocking(blocking) {
    _sink.SetRequestCallback(
        [this](float* output, unsigned int frames) { RequestAudioCallback(output, frames); });
    _sink.SetStreamLostCallback([this] { OnStreamLost(); });
    // It runs over interleaved pairs: its hold and decay times are in samples of both channels.
    _outputLimiter.Configure(2.0 * sampleRate);
    Open();
    SetOutputGain(50);
}

CoreRadioAudioInput::~CoreRadioAudioInput() {
    // The stream stops before the queue's buffers are freed, so the stream thread holds none.
    Stop();
    Close();
}

uint32_t CoreRadioAudioInput::BlockLengthFor(double sampleRate, uint32_t bufferMs) {
    const double frames = std::trunc(sampleRate / 1000.0 * static_cast<double>(bufferMs));
    if (!(frames >= 0.0) || frames > 16.0 * 1024 * 1024) {
        return 0;
    }
    return ((static_cast<uint32_t>(frames) + 8u) & ~7u) + 4u;
}

float CoreRadioAudioInput::LinearGainFor(uint32_t percent) {
    const float p = static_cast<float>(std::min<uint32_t>(percent, 100));
    return std::pow(10.0f, (p / 100.0f * 35.0f + 35.0f) / 10.0f);
}

bool CoreRadioAudioInput::Open() {
    if (!_open) {
        _streamOpen = _sink.Open(_outputDevice, _sampleRate, static_cast<int>(_blockLength), 0.0);
        _open = true;
    }
    return true;
}

bool CoreRadioAudioInput::Close() {
    if (_open) {
        _sink.Close();
        _open = false;
        _streamOpen = false;
    }
    return true;
}

bool CoreRadioAudioInput::Start() {
    if (!_open) {
        return false;
    }
    if (_started.load()) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(_writerMutex);
        _queue.Reset(kQueueBuffers, 2 * _blockLength);
    }
    _sink.Start();
    _started.store(true);
    return true;
}

bool CoreRadioAudioInput::Stop() {
    if (!_open) {
        return false;
    }
    if (!_started.load()) {
        return true;
    }
    // Wakes a writer that waits for a free buffer.
    _queue.Deactivate();
    _sink.Stop();
    _started.store(false);
    return true;
}

void CoreRadioAudioInput::OnStreamLost() {
    // The stream no longer takes buffers: release a writer that waits for one. Later writes find
    // the queue stopped and return at once.
    _queue.Deactivate();
}

void CoreRadioAudioInput::WriteAudio(float* samples, uint32_t frames) {
    if (!_started.load() || samples == nullptr) {
        return;
    }
    const uint64_t n64 = 2ull * frames;
    if (n64 > UINT32_MAX) {
        return;
    }
    const uint32_t n = static_cast<uint32_t>(n64);
    if (_outputGainEnabled.load()) {
        const float gain = _linearOutputGain.load();
        for (uint32_t i = 0; i < n; ++i) {
            samples[i] *= gain;
        }
    }
    if (!_queue.IsActive() || n == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(_writerMutex);
    // The caller keeps its samples as the gain made them; the limited copy grows only with the
    // largest block seen.
    if (_limited.size() < n) {
        _limited.resize(n);
    }
    std::memcpy(_limited.data(), samples, static_cast<size_t>(n) * sizeof(float));
    // A NaN would stay in the limiter's envelope and reach the sound card as full scale.
    CoreRadioReplaceNonFinite(_limited.data(), n);
    CoreRadioBuffer<float> limited;
    limited.data = _limited.data();
    limited.length = n;
    _outputLimiter.Execute(limited, n);
    // Waiting for room makes sense only while the sound card empties the queue.
    const bool wait = _blocking && _sink.IsStarted();
    if (_queue.Put(_limited.data(), n, wait) < n && !_blocking) {
        // The rest of the block is lost; the oldest blocks go too, so that the next block that
        // comes early finds room.
        _queue.DropOldest(kCatchUpBuffers);
    }
}

void CoreRadioAudioInput::RequestAudioCallback(float* output, uint32_t frames) {
    const size_t n = 2 * static_cast<size_t>(frames);
    if (!_started.load()) {
        std::memset(output, 0, n * sizeof(float));
        return;
    }
    CoreRadioSharedBuffer<float>* buffer = _queue.TryTake();
    if (buffer == nullptr) {
        std::memset(output, 0, n * sizeof(float));
        return;
    }
    const size_t available = std::min<size_t>(n, buffer->length);
    const CoreRadioAudioRoutingProcessor::RoutingMode mode = _routingProcessor.GetRoutingMode();
    const bool knownMode = mode == CoreRadioAudioRoutingProcessor::Stereo ||
                           mode == CoreRadioAudioRoutingProcessor::MonoLeft ||
                           mode == CoreRadioAudioRoutingProcessor::MonoRight;
    if (_mute.load() || _globalMute.load() || _outputGain.load() == 0 || !knownMode) {
        std::memset(output, 0, n * sizeof(float));
    } else {
        _routingProcessor.Execute(buffer->data, output, static_cast<uint32_t>(available));
        if (available < n) {
            std::memset(output + available, 0, (n - available) * sizeof(float));
        }
    }
    buffer->GiveBack();
}

float CoreRadioAudioInput::SetOutputGain(uint32_t percent) {
    const uint32_t p = std::min<uint32_t>(percent, 100);
    const float gain = LinearGainFor(p);
    _linearOutputGain.store(gain);
    _outputGain.store(p);
    return gain;
}

void CoreRadioAudioInput::SetOutputDevice(int deviceIndex) {
    if (_started.load() && _open) {
        Stop();
        Close();
        _outputDevice = deviceIndex;
        Open();
        Start();
    } else if (_open) {
        Close();
        _outputDevice = deviceIndex;
        Open();
    } else {
        _outputDevice = deviceIndex;
    }
}
