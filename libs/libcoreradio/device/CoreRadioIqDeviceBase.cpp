#include "device/CoreRadioIqDeviceBase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "interfaces/CoreRadioCallbackInvoke.h"

CoreRadioIqDeviceBase::CoreRadioIqDeviceBase(ICoreRadioSource& source, uint32_t bufferLengthMs)
    : ICoreRadioDevice(source, bufferLengthMs) {
    RegisterListeners();
    _blockingInput.store(_source.GetUseBlockingInput(), std::memory_order_release);
    _mainDisplayFft.SetMeasureNoiseFloorEnable(true);
    _mainDisplayFft.SetNoiseFloorCallback(
        [this](float noiseFloor, unsigned int size) { OnFftNoiseFloorReady(noiseFloor, size); });
    _mainDisplayFft.SetClientCallback([this](unsigned long clientId, unsigned char* row, unsigned int width) {
        OnMainDisplayFftReady(clientId, row, width);
    });
    _fftWorker.SetFftBurstReadyCallback([this](CoreRadioSharedBuffer<complex_t>* const* spectra,
                                               uint32_t count) { OnFftBurstReady(spectra, count); });
}

CoreRadioIqDeviceBase::~CoreRadioIqDeviceBase() {
    // Normally done already (by the owner, or the most derived destructor): this late, the parts
    // of a derived device are gone while its threads might still call into them.
    Shutdown();
    {
        std::lock_guard<std::mutex> lock(_idMutex);
        _ids.clear();
    }
    _fullIqBlock.Free();
    _fullIqLength = 0;
    _fftWorker.SetFftBurstReadyCallback({});
    _mainDisplayFft.SetClientCallback({});
    _mainDisplayFft.SetNoiseFloorCallback({});
}

void CoreRadioIqDeviceBase::Shutdown() {
    if (_shutDown.exchange(true)) {
        return;
    }
    // Source first, then the pipeline, so that no thread of either reaches into the device any
    // more; then the receivers, whose own threads deliver audio to it.
    if (IsStarted()) {
        Stop();
    }
    UnregisterListeners();
    RemoveAllReceivers();
    _fftWorker.Stop();
    _mainDisplayFft.Stop();
    // A receiver removed while a report to it was still running is destroyed when that report
    // returns; wait for those too.
    {
        std::unique_lock<std::mutex> reports(_reportMutex);
        _reportsDone.wait(reports, [this] { return _retired.empty() && _destroying == 0; });
        _reportable.clear();
    }
    std::lock_guard<std::mutex> lock(_receiversMutex);
    _receivers.clear();
}

template <typename Apply>
void CoreRadioIqDeviceBase::ForEachListenerList(Apply&& apply) {
    apply(_source.iqListeners);
    apply(_source.gainCorrectionListeners);
    apply(_source.overloadListeners);
    apply(_source.gainListeners);
    apply(_source.hdrModeListeners);
    apply(_source.playbackStatsListeners);
    apply(_source.disconnectedListeners);
}

void CoreRadioIqDeviceBase::RegisterListeners() {
    ForEachListenerList([this](auto& list) { list.Register(this); });
}

void CoreRadioIqDeviceBase::UnregisterListeners() {
    ForEachListenerList([this](auto& list) { list.Unregister(this); });
}

// ---- helpers --------------------------------------------------------------------------------------

uint32_t CoreRadioIqDeviceBase::MapSourceOpenResult(uint32_t sourceResult) {
    if (sourceResult == 0) {
        return kOpenSuccess;
    }
    if (sourceResult == 1) {
        return 101;
    }
    if (sourceResult >= 3 && sourceResult <= 14) {
        return 100 + sourceResult;
    }
    return kOpenFailed;
}

uint32_t CoreRadioIqDeviceBase::CalculateBlockLength(double sampleRate, uint32_t bufferMs) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0) {
        return 0;
    }
    const double product = std::trunc(static_cast<double>(bufferMs) * (sampleRate / 1000.0));
    if (!(product < static_cast<double>(std::numeric_limits<uint32_t>::max() - 8))) {
        return 0;
    }
    return (static_cast<uint32_t>(product) + 8u) & ~7u;
}

