#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "interfaces/ICoreRadioSource.h"
#include "server/CoreRadioServerParameters.h"
#include "server/DeviceController.h"
#include "server/ICoreRadioServer.h"
#include "server/Server.h"
#include "threading/CoreRadioWorkerThread.h"

// The network server over one signal source: Open makes the device controller on the source,
// opens the device and applies the stored settings; Initialise hands the settings to the server
// core; Start listens and runs the core's network layer on the worker. It does not own the
// source. Its operations are meant for one controlling thread.
class CoreRadioNetworkServer : public ICoreRadioServer, public CoreRadioWorkerThread {
public:
    explicit CoreRadioNetworkServer(ICoreRadioSource* source);
    // Stops and closes the server; the source is left to its owner.
    ~CoreRadioNetworkServer() override;

    static CoreRadioServerParameters GetDefaultParams() { return {}; }

    bool Open(const std::string& id, uint32_t option, uint16_t port, const std::string& address) override;
    bool Close() override;
    bool Start() override;
    bool Stop() override;
    bool Initialise() override;
    ServerRemoteInformation GetServerRemoteInformation() override;
    void SetServerRemoteInformation(const ServerRemoteInformation& information) override;

    bool SetSampleRate(double hz) override;
    bool SetCenterFrequency(uint64_t hz) override;
    bool SetPpmCorrection(double ppm) override;
    bool SetExclusive(bool exclusive) override;
    bool SetBiasTEnable(bool enable) override;
    bool SetAntenna(uint32_t antenna) override;
    bool SetRfNotchEnable(bool enable) override;
    bool SetDabNotchEnable(bool enable) override;
    bool SetHdrEnable(bool enable) override;
    bool SetIfGr(uint32_t db) override;
    bool SetSetPoint(int32_t dbfs) override;
    bool SetIfAgcAttack(uint32_t ms) override;
    bool SetIfAgcDecay(uint32_t ms) override;
    bool SetIfAgcDecayDelay(uint32_t ms) override;
    bool SetIfAgcDecayThreshold(uint32_t db) override;
    bool SetLnaState(uint32_t state) override;
    bool SetAgcEnable(bool enable) override;

    bool SetMaxClients(uint32_t count) override;
    bool SetMaxReceivers(uint32_t count) override;
    // Sessions one source address may hold; 0 for half the client limit.
    bool SetMaxClientsPerAddress(uint32_t count);
    bool SetAllowWfm(bool allow) override;
    bool SetAllowWfmStereo(bool allow) override;
    bool SetAllowRds(bool allow) override;
    bool SetAllowFullIq(bool allow) override;
    bool SetAllowChannelIq(bool allow) override;
    bool SetAllowAudio(bool allow) override;
    bool SetEnableIdleSessionLimit(bool enable) override;
    bool SetEnableSessionLimit(bool enable) override;
    bool SetIdleSessionLimit(uint32_t minutes) override;
    bool SetSessionLimit(uint32_t minutes) override;
    bool SetAllowVirtualReceivers(bool allow) override;
    bool SetRequireAuthentication(bool require) override;
    bool SetWebSocketPort(uint16_t port) override;
    bool SetWebIaruRegion(uint32_t region) override;

    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

    ICoreRadioSource* GetSource() const { return _source; }
    CoreRadioServerParameters GetParameters() const { return _parameters; }
    bool IsOpened() const { return _opened; }
    bool IsStarted() const { return _started; }
    // The port the server listens on (the system's choice when it was asked for port 0); 0 when
    // it does not listen.
    uint16_t GetBoundPort() const;
    // Whether the served device was lost: the owner then stops and closes the server from a
    // thread of its own. Waits at most the time-out; false when no loss was seen.
    bool WaitForStopRequest(std::chrono::milliseconds timeout);

private:
    bool ConfigureDevice();
    void UpdateServerParams();
    // Stores the value and hands the record to the server core; always true.
    template <typename T>
    bool SetParameter(T CoreRadioServerParameters::*field, T value) {
        _parameters.*field = value;
        UpdateServerParams();
        return true;
    }
    // Stores the value and applies it through the controller; without one the source stays
    // untouched and the result is false.
    template <typename T, typename Apply>
    bool SetDeviceParameter(T CoreRadioServerParameters::*field, T value, Apply apply) {
        _parameters.*field = value;
        return _controller ? apply(*_controller) : false;
    }

    ICoreRadioSource* _source;
    std::unique_ptr<Server> _core;
    std::unique_ptr<DeviceController> _controller;
    CoreRadioServerParameters _parameters;
    bool _opened = false;
    // Read by the owner's watchers on other threads.
    std::atomic<bool> _started{false};
    std::mutex _workerMutex;
    std::condition_variable _workerCondition;
};
