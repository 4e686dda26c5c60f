/*
 * Runs the receivers of one server on a shared device stream. OnIqReady hands each device block to
 * the main display FFT and to the FFT worker; the worker's spectra go out to the running
 * down-converters, whose narrower IQ comes back through OnDownconvertedIqReady to the receiver
 * with the same id. An id therefore ties together a receiver, a down-converter and a display
 * client. The table of receivers and the lookup tables on the data paths have separate mutexes, so
 * data can flow while receivers are managed. A run count starts the worker and the display with
 * the first started receiver and stops them with the last, and Initialise has to supply the device
 * rate before Start.
 */
#include "server/CoreRadioServerReceiverManager.h"

#include <cmath>
#include <vector>

#include "device/CoreRadioIqDeviceBase.h"

CoreRadioServerReceiverManager::CoreRadioServerReceiverManager(DeviceController& controller,
                                                               uint32_t blockDurationMs, uint32_t bufferCount)
    : _displayFft(true), _blockDuration(blockDurationMs), _bufferCount(bufferCount), _controller(controller) {
    // The display and the worker are wired to each other and to this object before any size or
    // rate is set, so a change reported by those setters already has a receiver. The lambdas hold
    // a bare this, which is why the destructor stops both engines.
    _displayFft.SetNoiseFloorCallback(
        [this](float level, unsigned int n) { OnFftNoiseFloorReady(level, n); });
    _displayFft.SetClientCallback([this](unsigned long id, unsigned char* line, unsigned int length) {
        OnMainDisplayFftReady(id, line, length);
    });
    _displayFft.SetFftRateChangedCallback([this](unsigned int rate) { _fftWorker.SetDisplayFftRate(rate); });
    _fftWorker.SetFftBurstReadyCallback([this](CoreRadioSharedBuffer<complex_t>* const* spectra,
                                               uint32_t count) { OnFftBurstReady(spectra, count); });
    _fftWorker.SetDisplayReadyCallback(
        [this](float* levels, uint32_t count) { _displayFft.OnFftReady(levels, count); });
    _fftWorker.SetDisplayFftSizeChangedCallback([this](uint32_t size) { _displayFft.SetFixedFftSize(size); });
    _displayFft.SetFftSize(32768);
    _displayFft.SetFftPerSecond(15);
    // Asked of the source here and handed to each receiver in ConfigureReceiver.
    _blockingInput =
        _controller.QuerySource([](ICoreRadioSource& source) { return source.GetUseBlockingInput(); });
}

CoreRadioServerReceiverManager::~CoreRadioServerReceiverManager() {
    // The ids are copied first because StopReceiver and RemoveReceiver lock _receiversMutex
    // themselves and erase from the table, which would deadlock or invalidate a loop over it.
    std::vector<uint64_t> left;
    {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        for (const auto& entry : _receivers) {
            left.push_back(entry.first);
        }
    }
    // Their down-converters and display clients report into this object: they go before it does.
    for (uint64_t id : left) {
        // Stop comes before remove: only StopReceiver stops the two objects and gives back their
        // share of the run count.
        StopReceiver(id);
        RemoveReceiver(id);
    }
    _fftWorker.Stop();
    _displayFft.Stop();
}

// ---- device configuration -----------------------------------------------------------------------

bool CoreRadioServerReceiverManager::Initialise(double sampleRate) {
    // ConfigureReceiver derives decimation from this rate. Receivers already in the table keep
    // their old configuration until Start configures them again.
    _deviceSampleRate = sampleRate;
    _displayFft.SetInputSampleRate(sampleRate, _blockDuration);
    _displayFft.SetMeasureNoiseFloorEnable(true);
    _fftWorker.Configure(sampleRate, _bufferCount,
                         CoreRadioIqDeviceBase::CalculateBlockLength(sampleRate, _blockDuration));
    return true;
}

// Configures before starting, so receivers pick up the rate from the last Initialise. It starts
// whatever is in the table, including a receiver that had been stopped on its own through
// StopReceiver.
bool CoreRadioServerReceiverManager::Start() {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    ConfigureAllReceivers();
    StartAllReceivers();
    return true;
}

// The receivers stay in the table with their settings, so a later Start resumes them.
bool CoreRadioServerReceiverManager::Stop() {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    StopAllReceivers();
    return true;
}

// ---- receivers -----------------------------------------------------------------------------------

