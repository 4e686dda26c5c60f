/*
 * Plays the part of a radio device: a worker thread fills blocks of IQ samples from a generator
 * and hands them to the listeners, as fast as it can or at the pace of the sample rate. Events
 * such as gain changes or a disconnect are raised by the test and join a queue that the same
 * thread empties between blocks, so listeners get them in order. One mutex guards settings, queue
 * and counters, and one condition variable announces changes to them. Open comes before Start;
 * callbacks for samples and reports run without the lock, so they may call back into the source.
 */
#include "testing/SyntheticIqSource.h"

#include <algorithm>
#include <utility>

namespace veltrix::testing {

SyntheticIqSource::SyntheticIqSource(Config config, Generator generator)
    : CoreRadioWorkerThread("SyntheticIqSource"),
      _config(std::move(config)),
      _generator(std::move(generator)) {
    // A length of 0 would give empty blocks that never advance the sample count. The buffer is
    // sized once here and reused for every block.
    _config.blockLength = std::max<uint32_t>(_config.blockLength, 1);
    _block.resize(_config.blockLength);
}

SyntheticIqSource::~SyntheticIqSource() {
    // The worker loop uses the mutex, the queue and the block buffer, so it has to end before
    // these members are destroyed. Unlike Stop, this does not deliver reports still in the queue.
    StopWorkerThread();
}

bool SyntheticIqSource::Enumerate(CoreRadioDeviceList& devices, bool discover) {
    coreradio_device_t entry;
    entry.type = GetSourceId();
    entry.deviceType = 1;
    entry.displayName = "Synthetic IQ";
    entry.id = "synthetic";
    devices.push_back(entry);
    return true;
}

// Any id and option are accepted. A second Open without a Close between them returns 2 and changes
// nothing.
uint32_t SyntheticIqSource::Open(const std::string& id, uint32_t option) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_open) {
        return 2;
    }
    _open = true;
    return 0;
}

bool SyntheticIqSource::Close() {
    // Called before the lock is taken, because Stop locks the same non-recursive mutex. Reports it
    // delivers still see the source as open.
    Stop();
    std::lock_guard<std::mutex> lock(_mutex);
    const bool wasOpen = _open;
    _open = false;
    return wasOpen;
}

// Fails unless the source is open, and does nothing more when it already runs. The sample count
// carries on from run to run: with a total of 1000 and a stop after 400, the next run delivers the
// remaining 600.
bool SyntheticIqSource::Start() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_open) {
            return false;
        }
        if (IsWorkerThreadRunning()) {
            return true;
        }
        _disconnected = false;
    }
    return StartWorkerThread();
}

bool SyntheticIqSource::Stop() {
    // The lock must not be held here, since the loop needs it to come out of its wait.
    const bool stopped = StopWorkerThread();
    // Reports raised while the thread was stopping are delivered here, in order.
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_reports.empty()) {
        std::function<void()> report = std::move(_reports.front());
        _reports.pop_front();
        // A report may take the mutex itself, as the one for a disconnect does, and would deadlock
        // if run under it.
        lock.unlock();
        report();
        lock.lock();
        ++_reportsDelivered;
        _changed.notify_all();
    }
    return stopped;
}

uint64_t SyntheticIqSource::GetDeviceCenterFrequency() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _config.centerFrequency;
}

bool SyntheticIqSource::SetCenterFrequency(uint64_t hz) {
    std::lock_guard<std::mutex> lock(_mutex);
    _config.centerFrequency = hz;
    return true;
}

bool SyntheticIqSource::SetSampleRate(double rate) {
    // Written as a negation so that NaN is refused along with zero and negative rates. The pacing
    // divides by this value.
    if (!(rate > 0.0)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _config.sampleRate = rate;
    return true;
}

bool SyntheticIqSource::SetPpmCorrection(double ppm) {
    std::lock_guard<std::mutex> lock(_mutex);
    _ppm = ppm;
    return true;
}

bool SyntheticIqSource::SetDabNotchEnable(bool enable) {
    std::lock_guard<std::mutex> lock(_mutex);
    _dabNotch = enable;
    return true;
}

bool SyntheticIqSource::GetDabNotchEnable() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _dabNotch;
}

