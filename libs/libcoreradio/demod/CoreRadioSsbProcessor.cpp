/*
 * Turns a filtered complex channel into USB, LSB or CW audio. Settings are stored with a raised
 * rebuild_ flag, and the next Execute redesigns the audio filters and the oscillator from them. A
 * block passes through ExecuteSelectionFilter, Execute and ExecuteAudioFilter in that order. The
 * mode decides whether the oscillator moves the block first and which audio band is designed,
 * while the demodulation call is the same for all three.
 */
#include "demod/CoreRadioSsbProcessor.h"

#include <algorithm>
#include <cstdlib>

CoreRadioSsbProcessor::CoreRadioSsbProcessor() = default;

CoreRadioSsbProcessor::~CoreRadioSsbProcessor() {
    audioFilter_.FreeFilter();
}

void CoreRadioSsbProcessor::Configure(double sampleRate, Mode mode) {
    if (IsUsableRate(sampleRate)) {
        sampleRate_.store(sampleRate, std::memory_order_release);
    }
    if (IsValidMode(mode)) {
        mode_.store(mode, std::memory_order_release);
    }
    rebuild_.store(true, std::memory_order_release);
}

// Unlike Configure, an unknown mode here leaves the rebuild flag alone.
void CoreRadioSsbProcessor::SetMode(Mode mode) {
    if (!IsValidMode(mode)) {
        return;
    }
    StoreSetting(mode_, mode, rebuild_);
}

void CoreRadioSsbProcessor::SetBandwidth(unsigned int hz) {
    StoreSetting(bandwidth_, hz, rebuild_);
}

void CoreRadioSsbProcessor::SetLowCutFrequency(unsigned int hz) {
    StoreSetting(lowCut_, hz, rebuild_);
}

void CoreRadioSsbProcessor::SetCwShiftFrequency(int hz) {
    StoreSetting(cwShift_, hz, rebuild_);
}

void CoreRadioSsbProcessor::ConfigureNco() {
    const double fs = sampleRate_.load(std::memory_order_acquire);
    if (!IsUsableRate(fs)) {
        return;
    }
    // -S, computed wide so that the most negative shift cannot overflow.
    const int64_t offset = -static_cast<int64_t>(cwShift_.load(std::memory_order_acquire));
    // A shift of 600 gives -600. The most negative shift gives 2147483648, one more than an int
    // holds, and is clamped to 2147483647.
    nco_.Configure(fs, static_cast<int>(std::clamp<int64_t>(offset, INT32_MIN + 1, INT32_MAX)));
}

void CoreRadioSsbProcessor::ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter,
                                                   CoreRadioBuffer<complex_t>& block) {
    // The shift must come before the filter, whose CW pass band is centred on S. A changed shift
    // reaches nco_ through Rebuild.
    if (mode_.load(std::memory_order_acquire) == ModeCw && block.data != nullptr && block.length > 0) {
        uint64_t done = 0;
        while (done < block.length) {
            // The oscillator takes a 32-bit count, so a longer block goes through in consecutive
            // pieces of at most 2^30 samples.
            const auto n = static_cast<unsigned int>(std::min<uint64_t>(block.length - done, 1u << 30));
            nco_.ExecuteNco(block.data + done, block.data + done, n);
            done += n;
        }
    }
    RunSelectionFilter(filter, block);
}

void CoreRadioSsbProcessor::Rebuild() {
    const double fs = sampleRate_.load(std::memory_order_acquire);
    // Execute has already cleared the flag, so without a usable rate the present designs stay
    // until a setting raises it again.
    if (!IsUsableRate(fs)) {
        return;
    }
    const uint32_t bandwidth = bandwidth_.load(std::memory_order_acquire);
    const uint32_t low = lowCut_.load(std::memory_order_acquire);
    const uint32_t taps = taps_.load(std::memory_order_acquire);
    if (mode_.load(std::memory_order_acquire) == ModeCw) {
        // The tone sits at |S| whichever way the shift goes; the band never reaches below 0 Hz.
        const int64_t shift = std::llabs(static_cast<int64_t>(cwShift_.load(std::memory_order_acquire)));
        const int64_t half = bandwidth >> 1;
        // With S = 600 and B = 500 the band is 350 to 850 Hz; with B = 2400 the lower edge would
        // be -600, so the band becomes 0 to 1800 Hz.
        const double lo = static_cast<double>(std::max<int64_t>(0, shift - half));
        const double hi = static_cast<double>(shift + half);
        audioFilter_.DesignBandPass(lo, hi, taps, fs);
        highPass_.DesignHighPass(fs, static_cast<float>(shift / 2), static_cast<float>(bandwidth));
    } else {
        audioFilter_.DesignBandPass(static_cast<double>(low), static_cast<double>(bandwidth), taps, fs);
        highPass_.DesignHighPass(fs, static_cast<float>(low / 2), static_cast<float>(low));
    }
    ConfigureNco();
}

void CoreRadioSsbProcessor::Execute(CoreRadioBuffer<complex_t>& block, CoreRadioBuffer<float>& audio,
                                    float gainCorrection) {
    if (rebuild_.exchange(false, std::memory_order_acq_rel)) {
        Rebuild();
    }
    // The level is taken from the complex channel before demodulation, but the muting has to wait
    // until the audio has been written.
    const bool measured = squelch_.Measure(block, block.length, gainCorrection);
    demodulator_.Demodulate(block, audio);
    squelch_.Apply(measured, audio, block.length);
}

void CoreRadioSsbProcessor::ExecuteAudioFilter(CoreRadioBuffer<float>& audio) {
    RunAudioFilter(&highPass_, audioFilter_, audio);
}