uint32_t CoreRadioIqDeviceBase::CalculateDecimationExponent(double sampleRate, double bandwidth) {
    for (int e = 49; e >= 2; --e) {
        if (std::ldexp(sampleRate, -e) >= bandwidth) {
            return static_cast<uint32_t>(e);
        }
    }
    return 1;
}

void CoreRadioIqDeviceBase::FreeReceiverId(receiverid_t receiverId) {
    std::lock_guard<std::mutex> lock(_idMutex);
    _ids.erase(receiverId);
}

// ---- lifecycle --------------------------------------------------------------------------------------

uint32_t CoreRadioIqDeviceBase::Open(const std::string& id, uint32_t option) {
    return MapSourceOpenResult(_source.Open(id, option));
}

bool CoreRadioIqDeviceBase::Close() {
    ConsumerWaitRelease release(*this);
    return _source.Close();
}

CoreRadioIqDeviceBase::ConsumerWaitRelease::ConsumerWaitRelease(CoreRadioIqDeviceBase& d) : device(d) {
    {
        std::lock_guard<std::mutex> lock(device._consumerMutex);
        ++device._consumerWaitReleases;
    }
    device._consumerChanged.notify_all();
}

CoreRadioIqDeviceBase::ConsumerWaitRelease::~ConsumerWaitRelease() {
    std::lock_guard<std::mutex> lock(device._consumerMutex);
    --device._consumerWaitReleases;
}

bool CoreRadioIqDeviceBase::HasConsumer() {
    if (_iqCallback != nullptr && _iqCallbackEnabled) {
        return true;
    }
    // The report table, not the receiver table: a delivery holds the latter while a receiver's
    // input is full, and receivers being stopped or restarted stay in the report table.
    std::lock_guard<std::mutex> lock(_reportMutex);
    for (const auto& [id, receiver] : _reportable) {
        if (receiver != nullptr && receiver->IsStarted()) {
            return true;
        }
    }
    return false;
}

void CoreRadioIqDeviceBase::WakeConsumerWait() {
    {
        // Taken so that a waiter between its check and its wait does not miss the change.
        std::lock_guard<std::mutex> lock(_consumerMutex);
    }
    _consumerChanged.notify_all();
}