void CoreRadioServerReceiverManager::ReleaseId(uint64_t id) {
    std::lock_guard<std::mutex> lock(_idMutex);
    _ids.erase(id);
}

// Builds a receiver, its down-converter and its display client under one new id, and undoes the
// earlier steps if a later one fails. The receiver is left stopped; id is written only on success.
bool CoreRadioServerReceiverManager::AddReceiver(uint64_t& id, ReceiverType type) {
    uint64_t newId = 0;
    {
        std::lock_guard<std::mutex> lock(_idMutex);
        // Takes the lowest free id: with 1, 2 and 4 in use the new one is 3. Ids start at 1, so 0
        // can mean that all of them are taken.
        for (uint64_t i = 1; i <= kMaxReceiverId; ++i) {
            if (_ids.find(i) == _ids.end()) {
                newId = i;
                break;
            }
        }
        if (newId == 0) {
            return false;
        }
        // Claimed under the same lock as the search, so two calls at once cannot pick the same id.
        _ids[newId] = true;
    }
    if (!_displayFft.AddClient(newId)) {
        ReleaseId(newId);
        return false;
    }
    auto* receiver = new CoreRadioIqReceiver(*this, newId, static_cast<audioinput_t>(newId));
    if (type == RawIqReceiver) {
        // Set before ConfigureReceiver, which chooses the decimation by demodulator.
        receiver->SetDemodulator(ICoreRadioReceiver::RawIq);
    }
    ICoreRadioFftDownconvert* downconvert = _fftWorker.CreateDownconvert(*this, newId);
    if (downconvert == nullptr) {
        delete receiver;
        _displayFft.RemoveClient(newId);
        ReleaseId(newId);
        return false;
    }
    // No lock is needed for the table yet: the receiver is in none of them, so no other thread can
    // reach it.
    ConfigureReceiver(receiver, downconvert);
    {
        std::lock_guard<std::mutex> lock(_downconvertIndexMutex);
        _downconvertIndex[newId] = receiver;
    }
    {
        std::lock_guard<std::mutex> lock(_displayIndexMutex);
        _displayIndex[newId] = receiver;
    }
    {
        std::lock_guard<std::mutex> lock(_distributionMutex);
        _distribution[newId] = downconvert;
    }
    {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        _receivers[newId] = Entry{downconvert, receiver};
        NotifyReconfigured(newId, receiver->GetOutputSampleRate());
    }
    id = newId;
    return true;
}

// Expects a stopped receiver, since it neither stops anything nor lowers the run count. Returns
// false for an unknown id, and also while StopReceiver or Reconfigure has the entry out of the
// table.
bool CoreRadioServerReceiverManager::RemoveReceiver(uint64_t id) {
    Entry entry;
    {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        auto it = _receivers.find(id);
        if (it == _receivers.end()) {
            return false;
        }
        entry = it->second;
        _receivers.erase(it);
    }
    {
        std::lock_guard<std::mutex> lock(_downconvertIndexMutex);
        _downconvertIndex.erase(id);
    }
    {
        std::lock_guard<std::mutex> lock(_displayIndexMutex);
        _displayIndex.erase(id);
    }
    {
        std::lock_guard<std::mutex> lock(_distributionMutex);
        _distribution.erase(id);
    }
    // By now no table leads to either object. Each erase above also waited for a callback holding
    // that table's mutex, so no delivery found through the tables is still using them.
    _fftWorker.DestroyDownconvert(entry.downconvert);
    delete entry.receiver;
    _displayFft.RemoveClient(id);
    // Released last: if the id were free earlier, AddReceiver could take it while the old display
    // client still existed under it.
    ReleaseId(id);
    return true;
}

void CoreRadioServerReceiverManager::StartReceiver(uint64_t id) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(id);
    // A receiver that already runs is left alone; counting it twice would keep the worker running
    // after its one stop.
    if (it == _receivers.end() || it->second.receiver->IsStarted()) {
        return;
    }
    it->second.downconvert->Start();
    it->second.receiver->Start();
    // Called after both consumers have started, so the first receiver is ready when the worker
    // begins.
    Reference();
}

// While the stop is in progress the id is missing from the table: GetReceiver returns null and the
// setters that look it up return false. The entry is put back at the end, so the receiver can be
// started again.
void CoreRadioServerReceiverManager::StopReceiver(uint64_t id) {
    Entry entry;
    {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        auto it = _receivers.find(id);
        if (it == _receivers.end()) {
            return;
        }
        entry = it->second;
        _receivers.erase(it);
    }
    // Out of the table while threads are joined: the other receivers' operations go on.
    if (entry.receiver->IsStarted()) {
        entry.downconvert->Stop();
        entry.receiver->Stop();
        Dereference();
    }
    std::lock_guard<std::mutex> lock(_receiversMutex);
    _receivers[id] = entry;
}

