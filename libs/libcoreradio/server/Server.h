#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/Client.h"
#include "server/CoreRadioServerParameters.h"
#include "server/DeviceController.h"
#include "server/DeviceControllerClock.h"
#include "server/IClientSessionHost.h"
#include "server/IDeviceControllerObserver.h"
#include "server/SocketServerNetworkLayer.h"

// The heart of the network server: admits connections as client sessions, decides which session
// may change the hardware, drains the sessions' outgoing frames to their connections and, once a
// second, sends away the sessions that have been idle, stayed too long or are to be closed.
class Server : public IClientSessionHost, public IDeviceControllerObserver {
public:
    static constexpr int kGoodbyePasses = 5;

    // The clock times sessions; null uses the system's steady clock.
    Server(DeviceController& controller, uint32_t blockDurationMs, uint32_t poolCount,
           std::shared_ptr<DeviceControllerClock> clock = nullptr);
    ~Server() override;

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Initialise(const CoreRadioServerParameters& parameters);
    void UpdateServerParams(const CoreRadioServerParameters& parameters);
    // Listens and returns once the network thread has ended (after Stop, or at once when
    // listening failed).
    bool Start();
    // Starts listening and returns; for an owner that has a thread of its own to wait with.
    bool Listen();
    void Stop();
    uint16_t GetBoundPort() const { return _layer.GetBoundPort(); }

    // IClientSessionHost
    DeviceControllerClock::Duration Now() override { return _clock->Now(); }
    void Notify() override;
    CoreRadioServerParameters GetParameters() override;
    uint32_t GetMainDisplayFftPerSecond() override { return 0; }
    uint32_t GetMainDisplayFftSize() override { return 0; }

    // Samples per distribution block: the block's duration at the rate, rounded up to a multiple of 64.
    static uint32_t ComputeBlockSize(uint32_t blockDurationMs, double rate);
    uint32_t GetBlockSize() const { return _blockSize; }

    // Raised when the device was lost. The core stops taking samples; ending the server (and the
    // process, if that is wanted) is left to the owner, from a thread that is not the source's.
    bool IsStopRequested() const { return _stopRequested; }
    bool WaitForStopRequest(std::chrono::milliseconds timeout);

    // IDeviceControllerObserver
    void DeviceParametersChanged(uint16_t deviceId, void* originator) override {}
    void DeviceSampleRateChanged(uint16_t deviceId, double rate) override;
    void DeviceGainCorrectionChanged(uint16_t deviceId, float value) override {}
    void DeviceGainChanged(uint16_t deviceId, float gain, uint32_t value) override {}
    void DeviceOverloadChanged(uint16_t deviceId, bool overload) override {}
    void DeviceHdrEnableChanged(uint16_t deviceId, bool enabled) override {}
    void DeviceDisconnectedChanged(uint16_t deviceId) override;

    bool AllowNewClient();
    bool TakeExclusiveControl();
    size_t GetClientCount();
    // The remote address of the session that may change the hardware; empty when none may.
    std::string GetControllerAddress();
    static std::string GetTimeStamp();

    // Once a second from the socket layer; tests call it after moving their clock.
    void PerformHousekeeping();

private:
    void OnConnection(IServerNetworkLayerClient* connection, bool& accept, bool preAuthorised);
    void OnDisconnection(IServerNetworkLayerClient* connection);
    void OnMessageReceived(IServerNetworkLayerClient* connection, const uint8_t* data, uint32_t length,
                           bool& close);
    void OnHighWatermark(IServerNetworkLayerClient* connection);
    void PerformDisconnection(IServerNetworkLayerClient* connection);
    void GrantControlToLoggedInClient();
    void StartGoodbye(Client& client, uint32_t reason);
    void SendWorker();
    void ProcessSendQueue(IServerNetworkLayerClient::Type type);
    void StopThreads();
    void Log(const std::string& text);

    DeviceController& _controller;
    std::shared_ptr<DeviceControllerClock> _clock;
    SocketServerNetworkLayer _layer;

    std::mutex _clientMutex;
    std::map<IServerNetworkLayerClient*, std::unique_ptr<Client>> _clients;
    std::list<Client*> _connectionOrder;
    const uint32_t _blockDurationMs;
    const uint32_t _poolCount;
    const uint32_t _clientMessageCapacity;

    std::mutex _settingsMutex;
    CoreRadioServerParameters _settings;

    std::thread _sendThread;
    std::atomic<bool> _sendRunning{false};
    bool _wake = false;
    std::mutex _wakeMutex;
    std::condition_variable _wakeCondition;
    std::atomic<bool> _stopped{false};
    std::atomic<bool> _observing{false};
    std::atomic<double> _sampleRate{0.0};
    std::atomic<uint32_t> _blockSize{0};
    std::atomic<bool> _intakePaused{false};
    std::atomic<bool> _stopRequested{false};
    std::mutex _stopMutex;
    std::condition_variable _stopCondition;
};
