#include "channelizer/CoreRadioFftDownconvertSoft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/CoreRadioComplexMultiply.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

bool IsPowerOfTwo(uint64_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

}  // namespace

CoreRadioFftDownconvertSoft::CoreRadioFftDownconvertSoft(ICoreRadioFftDownconvertListener& listener,
                                                         uint64_t receiverId)
    : CoreRadioWorkerThread("FftDownconvertSoft"), _listener(listener), _receiverId(receiverId) {}

CoreRadioFftDownconvertSoft::~CoreRadioFftDownconvertSoft() {
    Stop();
    _queue.Clear();
    ReleaseTransforms();
    _filter.Free();
    _work.Free();
    _output.Free();
}

// ---- static helpers ----

uint32_t CoreRadioFftDownconvertSoft::LimitDecimation(uint32_t exponent, uint32_t fftSize,
                                                      uint32_t filterLength) {
    uint32_t e = std::min<uint32_t>(exponent, 31);
    if (fftSize == 0 || filterLength < 2) {
        return e;
    }
    while (e > 0) {
        const uint64_t d = 1ull << e;
        if (d <= filterLength - 1 && fftSize / d >= kMinInverseSize) {
            break;
        }
        --e;
    }
    return e;
}

uint32_t CoreRadioFftDownconvertSoft::CalculateOutputBlockLength(double sampleRate, uint32_t decimation,
                                                                 uint32_t bufferMs) {
    if (decimation == 0 || !(sampleRate > 0.0)) {
        return 8;
    }
    const double n = std::trunc(sampleRate / decimation / 1000.0 * bufferMs);
    return (static_cast<uint32_t>(n) + 8u) & ~7u;
}

CoreRadioFftDownconvertSoft::OffsetPlan CoreRadioFftDownconvertSoft::CalculateOffset(double sampleRate,
                                                                                     uint32_t fftSize,
                                                                                     uint32_t filterLength,
                                                                                     int32_t offsetHz) {
    OffsetPlan plan;
    if (!(sampleRate > 0.0) || fftSize == 0 || filterLength < 2) {
        return plan;
    }
    // An offset beyond the band is held at its edge: the shift then stays within 0 ... N bins.
    const double limit = sampleRate * 0.5;
    const double f = std::clamp(static_cast<double>(offsetHz), -limit, limit);
    const double n = fftSize;
    const double x = std::clamp(std::trunc(n * 0.5 - f * n / sampleRate), 0.0, n);
    const uint32_t step = std::max<uint32_t>(1, fftSize / (filterLength - 1));
    const auto shift = static_cast<uint32_t>(x);
    plan.startBin = shift / step * step;
    // (N/2 - start) / N is exact in double for every N accepted.
    const double ratio =
        static_cast<double>(static_cast<int64_t>(fftSize / 2) - static_cast<int64_t>(plan.startBin)) / n;
    plan.residual = ratio * sampleRate - f;
    return plan;
}

CoreRadioFftDownconvertSoft::PassBand CoreRadioFftDownconvertSoft::FindPassBand(const complex_t* response,
                                                                                uint32_t n, float floor,
                                                                                uint32_t guard) {
    PassBand band;
    if (response == nullptr || n == 0) {
        return band;
    }
    float peak = 0.0f;
    for (uint32_t k = 0; k < n; ++k) {
        peak = std::max(peak, response[k].re * response[k].re + response[k].im * response[k].im);
    }
    if (!(peak > 0.0f)) {
        return band;
    }
    // A response that is not a finite number somewhere is kept whole.
    if (!std::isfinite(peak)) {
        band.count = n;
        return band;
    }
    const float limit = peak * floor * floor;
    // The band is what the longest circular run of bins at or below the limit leaves.
    uint32_t firstAbove = n;
    uint32_t lastAbove = 0;
    uint32_t gapStart = 0;
    uint32_t gapLength = 0;
    for (uint32_t k = 0; k < n; ++k) {
        if (response[k].re * response[k].re + response[k].im * response[k].im <= limit) {
            continue;
        }
        if (firstAbove == n) {
            firstAbove = k;
        } else if (k - lastAbove - 1 > gapLength) {
            gapLength = k - lastAbove - 1;
            gapStart = lastAbove + 1;
        }
        lastAbove = k;
    }
    const uint32_t wrapGap = n - 1 - lastAbove + firstAbove;
    if (wrapGap >= gapLength) {
        gapLength = wrapGap;
        gapStart = (lastAbove + 1) % n;
    }
    const uint64_t count = static_cast<uint64_t>(n - gapLength) + 2ull * guard;
    if (count >= n) {
        band.count = n;
        return band;
    }
    band.first = static_cast<uint32_t>((static_cast<uint64_t>(gapStart) + gapLength + n - guard) % n);
    band.count = static_cast<uint32_t>(count);
    return band;
}

