#pragma once

#include <cstdint>
#include <functional>

#include "channelizer/ICoreRadioFftDownconvert.h"
#include "channelizer/ICoreRadioFftDownconvertListener.h"
#include "threading/CoreRadioComplex.h"
#include "threading/CoreRadioSharedBuffer.h"

// The device-wide first half of the fast-convolution channel extraction: overlapping forward
// spectrum blocks of the device's samples, handed to every down-converter through the FFT-ready
// callback.
class ICoreRadioFftWorker {
public:
    using FftReadyCallback = std::function<void(CoreRadioSharedBuffer<complex_t>*)>;
    // A run of consecutive spectrum blocks, oldest first.
    using FftBurstReadyCallback = std::function<void(CoreRadioSharedBuffer<complex_t>* const*, uint32_t)>;
    using DisplayReadyCallback = std::function<void(float*, uint32_t)>;
    using DisplayFftSizeChangedCallback = std::function<void(uint32_t)>;

    virtual ~ICoreRadioFftWorker() = default;

    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool Configure(double sampleRate, uint32_t bufferCount, uint32_t blockLength) = 0;
    virtual void OnIqReady(complex_t* samples, uint32_t count, bool blocking) = 0;
    virtual void SetDisplayFftSize(uint32_t size) = 0;
    virtual void SetDisplayFftRate(uint32_t rate) = 0;
    virtual double GetSampleRate() const = 0;
    virtual uint32_t GetFftSize() const = 0;
    virtual uint32_t GetFilterLength() const = 0;
    virtual ICoreRadioFftDownconvert* CreateDownconvert(ICoreRadioFftDownconvertListener& listener,
                                                        uint64_t receiverId) = 0;
    virtual void DestroyDownconvert(ICoreRadioFftDownconvert* downconvert) = 0;
    virtual bool ConfigureDownconvert(ICoreRadioFftDownconvert* downconvert, double sampleRate,
                                      uint32_t fftSize, uint32_t filterLength, uint32_t bufferMs) = 0;
    virtual bool SetDownconvertDecimation(ICoreRadioFftDownconvert* downconvert, uint32_t exponent) = 0;
    virtual bool SetDownconvertSampleRate(ICoreRadioFftDownconvert* downconvert, double sampleRate) = 0;
    virtual void SetDownconvertFrequencyOffset(ICoreRadioFftDownconvert* downconvert, int32_t offsetHz) = 0;
    virtual void SetFftReadyCallback(const FftReadyCallback& callback) = 0;
    // With a burst callback set, the spectra go to it a run at a time instead of one by one to
    // the FFT-ready callback, so that each down-converter is woken once per run.
    virtual void SetFftBurstReadyCallback(const FftBurstReadyCallback& callback) = 0;
    virtual void SetDisplayReadyCallback(const DisplayReadyCallback& callback) = 0;
    virtual void SetDisplayFftSizeChangedCallback(const DisplayFftSizeChangedCallback& callback) = 0;
};
