/*
 * Turns the server's Opus packets and raw samples into audio for the sink, and passes display
 * lines, power, RDS and gain reports to callbacks. OnCompressedAudioReady copies a packet into a
 * pooled message; WorkerThreadLoop decodes it, may reduce noise, delivers it and feeds the audio
 * spectrum. The pool bounds the backlog, so a full one costs a packet rather than time. Configure
 * only stores values, which take effect at the next Start or when the spectrum is next enabled.
 */
#include "netserver-client/netsource/CoreRadioNetworkAudioReceiver.h"

#include <cstdio>
#include <cstring>

#include "interfaces/CoreRadioCallbackInvoke.h"

CoreRadioNetworkAudioReceiver::CoreRadioNetworkAudioReceiver(ICoreRadioReceiverAudioSink& sink,
                                                             receiverid_t receiverId,
                                                             audioinput_t audioInputId)
    : ICoreRadioReceiver(sink, receiverId, audioInputId),
      CoreRadioWorkerThread("CoreRadioNetworkAudioReceiver") {
    _decoder.Configure(48000.0, 2);
    // Audio is real, so only the upper half of the spectrum row says anything.
    _audioFft.SetCallback([this](unsigned char* line, unsigned int width) {
        // With a width of 8 the callback gets 4 values from index 3, that is indexes 3 to 6. The
        // minimum of 2 matters because width / 2 - 1 is unsigned and would wrap for 0 or 1.
        if (line != nullptr && width >= 2) {
            CoreRadioInvokeCallback(_audioFftCallback, _receiverId, static_cast<void*>(line + width / 2 - 1),
                                    width / 2);
        }
    });
    _audioFft.SetBottomLevel(-80);
    _audioFft.SetTopLevel(0);
    _audioFft.SetFftPerSecond(25);
    _audioFft.SetFftSize(2048);
}

CoreRadioNetworkAudioReceiver::~CoreRadioNetworkAudioReceiver() {
    // The worker uses the queue, decoder and spectrum, which are destroyed before the thread base
    // class, so it has to end here. The callback captures this and is cleared once nothing feeds
    // the spectrum any more.
    StopWorkerThread();
    _audioFft.Stop();
    _audioFft.SetCallback({});
}

bool CoreRadioNetworkAudioReceiver::Start() {
    if (IsWorkerThreadRunning()) {
        return true;
    }
    // Reset while no worker runs, so no message is in use by a decode. The pool is 10 messages of
    // 16000 bytes, 160000 bytes in all.
    _queue.Reset(kQueueMessages, kQueueMessageBytes);
    if (!StartWorkerThread()) {
        return false;
    }
    _audioFft.SetInputSampleRate(_audioSampleRate.load(), _bufferMs.load());
    if (_audioFftEnabled) {
        _audioFft.Start();
    }
    return true;
}

bool CoreRadioNetworkAudioReceiver::Stop() {
    StopWorkerThread();
    _audioFft.Stop();
    return true;
}

void CoreRadioNetworkAudioReceiver::Configure(double, double, double audioSampleRate, uint32_t bufferMs,
                                              uint32_t, bool) {
    _bufferMs = bufferMs;
    _audioSampleRate = audioSampleRate;
}

void CoreRadioNetworkAudioReceiver::SignalWorkerThread() {
    // Taking the mutex keeps the notification from falling between the worker's check of its
    // condition and its going to sleep, where it would be lost.
    std::lock_guard<std::mutex> lock(_workerMutex);
    _workerCondition.notify_all();
}

