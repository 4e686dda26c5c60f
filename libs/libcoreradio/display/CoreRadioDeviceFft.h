/*
 * Puts a thin owner around a display FFT that implements the same interface, so code that creates
 * one needs neither the software class nor its header. Calls enter through the overrides and go on
 * to the object held in _impl, which lives as long as the wrapper.
 */
#pragma once

#include <memory>

#include "display/ICoreRadioDeviceFft.h"

// The display FFT that owners create: forwards every operation to a software display FFT made in
// the constructor (true: one row per client; false: one row for the main callback). Without an
// implementation the getters return 0 and the other operations do nothing.
class CoreRadioDeviceFft : public ICoreRadioDeviceFft {
public:
    // The mode holds for the life of the object; switching between one row and a row per client
    // means building a new one. The explicit keyword keeps a plain bool from turning into a
    // display FFT.
    explicit CoreRadioDeviceFft(bool multipleClients);
    ~CoreRadioDeviceFft() override;

    // Declaring these also suppresses the implicit moves, so _impl cannot be emptied by moving the
    // wrapper away.
    CoreRadioDeviceFft(const CoreRadioDeviceFft&) = delete;
    CoreRadioDeviceFft& operator=(const CoreRadioDeviceFft&) = delete;

    bool Start() override;
    bool Stop() override;
    void SetInputSampleRate(double rate, unsigned int blockLengthMs) override;
    void SetOffset(long offsetHz) override;
    void SetScale(float scale) override;
    void SetCorrection(float correctionDb) override;
    float GetCorrection() const override;
    void SetFftSize(unsigned int size) override;
    void SetFixedFftSize(unsigned int size) override;
    unsigned int GetFftSize() const override;
    void SetFftPerSecond(unsigned int rate) override;
    unsigned int GetFftPerSecond() const override;
    void SetTopLevel(int levelDb) override;
    void SetBottomLevel(int levelDb) override;
    void SetOutputWidth(unsigned int width) override;
    void SetWindowType(CoreRadioFftWindow::WindowType type) override;
    void SetMeasureNoiseFloorEnable(bool enable) override;
    void OnIqReady(complex_t* samples, unsigned int count) override;
    void OnFftReady(float* levels, unsigned int count) override;
    bool AddClient(unsigned long clientId) override;
    bool RemoveClient(unsigned long clientId) override;
    void SetCallback(const RowCallback& callback) override;
    void SetNoiseFloorCallback(const NoiseFloorCallback& callback) override;
    void SetClientCallback(const ClientRowCallback& callback) override;
    void SetFftRateChangedCallback(const RateChangedCallback& callback) override;
    void SetClientTopLevel(unsigned long clientId, int levelDb) override;
    void SetClientBottomLevel(unsigned long clientId, int levelDb) override;
    void SetClientOutputWidth(unsigned long clientId, unsigned int width) override;
    void SetClientScale(unsigned long clientId, float scale) override;
    void SetClientOffset(unsigned long clientId, long offsetHz) override;
    double SetClientPreScaleEnable(unsigned long clientId, long offsetHz, double bandwidthHz) override;
    void SetClientPreScaleDisable(unsigned long clientId) override;

    // Borrowed pointer: the wrapper keeps ownership, so it must not be deleted or used after the
    // wrapper is gone.
    ICoreRadioDeviceFft* GetImplementation() const { return _impl.get(); }

private:
    // Sole owner, filled in the constructor's initialiser list.
    std::unique_ptr<ICoreRadioDeviceFft> _impl;
};