void CoreRadioIqDeviceBase::WaitForConsumer() {
    std::unique_lock<std::mutex> lock(_consumerMutex);
    while (_consumerWaitReleases == 0 && IsStarted()) {
        lock.unlock();
        const bool consumer = HasConsumer();
        lock.lock();
        if (consumer || _consumerWaitReleases != 0 || !IsStarted()) {
            return;
        }
        // Woken by a receiver start; the bounded wait also catches what wakes nobody (full IQ
        // switched on, a receiver restarted by a setting).
        _consumerChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
}

bool CoreRadioIqDeviceBase::Start() {
    // Starting a running pipeline again would rebuild the FFT worker's queues under its thread.
    if (IsStarted()) {
        Stop();
    }
    StartDevice();
    return _source.Start();
}

bool CoreRadioIqDeviceBase::Stop() {
    ConsumerWaitRelease release(*this);
    const bool result = _source.Stop();
    StopDevice();
    return result;
}

bool CoreRadioIqDeviceBase::StartDevice() {
    const double fs = GetDeviceSampleRate();
    _mainDisplayFft.SetInputSampleRate(fs, _audioBufferLength);
    _widebandBlanker.Reset(fs);

    // The full-IQ block is handed on only once it is filled anew, so it is never cleared: a host
    // that takes no full IQ (the desktop does not) never writes it, and its pages never become
    // resident.
    const uint32_t length = CalculateBlockLength(fs, _audioBufferLength);
    if (length != _fullIqLength) {
        _fullIqBlock.Free();
        _fullIqLength = 0;
        if (length > 0) {
            try {
                _fullIqBlock.data = CoreRadioAllocateBlock<complex_t>(length);
                _fullIqBlock.length = length;
                _fullIqLength = length;
            } catch (const std::bad_alloc&) {
                _fullIqLength = 0;
            }
        }
    }
    _fullIqFill = 0;

    // A receiver may already run: started by StartReceiver or by a switch to or from WFM before
    // the device, it was planned for a pipeline that was not configured then (no channel rate,
    // input buffers of no length) and would stay silent. Every pair starts afresh below.
    StopAllReceivers();
    _fftWorker.Configure(fs, GetBlockingInput() ? kBlockingBufferCount : kBufferCount, length);
    _fftWorker.Start();
    _mainDisplayFft.Start();
    ConfigureAllReceivers();
    StartAllReceivers();
    _started.store(true, std::memory_order_release);
    WakeConsumerWait();
    return true;
}

bool CoreRadioIqDeviceBase::StopDevice() {
    _started.store(false, std::memory_order_release);
    WakeConsumerWait();
    StopAllReceivers();
    _fftWorker.Stop();
    _mainDisplayFft.Stop();
    return true;
}

bool CoreRadioIqDeviceBase::SetDeviceSampleRate(double rate) {
    // A recording plays at its own rate: a restart for the rate it has would only throw away the
    // samples on their way to the receivers (the start of the recording, when a host sets its
    // settings after the start).
    if (!IsStarted() || (GetBlockingInput() && rate == GetDeviceSampleRate())) {
        return _source.SetSampleRate(rate);
    }
    Stop();
    const bool result = _source.SetSampleRate(rate);
    Start();
    return result;
}

double CoreRadioIqDeviceBase::GetDeviceSampleRate() {
    return _source.GetDeviceSampleRate();
}

uint64_t CoreRadioIqDeviceBase::GetDeviceCenterFrequency() {
    return _source.GetDeviceCenterFrequency();
}

// ---- receiver table ------------------------------------------------------------------------------

bool CoreRadioIqDeviceBase::AddReceiver(receiverid_t* receiverId) {
    if (receiverId == nullptr) {
        return false;
    }
    receiverid_t id = 0;
    {
        std::lock_guard<std::mutex> lock(_idMutex);
        // The ids are ordered and start at 1: without a gap the next number is free.
        receiverid_t candidate = _ids.size() + 1;
        if (!_ids.empty() && _ids.rbegin()->first != _ids.size()) {
            candidate = 1;
            for (const auto& entry : _ids) {
                if (entry.first != candidate) {
                    break;
                }
                ++candidate;
            }
        }
        if (candidate > kMaxReceiverId) {
            return false;
        }
        id = candidate;
        _ids[id] = true;
    }

    audioinput_t audioInput = 0;
    if (!_createAudioInput || !_createAudioInput(audioInput, GetBlockingInput())) {
        FreeReceiverId(id);
        return false;
    }
    const auto removeAudioInput = [&] {
        if (_removeAudioInput) {
            _removeAudioInput(audioInput);
        }
    };
    if (!_mainDisplayFft.AddClient(id)) {
        removeAudioInput();
        FreeReceiverId(id);
        return false;
    }

    CoreRadioIqReceiver* receiver = nullptr;
    ICoreRadioFftDownconvert* downconvert = nullptr;
    try {
        receiver = new CoreRadioIqReceiver(*this, id, audioInput);
        downconvert = _fftWorker.CreateDownconvert(*this, id);
    } catch (const std::bad_alloc&) {
        downconvert = nullptr;
    }
    if (receiver == nullptr || downconvert == nullptr) {
        delete receiver;
        _mainDisplayFft.RemoveClient(id);
        removeAudioInput();
        FreeReceiverId(id);
        return false;
    }

    ConfigureReceiver(receiver, downconvert);
    {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        _receivers[id] = ReceiverEntry{downconvert, receiver};
        std::lock_guard<std::mutex> reports(_reportMutex);
        _reportable[id] = receiver;
    }
    *receiverId = id;
    return true;
}

bool CoreRadioIqDeviceBase::RemoveReceiver(receiverid_t receiverId) {
    ReceiverEntry entry;
    {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        auto it = _receivers.find(receiverId);
        if (it == _receivers.end()) {
            return false;
        }
        entry = it->second;
        _receivers.erase(it);
        std::lock_guard<std::mutex> reports(_reportMutex);
        _reportable.erase(receiverId);
        if (_reportPins.count(receiverId) != 0) {
            // A report to this receiver is running (perhaps the very callback that removes it):
            // the last one to return destroys the pair. Waiting here could wait for a host lock
            // that the caller holds, or for the caller's own call.
            _retired[receiverId] = entry;
            return entry.downconvert != nullptr && entry.receiver != nullptr;
        }
    }
    return DestroyReceiver(receiverId, entry);
}

bool CoreRadioIqDeviceBase::DestroyReceiver(receiverid_t receiverId, ReceiverEntry entry) {
    // Out of the table: no delivery reaches the pair any more, and both are stopped and destroyed
    // without the mutex, so a down-converter thread waiting for it can finish its delivery.
    const bool complete = entry.downconvert != nullptr && entry.receiver != nullptr;
    if (entry.downconvert != nullptr) {
        _fftWorker.DestroyDownconvert(entry.downconvert);
    }
    if (entry.receiver != nullptr) {
        const audioinput_t audioInput = entry.receiver->GetAudioInputId();
        delete entry.receiver;
        if (_removeAudioInput) {
            _removeAudioInput(audioInput);
        }
    }
    _mainDisplayFft.RemoveClient(receiverId);
    FreeReceiverId(receiverId);
    return complete;
}

std::vector<std::pair<receiverid_t, CoreRadioIqReceiver*>> CoreRadioIqDeviceBase::PinReceivers(
    receiverid_t only) {
    std::vector<std::pair<receiverid_t, CoreRadioIqReceiver*>> pinned;
    std::lock_guard<std::mutex> lock(_reportMutex);
    for (auto& [id, receiver] : _reportable) {
        if (receiver != nullptr && (only == kEveryReceiver || id == only)) {
            ++_reportPins[id];
            pinned.emplace_back(id, receiver);
        }
    }
    return pinned;
}

void CoreRadioIqDeviceBase::UnpinReceiver(receiverid_t receiverId) {
    ReceiverEntry entry;
    {
        std::lock_guard<std::mutex> lock(_reportMutex);
        auto pin = _reportPins.find(receiverId);
        if (pin == _reportPins.end() || --pin->second > 0) {
            return;
        }
        _reportPins.erase(pin);
        auto retired = _retired.find(receiverId);
        if (retired == _retired.end()) {
            return;
        }
        entry = retired->second;
        _retired.erase(retired);
        ++_destroying;
    }
    DestroyReceiver(receiverId, entry);
    {
        std::lock_guard<std::mutex> lock(_reportMutex);
        --_destroying;
    }
    _reportsDone.notify_all();
}

template <typename F>
void CoreRadioIqDeviceBase::ReportToReceivers(receiverid_t only, F&& report) {
    // The reports reach host callbacks: they run with no engine lock held, so that a callback may
    // take the host's own locks and call back into the device. A pinned receiver stays alive
    // until its report returns, even when it is removed meanwhile.
    const auto pinned = PinReceivers(only);
    size_t done = 0;
    try {
        for (; done < pinned.size(); ++done) {
            report(*pinned[done].second);
            UnpinReceiver(pinned[done].first);
        }
    } catch (...) {
        for (; done < pinned.size(); ++done) {
            UnpinReceiver(pinned[done].first);
        }
        throw;
    }
}

void CoreRadioIqDeviceBase::RemoveAllReceivers() {
    for (receiverid_t id : GetReceiverIds()) {
        RemoveReceiver(id);
    }
}

std::vector<receiverid_t> CoreRadioIqDeviceBase::GetReceiverIds() {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    std::vector<receiverid_t> ids;
    ids.reserve(_receivers.size());
    for (const auto& entry : _receivers) {
        ids.push_back(entry.first);
    }
    return ids;
}

void CoreRadioIqDeviceBase::StartReceiver(receiverid_t receiverId) {
    std::unique_lock<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(receiverId);
    if (it == _receivers.end()) {
        return;
    }
    if (it->second.downconvert != nullptr) {
        it->second.downconvert->Start();
    }
    if (it->second.receiver != nullptr) {
        it->second.receiver->Start();
    }
    RestartReceiverOnStaleInput(lock, receiverId);
    lock.unlock();
    WakeConsumerWait();
}

void CoreRadioIqDeviceBase::RestartReceiverOnStaleInput(std::unique_lock<std::mutex>& lock,
                                                        receiverid_t receiverId) {
    auto it = _receivers.find(receiverId);
    if (it == _receivers.end() || it->second.receiver == nullptr ||
        !it->second.receiver->IsRunningOnStaleInput()) {
        return;
    }
    // Its input buffers are made only at a start. The entry leaves the table while the receiver
    // restarts outside the mutex, as for every stop.
    const ReceiverEntry entry = it->second;
    _receivers.erase(it);
    lock.unlock();
    entry.receiver->Stop();
    entry.receiver->Start();
    lock.lock();
    _receivers[receiverId] = entry;
}

void CoreRadioIqDeviceBase::StopReceiver(receiverid_t receiverId) {
    ReceiverEntry entry;
    {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        auto it = _receivers.find(receiverId);
        if (it == _receivers.end()) {
            return;
        }
        entry = it->second;
        _receivers.erase(it);
    }
    if (entry.downconvert != nullptr) {
        entry.downconvert->Stop();
    }
    if (entry.receiver != nullptr) {
        entry.receiver->Stop();
    }
    std::lock_guard<std::mutex> lock(_receiversMutex);
    _receivers[receiverId] = entry;
}

ICoreRadioReceiver* CoreRadioIqDeviceBase::GetReceiver(receiverid_t receiverId) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(receiverId);
    return it == _receivers.end() ? nullptr : it->second.receiver;
}

