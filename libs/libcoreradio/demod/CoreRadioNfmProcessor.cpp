/*
 * Turns channel blocks into narrow-band FM audio. Control threads store settings and raise
 * rebuild_, and Execute on the worker redesigns the band-pass before it handles the block. The
 * squelch judges the complex block ahead of the discriminator and mutes the audio after it.
 */
#include "demod/CoreRadioNfmProcessor.h"

CoreRadioNfmProcessor::CoreRadioNfmProcessor() = default;

CoreRadioNfmProcessor::~CoreRadioNfmProcessor() {
    audioFilter_.FreeFilter();
}

void CoreRadioNfmProcessor::Configure(double sampleRate) {
    if (!IsUsableRate(sampleRate)) {
        return;
    }
    sampleRate_.store(sampleRate, std::memory_order_release);
    rebuild_.store(true, std::memory_order_release);
}

void CoreRadioNfmProcessor::SetBandwidth(unsigned int hz) {
    StoreSetting(bandwidth_, hz, rebuild_);
}

void CoreRadioNfmProcessor::SetLowFrequency(unsigned int hz) {
    StoreSetting(lowCut_, hz, rebuild_);
}

void CoreRadioNfmProcessor::ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter,
                                                   CoreRadioBuffer<complex_t>& block) {
    RunSelectionFilter(filter, block);
}

void CoreRadioNfmProcessor::Rebuild() {
    const double fs = sampleRate_.load(std::memory_order_acquire);
    if (!IsUsableRate(fs)) {
        return;
    }
    const uint32_t low = lowCut_.load(std::memory_order_acquire);
    // The shift drops the odd hertz: 8001 gives 4000, as 8000 does. The tap count is a constant,
    // so a rebuild moves only the band edges and the rate.
    const uint32_t high = bandwidth_.load(std::memory_order_acquire) >> 1;
    audioFilter_.DesignBandPass(static_cast<double>(low), static_cast<double>(high), kDefaultAudioFilterTaps,
                                fs);
}

void CoreRadioNfmProcessor::Execute(CoreRadioBuffer<complex_t>& block, CoreRadioBuffer<float>& audio,
                                    float gainCorrection) {
    if (rebuild_.exchange(false, std::memory_order_acq_rel)) {
        Rebuild();
    }
    const bool measured = squelch_.Measure(block, block.length, gainCorrection);
    // Runs even when the squelch has closed, so the discriminator's previous sample keeps up with
    // the stream and reopening does not start from a stale one.
    demodulator_.Demodulate(block, audio);
    squelch_.Apply(measured, audio, block.length);
}

void CoreRadioNfmProcessor::ExecuteAudioFilter(CoreRadioBuffer<float>& audio) {
    RunAudioFilter(nullptr, audioFilter_, audio);
}
