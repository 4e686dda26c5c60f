#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "dsp/CoreRadioSecondOrderSection.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// What the demodulation processors share: the processor's mutex and the selection-filter tap.
//
// The receiver owns the selection filter (it designs it) and calls, per block of channel samples,
// the active processor's ExecuteSelectionFilter, then Execute, then (after AGC and limiter)
// ExecuteAudioFilter. The tap sees every block right after the selection filter; the receiver
// installs it once after constructing the processor and uses it to feed its auxiliary spectrum.
class ICoreRadioProcessor {
public:
    using SelectionFilterTap = std::function<void(CoreRadioBuffer<complex_t>&)>;

    ICoreRadioProcessor() = default;
    ICoreRadioProcessor(const ICoreRadioProcessor&) = delete;
    ICoreRadioProcessor& operator=(const ICoreRadioProcessor&) = delete;

    // Replaces the tap under the processor's mutex (an empty function removes it).
    void SetSelectionFilterTap(SelectionFilterTap tap);

    std::mutex& GetMutex() { return mutex_; }

    // Audio band-pass tap counts the processors accept (odd).
    static constexpr uint32_t kDefaultAudioFilterTaps = 201;
    static constexpr uint32_t kMinAudioFilterTaps = 3;
    static constexpr uint32_t kMaxAudioFilterTaps = 4095;

    // A tap count as the processors store it: raised to odd by one, kept within
    // [kMinAudioFilterTaps, kMaxAudioFilterTaps].
    static uint32_t SanitiseTapCount(uint32_t taps);
    // Whether a channel rate can be designed for (finite and positive).
    static bool IsUsableRate(double fs);

protected:
    ~ICoreRadioProcessor() = default;

    // Stores a setting written by a control thread; when it differs from the stored one, raises
    // the rebuild flag that the worker checks at the start of its next block.
    template <typename T, typename U>
    static void StoreSetting(std::atomic<T>& setting, U value, std::atomic<bool>& rebuild) {
        const T next = static_cast<T>(value);
        if (setting.exchange(next, std::memory_order_acq_rel) != next) {
            rebuild.store(true, std::memory_order_release);
        }
    }

    // Runs the selection filter over the block in place (overlap-save: every sample comes out
    // half the filter's FFT size late), then hands the filtered block, whatever its length (zero
    // too), to the tap under the mutex. A filter that was never designed leaves the block as it is.
    void RunSelectionFilter(CoreRadioFastConvolutionFilter& filter, CoreRadioBuffer<complex_t>& block);

    // The audio path after AGC and limiter: the high-pass section (when one is given), then the
    // audio FIR, both in place over the whole block.
    static void RunAudioFilter(CoreRadioSecondOrderSection* highPass, CoreRadioFirFilterReal& fir,
                               CoreRadioBuffer<float>& block);

private:
    std::mutex mutex_;
    SelectionFilterTap selectionFilterTap_;
};