bool CoreRadioIqDeviceBase::SetReceiverDemodulator(receiverid_t receiverId,
                                                   ICoreRadioReceiver::Demodulator demodulator) {
    std::unique_lock<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(receiverId);
    if (it == _receivers.end() || it->second.downconvert == nullptr || it->second.receiver == nullptr) {
        return false;
    }
    ReceiverEntry entry = it->second;
    const bool wasWfm = entry.receiver->GetDemodulator() == ICoreRadioReceiver::Wfm;
    const bool toWfm = demodulator == ICoreRadioReceiver::Wfm;
    if (wasWfm == toWfm) {
        entry.receiver->SetDemodulator(demodulator);
        return true;
    }
    // The channel bandwidth changes: take the pair out, stop it outside the mutex, rebuild its
    // channel plan and start it again if it ran (one not started yet stays for its own start).
    const bool wasRunning = entry.receiver->IsStarted();
    _receivers.erase(it);
    lock.unlock();
    entry.receiver->Stop();
    entry.downconvert->Stop();
    lock.lock();
    entry.receiver->SetDemodulator(demodulator);
    ConfigureReceiver(entry.receiver, entry.downconvert);
    if (wasRunning) {
        entry.downconvert->Start();
        entry.receiver->Start();
    }
    _receivers[receiverId] = entry;
    return true;
}

