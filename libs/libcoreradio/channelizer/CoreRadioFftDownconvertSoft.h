#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "channelizer/ICoreRadioFftDownconvert.h"
#include "channelizer/ICoreRadioFftDownconvertListener.h"
#include "dsp/CoreRadioComplexNco.h"
#include "fft/CoreRadioFft.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioSharedBufferQueue.h"
#include "threading/CoreRadioWorkerThread.h"

// Per-receiver half of the overlap-save channel extraction. Each spectrum block X of the FFT
// worker (N points, consecutive blocks N - (L-1) samples apart) is multiplied by a complex
// band-pass H centred on the receiver's offset, its halves are swapped, it is folded onto
// M = N/D bins with a shift that brings the channel to zero frequency, and an M-point inverse
// transform gives V = M - (L-1)/D new channel samples at fs/D. The shift is rounded to a multiple
// of S = N/(L-1) bins, which keeps the phase continuous from block to block; an oscillator removes
// the part of the shift that rounding left (the residual). The residual is kept to a fraction of a
// hertz: the grid's bins are rarely whole hertz (244.140625 Hz at 2 MS/s and N = 8192), and a
// residual cut to whole hertz would leave the channel up to a hertz off, which a synchronous
// detector's carrier offset and a sideband receiver's pitch show.
//
// Only the bins where the response carries the channel are multiplied and folded: outside its
// pass band and transition the response lies at the rounding floor of its own design (more than
// 120 dB down), so a narrow channel reads about N/D bins of each spectrum block instead of N.
// The scalings by 1/D (fold) and 1/M (inverse transform) are powers of two and are applied to the
// response once, which changes no result bit.
//
// Settings are stored by the control thread and applied by the worker before its next block, so
// the control thread never waits for block processing and no lock is held while the listener
// runs. Configure, SetDecimation and SetSampleRate drop the queued blocks and put the channel back
// at the device centre until the next SetFrequencyOffset.
class CoreRadioFftDownconvertSoft : public CoreRadioWorkerThread, public ICoreRadioFftDownconvert {
public:
    // Smallest inverse transform and largest forward transform accepted.
    static constexpr uint32_t kMinInverseSize = 16;
    static constexpr uint32_t kMaxFftSize = 1u << 20;
    static constexpr uint32_t kMaxBufferMs = 10000;

    struct OffsetPlan {
        uint32_t startBin = 0;
        double residual = 0.0;  // Hz
    };

    // A circular stretch of response bins: count bins from first on, wrapping past N - 1 to 0.
    struct PassBand {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    // One stretch of the multiply-and-fold: count spectrum bins from source on are multiplied by
    // the response and summed into the folded bins from target on.
    struct FoldRun {
        uint32_t source = 0;
        uint32_t target = 0;
        uint32_t count = 0;
        // False for the first terms of their folded bins, which are written instead of summed.
        bool accumulate = true;
    };

    // Magnitude, relative to the response's largest, at or below which a bin is left out of the
    // fold, and the bins kept beyond the last one above it on each side.
    static constexpr float kResponseFloor = 1e-6f;
    static constexpr uint32_t kPassBandGuardBins = 8;

    CoreRadioFftDownconvertSoft(ICoreRadioFftDownconvertListener& listener, uint64_t receiverId);
    ~CoreRadioFftDownconvertSoft() override;

    bool Start() override;
    bool Stop() override;
    bool IsRunning() const override;
    // Refused (false, nothing changed) unless the rate is positive and finite, N is a power of two
    // up to kMaxFftSize, L - 1 is a power of two with N >= 2 (L - 1), and bufferMs <= kMaxBufferMs.
    bool Configure(double sampleRate, uint32_t fftSize, uint32_t filterLength, uint32_t bufferMs) override;
    // The exponent is limited so that M = N/D stays at kMinInverseSize or more and D divides L - 1;
    // returns false when it had to be limited.
    bool SetDecimation(uint32_t exponent) override;
    bool SetSampleRate(double sampleRate) override;
    // Offsets beyond +-fs/2 are held at the band edge when applied.
    void SetFrequencyOffset(int32_t offsetHz) override;
    double GetOutputSampleRate() const override;
    void OnFftReady(CoreRadioSharedBuffer<complex_t>* spectrum) override;
    void OnFftBurstReady(CoreRadioSharedBuffer<complex_t>* const* spectra, uint32_t count) override;

