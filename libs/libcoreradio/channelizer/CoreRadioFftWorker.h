/*
 * Declares the concrete worker that hides its implementation behind a pointer, so including code
 * needs only the worker interface. The settings, sample queue, spectrum pool and thread all live
 * in the implementation.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "channelizer/ICoreRadioFftWorker.h"

// An incomplete type is enough for the pointer member as long as the constructor and destructor
// are defined where the type is complete.
class CoreRadioFftWorkerSoftImpl;

// The FFT worker that owners create (by value). Forwards every operation to its software
// implementation; without one, getters return 0 and the other operations do nothing.
class CoreRadioFftWorker : public ICoreRadioFftWorker {
public:
    CoreRadioFftWorker();
    ~CoreRadioFftWorker() override;

    // Deleting the copies also leaves the class without moves, so an implementation stays with one
    // worker for life.
    CoreRadioFftWorker(const CoreRadioFftWorker&) = delete;
    CoreRadioFftWorker& operator=(const CoreRadioFftWorker&) = delete;

    bool Start() override;
    bool Stop() override;
    bool Configure(double sampleRate, uint32_t bufferCount, uint32_t blockLength) override;
    void OnIqReady(complex_t* samples, uint32_t count, bool blocking) override;
    void SetDisplayFftSize(uint32_t size) override;
    void SetDisplayFftRate(uint32_t rate) override;
    double GetSampleRate() const override;
    uint32_t GetFftSize() const override;
    uint32_t GetFilterLength() const override;
    ICoreRadioFftDownconvert* CreateDownconvert(ICoreRadioFftDownconvertListener& listener,
                                                uint64_t receiverId) override;
    void DestroyDownconvert(ICoreRadioFftDownconvert* downconvert) override;
    bool ConfigureDownconvert(ICoreRadioFftDownconvert* downconvert, double sampleRate, uint32_t fftSize,
                              uint32_t filterLength, uint32_t bufferMs) override;
    bool SetDownconvertDecimation(ICoreRadioFftDownconvert* downconvert, uint32_t exponent) override;
    bool SetDownconvertSampleRate(ICoreRadioFftDownconvert* downconvert, double sampleRate) override;
    void SetDownconvertFrequencyOffset(ICoreRadioFftDownconvert* downconvert, int32_t offsetHz) override;
    void SetFftReadyCallback(const FftReadyCallback& callback) override;
    void SetFftBurstReadyCallback(const FftBurstReadyCallback& callback) override;
    void SetDisplayReadyCallback(const DisplayReadyCallback& callback) override;
    void SetDisplayFftSizeChangedCallback(const DisplayFftSizeChangedCallback& callback) override;

    // Lent, not given: the pointer dies with this object. Calling through it needs the
    // implementation's own header.
    CoreRadioFftWorkerSoftImpl* GetImplementation() const { return _impl.get(); }

private:
    // Set in the constructor and never reset, so the null fallbacks in the methods are not reached
    // during the object's life.
    std::unique_ptr<CoreRadioFftWorkerSoftImpl> _impl;
};
