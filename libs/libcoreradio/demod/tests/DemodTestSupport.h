#pragma once

// Helpers for driving the demodulation processors with generated IQ the way the receiver does,
// and for measuring what comes out. Header-only, so that the receiver's tests can include it too.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "demod/CoreRadioWfmProcessor.h"
#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

namespace demodtest {

// Samples per block for a rate and a buffer length, as the receiver sizes its blocks.
inline uint32_t BlockLength(double rate, uint32_t milliseconds = 50) {
    const auto n = static_cast<uint32_t>(rate / 1000.0 * milliseconds);
    return (n + 8u) & ~7u;
}

// The receiver's selection filter for the pass band lower .. upper (Hz from the tuned frequency):
// 513 taps, 1024-point fast convolution, centred on the band's middle + 0.5 Hz.
inline bool DesignSelectionFilter(CoreRadioFastConvolutionFilter& filter, double fs, double lower,
                                  double upper) {
    return filter.DesignBandPass(fs, 513, (upper - lower) * 0.5, (upper + lower) * 0.5 + 0.5);
}

// Selection edges by mode, as the receiver places them for a bandwidth w (and CW shift s).
struct Edges {
    double lower;
    double upper;
};
inline Edges UsbEdges(uint32_t w) {
    return {0.0, static_cast<double>(w)};
}
inline Edges LsbEdges(uint32_t w) {
    return {-static_cast<double>(w), 0.0};
}
inline Edges CwEdges(uint32_t w, int32_t s) {
    return {static_cast<double>(s) - static_cast<double>(w / 2),
            static_cast<double>(s) + static_cast<double>(w / 2)};
}
inline Edges SymmetricEdges(uint32_t w) {
    return {-static_cast<double>(w / 2), static_cast<double>(w / 2)};
}

// Runs a mono processor (AM, NFM, SAM, SSB) over `seconds` of the generator's signal in blocks:
// ExecuteSelectionFilter (when a filter is given), Execute, ExecuteAudioFilter (when asked), and
// returns the audio at the channel rate. `perBlock` (optional) runs after each block.
template <typename Processor, typename PerBlock>
std::vector<float> RunMono(Processor& processor, CoreRadioFastConvolutionFilter* selection,
                           veltrix::testing::SignalGenerator& generator, double seconds, uint32_t blockLength,
                           bool audioFilter, float gainCorrection, PerBlock&& perBlock) {
    const auto total = static_cast<size_t>(seconds * generator.SampleRate());
    std::vector<float> audio;
    audio.reserve(total);
    std::vector<complex_t> iq(blockLength);
    std::vector<float> out(blockLength);
    size_t done = 0;
    while (done < total) {
        const size_t n = std::min<size_t>(blockLength, total - done);
        generator.Generate(iq.data(), n);
        CoreRadioBuffer<complex_t> block{iq.data(), n};
        if (selection != nullptr) {
            processor.ExecuteSelectionFilter(*selection, block);
        }
        CoreRadioBuffer<float> a{out.data(), n};
        processor.Execute(block, a, gainCorrection);
        if (audioFilter) {
            processor.ExecuteAudioFilter(a);
        }
        audio.insert(audio.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        perBlock();
        done += n;
    }
    return audio;
}

template <typename Processor>
std::vector<float> RunMono(Processor& processor, CoreRadioFastConvolutionFilter* selection,
                           veltrix::testing::SignalGenerator& generator, double seconds, uint32_t blockLength,
                           bool audioFilter = true, float gainCorrection = 0.0f) {
    return RunMono(processor, selection, generator, seconds, blockLength, audioFilter, gainCorrection, [] {});
}

// What a WFM run produced: audio at the WFM audio rate (right = left in mono blocks), the stereo
// flag of every block and how often it changed (the receiver reports only changes).
struct WfmRun {
    std::vector<float> left;
    std::vector<float> right;
    std::vector<bool> stereo;
    int stereoChanges = 0;
    size_t audioSamples = 0;
    bool lastStereo = false;
};

inline void RunWfm(CoreRadioWfmProcessor& processor, CoreRadioFastConvolutionFilter* selection,
                   veltrix::testing::SignalGenerator& generator, double seconds, uint32_t blockLength,
                   WfmRun& run) {
    const auto total = static_cast<size_t>(seconds * generator.SampleRate());
    std::vector<complex_t> iq(blockLength);
    std::vector<float> left(blockLength);
    std::vector<float> right(blockLength);
    size_t done = 0;
    while (done < total) {
        const size_t n = std::min<size_t>(blockLength, total - done);
        generator.Generate(iq.data(), n);
        CoreRadioBuffer<complex_t> block{iq.data(), n};
        if (selection != nullptr) {
            processor.ExecuteSelectionFilter(*selection, block);
        }
        CoreRadioBuffer<float> l{left.data(), left.size()};
        CoreRadioBuffer<float> r{right.data(), right.size()};
        bool stereo = false;
        const uint32_t m = processor.Execute(block, l, r, stereo);
        run.left.insert(run.left.end(), left.begin(), left.begin() + m);
        if (stereo) {
            run.right.insert(run.right.end(), right.begin(), right.begin() + m);
        } else {
            run.right.insert(run.right.end(), left.begin(), left.begin() + m);
        }
        run.audioSamples += m;
        if (stereo != run.lastStereo) {
            ++run.stereoChanges;
            run.lastStereo = stereo;
        }
        run.stereo.push_back(stereo);
        done += n;
    }
}

inline WfmRun RunWfm(CoreRadioWfmProcessor& processor, CoreRadioFastConvolutionFilter* selection,
                     veltrix::testing::SignalGenerator& generator, double seconds, uint32_t blockLength) {
    WfmRun run;
    RunWfm(processor, selection, generator, seconds, blockLength, run);
    return run;
}

inline bool AllFinite(std::span<const float> x) {
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

// Levels (dB) of the wanted tone of each channel and of the other channel's tone leaking into it.
struct Separation {
    double leftWantedDb = 0.0;
    double leftCrosstalkDb = 0.0;
    double rightWantedDb = 0.0;
    double rightCrosstalkDb = 0.0;
    double LeftDb() const { return leftWantedDb - leftCrosstalkDb; }
    double RightDb() const { return rightWantedDb - rightCrosstalkDb; }
};

inline Separation MeasureSeparation(std::span<const float> left, std::span<const float> right, double rate,
                                    double leftToneHz, double rightToneHz) {
    using veltrix::testing::ToneLevelDb;
    Separation s;
    s.leftWantedDb = ToneLevelDb(left, rate, leftToneHz);
    s.leftCrosstalkDb = ToneLevelDb(left, rate, rightToneHz);
    s.rightWantedDb = ToneLevelDb(right, rate, rightToneHz);
    s.rightCrosstalkDb = ToneLevelDb(right, rate, leftToneHz);
    return s;
}

}  // namespace demodtest