bool SyntheticIqSource::SetRfNotchEnable(bool enable) {
    std::lock_guard<std::mutex> lock(_mutex);
    _rfNotch = enable;
    return true;
}

bool SyntheticIqSource::GetRfNotchEnable() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _rfNotch;
}

bool SyntheticIqSource::SetHdrEnable(bool enable) {
    std::lock_guard<std::mutex> lock(_mutex);
    _hdr = enable;
    return true;
}

bool SyntheticIqSource::GetHdrEnable() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _hdr;
}

double SyntheticIqSource::GetDeviceSampleRate() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _config.sampleRate;
}

double SyntheticIqSource::GetDefaultRate() {
    // Takes no lock of its own, since the getter it calls does. The result follows SetSampleRate.
    return GetDeviceSampleRate();
}

void SyntheticIqSource::WorkerThreadLoop() {
    using Clock = std::chrono::steady_clock;
    // Start time and produced count belong to this run only, so a pause between Stop and Start is
    // not made up for with a burst of blocks.
    const Clock::time_point started = Clock::now();
    uint64_t producedThisRun = 0;
    std::unique_lock<std::mutex> lock(_mutex);
    while (IsWorkerThreadRunning()) {
        // Reports first, in the order they were raised, without holding the lock.
        while (!_reports.empty()) {
            std::function<void()> report = std::move(_reports.front());
            _reports.pop_front();
            lock.unlock();
            report();
            lock.lock();
            ++_reportsDelivered;
            _changed.notify_all();
        }
        // A total of 0 means there is no end.
        const bool atEnd = _config.totalSamples != 0 && _samplesDelivered >= _config.totalSamples;
        if (atEnd || _disconnected) {
            // The thread stays alive after the last sample or a disconnect, so reports raised
            // later are still delivered on it.
            _changed.wait(lock, [this] { return !IsWorkerThreadRunning() || !_reports.empty(); });
            continue;
        }
        // The first block goes out at once. Later ones are due at start plus samples produced
        // divided by rate, so small delays do not add up: at 48000 samples per second and blocks
        // of 4800, the second is due after 100 ms and the third after 200 ms.
        if (_config.realTime && producedThisRun > 0) {
            const auto dueAfter = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(producedThisRun) / _config.sampleRate));
            if (_config.onPace) {
                // Runs with the mutex held, so this callback must not call methods of the source
                // that lock it.
                _config.onPace(dueAfter);
            }
            const auto due = started + dueAfter;
            // True means a stop or a new report came before the block was due; the loop then
            // starts over and computes the same due time again. A due time already past gives no
            // wait.
            if (_changed.wait_until(lock, due,
                                    [this] { return !IsWorkerThreadRunning() || !_reports.empty(); })) {
                continue;
            }
        }
        uint64_t count = _config.blockLength;
        if (_config.totalSamples != 0) {
            // The last block is cut to fit: a total of 10000 with blocks of 4096 gives 4096, 4096
            // and 1808.
            count = std::min<uint64_t>(count, _config.totalSamples - _samplesDelivered);
        }
        lock.unlock();
        const uint32_t n = static_cast<uint32_t>(count);
        if (_generator) {
            _generator(_block.data(), n);
        } else {
            std::fill_n(_block.begin(), n, complex_t{0.0f, 0.0f});
        }
        // The buffer is overwritten by the next block, so a listener that wants to keep samples
        // has to copy them.
        iqListeners.Notify(&ICoreRadioSourceIqListener::OnIqReady, _block.data(), n);
        producedThisRun += n;
        lock.lock();
        // Counted after the listeners have returned, so when WaitForSamples succeeds they have
        // already handled those samples.
        _samplesDelivered += n;
        ++_blocksDelivered;
        _changed.notify_all();
    }
}

