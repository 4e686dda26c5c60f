#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "fft/CoreRadioFft.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// One sample of a tuner: I then Q, signed 16 bits.
struct Int16Complex_t {
    int16_t i;
    int16_t q;
};

// Combines the two tuners of a dual-tuner front end into one stream: tuner A unchanged (halved),
// tuner B rotated and scaled by a complex weight (amplitude 0..2, phase 0..359 degrees) and added:
// out = A/2 + B * (amplitude/2) * e^(j phase), in 16-bit integer arithmetic.
//
// The weight is either the manual one or, in automatic mode, estimated from the signal around
// the VFO frequency: every 1024 samples both tuners are transformed (windowed 1024-point FFT), the
// strongest bins around the VFO are selected (mask from tuner A), and
//   phase     = circular mean over the selected bins of (angle A - angle B),
//   amplitude = linear amplitude ratio |A| / |B| from the mean levels (dB) of the selected bins,
// so that the weight turns B into line with A. The estimates enter running averages (weight 1/n,
// n up to 26); the phase is averaged as a unit vector, so differences on both sides of 0 degrees
// average to about 0 rather than to 180.
//
// Process is called twice per block from the stream thread: first with tuner A's arrays (kept,
// halved in place), then with tuner B's arrays of the same length, which yields the output.
// Settings may be changed from any thread; one mutex guards them and the weight in use.
class CoreRadioDeviceDiversity {
public:
    static constexpr uint32_t kAnalysisSize = 1024;
    static constexpr uint32_t kAccumulationSize = 2048;
    static constexpr int32_t kMaxUpdateCount = 26;
    static constexpr float kMaxAmplitude = 2.0f;
    static constexpr float kMaxPhase = 359.0f;

    CoreRadioDeviceDiversity();
    virtual ~CoreRadioDeviceDiversity();

    CoreRadioDeviceDiversity(const CoreRadioDeviceDiversity&) = delete;
    CoreRadioDeviceDiversity& operator=(const CoreRadioDeviceDiversity&) = delete;

    // Stores the sample rate and resets (see Reset).
    void Configure(double sampleRate);
    // Restarts the automatic averaging and forgets a pending tuner-A block. The weight in use and
    // the accumulation positions stay.
    void Reset();

    bool SetCenterFrequency(uint64_t hz);
    bool SetVfoFrequency(int64_t hz);
    bool SetBandwidth(uint32_t hz);
    bool SetDiversityAutoMode(bool enable);
    bool SetAmplitude(float amplitude);
    bool SetPhase(float degrees);

    // tuner 0: tuner A (i and q halved in place and kept until the tuner-B call; returns false);
    // any other tuner: tuner B (i and q overwritten; output resized to count and filled; true).
    // A tuner-B call without a pending tuner-A block of the same count gives no output (false).
    bool Process(uint32_t count, int16_t* i, int16_t* q, uint16_t tuner, CoreRadioBuffer<complex_t>& output);

    // Weight applied to the last block.
    float GetAmplitude() const;
    float GetPhase() const;
    // Running averages of the automatic estimate and how many estimates they hold (0..26).
    float GetAutoAmplitude() const;
    float GetAutoPhase() const;
    int32_t GetUpdateCount() const;
    bool GetDiversityAutoMode() const;

    // Centre bin of the analysed window for the current settings (the VFO's bin with zero
    // frequency at bin 512), and the half width h (bins f-h .. f+h are analysed).
    uint32_t GetVfoBin() const;
    uint32_t GetHalfWidth() const;

private:
    struct Analysis {
        float level = 0.0f;     // mean level (dB) of the selected bins
        uint32_t selected = 0;  // number of selected bins
        uint32_t binCount = 0;  // 2h + 1
    };

    void Accumulate(uint32_t tuner, uint32_t count, const int16_t* i, const int16_t* q);
    // Analyses the first 1024 pairs of a tuner's accumulation buffer; computes the bin mask when
    // asked to (tuner A).
    Analysis CalcMagAngle(const std::vector<Int16Complex_t>& buffer, std::vector<float>& angles,
                          bool computeMask);
    void WindowBins(uint32_t& first, uint32_t& count) const;
    void UpdateEstimate();
    static void ApplyLimits(float amplitude, float phase, float& limitedAmplitude, float& limitedPhase,
                            double& cosine, double& sine);

    mutable std::mutex _mutex;
    // Settings (under _mutex).
    int64_t _vfoFrequency = 0;
    uint64_t _centerFrequency = 0;
    double _sampleRate = 0.0;
    uint32_t _bandwidth = 0;
    bool _autoMode = false;
    float _manualAmplitude = 0.0f;
    float _manualPhase = 0.0f;
    // Weight in use (under _mutex).
    float _amplitude = 0.0f;
    float _phase = 0.0f;
    // Automatic estimate (under _mutex): averages, the phase as a unit vector.
    float _averageAmplitude = 0.0f;
    double _averagePhaseCos = 1.0;
    double _averagePhaseSin = 0.0;
    float _averagePhase = 0.0f;
    int32_t _updateCount = 0;
    bool _newEstimate = false;

    // Stream thread only.
    std::array<std::vector<Int16Complex_t>, 2> _accumulation;
    std::array<uint32_t, 2> _fill{0, 0};
    std::array<Analysis, 2> _analysis{};
    std::array<std::vector<float>, 2> _angles;
    std::vector<bool> _mask;
    CoreRadioFft _fft;
    ICoreRadioFftBuffer* _fftBuffer = nullptr;
    std::vector<float> _window;
    std::vector<float> _levels;
    int16_t* _pendingI = nullptr;
    int16_t* _pendingQ = nullptr;
    uint32_t _pendingCount = 0;
};