void CoreRadioIqDeviceBase::OnReceiverBandwidthChanged(receiverid_t receiverId) {
    std::unique_lock<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(receiverId);
    if (it != _receivers.end() && it->second.downconvert != nullptr && it->second.receiver != nullptr) {
        ConfigureReceiver(it->second.receiver, it->second.downconvert);
        // A demodulator changed on the receiver itself, between WFM and another, gives a running
        // receiver another block length.
        RestartReceiverOnStaleInput(lock, receiverId);
    }
}

bool CoreRadioIqDeviceBase::SetReceiverTuneOffset(receiverid_t receiverId, int64_t hz) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(receiverId);
    if (it == _receivers.end() || it->second.downconvert == nullptr || it->second.receiver == nullptr) {
        return false;
    }
    const int64_t offset = hz - static_cast<int64_t>(_source.GetDeviceCenterFrequency());
    it->second.downconvert->SetFrequencyOffset(static_cast<int32_t>(offset));
    it->second.receiver->SetTuneOffset(offset);
    return true;
}

void CoreRadioIqDeviceBase::StartAllReceivers() {
    for (auto& [id, entry] : _receivers) {
        if (entry.downconvert == nullptr) {
            continue;
        }
        entry.downconvert->Start();
        if (entry.receiver != nullptr) {
            entry.receiver->Start();
        }
    }
}