void CoreRadioNetworkAudioReceiver::OnCompressedAudioReady(uint8_t* packet, uint32_t length) {
    if (!IsWorkerThreadRunning() || packet == nullptr) {
        return;
    }
    // From here on each way out must put the message on the filled or the free list, or the pool
    // shrinks by one for good.
    Queue::Message* message = _queue.PopFree();
    if (message == nullptr) {
        ++_queueFull;
        return;
    }
    if (length > message->capacity) {
        ++_oversized;
        _queue.PushFree(message);
        return;
    }
    std::memcpy(message->data.data(), packet, length);
    message->length = length;
    if (!_queue.PushFilled(message)) {
        _queue.PushFree(message);
        return;
    }
    std::lock_guard<std::mutex> lock(_workerMutex);
    _workerCondition.notify_one();
}

void CoreRadioNetworkAudioReceiver::WorkerThreadLoop() {
    // One 20 ms packet of stereo floats; a longer packet is decoded only as far as this holds.
    std::vector<float> audio(2 * kDecodeFrames, 0.0f);
    while (IsWorkerThreadRunning()) {
        Queue::Message* message = nullptr;
        {
            std::unique_lock<std::mutex> lock(_workerMutex);
            // Shutdown is part of the condition, so a worker with an empty queue can still be
            // woken to exit. Packets still queued at that point are not decoded.
            _workerCondition.wait(lock, [this] {
                return !IsWorkerThreadRunning() || (_queue.IsActive() && _queue.GetFilledCount() > 0);
            });
            if (!IsWorkerThreadRunning()) {
                return;
            }
            message = _queue.PopFilled();
        }
        if (message == nullptr) {
            continue;
        }
        const uint32_t frames = _decoder.Decode(message->data.data(), static_cast<uint32_t>(message->length),
                                                audio.data(), kDecodeFrames);
        // The samples are already in the local buffer, so the message goes back before the slower
        // filtering and delivery, leaving the network thread more free messages.
        _queue.PushFree(message);
        if (frames == 0) {
            ++_undecodable;
            continue;
        }
        // Works in place, so both the sink and the spectrum get the cleaned audio. The flags are
        // atomics read per packet, so a change applies from the next one. Wideband FM skips this
        // step.
        if (_noiseReductionEnabled && _demodulator != Wfm) {
            _noiseReduction.Execute(audio.data(), frames);
        }
        Deliver(audio.data(), frames);
        if (_audioFftEnabled) {
            // Left and right as one complex sample each.
            _audioFft.OnIqReady(reinterpret_cast<complex_t*>(audio.data()), frames);
        }
    }
}

void CoreRadioNetworkAudioReceiver::Deliver(float* samples, uint32_t frames) {
    NotifyAudioReady(_receiverId, _audioInputId, samples, frames, false);
}

void CoreRadioNetworkAudioReceiver::OnRawAudioReady(float* samples, uint32_t count) {
    // The count is in floats, two per frame: 1920 floats make 960 frames, and an odd last float is
    // ignored. Raw audio bypasses the queue, noise reduction and spectrum.
    const uint32_t frames = count / 2;
    if (samples == nullptr || frames == 0) {
        return;
    }
    Deliver(samples, frames);
}

void CoreRadioNetworkAudioReceiver::NoteDisplayDrop(CoreRadioZstdDecompressor::Result kind) {
    ++_displayDrops;
    ++_displayDropsByKind[static_cast<size_t>(kind)];
    // Only the first drop in the receiver's lifetime is printed, so a bad stream cannot flood
    // stderr.
    if (!_displayDropReported) {
        _displayDropReported = true;
        std::fprintf(stderr,
                     "receiver %llu: a display line from the server could not be decompressed safely and was "
                     "dropped (further drops are only counted)\n",
                     static_cast<unsigned long long>(_receiverId));
    }
}