// The caller holds _receiversMutex. Receivers already started are skipped, which keeps the run
// count at one per started receiver.
void CoreRadioServerReceiverManager::StartAllReceivers() {
    for (auto& [id, entry] : _receivers) {
        if (!entry.receiver->IsStarted()) {
            entry.downconvert->Start();
            entry.receiver->Start();
            Reference();
        }
    }
}

// The caller holds _receiversMutex throughout. Down-converter threads can still finish a delivery,
// because OnDownconvertedIqReady looks receivers up under _downconvertIndexMutex instead.
void CoreRadioServerReceiverManager::StopAllReceivers() {
    for (auto& [id, entry] : _receivers) {
        if (entry.receiver->IsStarted()) {
            // The receiver first: its stop releases a down-converter thread that waits for room
            // in the receiver's input queue (blocking input).
            entry.receiver->Stop();
            entry.downconvert->Stop();
            Dereference();
        }
    }
}

void CoreRadioServerReceiverManager::ConfigureAllReceivers() {
    for (auto& [id, entry] : _receivers) {
        ConfigureReceiver(entry.receiver, entry.downconvert);
    }
}

// Splits the rate reduction between the down-converter (e halvings) and the receiver (x extra
// stages), then configures both and tells the listeners. For a receiver that is in the table the
// caller holds _receiversMutex.
bool CoreRadioServerReceiverManager::ConfigureReceiver(CoreRadioIqReceiver* receiver,
                                                       ICoreRadioFftDownconvert* downconvert) {
    const uint32_t b = receiver->GetDesiredExtraStageCount();
    const double bandwidth = receiver->GetDesiredInputBandwidth(false);
    const double fs = _deviceSampleRate;
    _fftWorker.ConfigureDownconvert(downconvert, _fftWorker.GetSampleRate(), _fftWorker.GetFftSize(),
                                    _fftWorker.GetFilterLength(), _blockDuration);
    uint32_t e = 0;
    uint32_t x = 0;
    if (receiver->GetDemodulator() == ICoreRadioReceiver::RawIq) {
        // Raw IQ uses the decimation asked for as it is, with no extra stages in the receiver.
        e = receiver->GetRawDecimation();
    } else {
        e = CoreRadioIqDeviceBase::CalculateDecimationExponent(fs, bandwidth);
        // Moves b halvings to the receiver if the down-converter keeps at least 2 and its output
        // still covers the bandwidth. At 2000000 with e = 6, b = 2 and a bandwidth of 20000, it
        // keeps 4, giving 125000, and x becomes 2. The values are unsigned: with e = 2 and b = 3
        // the difference wraps to a huge number, which the test against e rejects.
        if (e - b >= 2 && e - b <= e && std::ldexp(fs, -int(e - b)) >= bandwidth) {
            e -= b;
            x = b;
        }
    }
    _fftWorker.SetDownconvertDecimation(downconvert, e);
    // Must follow SetDownconvertDecimation, since the output rate read here depends on e.
    receiver->Configure(fs, downconvert->GetOutputSampleRate(), _audioSampleRate, _blockDuration, x,
                        _blockingInput);
    // A receiver created after the last OnGainCorrectionReady gets the current correction here.
    receiver->OnDeviceGainCorrectionReady(_displayFft.GetCorrection());
    NotifyReconfigured(receiver->GetReceiverId(), receiver->GetOutputSampleRate());
    return true;
}

// Listeners run with _listenerMutex held, and usually _receiversMutex too. One that calls back
// into a method locking either of them on the same thread would deadlock.
void CoreRadioServerReceiverManager::NotifyReconfigured(uint64_t id, double rate) {
    std::lock_guard<std::mutex> lock(_listenerMutex);
    for (auto* listener : _listeners) {
        listener->OnReceiverReconfigured(id, rate);
    }
}

// The manager keeps ownership: the pointer is good until RemoveReceiver deletes the receiver. Null
// for an unknown id or one briefly out of the table.
CoreRadioIqReceiver* CoreRadioServerReceiverManager::GetReceiver(uint64_t id) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(id);
    return it == _receivers.end() ? nullptr : it->second.receiver;
}