    uint64_t GetReceiverId() const { return _receiverId; }
    // Values of the settings in force (as stored; the worker applies them before its next block).
    uint32_t GetDecimation() const;
    uint32_t GetInverseSize() const;
    uint32_t GetValidCount() const;
    uint32_t GetOutputBlockLength() const;
    // Start bin and residual last applied by the worker.
    uint32_t GetAppliedStartBin() const { return _appliedStartBin; }
    double GetAppliedResidual() const { return _appliedResidual; }

    // Fold shift and residual oscillator frequency for an offset.
    static OffsetPlan CalculateOffset(double sampleRate, uint32_t fftSize, uint32_t filterLength,
                                      int32_t offsetHz);
    // (trunc(fs / D / 1000 * ms) + 8) with the three low bits cleared.
    static uint32_t CalculateOutputBlockLength(double sampleRate, uint32_t decimation, uint32_t bufferMs);
    // The largest exponent up to the given one that the sizes allow.
    static uint32_t LimitDecimation(uint32_t exponent, uint32_t fftSize, uint32_t filterLength);
    // The shortest circular stretch of the n bins outside which no bin's magnitude exceeds floor
    // times the largest, widened by guard bins on each side (all n bins at most). An empty stretch
    // for a response that is zero everywhere.
    static PassBand FindPassBand(const complex_t* response, uint32_t n, float floor, uint32_t guard);
    // The runs that fold the bins of a band of an n-bin spectrum onto m bins: spectrum bin s goes
    // to folded bin (startBin + s + n/2) mod m, as with zero frequency moved to n/2. Runs come in
    // the order in which the whole spectrum would be folded, so every folded bin sums its terms
    // in the same order. A run is cut where its bins change between having a term from an earlier
    // run and not; those without are marked to be written, not added. Bins outside every run stay
    // as they are. Replaces the contents of runs.
    static void PlanFold(uint32_t n, uint32_t m, uint32_t startBin, PassBand band,
                         std::vector<FoldRun>& runs);

protected:
    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

private:
    struct Settings {
        double sampleRate = 0.0;
        uint32_t fftSize = 0;
        uint32_t filterLength = 0;
        uint32_t bufferMs = 0;
        uint32_t exponent = 1;  // D = 2
    };

    // Stores a new settings record and asks the worker to rebuild; the caller holds _settingsMutex.
    void RequestRebuildLocked(const Settings& settings);
    void ProcessBlock(CoreRadioSharedBuffer<complex_t>* spectrum);
    // Worker side: picks up a pending rebuild and a pending offset.
    void ApplyPendingSettings();
    void Rebuild(const Settings& settings);
    void ApplyOffset(int32_t offsetHz);
    void DesignFilter(int32_t offsetHz);
    void ReleaseTransforms();

    ICoreRadioFftDownconvertListener& _listener;
    const uint64_t _receiverId;

    // Guards the requested settings, offset and flags (the control thread's side).
    mutable std::mutex _settingsMutex;
    Settings _requested;
    int32_t _requestedOffset = 0;
    bool _offsetChanged = true;
    bool _rebuildPending = true;

    CoreRadioSharedBufferQueue<complex_t> _queue{"FftDownconvertSoft", true};

    // Everything below belongs to the worker thread.
    Settings _active;
    bool _ready = false;
    CoreRadioComplexNco _nco;
    CoreRadioFft _inverse;
    ICoreRadioFftBuffer* _inverseInput = nullptr;
    ICoreRadioFftBuffer* _inverseOutput = nullptr;
    CoreRadioFft _forward;               // N points, for the filter design only
    CoreRadioBuffer<complex_t> _filter;  // H / N, N values
    std::vector<FoldRun> _foldRuns;      // the pass band of H, folded
    // Whether the inverse transform's input has been cleared since the fold was planned: the runs
    // write only their bins, and the transform leaves its input as it was.
    bool _foldCleared = false;
    CoreRadioBuffer<complex_t> _work;  // Y, N values
    std::vector<float> _window;        // L values
    std::vector<float> _taps;          // L values
    CoreRadioBuffer<complex_t> _output;
    uint32_t _outputFill = 0;
    uint32_t _decimation = 2;
    uint32_t _inverseSize = 0;
    uint32_t _validCount = 0;
    uint32_t _discardCount = 0;
    uint32_t _startBin = 0;
    double _residual = 0.0;
    std::atomic<uint32_t> _appliedStartBin{0};
    std::atomic<double> _appliedResidual{0.0};
};