void CoreRadioIqDeviceBase::StopAllReceivers() {
    for (auto& [id, entry] : _receivers) {
        if (entry.downconvert == nullptr) {
            continue;
        }
        // The receiver first: its stop releases a down-converter thread that waits for room in
        // the receiver's input queue.
        if (entry.receiver != nullptr) {
            entry.receiver->Stop();
        }
        entry.downconvert->Stop();
    }
}

void CoreRadioIqDeviceBase::ConfigureAllReceivers() {
    for (auto& [id, entry] : _receivers) {
        if (entry.downconvert != nullptr && entry.receiver != nullptr) {
            ConfigureReceiver(entry.receiver, entry.downconvert);
        }
    }
}

bool CoreRadioIqDeviceBase::ConfigureReceiver(CoreRadioIqReceiver* receiver,
                                              ICoreRadioFftDownconvert* downconvert) {
    const double bandwidth = receiver->GetDesiredInputBandwidth(false);
    const uint32_t receiverStages = receiver->GetDesiredExtraStageCount();
    const double fs = GetDeviceSampleRate();
    downconvert->Configure(_fftWorker.GetSampleRate(), _fftWorker.GetFftSize(), _fftWorker.GetFilterLength(),
                           _audioBufferLength);
    const uint32_t total = CalculateDecimationExponent(fs, bandwidth);
    uint32_t downconvertExponent = total;
    uint32_t stages = 0;
    if (receiverStages < total) {
        downconvertExponent = total - receiverStages;
        stages = receiverStages;
    }
    downconvert->SetDecimation(downconvertExponent);
    receiver->Configure(fs, downconvert->GetOutputSampleRate(), _audioRate, _audioBufferLength, stages,
                        GetBlockingInput());
    receiver->OnDeviceGainCorrectionReady(_mainDisplayFft.GetCorrection());
    return true;
}

// ---- sample path and reports ----------------------------------------------------------------------

void CoreRadioIqDeviceBase::OnIqReady(complex_t* samples, uint32_t count) {
    if (!IsStarted()) {
        return;
    }
    if (GetBlockingInput()) {
        WaitForConsumer();
        if (!IsStarted()) {
            return;
        }
    }
    if (_widebandBlankerEnabled.load(std::memory_order_acquire) && count > 0) {
        _widebandBlanker.Process(samples, count);
    }
    _fftWorker.OnIqReady(samples, count, GetBlockingInput());
    _mainDisplayFft.OnIqReady(samples, count);
    if (_iqCallback != nullptr && _iqCallbackEnabled && count > 0) {
        DeliverFullIq(samples, count);
    }
}

void CoreRadioIqDeviceBase::DeliverFullIq(const complex_t* samples, uint32_t count) {
    if (_fullIqBlock.data == nullptr || _fullIqLength == 0) {
        return;
    }
    uint32_t done = 0;
    while (done < count) {
        const uint64_t room = _fullIqLength - _fullIqFill;
        const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(count - done, room));
        std::memcpy(static_cast<void*>(_fullIqBlock.data + _fullIqFill), samples + done,
                    run * sizeof(complex_t));
        _fullIqFill += run;
        done += run;
        if (_fullIqFill >= _fullIqLength) {
            CoreRadioInvokeCallback(_iqCallback, static_cast<void*>(_fullIqBlock.data),
                                    static_cast<uint32_t>(2 * _fullIqLength));
            _fullIqFill = 0;
        }
    }
}