ICoreRadioFftDownconvert* CoreRadioServerReceiverManager::GetDownconvert(uint64_t id) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(id);
    return it == _receivers.end() ? nullptr : it->second.downconvert;
}

// Only passes the value on; the decimation is worked out again in OnReceiverBandwidthChanged.
bool CoreRadioServerReceiverManager::SetReceiverBandwidth(uint64_t id, uint32_t bandwidth) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(id);
    if (it == _receivers.end()) {
        return false;
    }
    it->second.receiver->SetBandwidth(bandwidth);
    return true;
}

bool CoreRadioServerReceiverManager::SetReceiverTuneOffset(uint64_t id, int64_t frequency) {
    const auto centre =
        _controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); });
    // The argument is an absolute frequency, despite the method's name. With the device at
    // 100000000, asking for 100500000 gives 500000; the cast keeps the subtraction signed, so
    // 99500000 gives -500000.
    const int64_t offset = frequency - static_cast<int64_t>(centre);
    {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        auto it = _receivers.find(id);
        if (it == _receivers.end()) {
            return false;
        }
        it->second.receiver->SetTuneOffset(offset);
    }
    std::lock_guard<std::mutex> lock(_distributionMutex);
    auto it = _distribution.find(id);
    if (it == _distribution.end()) {
        return false;
    }
    _fftWorker.SetDownconvertFrequencyOffset(it->second, static_cast<int32_t>(offset));
    return true;
}

// Applies a change that needs both objects idle: takes the entry out of the table, stops them if
// they run, changes and configures, restarts them and puts the entry back. The run count is not
// touched, so the worker goes on for the other receivers.
template <typename Change>
bool CoreRadioServerReceiverManager::Reconfigure(uint64_t id, Change change) {
    std::unique_lock<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(id);
    if (it == _receivers.end() || it->second.downconvert == nullptr || it->second.receiver == nullptr) {
        return false;
    }
    const Entry entry = it->second;
    _receivers.erase(it);
    lock.unlock();
    if (entry.receiver->IsStarted()) {
        // The stops run without _receiversMutex, so waiting for threads does not hold up other
        // receivers. The lock is taken again before the change, because configuring expects it.
        entry.receiver->Stop();
        entry.downconvert->Stop();
        lock.lock();
        change(*entry.receiver);
        ConfigureReceiver(entry.receiver, entry.downconvert);
        entry.downconvert->Start();
        entry.receiver->Start();
    } else {
        lock.lock();
        change(*entry.receiver);
        ConfigureReceiver(entry.receiver, entry.downconvert);
    }
    _receivers[id] = entry;
    return true;
}

bool CoreRadioServerReceiverManager::SetReceiverDemodulator(uint64_t id,
                                                            ICoreRadioReceiver::Demodulator demodulator) {
    std::unique_lock<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(id);
    if (it == _receivers.end()) {
        return false;
    }
    const bool wasWfm = it->second.receiver->GetDemodulator() == ICoreRadioReceiver::Wfm;
    const bool toWfm = demodulator == ICoreRadioReceiver::Wfm;
    // Only a move into or out of Wfm goes through Reconfigure; other changes are set in place
    // without interrupting the receiver.
    if (wasWfm == toWfm) {
        it->second.receiver->SetDemodulator(demodulator);
        return true;
    }
    // Reconfigure locks the same non-recursive mutex, so it must be free here. It looks the id up
    // again and returns false if the receiver has gone meanwhile.
    lock.unlock();
    return Reconfigure(id, [demodulator](CoreRadioIqReceiver& r) { r.SetDemodulator(demodulator); });
}

bool CoreRadioServerReceiverManager::SetReceiverDecimation(uint64_t id, uint32_t decimation) {
    // A shift by 32 or more is undefined and a rate below 1 kHz is no channel: refused whole.
    if (decimation > kMaxRawDecimation || std::ldexp(_deviceSampleRate, -int(decimation)) < kMinRawRate) {
        return false;
    }
    return Reconfigure(id, [decimation](CoreRadioIqReceiver& r) { r.SetRawDecimation(decimation); });
}

