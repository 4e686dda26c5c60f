#include "display/CoreRadioDeviceFftSoft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "dsp/CoreRadioIqMeasureSignal.h"
#include "fft/CoreRadioFft.h"
#include "threading/CoreRadioBuffer.h"

CoreRadioDeviceFftSoft::CoreRadioDeviceFftSoft(bool multipleClients)
    : CoreRadioWorkerThread("CoreRadioDeviceFftSoft"), CoreRadioDeviceFftBase(multipleClients) {}

CoreRadioDeviceFftSoft::~CoreRadioDeviceFftSoft() {
    Stop();
    SignalWorkerThread();
    FreeQueue();
}

// ---- sizes ----

CoreRadioDeviceFftSoft::FramePlan CoreRadioDeviceFftSoft::CalculateFftParameters(uint32_t fftSize,
                                                                                 int32_t periodUs,
                                                                                 double rate) {
    FramePlan plan;
    const double n = fftSize;
    // Input samples that arrive in one frame period.
    const double hopValue = std::trunc((1.0 / (n / (periodUs / 1000000.0))) * rate * n);
    const uint64_t hop = std::isfinite(hopValue) && hopValue > 0.0
                             ? static_cast<uint64_t>(std::min(hopValue, 4294967295.0))
                             : 0;
    if (hop < fftSize) {
        plan.keep = fftSize - static_cast<uint32_t>(hop);
        plan.read = static_cast<uint32_t>(hop);
        plan.skip = 0;
        plan.drain = fftSize - static_cast<uint32_t>(hop);
        plan.skipMode = false;
    } else {
        plan.keep = 0;
        plan.read = fftSize;
        plan.skip = static_cast<uint32_t>(hop - fftSize);
        plan.drain = fftSize;
        plan.skipMode = true;
    }
    return plan;
}

uint64_t CoreRadioDeviceFftSoft::CalculateQueueCapacity(double rate, uint32_t fftSize, int32_t periodUs) {
    uint64_t wanted = 2ull * fftSize;
    if (IsValidInputSampleRate(rate) && periodUs > 0) {
        const auto seconds = static_cast<uint64_t>(std::ceil(rate * kQueueSeconds));
        const FramePlan plan = CalculateFftParameters(fftSize, periodUs, rate);
        if (plan.skipMode) {
            // With gaps the ring holds only the frames' own samples: the backlog that is kept, a
            // burst and the frame being filled, never more than the input itself would take
            // unless two bursts need it.
            const uint64_t bursts = (2 * BurstFrames(periodUs) + 2) * fftSize;
            wanted = std::max(wanted, std::min((LagFrames(periodUs) + BurstFrames(periodUs) + 2) * fftSize,
                                               std::max(seconds, bursts)));
        } else {
            wanted = std::max(wanted, seconds);
        }
    }
    return std::clamp<uint64_t>(wanted, kMinQueueCapacity, kMaxQueueCapacity);
}

uint64_t CoreRadioDeviceFftSoft::GetInputQueueCapacity() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    return _queueCapacity;
}

int64_t CoreRadioDeviceFftSoft::GetInputQueueFill() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    return _fill;
}

// ---- control ----

bool CoreRadioDeviceFftSoft::Start() {
    if (IsWorkerThreadRunning()) {
        return true;
    }
    const double rate = _inputSampleRate;
    if (IsValidInputSampleRate(rate) &&
        !PrepareQueue(CalculateQueueCapacity(rate, _fftSize, _framePeriodUs), true)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> producer(_producerMutex);
        std::lock_guard<std::mutex> lock(_queueMutex);
        _writeIndex = 0;
        _readIndex = 0;
        _fill = 0;
        _stopped = false;
        // The frames the worker will work out for the settings in force.
        _patternStore = 0;
        _patternSkip = 0;
        _patternPosition = 0;
        if (IsValidInputSampleRate(rate)) {
            const FramePlan plan = CalculateFftParameters(_fftSize, _framePeriodUs, rate);
            if (plan.skipMode) {
                _patternStore = plan.read;
                _patternSkip = plan.skip;
            }
        }
    }
    if (!StartWorkerThread()) {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stopped = true;
        return false;
    }
    return CoreRadioDeviceFftBase::Start();
}