void CoreRadioIqDeviceBase::OnFftBurstReady(CoreRadioSharedBuffer<complex_t>* const* spectra,
                                            uint32_t count) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    for (auto& [id, entry] : _receivers) {
        if (entry.downconvert != nullptr) {
            entry.downconvert->OnFftBurstReady(spectra, count);
        }
    }
}

void CoreRadioIqDeviceBase::OnDownconvertedIqReady(uint64_t receiverId, CoreRadioBuffer<complex_t>& samples) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(receiverId);
    if (it != _receivers.end() && it->second.receiver != nullptr) {
        it->second.receiver->OnIqReady(samples);
    }
}

void CoreRadioIqDeviceBase::OnDownconvertedIqBlockReady(uint64_t receiverId,
                                                        CoreRadioBuffer<complex_t>& samples) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(receiverId);
    if (it != _receivers.end() && it->second.receiver != nullptr) {
        it->second.receiver->OnIqBlockReady(samples);
    }
}

void CoreRadioIqDeviceBase::OnDownconvertedIqReady(uint64_t receiverId,
                                                   CoreRadioSharedBuffer<complex_t>& samples) {}

void CoreRadioIqDeviceBase::OnMainDisplayFftReady(unsigned long clientId, unsigned char* row,
                                                  unsigned int width) {
    if (clientId == 0 || clientId > kMaxReceiverId) {
        return;
    }
    ReportToReceivers(static_cast<receiverid_t>(clientId),
                      [&](CoreRadioIqReceiver& receiver) { receiver.OnDeviceDisplayFftReady(row, width); });
}

void CoreRadioIqDeviceBase::OnFftNoiseFloorReady(float noiseFloor, unsigned int size) {
    ReportToReceivers(kEveryReceiver, [&](CoreRadioIqReceiver& receiver) {
        receiver.OnDeviceDisplayFftNoiseFloorReady(noiseFloor, size);
    });
}

void CoreRadioIqDeviceBase::OnGainReady(float gain, uint32_t value) {
    ReportToReceivers(kEveryReceiver,
                      [&](CoreRadioIqReceiver& receiver) { receiver.OnDeviceGainReady(gain, value); });
}

void CoreRadioIqDeviceBase::OnOverloadReady(bool overload) {
    ReportToReceivers(kEveryReceiver,
                      [&](CoreRadioIqReceiver& receiver) { receiver.OnDeviceOverloadReady(overload); });
}

void CoreRadioIqDeviceBase::OnHdrModeReady(bool enabled) {
    ReportToReceivers(kEveryReceiver,
                      [&](CoreRadioIqReceiver& receiver) { receiver.OnDeviceHdrModeReady(enabled); });
}

void CoreRadioIqDeviceBase::OnPlaybackStatsReady(uint64_t value1, uint64_t value2, bool flag) {
    ReportToReceivers(kEveryReceiver, [&](CoreRadioIqReceiver& receiver) {
        receiver.OnDevicePlaybackStatsReady(static_cast<uint32_t>(value1), static_cast<uint32_t>(value2),
                                            flag);
    });
}

void CoreRadioIqDeviceBase::OnGainCorrectionReady(float db) {
    _mainDisplayFft.SetCorrection(db);
    std::lock_guard<std::mutex> lock(_receiversMutex);
    for (auto& [id, entry] : _receivers) {
        if (entry.receiver != nullptr) {
            entry.receiver->OnDeviceGainCorrectionReady(db);
        }
    }
}

void CoreRadioIqDeviceBase::OnDisconnectedReady(uint32_t reason) {
    CoreRadioInvokeCallback(_disconnectedCallback, reason);
}

void CoreRadioIqDeviceBase::OnAudioReady(audioinput_t inputId, float* samples, uint32_t frames) {
    if (_audio) {
        _audio(inputId, samples, frames);
    }
}
