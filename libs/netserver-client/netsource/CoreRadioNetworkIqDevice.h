#pragma once

#include <cstdint>
#include <string>

#include "device/CoreRadioIqDeviceBase.h"
#include "interfaces/ICoreRadioSourceNetworkStatisticsListener.h"
#include "interfaces/ICoreRadioSourceParamsChangeListener.h"
#include "interfaces/ICoreRadioSourceRemoteInformationListener.h"

// The remote full-IQ device (device type 2): the IQ device base over a remote-server source that
// streams the full IQ, plus the remote end's parameter changes, information and link statistics,
// which it hands to the matching device callbacks.
class CoreRadioNetworkIqDevice : public CoreRadioIqDeviceBase,
                                 public ICoreRadioSourceParamsChangeListener,
                                 public ICoreRadioSourceRemoteInformationListener,
                                 public ICoreRadioSourceNetworkStatisticsListener {
public:
    // Open result when the server does not allow full IQ.
    static constexpr uint32_t kOpenModeNotAllowed = 2;

    CoreRadioNetworkIqDevice(ICoreRadioSource& source, uint32_t bufferLengthMs);
    ~CoreRadioNetworkIqDevice() override;

    // The source's result mapped as for every IQ device; a server that does not allow full IQ is
    // closed again and gives 2.
    uint32_t Open(const std::string& id, uint32_t option) override;
    // The local pipeline and the source first, then the server's IQ stream on (whatever the base
    // answered); Stop turns the stream off again after the base has stopped.
    bool Start() override;
    bool Stop() override;

    bool GetCanSetCenterFrequency() override { return true; }
    bool GetSupportsRemoteInformation() override { return true; }
    bool GetSupportsNetworkStatistics() override { return true; }
    bool GetSupportsPpmCorrection() override { return false; }

    void OnParamsChanged(ParamsChangedType type) override;
    void OnRemoteInformationReady(const CoreRadioSourceRemoteInformation& information) override;
    void OnNetworkStatisticsReady(const CoreRadioSourceNetworkStatistics& statistics) override;
};
