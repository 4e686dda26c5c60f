/*
 * Forwards the public oscillator's calls to the generic implementation it creates. Phase, rate and
 * offset live there, so this layer keeps no copy to hold in step. New settings wait in that object
 * until its next non-empty block.
 */
#include "dsp/CoreRadioComplexNco.h"

#include "dsp/CoreRadioComplexNcoGenericImpl.h"

CoreRadioComplexNco::CoreRadioComplexNco() : impl_(std::make_unique<CoreRadioComplexNcoGenericImpl>()) {}

CoreRadioComplexNco::~CoreRadioComplexNco() = default;

void CoreRadioComplexNco::ExecuteNco(complex_t* in, complex_t* out, unsigned int count) {
    if (impl_) {
        impl_->ExecuteNco(in, out, count);
    }
}

void CoreRadioComplexNco::StepNco(complex_t* block, unsigned int count) {
    if (impl_) {
        impl_->StepNco(block, count);
    }
}

// Even unchanged values restart the phase at 1 + 0i on the next block.
void CoreRadioComplexNco::Configure(double sampleRate, int frequencyOffset) {
    if (impl_) {
        impl_->Configure(sampleRate, frequencyOffset);
    }
}

void CoreRadioComplexNco::SetFrequencyOffset(int frequencyOffset) {
    if (impl_) {
        impl_->SetFrequencyOffset(frequencyOffset);
    }
}

void CoreRadioComplexNco::SetPreciseFrequencyOffset(double frequencyOffset) {
    if (impl_) {
        impl_->SetPreciseFrequencyOffset(frequencyOffset);
    }
}

double CoreRadioComplexNco::GetSampleRate() const {
    return impl_ ? impl_->GetSampleRate() : 0.0;
}

// Drops the fraction: an offset of 1000.7 reads back as 1000.
int CoreRadioComplexNco::GetFrequencyOffset() const {
    return impl_ ? impl_->GetFrequencyOffset() : 0;
}

double CoreRadioComplexNco::GetPreciseFrequencyOffset() const {
    return impl_ ? impl_->GetPreciseFrequencyOffset() : 0.0;
}
