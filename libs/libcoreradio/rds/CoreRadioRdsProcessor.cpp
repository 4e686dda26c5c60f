/*
 * Moves multiplex samples from the caller's thread to a worker and drives the RDS stages there.
 * The constructor links the stages with callbacks, so demodulation, block decoding, group decoding
 * and the owner's functions all run within the worker's Process call. Configure must succeed once
 * before Start, which sizes the queue from the stored rate. The reset flag and the gap position
 * are atomics by which other threads make the worker clear the decoders between blocks.
 */
#include "rds/CoreRadioRdsProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

CoreRadioRdsProcessor::CoreRadioRdsProcessor() : CoreRadioWorkerThread("RdsProcessor") {
    _demodulator.SetBitFunction([this](bool bit) { _blockDecoder.ExecuteBit(bit); });
    // The bits travel with their symbols' levels, by which the block decoder repairs blocks.
    _demodulator.SetSoftBitFunction(
        [this](bool bit, float level) { _blockDecoder.ExecuteSoftBit(bit, level); });
    // Reliability, period and alignment are read inside the callback, while they still describe
    // the group being delivered.
    _blockDecoder.SetGroupFunction([this](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB) {
        _groupDecoder.ExecuteGroup(a, b, c, d, versionB, _blockDecoder.IsGroupReliable(),
                                   CoreRadioRdsGroupDecoder::GroupTime{_blockDecoder.GetGroupPeriod(),
                                                                       _blockDecoder.GetAlignment()});
    });
    _groupDecoder.SetUpdateCallback([this](CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t pi,
                                           const std::string& ps, const std::string& rt,
                                           const std::string& pty, bool flag) {
        if (_updateFunction) {
            _updateFunction(type, pi, ps, rt, pty, flag);
        }
    });
    _demodulator.SetConstellationFunction([this](CoreRadioBuffer<complex_t>& points, uint32_t count) {
        if (_constellationFunction) {
            _constellationFunction(points, count);
        }
    });
}

CoreRadioRdsProcessor::~CoreRadioRdsProcessor() {
    // The worker uses the members below, so it must be joined before they are destroyed.
    Stop();
    _fifo.Deactivate();
}

uint32_t CoreRadioRdsProcessor::BlockSize(double fs) {
    const double samples = std::floor(fs / 1000.0 * kBlockMilliseconds);
    // Adding 8 before clearing the low three bits moves even exact multiples up: 250 kHz gives
    // 12500, then 12504; 192 kHz gives 9600, then 9608.
    return (static_cast<uint32_t>(samples) + 8u) & ~7u;
}

bool CoreRadioRdsProcessor::Configure(double fs) {
    // NaN compares false against both limits, so it needs the finite test.
    if (!std::isfinite(fs) || fs <= 0.0 || fs > kMaxSampleRate) {
        return false;
    }
    // The demodulator belongs to the worker while it runs: reconfigure only with the worker stopped.
    const bool wasStarted = _started;
    Stop();
    const bool configured = _demodulator.Configure(fs);
    if (configured) {
        _sampleRate = fs;
        _resetRequest.exchange(true);
    }
    // A worker that was running restarts even if the demodulator refused the rate, then with the
    // previous one.
    if (wasStarted) {
        Start();
    }
    return configured;
}

bool CoreRadioRdsProcessor::Start() {
    if (_started) {
        return true;
    }
    if (_sampleRate <= 0.0) {
        return false;
    }
    _fifo.Reset(kBufferCount, BlockSize(_sampleRate));
    // Both counts restart with the emptied queue, before the worker runs, so that gap positions
    // and processed samples share one origin.
    _acceptedSamples = 0;
    _processedSamples = 0;
    _gapAt.store(kNoGap);
    _started = true;
    if (!IsWorkerThreadRunning() && !StartWorkerThread()) {
        _started = false;
        _fifo.Deactivate();
        return false;
    }
    return true;
}

void CoreRadioRdsProcessor::Stop() {
    if (!_started) {
        return;
    }
    _started = false;
    StopWorkerThread();
}

void CoreRadioRdsProcessor::Enqueue(CoreRadioBuffer<float>& samples, uint32_t count) {
    // Never read past the block, whatever count the caller passes.
    const uint32_t available = static_cast<uint32_t>(std::min<uint64_t>(samples.length, UINT32_MAX));
    count = count == 0 ? available : std::min(count, available);
    if (!IsWorkerThreadRunning() || !_fifo.IsActive() || count == 0 || samples.data == nullptr) {
        return;
    }
    const uint32_t taken = _fifo.Put(samples.data, count, false);
    _acceptedSamples += taken;
    // The gap lies after the last sample accepted: with 250080 queued in total, the worker resets
    // before the first block that starts at or beyond sample 250080.
    if (taken < count) {
        _gapAt.store(_acceptedSamples);
    }
}

void CoreRadioRdsProcessor::Reset() {
    _resetRequest.exchange(true);
}

void CoreRadioRdsProcessor::SetIsRbdsStandard(bool rbds) {
    _groupDecoder.SetIsRbdsPtyStandard(rbds);
}

void CoreRadioRdsProcessor::SignalWorkerThread() {
    _fifo.Deactivate();
}

void CoreRadioRdsProcessor::WorkerThreadLoop() {
    while (IsWorkerThreadRunning()) {
        CoreRadioSharedBuffer<float>* buffer = _fifo.Take();
        if (buffer == nullptr) {
            break;
        }
        if (!IsWorkerThreadRunning()) {
            buffer->GiveBack();
            break;
        }
        buffer->AddReference();
        uint64_t gap = _gapAt.load();
        // The exchange fails if Enqueue has stored a newer gap since the load, which leaves that
        // one for a later block.
        const bool atGap =
            gap != kNoGap && _processedSamples >= gap && _gapAt.compare_exchange_strong(gap, kNoGap);
        if (_resetRequest.exchange(false) || atGap) {
            _demodulator.Reset();
            _blockDecoder.Reset();
            _groupDecoder.Reset();
        }
        _demodulator.Process(buffer->data, buffer->length);
        _processedSamples += buffer->length;
        buffer->DropReference();
    }
}
