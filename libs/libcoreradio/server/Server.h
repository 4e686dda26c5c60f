#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "server/Client.h"
#include "server/CoreRadioServerParameters.h"
#include "server/CoreRadioServerReceiverManager.h"
#include "server/DeviceController.h"
#include "server/DeviceControllerClock.h"
#include "server/IClientSessionHost.h"
#include "server/IDeviceControllerObserver.h"
#include "server/IRadioDeviceIqListener.h"
#include "server/LogPacer.h"
#include "server/LoginBackoff.h"
#include "server/ServerRemoteInformation.h"
#include "server/SocketServerNetworkLayer.h"
#include "threading/CoreRadioSharedBuffer.h"

// The heart of the network server: admits connections as client sessions, decides which session
// may change the hardware, drains the sessions' outgoing frames to their connections and, once a
// second, sends away the sessions that have been idle, stayed too long or are to be closed.
//
// The device's IQ is cut into blocks of the block duration from a fixed pool; one block is shared
// by every session that streams full IQ, and the device's thread never waits: a full pool drops
// samples. Device changes are gathered and handed to the sessions as notices at the next send pass.
class Server : public IClientSessionHost, public IDeviceControllerObserver, public IRadioDeviceIqListener {
public:
    static constexpr int kGoodbyePasses = 5;
    // Connection lines left out are summed up once none has been left out for this long.
    static constexpr std::chrono::seconds kConnectionLogQuiet{2};

    // The clock times sessions; null uses the system's steady clock.
    Server(DeviceController& controller, uint32_t blockDurationMs, uint32_t poolCount,
           std::shared_ptr<DeviceControllerClock> clock = nullptr);
    ~Server() override;

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Initialise(const CoreRadioServerParameters& parameters);
    void UpdateServerParams(const CoreRadioServerParameters& parameters);
    // Listens and returns once the network thread has ended (after Stop, or at once when
    // listening failed); true when it listened. After Listen it waits on the same listener.
    bool Start();
    // Starts listening and returns; for an owner that has a thread of its own to wait with. A
    // server that was stopped does not listen again.
    bool Listen();
    void Stop();
    uint16_t GetBoundPort() const { return _layer.GetBoundPort(); }

    // IClientSessionHost
    DeviceControllerClock::Duration Now() override { return _clock->Now(); }
    void Notify() override;
    CoreRadioServerParameters GetParameters() override;
    uint32_t GetMainDisplayFftPerSecond() override { return _receiverManager.GetMainDisplayFftPerSecond(); }
    uint32_t GetMainDisplayFftSize() override { return _receiverManager.GetMainDisplayFftSize(); }
    CoreRadioServerReceiverManager* GetReceiverManager() override { return &_receiverManager; }
    bool ReserveReceiverSlot(const Client* client) override;
    void ReleaseReceiverSlot(const Client* client) override;
    ServerRemoteInformation GetServerInformation() override;
    void SetServerInformation(const ServerRemoteInformation& information);
    // Called with the client-table mutex held (from the send pass).
    uint32_t GetClientQueuePosition(const Client* client) override;
    LoginBackoff* GetLoginBackoff() override { return &_loginBackoff; }
    uint32_t GetReceiverSlotsInUse();
    // The receivers the server serves at most (the settings', else the machine's default), and
    // the share of them kept for each place a session may take.
    uint32_t GetReceiverLimit();
    uint32_t GetReceiverShare();

    // IRadioDeviceIqListener: on the device's delivery thread.
    void ProcessIq(uint16_t deviceId, complex_t* samples, uint32_t count) override;

    // Samples per distribution block: the block's duration at the rate, rounded up to a multiple of 64.
    static uint32_t ComputeBlockSize(uint32_t blockDurationMs, double rate);
    uint32_t GetBlockSize() const { return _blockSize; }

    // Raised when the device was lost. The core stops taking samples; ending the server (and the
    // process, if that is wanted) is left to the owner, from a thread that is not the source's.
    bool IsStopRequested() const { return _stopRequested; }
    bool WaitForStopRequest(std::chrono::milliseconds timeout);

    // IDeviceControllerObserver
    void DeviceParametersChanged(uint16_t deviceId, void* originator) override;
    void DeviceSampleRateChanged(uint16_t deviceId, double rate) override;
    void DeviceGainCorrectionChanged(uint16_t deviceId, float value) override;
    void DeviceGainChanged(uint16_t deviceId, float gain, uint32_t value) override;
    void DeviceOverloadChanged(uint16_t deviceId, bool overload) override;
    void DeviceHdrEnableChanged(uint16_t deviceId, bool enabled) override;
    void DeviceDisconnectedChanged(uint16_t deviceId) override;

