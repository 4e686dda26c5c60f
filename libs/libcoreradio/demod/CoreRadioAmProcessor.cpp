/*
 * Turns channel blocks into AM audio under settings that other threads may change. Setters only
 * store a value and raise rebuild_; the worker's next Execute takes the flag, redesigns both audio
 * filters, then measures, demodulates and mutes the block. ExecuteAudioFilter uses whatever design
 * the last Execute left.
 */
#include "demod/CoreRadioAmProcessor.h"

CoreRadioAmProcessor::CoreRadioAmProcessor() = default;

CoreRadioAmProcessor::~CoreRadioAmProcessor() {
    audioFilter_.FreeFilter();
}

void CoreRadioAmProcessor::Configure(double sampleRate) {
    if (!IsUsableRate(sampleRate)) {
        return;
    }
    // The rate goes in before the flag: raised first, the flag could be taken by Execute while the
    // old rate still stood.
    sampleRate_.store(sampleRate, std::memory_order_release);
    rebuild_.store(true, std::memory_order_release);
}

void CoreRadioAmProcessor::SetBandwidth(unsigned int hz) {
    StoreSetting(bandwidth_, hz, rebuild_);
}

void CoreRadioAmProcessor::SetLowCutFrequency(unsigned int hz) {
    StoreSetting(lowCut_, hz, rebuild_);
}

void CoreRadioAmProcessor::SetAudioFilterTaps(unsigned int taps) {
    const uint32_t stored = SanitiseTapCount(taps);
    StoreSetting(taps_, stored, rebuild_);
}

void CoreRadioAmProcessor::ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter,
                                                  CoreRadioBuffer<complex_t>& block) {
    RunSelectionFilter(filter, block);
}

void CoreRadioAmProcessor::Rebuild() {
    const double fs = sampleRate_.load(std::memory_order_acquire);
    if (!IsUsableRate(fs)) {
        // The flag is already cleared here, but Configure raises it again with the first usable
        // rate.
        return;  // nothing to design for yet; audio passes unfiltered
    }
    const uint32_t low = lowCut_.load(std::memory_order_acquire);
    // Halved as a double, so a bandwidth of 8001 gives 4000.5. The defaults give a 50 to 4000 Hz
    // band and a 25 Hz high-pass corner.
    const double high = static_cast<double>(bandwidth_.load(std::memory_order_acquire)) / 2.0;
    audioFilter_.DesignBandPass(static_cast<double>(low), high, taps_.load(std::memory_order_acquire), fs);
    highPass_.DesignHighPass(fs, static_cast<float>(low) / 2.0f, static_cast<float>(low));
}

void CoreRadioAmProcessor::Execute(CoreRadioBuffer<complex_t>& block, CoreRadioBuffer<float>& audio,
                                   float gainCorrection) {
    // Clear the flag before reading the values: a setter that runs meanwhile raises it again.
    if (rebuild_.exchange(false, std::memory_order_acq_rel)) {
        Rebuild();
    }
    const bool measured = squelch_.Measure(block, block.length, gainCorrection);
    demodulator_.Demodulate(block, audio);
    squelch_.Apply(measured, audio, block.length);
}

void CoreRadioAmProcessor::ExecuteAudioFilter(CoreRadioBuffer<float>& audio) {
    RunAudioFilter(&highPass_, audioFilter_, audio);
}