bool CoreRadioDeviceFftSoft::Stop() {
    StopWorkerThread();
    return CoreRadioDeviceFftBase::Stop();
}

void CoreRadioDeviceFftSoft::SignalWorkerThread() {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stopped = true;
        _fill = 0;
        _dataCondition.notify_all();
    }
    std::lock_guard<std::mutex> lock(_pacingMutex);
    _pacingCondition.notify_all();
}

void CoreRadioDeviceFftSoft::SetInputSampleRate(double rate, unsigned int blockLengthMs) {
    CoreRadioDeviceFftBase::SetInputSampleRate(rate, blockLengthMs);
    // A worker started before the rate was known waits for it.
    { std::lock_guard<std::mutex> lock(_queueMutex); }
    _dataCondition.notify_all();
}

void CoreRadioDeviceFftSoft::SetFftPerSecond(unsigned int rate) {
    CoreRadioDeviceFftBase::SetFftPerSecond(rate);
    if (rate >= 1 && rate <= 60) {
        _framePeriodUs = static_cast<int32_t>(std::trunc(1000.0 / rate * 1000.0));
    }
}

void CoreRadioDeviceFftSoft::OnFftReady(float* /*levels*/, unsigned int /*count*/) {}

// ---- input ring ----

void CoreRadioDeviceFftSoft::FreeQueue() {
    std::lock_guard<std::mutex> producer(_producerMutex);
    std::lock_guard<std::mutex> lock(_queueMutex);
    CoreRadioFreeBlock(_queue);
    _queue = nullptr;
    _queueCapacity = 0;
    _writeIndex = 0;
    _readIndex = 0;
    _fill = 0;
}

bool CoreRadioDeviceFftSoft::PrepareQueue(uint64_t capacity, bool exact) {
    // Called only where no consumer copy can be running (the worker itself, or Start before the
    // worker runs); the producer is held off by its own mutex.
    std::lock_guard<std::mutex> producer(_producerMutex);
    std::lock_guard<std::mutex> lock(_queueMutex);
    if (exact ? _queueCapacity == capacity : _queueCapacity >= capacity) {
        return true;
    }
    complex_t* ring = nullptr;
    try {
        ring = CoreRadioAllocateBlock<complex_t>(capacity);
    } catch (const std::bad_alloc&) {
        return false;
    }
    CoreRadioFreeBlock(_queue);
    _queue = ring;
    _queueCapacity = capacity;
    _writeIndex = 0;
    _readIndex = 0;
    _fill = 0;
    return true;
}