void CoreRadioNetworkAudioReceiver::OnCompressedMainDisplayReady(uint8_t* data, uint32_t length) {
    if (!_display) {
        _display = std::make_unique<CoreRadioZstdDecompressor>(kMaxDisplayLine);
    }
    const CoreRadioZstdDecompressor::Result result = _display->Decompress(data, length);
    if (result != CoreRadioZstdDecompressor::Result::Ok) {
        NoteDisplayDrop(result);
        return;
    }
    const size_t size = _display->Size();
    if (size == 0) {
        return;
    }
    _displayLine.assign(_display->Data(), _display->Data() + size);
    // When the registered callback takes the line, the internal handler is skipped; it is a
    // fallback, not a second listener. The power, stereo and RDS reports below follow the same
    // rule.
    if (CoreRadioInvokeCallback(_mainDisplayFftCallback, _receiverId, static_cast<void*>(_displayLine.data()),
                                static_cast<uint32_t>(size))) {
        return;
    }
    if (_internalMainDisplay) {
        _internalMainDisplay(_receiverId, _displayLine);
    }
}

void CoreRadioNetworkAudioReceiver::OnRemotePowerMeasurementReady(float value1, float value2, float value3) {
    if (CoreRadioInvokeCallback(_powerMeasurementCallback, _receiverId, value1, value2, value3)) {
        return;
    }
    if (_internalPowerMeasurement) {
        _internalPowerMeasurement(_receiverId, _contextId, value1, value2, value3);
    }
}

void CoreRadioNetworkAudioReceiver::OnRemoteWfmStereoStatusReady(bool stereo) {
    if (CoreRadioInvokeCallback(_wfmStereoCallback, _receiverId, stereo)) {
        return;
    }
    if (_internalWfmStereo) {
        _internalWfmStereo(_receiverId, _contextId, stereo);
    }
}

void CoreRadioNetworkAudioReceiver::OnRemoteRdsUpdateReady(const CoreRadioRdsGroupDecoderUpdate& update) {
    if (CoreRadioInvokeCallback(_rdsUpdateCallback, _receiverId, update._updateType,
                                static_cast<uint16_t>(update._piCode), update._programService,
                                update._radioText, update._programType, update._isAText)) {
        return;
    }
    if (_internalRdsUpdate) {
        _internalRdsUpdate(_receiverId, _contextId, update);
    }
}

void CoreRadioNetworkAudioReceiver::OnDeviceGainReady(float gain, uint32_t value) {
    CoreRadioInvokeCallback(_gainCallback, _receiverId, gain, value);
}

void CoreRadioNetworkAudioReceiver::OnDeviceOverloadReady(bool overload) {
    CoreRadioInvokeCallback(_overloadCallback, _receiverId, overload);
}

double CoreRadioNetworkAudioReceiver::GetMaxDemodBandwidth() {
    return _demodulator == Wfm ? 250000.0 : 31250.0;
}

double CoreRadioNetworkAudioReceiver::GetDesiredInputBandwidth(bool includeExtraStages) {
    if (_demodulator == Wfm) {
        return 250000.0;
    }
    return includeExtraStages ? 12000.0 : 24000.0;
}

void CoreRadioNetworkAudioReceiver::SetAudioFftEnabled(bool enabled) {
    // The flag is stored before the spectrum is touched, so on disabling the worker stops feeding
    // it from its next check.
    _audioFftEnabled = enabled;
    if (enabled) {
        _audioFft.SetInputSampleRate(_audioSampleRate.load(), _bufferMs.load());
        _audioFft.Start();
    } else {
        _audioFft.Stop();
    }
}

CoreRadioNetworkAudioReceiver::Drops CoreRadioNetworkAudioReceiver::GetDrops() const {
    // Each counter is loaded on its own, so the four values may be from slightly different moments
    // while packets arrive.
    return Drops{_queueFull.load(), _oversized.load(), _undecodable.load(), _displayDrops.load()};
}

uint64_t CoreRadioNetworkAudioReceiver::GetDroppedDisplayLines(CoreRadioZstdDecompressor::Result kind) const {
    const auto index = static_cast<size_t>(kind);
    // A kind outside the array, including Count itself, reads as 0 rather than past the end.
    return index < _displayDropsByKind.size() ? _displayDropsByKind[index].load() : 0;
}