bool CoreRadioServerReceiverManager::SetReceiverResamplerRate(uint64_t id, double rate) {
    CoreRadioIqReceiver* receiver = GetReceiver(id);
    if (receiver == nullptr) {
        return false;
    }
    // The rate after raw decimation, the highest a resampler may be asked for: 2000000 with
    // decimation 3 gives 250000. The cap of 63 keeps the exponent in range for the conversion to
    // int.
    const double inputRate = std::ldexp(_deviceSampleRate, -int(std::min(receiver->GetRawDecimation(), 63u)));
    // Zero is accepted besides the range. Written as a negated test so that NaN, which fails every
    // comparison, is refused too.
    if (!(rate == 0.0 || (rate >= kMinRawRate && rate <= inputRate))) {
        return false;
    }
    return Reconfigure(id, [rate](CoreRadioIqReceiver& r) { r.SetRawResamplerRate(rate); });
}

// Works out the split between down-converter and receiver again for the new bandwidth, without
// stopping either. An id not in the table is ignored.
void CoreRadioServerReceiverManager::OnReceiverBandwidthChanged(uint64_t id) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(id);
    if (it != _receivers.end()) {
        ConfigureReceiver(it->second.receiver, it->second.downconvert);
    }
}

void CoreRadioServerReceiverManager::AddReconfigureListener(
    ICoreRadioServerReceiverManagerReconfigureListener* listener) {
    std::lock_guard<std::mutex> lock(_listenerMutex);
    _listeners.push_back(listener);
}

void CoreRadioServerReceiverManager::RemoveReconfigureListener(
    ICoreRadioServerReceiverManagerReconfigureListener* listener) {
    // Waits for a notification in progress, so the listener is not called after this returns and
    // may then be destroyed. Removes every entry for it, even if it was added twice.
    std::lock_guard<std::mutex> lock(_listenerMutex);
    _listeners.remove(listener);
}

// ---- run count -----------------------------------------------------------------------------------

void CoreRadioServerReceiverManager::Reference() {
    std::lock_guard<std::mutex> lock(_runMutex);
    ++_runCount;
    if (!_running) {
        _fftWorker.Start();
        _displayFft.Start();
        _running = true;
    }
}

void CoreRadioServerReceiverManager::Dereference() {
    std::lock_guard<std::mutex> lock(_runMutex);
    // Holds the count before the decrement: 1 means the last receiver has just stopped and the
    // engines stop with it, while 2 leaves them running for the other one.
    const int before = _runCount--;
    if (before == 1 && _running) {
        _fftWorker.Stop();
        _displayFft.Stop();
        _running = false;
    }
}

bool CoreRadioServerReceiverManager::IsRunning() {
    std::lock_guard<std::mutex> lock(_runMutex);
    return _running;
}

int CoreRadioServerReceiverManager::GetRunCount() {
    std::lock_guard<std::mutex> lock(_runMutex);
    return _runCount;
}

// ---- main display --------------------------------------------------------------------------------

void CoreRadioServerReceiverManager::SetMainDisplayFftSize(uint32_t size) {
    // Size, rate and window are common to all display clients; the setters that take an id affect
    // one client only.
    _displayFft.SetFftSize(size);
}

void CoreRadioServerReceiverManager::SetMainDisplayFftPerSecond(uint32_t rate) {
    _displayFft.SetFftPerSecond(rate);
}

void CoreRadioServerReceiverManager::SetMainDisplayFftWindow(CoreRadioFftWindow::WindowType window) {
    _displayFft.SetWindowType(window);
}

uint32_t CoreRadioServerReceiverManager::GetMainDisplayFftSize() {
    return _displayFft.GetFftSize();
}

uint32_t CoreRadioServerReceiverManager::GetMainDisplayFftPerSecond() {
    return _displayFft.GetFftPerSecond();
}

void CoreRadioServerReceiverManager::SetMainDisplayTopLevel(uint64_t id, int level) {
    _displayFft.SetClientTopLevel(id, level);
}

void CoreRadioServerReceiverManager::SetMainDisplayBottomLevel(uint64_t id, int level) {
    _displayFft.SetClientBottomLevel(id, level);
}

void CoreRadioServerReceiverManager::SetMainDisplayOutputWidth(uint64_t id, uint32_t width) {
    _displayFft.SetClientOutputWidth(id, width);
}

void CoreRadioServerReceiverManager::SetMainDisplayOffset(uint64_t id, int64_t offset) {
    _displayFft.SetClientOffset(id, offset);
}

double CoreRadioServerReceiverManager::SetMainDisplayPrescaleEnable(uint64_t id, int64_t offset,
                                                                    double bandwidth) {
    return _displayFft.SetClientPreScaleEnable(id, offset, bandwidth);
}

