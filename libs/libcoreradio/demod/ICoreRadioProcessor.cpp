/*
 * Holds the steps the demodulators share: limiting settings, running the selection filter and its
 * tap, and running the audio filters, with one mutex keeping the tap from being replaced while it
 * runs.
 */
#include "demod/ICoreRadioProcessor.h"

#include <cmath>
#include <utility>

uint32_t ICoreRadioProcessor::SanitiseTapCount(uint32_t taps) {
    if (taps < kMinAudioFilterTaps) {
        return kMinAudioFilterTaps;
    }
    if (taps > kMaxAudioFilterTaps) {
        return kMaxAudioFilterTaps;
    }
    // The upper limit is itself odd, so raising an even count cannot pass it: 4094 becomes 4095.
    return (taps % 2 == 0) ? taps + 1 : taps;
}

bool ICoreRadioProcessor::IsUsableRate(double fs) {
    return std::isfinite(fs) && fs > 0.0;
}

void ICoreRadioProcessor::SetSelectionFilterTap(SelectionFilterTap tap) {
    std::lock_guard<std::mutex> lock(mutex_);
    selectionFilterTap_ = std::move(tap);
}

void ICoreRadioProcessor::RunSelectionFilter(CoreRadioFastConvolutionFilter& filter,
                                             CoreRadioBuffer<complex_t>& block) {
    if (block.data != nullptr && block.length > 0) {
        filter.Execute(block.data, block.length);
    }
    // Locking only after the filter has run means a thread installing a tap waits for a running
    // tap at most, not for the filtering.
    std::lock_guard<std::mutex> lock(mutex_);
    if (selectionFilterTap_) {
        selectionFilterTap_(block);
    }
}

void ICoreRadioProcessor::RunAudioFilter(CoreRadioSecondOrderSection* highPass, CoreRadioFirFilterReal& fir,
                                         CoreRadioBuffer<float>& block) {
    if (block.data == nullptr || block.length == 0) {
        return;
    }
    if (highPass != nullptr) {
        highPass->Execute(block.data, block.length);
    }
    fir.Execute(block);
}
