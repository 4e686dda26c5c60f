#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioSource.h"
#include "threading/CoreRadioWorkerThread.h"

// The remote-server source (source kind "NETWORK-Tolvan").
//
// This build has no remote-device client: no server is discovered or listed, and Open reports
// why no connection was made: 3 when the id gives no network address ("host:port", optionally
// followed by ";"-separated login fields), 4 otherwise (the server cannot be reached), 2 when
// the source is already open.
class CoreRadioNetworkServerSource : public ICoreRadioSource, public CoreRadioWorkerThread {
public:
    static constexpr uint32_t kOpenAlreadyOpen = 2;
    static constexpr uint32_t kOpenNoAddress = 3;
    static constexpr uint32_t kOpenNotAccepted = 4;

    CoreRadioNetworkServerSource();
    ~CoreRadioNetworkServerSource() override;

    // Whether an id text names a network address: "host:port" with a port from 1 to 65535.
    static bool HasNetworkAddress(const std::string& id);

    std::string GetSourceId() override { return "NETWORK-Tolvan"; }
    bool Enumerate(CoreRadioDeviceList& devices, bool discover) override;
    uint32_t Open(const std::string& id, uint32_t option) override;
    bool Close() override;
    bool Start() override;
    bool Stop() override;

    uint64_t GetDeviceCenterFrequency() override { return 0; }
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
    double GetDeviceSampleRate() override { return 0.0; }
    std::vector<double> GetSupportedRates() override { return {}; }
    double GetDefaultRate() override { return 0.0; }
    bool GetCanSetCenterFrequency() override { return false; }
    bool GetHasMultipleAntennas() override { return false; }
    bool GetHasBiasT() override { return false; }
    bool GetHasRefClkOutput() override { return false; }
    bool GetHasDabNotch() override { return false; }
    bool GetHasRfNotch() override { return false; }
    bool GetSupportsHdr() override { return false; }
    bool GetSupportsDiversity() override { return false; }
    bool GetSupportsPpmCorrection() override { return false; }
    bool GetHaveExclusiveControl() override { return false; }
    bool SupportsStreamSeeking() override { return false; }
    bool GetSupportsZeroIfMode() override { return true; }
    std::list<std::string> GetAvailableAntennas() override { return {}; }
    uint8_t GetHardwareModelNumber() override { return 0; }

protected:
    void WorkerThreadLoop() override {}

private:
    bool _open = false;
};