void CoreRadioFftDownconvertSoft::PlanFold(uint32_t n, uint32_t m, uint32_t startBin, PassBand band,
                                           std::vector<FoldRun>& runs) {
    runs.clear();
    if (n == 0 || m == 0 || band.count == 0) {
        return;
    }
    const uint32_t half = n / 2;
    const uint32_t count = std::min(band.count, n);
    // Position i of the whole fold reads spectrum bin (i + n/2) mod n.
    const uint32_t begin = (band.first % n + half) % n;
    const auto addStretch = [&](uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to;) {
            const uint32_t source = (i + half) % n;
            const uint32_t target = (startBin + i) % m;
            const uint32_t run = std::min({to - i, n - source, m - target});
            runs.push_back({source, target, run});
            i += run;
        }
    };
    if (count > n - begin) {
        addStretch(0, count - (n - begin));
        addStretch(begin, n);
    } else {
        addStretch(begin, begin + count);
    }
    // Which runs start their bins' sums (planned once per tuning, not per block).
    std::vector<bool> written(m, false);
    std::vector<FoldRun> cut;
    cut.reserve(runs.size() + 2);
    for (const FoldRun& run : runs) {
        for (uint32_t i = 0; i < run.count;) {
            const bool accumulate = written[run.target + i];
            uint32_t j = i + 1;
            while (j < run.count && written[run.target + j] == accumulate) {
                ++j;
            }
            cut.push_back({run.source + i, run.target + i, j - i, accumulate});
            i = j;
        }
        for (uint32_t i = 0; i < run.count; ++i) {
            written[run.target + i] = true;
        }
    }
    runs.swap(cut);
}

// ---- control thread ----

bool CoreRadioFftDownconvertSoft::Start() {
    if (IsWorkerThreadRunning()) {
        return true;
    }
    _queue.Clear();
    _queue.StartAccepting();
    if (!StartWorkerThread()) {
        _queue.StopAccepting();
        return false;
    }
    return true;
}

void CoreRadioFftDownconvertSoft::SignalWorkerThread() {
    // Drops every queued block, refuses new ones and wakes the worker.
    _queue.StopAccepting();
}

bool CoreRadioFftDownconvertSoft::Stop() {
    const bool result = StopWorkerThread();
    // A converter that never ran may still have been handed blocks through a running queue.
    _queue.StopAccepting();
    return result;
}

bool CoreRadioFftDownconvertSoft::IsRunning() const {
    return IsWorkerThreadRunning();
}

void CoreRadioFftDownconvertSoft::RequestRebuildLocked(const Settings& settings) {
    _requested = settings;
    _requested.exponent = LimitDecimation(settings.exponent, settings.fftSize, settings.filterLength);
    // A rebuilt converter extracts the channel at the device centre until the owner sends its
    // offset again.
    _requestedOffset = 0;
    _offsetChanged = true;
    _rebuildPending = true;
}

