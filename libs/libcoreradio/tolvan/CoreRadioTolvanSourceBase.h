#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioSource.h"
#include "threading/CoreRadioWorkerThread.h"

// The hardware source of the Tolvan front ends (source kind "Tolvan").
//
// This build has no device service to talk to: Enumerate lists no front end and Open fails with
// 8 (the front end cannot be selected or set up). Activate hands out this generic source for
// every model code; the model sources replace it once the device service is part of the engine.
class CoreRadioTolvanSourceBase : public ICoreRadioSource, public CoreRadioWorkerThread {
public:
    static constexpr uint32_t kOpenAlreadyOpen = 2;
    static constexpr uint32_t kOpenFailed = 8;

    // A new hardware source for a model code (1 to 8; any other code gives the generic source,
    // which enumerates every attached front end). Owned by the caller; never null. The kind text
    // is not looked at.
    static CoreRadioTolvanSourceBase* Activate(const std::string& kind, uint32_t modelCode);

    explicit CoreRadioTolvanSourceBase(uint32_t modelCode = 0);
    ~CoreRadioTolvanSourceBase() override;

    std::string GetSourceId() override { return "Tolvan"; }
    // Appends one entry per attached front end: none without a device service (false).
    bool Enumerate(CoreRadioDeviceList& devices, bool discover) override;
    // 0 opened, 2 already open, 8 the front end cannot be selected or set up.
    uint32_t Open(const std::string& id, uint32_t option) override;
    bool Close() override;
    bool Start() override;
    bool Stop() override;

    uint64_t GetDeviceCenterFrequency() override { return _centerFrequency; }
    bool SetCenterFrequency(uint64_t hz) override { return false; }
    bool SetSampleRate(double rate) override { return false; }
    bool SetPpmCorrection(double ppm) override { return false; }
    bool SetDabNotchEnable(bool enable) override { return false; }
    bool GetDabNotchEnable() override { return false; }
    bool SetRfNotchEnable(bool enable) override { return false; }
    bool GetRfNotchEnable() override { return false; }
    uint32_t GetAntennaMax(uint64_t frequency) override { return 0; }
    uint32_t GetLnaStateMax(uint64_t frequency) override { return 0; }
    int GetSetPointMin(double sampleRate) override { return -72; }
    int GetSetPointMax() override { return -20; }
    bool SetHdrEnable(bool enable) override { return false; }
    bool SetRefClkOutputEnable(bool enable) override { return false; }
    bool GetRefClkOutputEnable() override { return false; }
    double GetDeviceSampleRate() override { return _sampleRate; }
    std::vector<double> GetSupportedRates() override { return {}; }
    double GetDefaultRate() override { return 2000000.0; }
    bool GetCanSetCenterFrequency() override { return true; }
    bool GetHasMultipleAntennas() override { return false; }
    bool GetHasBiasT() override { return false; }
    bool GetHasRefClkOutput() override { return false; }
    bool GetHasDabNotch() override { return false; }
    bool GetHasRfNotch() override { return false; }
    bool GetSupportsHdr() override { return false; }
    bool GetSupportsDiversity() override { return false; }
    bool GetSupportsPpmCorrection() override { return true; }
    bool GetHaveExclusiveControl() override { return true; }
    bool SupportsStreamSeeking() override { return false; }
    std::list<std::string> GetAvailableAntennas() override { return {}; }
    uint8_t GetHardwareModelNumber() override { return static_cast<uint8_t>(_modelCode); }

    uint32_t GetModelCode() const { return _modelCode; }

protected:
    void WorkerThreadLoop() override {}

private:
    uint32_t _modelCode;
    bool _open = false;
    uint64_t _centerFrequency = 100000000;
    double _sampleRate = 2000000.0;
};