    bool AllowNewClient();
    // Sessions from the host (an address without its port); under the client-table mutex.
    uint32_t GetSessionCountFrom(const std::string& host) const;
    bool TakeExclusiveControl();
    size_t GetClientCount();
    // The remote address of the session that may change the hardware; empty when none may.
    std::string GetControllerAddress();
    static std::string GetTimeStamp();

    // Once a second from the socket layer; tests call it after moving their clock.
    void PerformHousekeeping();

private:
    using Block = CoreRadioSharedBuffer<complex_t>;

    struct PendingEvents {
        bool parameters = false;
        void* originator = nullptr;
        bool gainCorrection = false;
        float gainCorrectionValue = 0.0f;
        bool gain = false;
        float gainValue = 0.0f;
        uint32_t gainCompanion = 0;
        bool overload = false;
        bool overloadState = false;
        bool hdr = false;
        bool hdrState = false;
        bool information = false;
    };

    void ResetBlockPool();
    void ReturnBlock(Block* block);
    void DistributeWorker();
    void ProcessUpdates();
    template <typename Change>
    void RaiseEvent(Change change);
    void OnConnection(IServerNetworkLayerClient* connection, bool& accept, bool preAuthorised);
    void OnDisconnection(IServerNetworkLayerClient* connection);
    void OnMessageReceived(IServerNetworkLayerClient* connection, const uint8_t* data, uint32_t length,
                           bool& close);
    void OnHighWatermark(IServerNetworkLayerClient* connection);
    void PerformDisconnection(IServerNetworkLayerClient* connection);
    void GrantControlToLoggedInClient();
    // Under the client-table mutex: the count in the information record, and a notice to everyone.
    void UpdateClientCount();
    // Has the next housekeeping pass give the memory that ended sessions freed back to the system.
    void TrimFreedMemory();
    // Starts the good-bye passes of a session; false (and nothing changes) when they already run,
    // so that a session is announced and dropped once however many passes find it idle.
    bool StartGoodbye(Client& client, uint32_t reason);
    void SendWorker();
    void ProcessSendQueue(IServerNetworkLayerClient::Type type);
    // Moves the session's queued frames to its connection; under the client mutex.
    void HandOverQueued(IServerNetworkLayerClient* connection, Client& client);
    void StopThreads();
    void Log(const std::string& text);
    // Logs the line unless the host's pace holds it back; whether it was logged.
    bool LogConnection(LogPacer& pacer, const std::string& host, const std::string& text);
    // Once connections have come at a pace again, what their lines left out, with the count of
    // clients; under the client-table mutex.
    void LogConnectionsLeftOut(DeviceControllerClock::Duration now);

    CoreRadioServerReceiverManager _receiverManager;
    DeviceController& _controller;
    std::shared_ptr<DeviceControllerClock> _clock;
    LoginBackoff _loginBackoff;
    SocketServerNetworkLayer _layer;

    std::mutex _clientMutex;
    std::map<IServerNetworkLayerClient*, std::unique_ptr<Client>> _clients;
    std::list<Client*> _connectionOrder;
    // Connections are logged per address at the pace of LogPacer, sessions (their arrival and
    // departure together) apart from refusals: a loop of connects cannot fill the disk.
    LogPacer _sessionLog{{10, std::chrono::minutes(1)}, {40, std::chrono::seconds(5)}};
    LogPacer _rejectionLog{{10, std::chrono::minutes(1)}, {20, std::chrono::seconds(10)}};
    std::set<IServerNetworkLayerClient*> _unloggedSessions;  // their lines are left out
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
    std::mutex _listenMutex;  // a listen against the stop, so nothing listens after it
    std::atomic<bool> _observing{false};
    std::atomic<double> _sampleRate{0.0};
    std::atomic<uint32_t> _blockSize{0};
    std::atomic<bool> _intakePaused{false};
    std::atomic<bool> _stopRequested{false};

    std::mutex _eventsMutex;
    PendingEvents _events;
    std::mutex _informationMutex;
    ServerRemoteInformation _information;
    // Receiver places held by each connected session (a leaf lock).
    std::atomic<bool> _trimWanted{false};
    std::mutex _slotMutex;
    std::map<const Client*, uint32_t> _slotsHeld;
    uint32_t _slotsInUse = 0;

    // The block pool: blocks come back through their release function (on whichever thread drops
    // the last reference) and take the current block size then.
    std::mutex _poolMutex;
    std::condition_variable _filledCondition;
    std::vector<std::unique_ptr<Block>> _blocks;
    std::deque<Block*> _freeBlocks;
    std::deque<Block*> _filledBlocks;
    bool _poolRunning = false;
    Block* _filling = nullptr;  // the delivery thread's own
    uint32_t _fillPosition = 0;
    std::thread _distributeThread;
    std::atomic<bool> _distributeRunning{false};
    std::mutex _stopMutex;
    std::condition_variable _stopCondition;
};