bool CoreRadioFftDownconvertSoft::Configure(double sampleRate, uint32_t fftSize, uint32_t filterLength,
                                            uint32_t bufferMs) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0) {
        return false;
    }
    if (!IsPowerOfTwo(fftSize) || fftSize > kMaxFftSize || filterLength < 3 ||
        !IsPowerOfTwo(filterLength - 1) || fftSize < 2ull * (filterLength - 1) || bufferMs > kMaxBufferMs) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_settingsMutex);
        Settings settings = _requested;
        settings.sampleRate = sampleRate;
        settings.fftSize = fftSize;
        settings.filterLength = filterLength;
        settings.bufferMs = bufferMs;
        RequestRebuildLocked(settings);
    }
    // Blocks queued under the old parameters are not processed.
    _queue.Clear();
    return true;
}

bool CoreRadioFftDownconvertSoft::SetDecimation(uint32_t exponent) {
    bool exact = true;
    {
        std::lock_guard<std::mutex> lock(_settingsMutex);
        Settings settings = _requested;
        settings.exponent = exponent;
        RequestRebuildLocked(settings);
        exact = _requested.exponent == exponent;
    }
    _queue.Clear();
    return exact;
}

bool CoreRadioFftDownconvertSoft::SetSampleRate(double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_settingsMutex);
        Settings settings = _requested;
        settings.sampleRate = sampleRate;
        RequestRebuildLocked(settings);
    }
    _queue.Clear();
    return true;
}

void CoreRadioFftDownconvertSoft::SetFrequencyOffset(int32_t offsetHz) {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _requestedOffset = offsetHz;
    _offsetChanged = true;
}

double CoreRadioFftDownconvertSoft::GetOutputSampleRate() const {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _requested.sampleRate / static_cast<double>(1ull << _requested.exponent);
}

uint32_t CoreRadioFftDownconvertSoft::GetDecimation() const {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return 1u << _requested.exponent;
}

uint32_t CoreRadioFftDownconvertSoft::GetInverseSize() const {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _requested.fftSize >> _requested.exponent;
}

uint32_t CoreRadioFftDownconvertSoft::GetValidCount() const {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    if (_requested.fftSize == 0) {
        return 0;
    }
    return (_requested.fftSize >> _requested.exponent) -
           ((_requested.filterLength - 1) >> _requested.exponent);
}

uint32_t CoreRadioFftDownconvertSoft::GetOutputBlockLength() const {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return CalculateOutputBlockLength(_requested.sampleRate, 1u << _requested.exponent, _requested.bufferMs);
}

void CoreRadioFftDownconvertSoft::OnFftReady(CoreRadioSharedBuffer<complex_t>* spectrum) {
    // Ignored unless started: takes a reference only when the block is queued.
    _queue.Append(spectrum);
}

void CoreRadioFftDownconvertSoft::OnFftBurstReady(CoreRadioSharedBuffer<complex_t>* const* spectra,
                                                  uint32_t count) {
    _queue.Append(spectra, count);
}

// ---- worker thread ----

void CoreRadioFftDownconvertSoft::WorkerThreadLoop() {
    while (IsWorkerThreadRunning()) {
        CoreRadioSharedBuffer<complex_t>* spectrum = _queue.Take();
        if (spectrum == nullptr) {
            break;
        }
        if (!IsWorkerThreadRunning()) {
            spectrum->DropReference();
            break;
        }
        ProcessBlock(spectrum);
    }
}

void CoreRadioFftDownconvertSoft::ApplyPendingSettings() {
    Settings settings;
    bool rebuild = false;
    bool offsetChanged = false;
    int32_t offset = 0;
    {
        std::lock_guard<std::mutex> lock(_settingsMutex);
        rebuild = _rebuildPending;
        settings = _requested;
        _rebuildPending = false;
        offsetChanged = _offsetChanged;
        offset = _requestedOffset;
        _offsetChanged = false;
    }
    if (rebuild) {
        Rebuild(settings);
    }
    // A rebuild always comes with an offset (0 unless the owner has sent one since).
    if ((offsetChanged || rebuild) && _ready) {
        ApplyOffset(offset);
    }
}

void CoreRadioFftDownconvertSoft::ReleaseTransforms() {
    _inverse.DestroyBuffer(_inverseInput);
    _inverse.DestroyBuffer(_inverseOutput);
    _inverseInput = nullptr;
    _inverseOutput = nullptr;
}

