#pragma once

#include <cstdint>
#include <string>

#include "server/ServerRemoteInformation.h"

// A network server that serves one device of a signal source to remote clients. The operations
// keep this order: hosts that reach the server through its table of virtual functions rely on it.
//
// Device setters change the served device (and report the device's result); parameter setters
// change what clients may do and always succeed.
class ICoreRadioServer {
public:
    virtual ~ICoreRadioServer() = default;

    // Opens the device (id and option as in the device list) and listens on the port and address.
    virtual bool Open(const std::string& id, uint32_t option, uint16_t port, const std::string& address) = 0;
    // Refused (false) while the server runs: Stop first.
    virtual bool Close() = 0;
    // True once the server listens; false when it is not open or cannot listen (a port in use).
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool Initialise() = 0;
    virtual ServerRemoteInformation GetServerRemoteInformation() = 0;
    virtual void SetServerRemoteInformation(const ServerRemoteInformation& information) = 0;

    virtual bool SetSampleRate(double hz) = 0;
    virtual bool SetCenterFrequency(uint64_t hz) = 0;
    virtual bool SetPpmCorrection(double ppm) = 0;
    virtual bool SetExclusive(bool exclusive) = 0;
    virtual bool SetBiasTEnable(bool enable) = 0;
    virtual bool SetAntenna(uint32_t antenna) = 0;
    virtual bool SetRfNotchEnable(bool enable) = 0;
    virtual bool SetDabNotchEnable(bool enable) = 0;
    virtual bool SetHdrEnable(bool enable) = 0;
    virtual bool SetIfGr(uint32_t db) = 0;
    virtual bool SetSetPoint(int32_t dbfs) = 0;
    virtual bool SetIfAgcAttack(uint32_t ms) = 0;
    virtual bool SetIfAgcDecay(uint32_t ms) = 0;
    virtual bool SetIfAgcDecayDelay(uint32_t ms) = 0;
    virtual bool SetIfAgcDecayThreshold(uint32_t db) = 0;
    virtual bool SetLnaState(uint32_t state) = 0;
    virtual bool SetAgcEnable(bool enable) = 0;

    // 0: no limit.
    virtual bool SetMaxClients(uint32_t count) = 0;
    // Receivers of all clients together; 0: what the cores the server may use keep in real time.
    virtual bool SetMaxReceivers(uint32_t count) = 0;
    virtual bool SetAllowWfm(bool allow) = 0;
    virtual bool SetAllowWfmStereo(bool allow) = 0;
    virtual bool SetAllowRds(bool allow) = 0;
    virtual bool SetAllowFullIq(bool allow) = 0;
    virtual bool SetAllowChannelIq(bool allow) = 0;
    virtual bool SetAllowAudio(bool allow) = 0;
    virtual bool SetEnableIdleSessionLimit(bool enable) = 0;
    virtual bool SetEnableSessionLimit(bool enable) = 0;
    // Minutes.
    virtual bool SetIdleSessionLimit(uint32_t minutes) = 0;
    virtual bool SetSessionLimit(uint32_t minutes) = 0;
    virtual bool SetAllowVirtualReceivers(bool allow) = 0;
    virtual bool SetRequireAuthentication(bool require) = 0;
    virtual bool SetWebSocketPort(uint16_t port) = 0;
    virtual bool SetWebIaruRegion(uint32_t region) = 0;
};