void SyntheticIqSource::SignalWorkerThread() {
    // Taking the lock keeps the wake-up from falling between a waiter's check of its condition and
    // its going to sleep, where it would be lost.
    std::lock_guard<std::mutex> lock(_mutex);
    _changed.notify_all();
}

// While the thread runs the report is queued for it; otherwise it runs at once on the caller's
// thread. It counts as raised before either, so the waits see it as outstanding.
void SyntheticIqSource::Raise(std::function<void()> report) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_reportsRaised;
        if (IsWorkerThreadRunning()) {
            _reports.push_back(std::move(report));
            _changed.notify_all();
            return;
        }
    }
    report();
    std::lock_guard<std::mutex> lock(_mutex);
    ++_reportsDelivered;
    _changed.notify_all();
}

void SyntheticIqSource::RaiseGain(float gain, uint32_t value) {
    // The values are captured by copy because the report may run after this call has returned. The
    // raise methods below do the same.
    Raise([this, gain, value] {
        gainListeners.Notify(&ICoreRadioSourceGainListener::OnGainReady, gain, value);
    });
}

void SyntheticIqSource::RaiseGainCorrection(float db) {
    Raise([this, db] {
        gainCorrectionListeners.Notify(&ICoreRadioSourceGainCorrectionListener::OnGainCorrectionReady, db);
    });
}

void SyntheticIqSource::RaiseOverload(bool overload) {
    Raise([this, overload] {
        overloadListeners.Notify(&ICoreRadioSourceOverloadListener::OnOverloadReady, overload);
    });
}

void SyntheticIqSource::RaiseHdrMode(bool enabled) {
    Raise([this, enabled] {
        hdrModeListeners.Notify(&ICoreRadioSourceHdrModeListener::OnHdrModeReady, enabled);
    });
}

void SyntheticIqSource::RaisePlaybackStats(uint64_t value1, uint64_t value2, bool flag) {
    Raise([this, value1, value2, flag] {
        playbackStatsListeners.Notify(&ICoreRadioSourcePlaybackStatsListener::OnPlaybackStatsReady, value1,
                                      value2, flag);
    });
}

void SyntheticIqSource::RaiseDisconnect(uint32_t reason) {
    Raise([this, reason] {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Set when the report runs, not when it is raised, and before the listeners hear of
            // it. No further block follows until the source is stopped and Start clears the flag.
            _disconnected = true;
        }
        disconnectedListeners.Notify(&ICoreRadioSourceDisconnectedListener::OnDisconnectedReady, reason);
    });
}

bool SyntheticIqSource::IsOpen() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _open;
}

uint64_t SyntheticIqSource::GetSamplesDelivered() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _samplesDelivered;
}

uint64_t SyntheticIqSource::GetBlocksDelivered() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _blocksDelivered;
}

bool SyntheticIqSource::WaitForSamples(uint64_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(_mutex);
    // The count is the total since construction, not since this call. False means the timeout
    // passed first.
    return _changed.wait_for(lock, timeout, [&] { return _samplesDelivered >= count; });
}

// The caller must hold the mutex. Without a total this is never true, so WaitUntilFinished then
// runs to its timeout.
bool SyntheticIqSource::FinishedLocked() const {
    return _config.totalSamples != 0 && _samplesDelivered >= _config.totalSamples &&
           _reportsDelivered == _reportsRaised;
}

bool SyntheticIqSource::WaitUntilFinished(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, timeout, [this] { return FinishedLocked(); });
}

bool SyntheticIqSource::WaitForReports(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(_mutex);
    // True at once when nothing is outstanding. Called from inside a report it can only time out,
    // since that report counts as delivered after it returns.
    return _changed.wait_for(lock, timeout, [this] { return _reportsDelivered == _reportsRaised; });
}

}  // namespace veltrix::testing
