/*
 * Gives users one oscillator type whose implementation stays behind an interface pointer, so this
 * header does not depend on the concrete class.
 */
#pragma once

#include <memory>

#include "dsp/ICoreRadioComplexNco.h"

// The oscillator object users create: it owns one implementation and forwards every call to it.
class CoreRadioComplexNco : public ICoreRadioComplexNco {
public:
    CoreRadioComplexNco();
    ~CoreRadioComplexNco() override;

    // Deleting these also leaves the class without move operations, so impl_ cannot be emptied by
    // a move and the phase keeps one owner.
    CoreRadioComplexNco(const CoreRadioComplexNco&) = delete;
    CoreRadioComplexNco& operator=(const CoreRadioComplexNco&) = delete;

    void ExecuteNco(complex_t* in, complex_t* out, unsigned int count) override;
    void StepNco(complex_t* block, unsigned int count) override;
    void Configure(double sampleRate, int frequencyOffset) override;
    void SetFrequencyOffset(int frequencyOffset) override;
    void SetPreciseFrequencyOffset(double frequencyOffset) override;
    double GetSampleRate() const override;
    int GetFrequencyOffset() const override;
    double GetPreciseFrequencyOffset() const override;

private:
    std::unique_ptr<ICoreRadioComplexNco> impl_;
};