void CoreRadioFftDownconvertSoft::Rebuild(const Settings& settings) {
    _ready = false;
    _foldCleared = false;
    if (settings.fftSize == 0 || settings.filterLength < 3 || !(settings.sampleRate > 0.0)) {
        return;  // not configured yet
    }
    const uint32_t n = settings.fftSize;
    const uint32_t l = settings.filterLength;
    const bool sizeChanged = n != _active.fftSize || l != _active.filterLength;
    _active = settings;

    _decimation = 1u << settings.exponent;
    _inverseSize = n / _decimation;
    _discardCount = (l - 1) / _decimation;
    _validCount = _inverseSize - _discardCount;

    if (_work.length != n) {
        _work.Resize(n);
        _filter.Resize(n);
    }
    std::memset(static_cast<void*>(_work.data), 0, n * sizeof(complex_t));
    const uint32_t outputLength =
        CalculateOutputBlockLength(settings.sampleRate, _decimation, settings.bufferMs);
    if (_output.length != outputLength) {
        _output.Resize(outputLength);
    } else {
        std::memset(static_cast<void*>(_output.data), 0, outputLength * sizeof(complex_t));
    }
    _outputFill = 0;

    if (sizeChanged || _window.size() != l) {
        // Four-term Blackman-Harris window in single precision.
        _window.resize(l);
        _taps.resize(l);
        for (uint32_t i = 0; i < l; ++i) {
            const float x = 2.0f * 3.14159265358979f * static_cast<float>(i) / static_cast<float>(l - 1);
            _window[i] = 0.35875f - 0.48829f * std::cos(x) + 0.14128f * std::cos(2.0f * x) -
                         0.01168f * std::cos(3.0f * x);
        }
    }
    if (_forward.GetPlanSize() != n &&
        !_forward.CreatePlan(n, nullptr, nullptr, ICoreRadioFft::FftDirectionForward)) {
        return;
    }

    ReleaseTransforms();
    _inverseInput = _inverse.CreateBuffer(ICoreRadioFftBuffer::FftBufferInput, _inverseSize);
    _inverseOutput = _inverse.CreateBuffer(ICoreRadioFftBuffer::FftBufferOutput, _inverseSize);
    if (_inverseInput->GetData() == nullptr || _inverseOutput->GetData() == nullptr ||
        !_inverse.CreatePlan(_inverseSize, _inverseInput, _inverseOutput,
                             ICoreRadioFft::FftDirectionInverse)) {
        return;
    }

    _nco.Configure(settings.sampleRate / _decimation, 0);
    _ready = true;
}

void CoreRadioFftDownconvertSoft::ApplyOffset(int32_t offsetHz) {
    const OffsetPlan plan =
        CalculateOffset(_active.sampleRate, _active.fftSize, _active.filterLength, offsetHz);
    _startBin = plan.startBin;
    _residual = plan.residual;
    DesignFilter(offsetHz);
    // The oscillator shifts its input down by its offset, so -residual moves the channel up.
    _nco.SetPreciseFrequencyOffset(-_residual);
    PlanFold(_active.fftSize, _inverseSize, _startBin,
             FindPassBand(_filter.data, _active.fftSize, kResponseFloor, kPassBandGuardBins), _foldRuns);
    _foldCleared = false;
    _appliedStartBin = _startBin;
    _appliedResidual = _residual;
}