void CoreRadioDeviceFftSoft::OnIqReady(complex_t* samples, unsigned int count) {
    if (samples == nullptr || count == 0 || !IsWorkerThreadRunning()) {
        return;
    }
    // Never waits: while the ring is being replaced the block is dropped.
    std::unique_lock<std::mutex> producer(_producerMutex, std::try_to_lock);
    if (!producer.owns_lock()) {
        return;
    }
    complex_t* ring = nullptr;
    uint64_t capacity = 0;
    uint64_t write = 0;
    uint64_t store = 0;
    uint64_t cycle = 0;
    uint64_t position = 0;
    uint64_t stored = 0;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stopped || _queueCapacity == 0) {
            return;
        }
        store = _patternStore;
        cycle = _patternStore + _patternSkip;
        if (store > 0) {
            // The samples of this block that frames read; the block is dropped whole when they do
            // not fit, and the pattern then goes on with the next block.
            position = _patternPosition;
            uint64_t at = position;
            for (uint64_t done = 0; done < count;) {
                const uint64_t run = std::min<uint64_t>(count - done, (at < store ? store : cycle) - at);
                if (at < store) {
                    stored += run;
                }
                done += run;
                at = (at + run) % cycle;
            }
            capacity = _queueCapacity;
            const uint64_t freeSlots =
                capacity - 1 - std::min<uint64_t>(static_cast<uint64_t>(_fill), capacity);
            if (stored > freeSlots) {
                return;
            }
            ring = _queue;
            write = _writeIndex;
        }
    }
    if (store > 0) {
        // The room from the write index on belongs to the producer until the fill says otherwise.
        uint64_t at = position;
        for (uint64_t done = 0; done < count;) {
            const uint64_t run = std::min<uint64_t>(count - done, (at < store ? store : cycle) - at);
            if (at < store) {
                const uint64_t first = std::min(run, capacity - write);
                std::memcpy(static_cast<void*>(ring + write), samples + done, first * sizeof(complex_t));
                std::memcpy(static_cast<void*>(ring), samples + done + first,
                            (run - first) * sizeof(complex_t));
                write = (write + run) % capacity;
            }
            done += run;
            at = (at + run) % cycle;
        }
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stopped) {
            return;
        }
        // A pattern set meanwhile starts afresh; the samples already in the ring stay.
        if (_patternStore == store && _patternStore + _patternSkip == cycle) {
            _patternPosition = at;
        }
        if (stored > 0) {
            _fill += static_cast<int64_t>(stored);
            _writeIndex = write;
            _dataCondition.notify_all();
        }
        return;
    }
    const complex_t* source = samples;
    uint64_t remaining = count;
    while (remaining > 0) {
        complex_t* slots = nullptr;
        uint64_t writeAt = 0;
        uint64_t n = 0;
        uint64_t slotCount = 0;
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            slotCount = _queueCapacity;
            if (_stopped || slotCount == 0) {
                return;
            }
            const uint64_t chunk = std::min(remaining, slotCount);
            // One slot always stays empty; a block that does not fit is dropped whole.
            const uint64_t freeSlots =
                slotCount - 1 - std::min<uint64_t>(static_cast<uint64_t>(_fill), slotCount);
            if (chunk > freeSlots) {
                return;
            }
            slots = _queue;
            writeAt = _writeIndex;
            n = std::min(chunk, slotCount - writeAt);
        }
        std::memcpy(static_cast<void*>(slots + writeAt), source, n * sizeof(complex_t));
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            if (_stopped) {
                return;
            }
            _fill += static_cast<int64_t>(n);
            _writeIndex = (writeAt + n) % slotCount;
            _dataCondition.notify_all();
        }
        source += n;
        remaining -= n;
    }
}

void CoreRadioDeviceFftSoft::DiscardQueued() {
    // A producer copying meanwhile writes from the old write index on, where reading now starts.
    std::lock_guard<std::mutex> lock(_queueMutex);
    _readIndex = _writeIndex;
    _fill = 0;
}

void CoreRadioDeviceFftSoft::SetFramePattern(uint32_t store, uint32_t skip) {
    std::lock_guard<std::mutex> lock(_queueMutex);
    if (store == _patternStore && skip == _patternSkip) {
        return;
    }
    _patternStore = store;
    _patternSkip = skip;
    _patternPosition = 0;
}

bool CoreRadioDeviceFftSoft::TakeSamples(complex_t* out, uint64_t count) {
    uint64_t taken = 0;
    while (taken < count) {
        const complex_t* ring = nullptr;
        uint64_t read = 0;
        uint64_t n = 0;
        uint64_t capacity = 0;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            // Samples are taken as they come, so a frame or a gap may be larger than the ring.
            _dataCondition.wait(lock, [this] { return _stopped || _fill > 0 || !IsWorkerThreadRunning(); });
            if (_stopped || !IsWorkerThreadRunning()) {
                return false;
            }
            ring = _queue;
            capacity = _queueCapacity;
            read = _readIndex;
            n = std::min({static_cast<uint64_t>(_fill), count - taken, capacity - read});
        }
        if (out != nullptr) {
            std::memcpy(static_cast<void*>(out + taken), ring + read, n * sizeof(complex_t));
        }
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            if (_stopped) {
                return false;
            }
            _fill -= static_cast<int64_t>(n);
            _readIndex = (read + n) % capacity;
        }
        taken += n;
    }
    return true;
}

uint64_t CoreRadioDeviceFftSoft::FramesWaiting(const FramePlan& plan) {
    // With gaps the ring holds whole frames of read samples; overlapping frames take read new
    // samples each.
    const int64_t fill = GetInputQueueFill();
    return plan.read > 0 && fill > 0 ? static_cast<uint64_t>(fill) / plan.read : 0;
}

