#include "channelizer/CoreRadioFftWorkerSoftImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "channelizer/CoreRadioFftDownconvertSoft.h"
#include "fft/CoreRadioFft.h"

CoreRadioFftWorkerSoftImpl::CoreRadioFftWorkerSoftImpl() : CoreRadioWorkerThread("FftWorkerSoftImpl") {}

CoreRadioFftWorkerSoftImpl::~CoreRadioFftWorkerSoftImpl() {
    Stop();
    _fftReadyCallback = nullptr;
    _fftBurstReadyCallback = nullptr;
    // The pool's destructor waits for every spectrum block before it frees them; the input
    // queue's frees its blocks.
}

uint32_t CoreRadioFftWorkerSoftImpl::CalculateFftSize(double sampleRate, uint32_t filterLength) {
    const double kilo = std::trunc(sampleRate / 1000.0);
    const double a = kilo >= 1.0 ? std::pow(2.0, std::ceil(std::log2(kilo))) : 0.0;
    const double b = std::pow(2.0, std::ceil(std::log2(4.0 * filterLength - 4.0)));
    return static_cast<uint32_t>(std::max(std::max(1024.0, a), b));
}

bool CoreRadioFftWorkerSoftImpl::Configure(double sampleRate, uint32_t bufferCount, uint32_t blockLength) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || sampleRate > kMaxSampleRate) {
        return false;
    }
    if (bufferCount == 0 || bufferCount > kMaxBufferCount || blockLength == 0 ||
        blockLength > kMaxBlockLength ||
        static_cast<uint64_t>(bufferCount) * blockLength > kMaxInputSamples) {
        return false;
    }
    if (IsWorkerThreadRunning()) {
        // The sizes are in use by the running thread; the owner stops the worker first.
        return false;
    }
    _sampleRate = sampleRate;
    _bufferCount = bufferCount;
    _blockLength = blockLength;
    _filterLength = kFilterLength;
    _fftSize = CalculateFftSize(sampleRate, _filterLength);
    _overlapLength = _filterLength - 1;
    _step = _fftSize - _overlapLength;
    return true;
}

bool CoreRadioFftWorkerSoftImpl::Start() {
    if (IsWorkerThreadRunning()) {
        return true;
    }
    if (_fftSize == 0 || _bufferCount == 0 || _blockLength == 0) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_producerMutex);
        _inputQueue.Reset(_bufferCount, _blockLength);
    }
    _spectrumPool.CreateBuffers(SpectrumBlockCount(), _fftSize);
    return StartWorkerThread();
}

void CoreRadioFftWorkerSoftImpl::SignalWorkerThread() {
    // Wakes a source blocked in OnIqReady, a worker waiting for input and a worker waiting for a
    // free spectrum block.
    _inputQueue.Deactivate();
    _spectrumPool.Disable();
}

bool CoreRadioFftWorkerSoftImpl::Stop() {
    if (!IsWorkerThreadRunning() && !_thread) {
        return true;
    }
    StopWorkerThread();
    // Every spectrum block must be back before the pool's blocks are destroyed.
    _spectrumPool.WaitUntilComplete();
    _spectrumPool.DestroyBuffers();
    return true;
}

void CoreRadioFftWorkerSoftImpl::OnIqReady(complex_t* samples, uint32_t count, bool blocking) {
    if (samples == nullptr || count == 0 || !IsWorkerThreadRunning()) {
        return;
    }
    std::lock_guard<std::mutex> lock(_producerMutex);
    if (!_inputQueue.IsActive()) {
        return;
    }
    _inputQueue.Put(samples, count, blocking);
}