void CoreRadioFftDownconvertSoft::DesignFilter(int32_t offsetHz) {
    const uint32_t n = _active.fftSize;
    const uint32_t l = _active.filterLength;
    const uint32_t c = l / 2;
    const double fs = _active.sampleRate;

    // Windowed-sinc low-pass with cut-off 0.475 fs/D, unit gain at zero frequency.
    const double cutoff = (1.0 / _decimation) * fs * static_cast<double>(0.95f) * 0.5;
    const double wc = kTwoPi * cutoff / fs;
    _taps[c] = static_cast<float>(wc);
    for (uint32_t k = 1; k <= c && k <= l - 1 - c; ++k) {
        const auto v = static_cast<float>(std::sin(wc * k) / k);
        _taps[c - k] = v;
        _taps[c + k] = v;
    }
    double sum = 0.0;
    for (uint32_t i = 0; i < l; ++i) {
        _taps[i] *= _window[i];
        sum += _taps[i];
    }
    const auto norm = static_cast<float>(sum);

    // Shift to the channel (centred half a hertz above the offset) and window a second time.
    complex_t* g = _work.data;
    std::memset(static_cast<void*>(g), 0, n * sizeof(complex_t));
    const double f = static_cast<double>(offsetHz) + 0.5;
    for (uint32_t i = 0; i < l; ++i) {
        const double theta = -kTwoPi * f * (static_cast<double>(i) - static_cast<double>(c)) / fs;
        const float h = (_taps[i] / norm) * _window[i];
        g[i].re = h * static_cast<float>(std::cos(theta));
        g[i].im = -h * static_cast<float>(std::sin(theta));
    }
    _forward.Execute(reinterpret_cast<float*>(g), reinterpret_cast<float*>(_filter.data));
    // 1/D for the fold and 1/M for the inverse transform: a power of two, exact in float.
    const float scale = 1.0f / static_cast<float>(n);
    for (uint32_t k = 0; k < n; ++k) {
        _filter.data[k].re *= scale;
        _filter.data[k].im *= scale;
    }
}

void CoreRadioFftDownconvertSoft::ProcessBlock(CoreRadioSharedBuffer<complex_t>* spectrum) {
    ApplyPendingSettings();
    const uint32_t n = _active.fftSize;
    if (!_ready || spectrum->length != n) {
        spectrum->DropReference();
        return;
    }

    // Multiply by the response and fold onto M bins in one pass: bin i of the spectrum with zero
    // frequency moved to N/2 is bin (i + N/2) mod N of the transform, and goes to bin
    // (start bin + i) mod M. Only the response's pass band is read (see PlanFold).
    const complex_t* x = spectrum->data;
    const complex_t* h = _filter.data;
    complex_t* z = _inverseInput->GetData();
    if (!_foldCleared) {
        std::memset(static_cast<void*>(z), 0, _inverseSize * sizeof(complex_t));
        _foldCleared = true;
    }
    for (const FoldRun& run : _foldRuns) {
        if (run.accumulate) {
            CoreRadioComplexMultiply::MultiplyAccumulate(x + run.source, h + run.source, z + run.target,
                                                         run.count);
        } else {
            CoreRadioComplexMultiply::Multiply(x + run.source, h + run.source, z + run.target, run.count);
        }
    }
    // The spectrum may go back to the FFT worker's pool now.
    spectrum->DropReference();
    _inverse.ExecutePlan();

    // Overlap-save: the first (L-1)/D results are wrap-around; the next V are new samples. The
    // oscillator takes them straight from the transform's output into the output block (the
    // samples it turns are the same, in the same order, as when it ran over the filled block, and
    // each pass over a block costs about as much as the turning itself).
    complex_t* out = _inverseOutput->GetData() + _discardCount;
    const auto outputLength = static_cast<uint32_t>(_output.length);
    for (uint32_t i = 0; i < _validCount;) {
        if (!IsWorkerThreadRunning()) {
            return;
        }
        const uint32_t run = std::min(_validCount - i, outputLength - _outputFill);
        if (_residual != 0.0) {
            _nco.ExecuteNco(out + i, _output.data + _outputFill, run);
        } else {
            std::memcpy(static_cast<void*>(_output.data + _outputFill), out + i, run * sizeof(complex_t));
        }
        i += run;
        _outputFill += run;
        if (_outputFill == outputLength) {
            // The receiver may take the block's memory and give back one of its empty blocks.
            _listener.OnDownconvertedIqBlockReady(_receiverId, _output);
            _outputFill = 0;
        }
    }
}