uint64_t CoreRadioDeviceFftSoft::BurstFrames(int32_t periodUs) {
    return std::max<uint64_t>(2, static_cast<uint64_t>(std::ceil(kBurstSeconds * 1e6 / periodUs)));
}

uint64_t CoreRadioDeviceFftSoft::LagFrames(int32_t periodUs) {
    return std::max<uint64_t>(2 * BurstFrames(periodUs),
                              static_cast<uint64_t>(std::ceil(kMaxLagSeconds * 1e6 / periodUs)));
}

uint64_t CoreRadioDeviceFftSoft::MaxFramesBehind(int32_t periodUs, const FramePlan& plan, uint64_t capacity) {
    const uint64_t wanted = LagFrames(periodUs);
    // Dropped before the ring overflows: a block the producer drops would cut into a frame.
    const uint64_t room = plan.read > 0 ? capacity / plan.read : 0;
    return std::max<uint64_t>(1, std::min(wanted, room > 2 ? room - 2 : 1));
}

bool CoreRadioDeviceFftSoft::WaitForInputRate() {
    std::unique_lock<std::mutex> lock(_queueMutex);
    _waitingForRate = true;
    _dataCondition.wait(lock, [this] {
        return _stopped || !IsWorkerThreadRunning() || IsValidInputSampleRate(_inputSampleRate);
    });
    _waitingForRate = false;
    return !_stopped && IsWorkerThreadRunning();
}

// ---- worker ----