void CoreRadioServerReceiverManager::SetMainDisplayPrescaleDisable(uint64_t id) {
    _displayFft.SetClientPreScaleDisable(id);
}

// Ten to the power of 0.15 per zoom step: zoom 0 gives 1, zoom 2 about 2 and zoom 20 gives 1000.
float CoreRadioServerReceiverManager::ZoomScale(uint32_t zoom) {
    return std::pow(10.0f, 0.15f * static_cast<float>(zoom));
}

void CoreRadioServerReceiverManager::SetMainDisplayCenterOffset(uint64_t id, int64_t offset, uint32_t zoom) {
    _displayFft.SetClientOffset(id, offset);
    _displayFft.SetClientScale(id, ZoomScale(zoom));
}

// ---- data and events -----------------------------------------------------------------------------

void CoreRadioServerReceiverManager::OnIqReady(complex_t* samples, uint32_t count) {
    _displayFft.OnIqReady(samples, count);
    _fftWorker.OnIqReady(samples, count, false);
}

void CoreRadioServerReceiverManager::OnFftBurstReady(CoreRadioSharedBuffer<complex_t>* const* spectra,
                                                     uint32_t count) {
    // Held while the spectra are handed out, so RemoveReceiver cannot destroy a down-converter in
    // the middle of a burst.
    std::lock_guard<std::mutex> lock(_distributionMutex);
    for (auto& [id, downconvert] : _distribution) {
        if (downconvert->IsRunning()) {
            downconvert->OnFftBurstReady(spectra, count);
        }
    }
}

void CoreRadioServerReceiverManager::OnDownconvertedIqReady(uint64_t id,
                                                            CoreRadioBuffer<complex_t>& samples) {
    // Held through the delivery, so the receiver cannot be deleted during it. Samples for an id
    // that is gone or not started are dropped.
    std::lock_guard<std::mutex> lock(_downconvertIndexMutex);
    auto it = _downconvertIndex.find(id);
    if (it != _downconvertIndex.end() && it->second->IsStarted()) {
        it->second->OnIqReady(samples);
    }
}

void CoreRadioServerReceiverManager::OnDownconvertedIqReady(uint64_t id,
                                                            CoreRadioSharedBuffer<complex_t>& samples) {
    std::lock_guard<std::mutex> lock(_downconvertIndexMutex);
    auto it = _downconvertIndex.find(id);
    if (it != _downconvertIndex.end() && it->second->IsStarted()) {
        it->second->OnIqReady(samples);
    }
}

void CoreRadioServerReceiverManager::OnMainDisplayFftReady(unsigned long id, unsigned char* line,
                                                           unsigned int length) {
    std::lock_guard<std::mutex> lock(_displayIndexMutex);
    auto it = _displayIndex.find(id);
    if (it != _displayIndex.end() && it->second->IsStarted()) {
        it->second->OnDeviceDisplayFftReady(line, length);
    }
}

void CoreRadioServerReceiverManager::OnFftNoiseFloorReady(float level, unsigned int n) {
    std::lock_guard<std::mutex> lock(_displayIndexMutex);
    // Unlike the display lines, the noise floor also goes to receivers that are not started.
    for (auto& [id, receiver] : _displayIndex) {
        receiver->OnDeviceDisplayFftNoiseFloorReady(level, n);
    }
}

void CoreRadioServerReceiverManager::OnGainCorrectionReady(float db) {
    // Stored in the display first, from where ConfigureReceiver reads it for receivers configured
    // later.
    _displayFft.SetCorrection(db);
    std::lock_guard<std::mutex> lock(_receiversMutex);
    for (auto& [id, entry] : _receivers) {
        entry.receiver->OnDeviceGainCorrectionReady(db);
    }
}

void CoreRadioServerReceiverManager::OnGainReady(float gain, uint32_t value) {
    // Gain, overload and HDR events reach the receivers in the table whether they are started or
    // not.
    std::lock_guard<std::mutex> lock(_receiversMutex);
    for (auto& [id, entry] : _receivers) {
        entry.receiver->OnDeviceGainReady(gain, value);
    }
}

void CoreRadioServerReceiverManager::OnOverloadReady(bool overload) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    for (auto& [id, entry] : _receivers) {
        entry.receiver->OnDeviceOverloadReady(overload);
    }
}

void CoreRadioServerReceiverManager::OnHdrModeReady(bool enabled) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    for (auto& [id, entry] : _receivers) {
        entry.receiver->OnDeviceHdrModeReady(enabled);
    }
}
