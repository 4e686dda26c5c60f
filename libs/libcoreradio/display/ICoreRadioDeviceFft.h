#pragma once

#include <functional>

#include "display/CoreRadioFftWindow.h"
#include "threading/CoreRadioComplex.h"

// A display FFT: turns a stream of complex samples into rows of byte-scaled levels (0 at a
// client's bottom level, 255 at its top level, lowest frequency first) at up to 60 rows per
// second. In single-client mode each row goes to the main callback; in multi-client mode each
// client of the table gets its own row through the client callback.
class ICoreRadioDeviceFft {
public:
    using RowCallback = std::function<void(unsigned char*, unsigned int)>;
    using NoiseFloorCallback = std::function<void(float, unsigned int)>;
    using ClientRowCallback = std::function<void(unsigned long, unsigned char*, unsigned int)>;
    using RateChangedCallback = std::function<void(unsigned int)>;

    virtual ~ICoreRadioDeviceFft() = default;

    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // Input rate in Hz; the block length has no further effect. Rates that are not positive and
    // finite (or absurdly high) are refused and the previous rate stays.
    virtual void SetInputSampleRate(double rate, unsigned int blockLengthMs) = 0;
    virtual void SetOffset(long offsetHz) = 0;
    virtual void SetScale(float scale) = 0;
    virtual void SetCorrection(float correctionDb) = 0;
    virtual float GetCorrection() const = 0;
    // Transform size; sizes that are not a power of two in the supported range are refused.
    virtual void SetFftSize(unsigned int size) = 0;
    virtual void SetFixedFftSize(unsigned int size) = 0;
    virtual unsigned int GetFftSize() const = 0;
    // 1 to 60 rows per second; other values are ignored.
    virtual void SetFftPerSecond(unsigned int rate) = 0;
    virtual unsigned int GetFftPerSecond() const = 0;
    virtual void SetTopLevel(int levelDb) = 0;
    virtual void SetBottomLevel(int levelDb) = 0;
    virtual void SetOutputWidth(unsigned int width) = 0;
    virtual void SetWindowType(CoreRadioFftWindow::WindowType type) = 0;
    virtual void SetMeasureNoiseFloorEnable(bool enable) = 0;
    // Hands in samples; never blocks (a block that does not fit is dropped whole).
    virtual void OnIqReady(complex_t* samples, unsigned int count) = 0;
    virtual void OnFftReady(float* levels, unsigned int count) = 0;
    virtual bool AddClient(unsigned long clientId) = 0;
    virtual bool RemoveClient(unsigned long clientId) = 0;
    virtual void SetCallback(const RowCallback& callback) = 0;
    virtual void SetNoiseFloorCallback(const NoiseFloorCallback& callback) = 0;
    virtual void SetClientCallback(const ClientRowCallback& callback) = 0;
    virtual void SetFftRateChangedCallback(const RateChangedCallback& callback) = 0;
    virtual void SetClientTopLevel(unsigned long clientId, int levelDb) = 0;
    virtual void SetClientBottomLevel(unsigned long clientId, int levelDb) = 0;
    virtual void SetClientOutputWidth(unsigned long clientId, unsigned int width) = 0;
    virtual void SetClientScale(unsigned long clientId, float scale) = 0;
    virtual void SetClientOffset(unsigned long clientId, long offsetHz) = 0;
    // Extract of the row from offsetHz (first bin, relative to the centre) over bandwidthHz;
    // returns the bandwidth the client's row really spans.
    virtual double SetClientPreScaleEnable(unsigned long clientId, long offsetHz, double bandwidthHz) = 0;
    virtual void SetClientPreScaleDisable(unsigned long clientId) = 0;
};