void CoreRadioDeviceFftSoft::WorkerThreadLoop() {
    CoreRadioFft fft;
    ICoreRadioFftBuffer* input = nullptr;
    ICoreRadioFftBuffer* output = nullptr;
    CoreRadioBuffer<complex_t> frame;
    std::vector<float> levels;
    std::vector<float> window;
    float correctionFactor = 1.0f;
    bool planned = false;
    FramePlan plan;
    Step step = Step::Read;

    bool built = false;
    uint32_t builtSize = 0;
    int32_t builtPeriod = 0;
    double builtRate = 0.0;
    CoreRadioFftWindow::WindowType builtWindow = CoreRadioFftWindow::Sin3;
    std::chrono::steady_clock::time_point lastPace{};

    auto destroyTransform = [&] {
        fft.DestroyBuffer(input);
        fft.DestroyBuffer(output);
        input = nullptr;
        output = nullptr;
    };

    while (IsWorkerThreadRunning()) {
        const uint32_t n = _fftSize;
        const int32_t period = _framePeriodUs;
        const double rate = _inputSampleRate;
        const CoreRadioFftWindow::WindowType type = _windowType;
        if (!built || n != builtSize || period != builtPeriod || rate != builtRate || type != builtWindow) {
            if (!IsValidInputSampleRate(rate)) {
                // Started before the rate was known: wait for it without spinning.
                if (!WaitForInputRate()) {
                    break;
                }
                continue;
            }
            // Grow the ring when the rate or the size needs more (only this thread consumes).
            PrepareQueue(CalculateQueueCapacity(rate, n, period), false);
            destroyTransform();
            input = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInput, n);
            output = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferOutput, n);
            planned = input->GetData() != nullptr && output->GetData() != nullptr &&
                      fft.CreatePlan(n, input, output, ICoreRadioFft::FftDirectionForward);
            if (n != builtSize) {
                frame.Resize(n);
                levels.assign(n, 0.0f);
            } else {
                std::memset(static_cast<void*>(frame.data), 0, n * sizeof(complex_t));
                std::fill(levels.begin(), levels.end(), 0.0f);
            }
            window = CoreRadioFftWindow::Build(type, n);
            correctionFactor = CoreRadioFftWindow::GetCorrectionFactor(type);
            plan = CalculateFftParameters(n, period, rate);
            // With gaps between frames the producer passes over the gaps itself.
            SetFramePattern(plan.skipMode ? plan.read : 0, plan.skipMode ? plan.skip : 0);
            // After a change, what waits in the ring was cut for the frames before: rows from it
            // would come at the old rate (paced at the new one), so the new frames start with the
            // next input. The first build keeps what came since Start.
            if (built) {
                DiscardQueued();
            }
            step = plan.keep > 0 ? Step::Keep : Step::Read;
            built = true;
            builtSize = n;
            builtPeriod = period;
            builtRate = rate;
            builtWindow = type;
        }

        const float correction = _correction;
        switch (step) {
            case Step::Keep:
                std::memmove(static_cast<void*>(frame.data), frame.data + plan.read,
                             plan.keep * sizeof(complex_t));
                step = Step::Read;
                break;
            case Step::Read:
                if (!TakeSamples(frame.data + plan.keep, plan.read)) {
                    continue;
                }
                // In skip mode the producer has already passed over the gap (SetFramePattern).
                step = plan.skip > 0 && !plan.skipMode ? Step::Skip : Step::Compute;
                break;
            case Step::Skip:
                if (!TakeSamples(nullptr, plan.skip)) {
                    continue;
                }
                step = Step::Compute;
                break;
            case Step::Compute: {
                step = plan.drain > 0 ? Step::Drain : Step::Pace;
                if (!planned) {
                    break;
                }
                CoreRadioFftWindow::Apply(input->GetData(), frame.data, window, n);
                fft.ExecutePlan();
                complex_t* x = output->GetData();
                const float scale = 1.0f / static_cast<float>(n);
                const uint32_t half = n / 2;
                auto level = [&](const complex_t& v) {
                    const float re = (v.re * scale) * correctionFactor;
                    const float im = (v.im * scale) * correctionFactor;
                    return 10.0f * std::log10(re * re + im * im + 1e-20f) + correction;
                };
                for (uint32_t i = 0; i < half; ++i) {
                    levels[i] = level(x[half + i]);
                    levels[half + i] = level(x[i]);
                }
                if (_measureNoiseFloor) {
                    const float floor = CoreRadioIqMeasureSignal::MeasureNoiseFloor(levels.data(), n);
                    if (auto callback = GetNoiseFloorCallback()) {
                        (*callback)(floor, n);
                    }
                }
                Process(levels.data(), n);
                break;
            }
            case Step::Drain: {
                // Every complete frame waiting in the ring is a row still to be shown: only a
                // backlog beyond what pacing can work off is dropped, back to the newest frame,
                // so the display returns to real time without falling below the set rate.
                const uint64_t waiting = FramesWaiting(plan);
                const uint64_t limit = MaxFramesBehind(builtPeriod, plan, GetInputQueueCapacity());
                if (waiting > limit) {
                    for (uint64_t dropped = 0; dropped + 1 < waiting && IsWorkerThreadRunning(); ++dropped) {
                        if (plan.skipMode) {
                            if (!TakeSamples(nullptr, plan.read)) {
                                break;
                            }
                        } else {
                            std::memmove(static_cast<void*>(frame.data), frame.data + plan.read,
                                         plan.keep * sizeof(complex_t));
                            if (!TakeSamples(frame.data + plan.keep, plan.read)) {
                                break;
                            }
                        }
                    }
                }
                step = Step::Pace;
                break;
            }
            case Step::Pace: {
                // One frame period between rows while the input keeps up; with more frames
                // waiting than a burst of input brings, half a period, so that a backlog is
                // worked off instead of growing.
                auto interval = std::chrono::microseconds(builtPeriod);
                if (FramesWaiting(plan) > BurstFrames(builtPeriod)) {
                    interval /= 2;
                }
                std::unique_lock<std::mutex> lock(_pacingMutex);
                const auto now = std::chrono::steady_clock::now();
                const auto remaining = interval - (now - lastPace);
                if (IsWorkerThreadRunning() && remaining.count() > 0) {
                    _pacingCondition.wait_for(lock, remaining, [this] { return !IsWorkerThreadRunning(); });
                }
                lastPace = std::chrono::steady_clock::now();
                step = plan.keep > 0 ? Step::Keep : Step::Read;
                break;
            }
        }
    }
    destroyTransform();
    frame.Free();
}