void CoreRadioFftWorkerSoftImpl::WorkerThreadLoop() {
    const uint32_t n = _fftSize;
    const uint32_t overlap = _overlapLength;
    CoreRadioFft fft;
    ICoreRadioFftBuffer* work = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    if (work == nullptr || work->GetData() == nullptr ||
        !fft.CreatePlan(n, nullptr, nullptr, ICoreRadioFft::FftDirectionForward)) {
        fft.DestroyBuffer(work);
        // Nothing can be transformed: give every input block straight back until stopped.
        while (IsWorkerThreadRunning()) {
            auto* block = _inputQueue.Take();
            if (block == nullptr) {
                break;
            }
            block->GiveBack();
        }
        return;
    }
    complex_t* samples = work->GetData();
    // The first spectrum sees L-1 zeros of history.
    uint32_t fill = overlap;
    // Spectra are handed on in bursts: through the burst callback a down-converter that sleeps
    // gets the whole run at once and wakes once per burst instead of once per spectrum (and the
    // worker waits for a burst's worth of free blocks at a time). A burst is handed on before the
    // worker waits for anything, so nothing is held back.
    const uint32_t burst = std::max<uint32_t>(1, SpectrumBlockCount() / 2);
    std::vector<CoreRadioSharedBuffer<complex_t>*> pending;
    pending.reserve(burst);
    const auto handOn = [&] {
        if (pending.empty()) {
            return;
        }
        if (_fftBurstReadyCallback) {
            _fftBurstReadyCallback(pending.data(), static_cast<uint32_t>(pending.size()));
        } else if (_fftReadyCallback) {
            for (CoreRadioSharedBuffer<complex_t>* spectrum : pending) {
                _fftReadyCallback(spectrum);
            }
        }
        for (CoreRadioSharedBuffer<complex_t>* spectrum : pending) {
            spectrum->DropReference();
        }
        pending.clear();
    };

    bool leave = false;
    while (IsWorkerThreadRunning() && !leave) {
        handOn();
        CoreRadioSharedBuffer<complex_t>* input = _inputQueue.Take();
        if (input == nullptr) {
            break;
        }
        if (!IsWorkerThreadRunning()) {
            input->GiveBack();
            break;
        }
        input->AddReference();
        uint32_t position = 0;
        // A window that lies wholly inside the input block is transformed straight from it; only
        // windows that reach back into the previous block are gathered in the work array. While
        // windows come from the block, the overlap for the next one is the block's own
        // [position - overlap, position), and the work array catches up only when it is needed.
        bool overlapInBlock = false;
        while (position < input->length) {
            const complex_t* window = samples;
            if (fill == overlap && position >= overlap && input->length - position >= n - overlap) {
                window = input->data + (position - overlap);
                position += n - overlap;
                overlapInBlock = true;
            } else {
                if (overlapInBlock) {
                    std::memcpy(static_cast<void*>(samples), input->data + (position - overlap),
                                overlap * sizeof(complex_t));
                    overlapInBlock = false;
                }
                const uint32_t count = std::min(input->length - position, n - fill);
                std::memcpy(static_cast<void*>(samples + fill), input->data + position,
                            count * sizeof(complex_t));
                position += count;
                fill += count;
                if (fill < n) {
                    continue;
                }
            }
            CoreRadioSharedBuffer<complex_t>* spectrum = _spectrumPool.TryTake();
            if (spectrum == nullptr) {
                handOn();
                spectrum = _spectrumPool.Take(burst);
            }
            if (spectrum == nullptr) {
                // Pool disabled: the worker is stopping.
                leave = true;
                break;
            }
            if (!IsWorkerThreadRunning()) {
                spectrum->GiveBack();
                leave = true;
                break;
            }
            // The transform leaves its input as it was (the block is the source's, and the next
            // window shares its overlap).
            fft.Execute(const_cast<float*>(reinterpret_cast<const float*>(window)),
                        reinterpret_cast<float*>(spectrum->data));
            spectrum->AddReference();
            pending.push_back(spectrum);
            if (pending.size() >= burst) {
                handOn();
            }
            if (window == samples) {
                std::memmove(static_cast<void*>(samples), samples + (n - overlap),
                             overlap * sizeof(complex_t));
            }
            fill = overlap;
        }
        if (overlapInBlock && !leave) {
            // The block goes back: keep its last samples for the next window.
            std::memcpy(static_cast<void*>(samples), input->data + (position - overlap),
                        overlap * sizeof(complex_t));
        }
        input->DropReference();
    }
    // Spectra not handed on go straight back to the pool.
    for (CoreRadioSharedBuffer<complex_t>* spectrum : pending) {
        spectrum->DropReference();
    }
    pending.clear();
    fft.DestroyBuffer(work);
}

void CoreRadioFftWorkerSoftImpl::SetDisplayFftSize(uint32_t /*size*/) {}

void CoreRadioFftWorkerSoftImpl::SetDisplayFftRate(uint32_t /*rate*/) {}

double CoreRadioFftWorkerSoftImpl::GetSampleRate() const {
    return _sampleRate;
}

uint32_t CoreRadioFftWorkerSoftImpl::GetFftSize() const {
    return _fftSize;
}

uint32_t CoreRadioFftWorkerSoftImpl::GetFilterLength() const {
    return _filterLength;
}

ICoreRadioFftDownconvert* CoreRadioFftWorkerSoftImpl::CreateDownconvert(
    ICoreRadioFftDownconvertListener& listener, uint64_t receiverId) {
    return new CoreRadioFftDownconvertSoft(listener, receiverId);
}

void CoreRadioFftWorkerSoftImpl::DestroyDownconvert(ICoreRadioFftDownconvert* downconvert) {
    // Only objects this worker made; the destructor stops the thread and gives back its blocks.
    delete dynamic_cast<CoreRadioFftDownconvertSoft*>(downconvert);
}

bool CoreRadioFftWorkerSoftImpl::ConfigureDownconvert(ICoreRadioFftDownconvert* downconvert,
                                                      double sampleRate, uint32_t fftSize,
                                                      uint32_t filterLength, uint32_t bufferMs) {
    return downconvert != nullptr && downconvert->Configure(sampleRate, fftSize, filterLength, bufferMs);
}

bool CoreRadioFftWorkerSoftImpl::SetDownconvertDecimation(ICoreRadioFftDownconvert* downconvert,
                                                          uint32_t exponent) {
    return downconvert != nullptr && downconvert->SetDecimation(exponent);
}

bool CoreRadioFftWorkerSoftImpl::SetDownconvertSampleRate(ICoreRadioFftDownconvert* downconvert,
                                                          double sampleRate) {
    return downconvert != nullptr && downconvert->SetSampleRate(sampleRate);
}

void CoreRadioFftWorkerSoftImpl::SetDownconvertFrequencyOffset(ICoreRadioFftDownconvert* downconvert,
                                                               int32_t offsetHz) {
    if (downconvert != nullptr) {
        downconvert->SetFrequencyOffset(offsetHz);
    }
}

void CoreRadioFftWorkerSoftImpl::SetFftReadyCallback(const FftReadyCallback& callback) {
    _fftReadyCallback = callback;
}

void CoreRadioFftWorkerSoftImpl::SetFftBurstReadyCallback(const FftBurstReadyCallback& callback) {
    _fftBurstReadyCallback = callback;
}

void CoreRadioFftWorkerSoftImpl::SetDisplayReadyCallback(const DisplayReadyCallback& /*callback*/) {}

void CoreRadioFftWorkerSoftImpl::SetDisplayFftSizeChangedCallback(
    const DisplayFftSizeChangedCallback& /*callback*/) {}
