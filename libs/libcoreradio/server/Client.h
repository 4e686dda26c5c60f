#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netserver-client/protocol/NetworkServerCommand.h"
#include "netserver-client/protocol/NetworkServerDeframer.h"
#include "rds/CoreRadioRdsGroupDecoderUpdate.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "server/ClientDisplayProcessor.h"
#include "server/ClientIqPipeline.h"
#include "server/DeviceController.h"
#include "server/IClientProcessor.h"
#include "server/IClientSessionHost.h"
#include "server/IClientStreamSink.h"
#include "server/ICoreRadioServerReceiverManagerReconfigureListener.h"
#include "server/LoginBackoff.h"
#include "server/MessageQueue.h"
#include "threading/CoreRadioSharedBufferQueue.h"

// One connected remote client, seen from the server: reassembles and dispatches what the client
// sends, holds everything back but the login (and the authenticity check) until the client has
// logged in when the server asks for it, and frames what goes back into pooled send buffers that
// the core's send pass drains.
//
// Once served, a session applies the hardware settings of the client that holds control, keeps
// the client's receivers (audio or channel IQ) on the server's receiver manager with a stream
// processor and a display processor each, forwards full-IQ blocks when the client asks for them,
// and writes the notices the core flags. Values that no source or receiver could use (a rate the
// source does not list, a width or zoom beyond the display's reach, a demodulator that does not
// exist, a tuning outside the device's band, receivers beyond the limits) are ignored like any
// other refused request.
class Client : public IClientStreamSink, public ICoreRadioServerReceiverManagerReconfigureListener {
public:
    using Duration = DeviceControllerClock::Duration;

    static constexpr uint32_t kReceiveBufferCount = 128;
    static constexpr uint32_t kReceiveBufferSize = 8192;
    static constexpr uint32_t kLoginPayloadSize = 80;
    static constexpr uint32_t kAuthRequestPayloadSize = 264;
    static constexpr uint32_t kPingPayloadSize = 8;
    static constexpr uint32_t kMaxGoodbyes = 10;
    // Challenges a session gets signed: a client checks the server once, and each signature costs
    // the server far more than the request costs the sender.
    static constexpr uint32_t kMaxAuthAnswers = 3;

    enum GoodbyeReason : uint32_t { IdleTimeout = 1, SessionLimit = 2, ClientTooSlow = 3 };

    Client(IClientSessionHost& host, DeviceController& controller, bool hasControl, uint16_t deviceId,
           uint32_t messageCapacity, uint32_t poolCount, bool connectionKind2, bool preAuthorised,
           std::string remoteAddress);
    ~Client() override;

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Bytes from the connection. False: drop the connection.
    bool MessageReceived(const uint8_t* data, uint32_t length);
    // Whether received bytes still wait for (or are in) the message worker.
    bool IsInputPending() const { return pendingChunks > 0; }

    Duration GetConnectTime() const { return connectTime; }
    Duration GetLastMessageTime();
    void UpdateLastMessageTime();

    // Frames one message into a free send buffer; dropped when none is free or it does not fit.
    void WriteData(NetworkServerCommand type, const uint8_t* payload, uint64_t length, const uint32_t* key,
                   uint32_t mask);
    void SendGoodBye();

    // Full IQ, on the core's distribute thread: queues a reference when the client streams.
    void ProcessIq(CoreRadioSharedBuffer<complex_t>* block);
    void SetSampleRate(uint16_t deviceId, double rate);

    // Notices, on the core's send pass.
    bool SendUpdate();
    bool SendGainCorrectionUpdate();
    bool SendDeviceGainUpdate();
    bool SendDeviceOverloadUpdate();
    bool SendDeviceHdrUpdate();
    bool SendServerInformationUpdate();

    // IClientStreamSink: the stream processors' frames.
    void EncodedAudioReady(uint32_t receiverId, const uint8_t* data, uint32_t length,
                           bool compressed) override;
    void MainDisplayReady(uint32_t receiverId, const uint8_t* data, uint32_t length,
                          bool compressed) override;
    void RawIqReady(uint32_t receiverId, const uint8_t* data, uint32_t length, bool compressed) override;

    // ICoreRadioServerReceiverManagerReconfigureListener
    void OnReceiverReconfigured(uint64_t receiverId, double outputSampleRate) override;

    bool IsStreamEnabled() const { return streamEnabled; }
    size_t GetReceiverCount();

    // The send pass drains these under sendLock.
    MessageQueue<char>& SendQueue() { return sendQueue; }
    std::mutex sendLock;

    // Whether the session should be ended at the next housekeeping pass whatever else happens: a
    // bad frame header, too many failed logins, or no login within the time allowed.
    bool ShouldClose(Duration now) const;

    // Set and read by the core.
    std::atomic<bool> hasControl{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> goodbyePending{false};
    std::atomic<uint32_t> goodbyeCount{0};
    std::atomic<uint32_t> goodbyeReason{0};
    std::atomic<uint32_t> goodbyeCountdown{0};
    std::atomic<bool> authAnswered{false};
    std::atomic<bool> updatePending{false};
    std::atomic<bool> infoPending{false};
    std::atomic<bool> gainCorrectionPending{false};
    std::atomic<float> gainCorrection{0.0f};
    std::atomic<bool> gainPending{false};
    std::atomic<float> gain{0.0f};
    std::atomic<uint32_t> gainValue{0};
    std::atomic<bool> overloadPending{false};
    std::atomic<bool> overload{false};
    std::atomic<bool> hdrPending{false};
    std::atomic<bool> hdrEnabled{false};

    bool IsLoggedIn() const { return loggedIn; }
    // Whether the session may be told anything beyond what the login needs.
    bool IsAdmitted() const { return !LoginRequired() || loggedIn; }
    // Whether the session has logged in (where a login is asked for) or asked for any stream.
    bool HasStarted() const;
    bool LoginRequired() const { return requireAuthentication && !preAuthorised; }
    bool IsPreAuthorised() const { return preAuthorised; }
    bool HasProtocolError() const { return protocolError; }
    uint32_t GetSessionLimit() const { return sessionLimit; }
    uint32_t GetIdleLimit() const { return idleLimit; }
    const std::string& GetRemoteAddress() const { return remoteAddress; }
    const std::string& GetNonce() const { return nonce; }

private:
    void DeframerCallback(uint32_t type, uint32_t length, const uint8_t* payload);
    void SendHello();
    bool ClientLogin(const uint8_t* payload, uint32_t length);
    void SendLoginResponse(bool accepted);
    void LogLoginRefusal(LoginBackoff::LogKind kind, const std::string& account, const std::string& text);
    bool ClientAuthRequest(const uint8_t* payload, uint32_t length);
    bool ClientServerPing(const uint8_t* payload, uint32_t length);
    void StartThreads();
    void StopThreads();
    void MsgWorkerLoop();
    void SendSessionMessage(NetworkServerCommand type, const uint8_t* payload, uint64_t length);
    void WriteStream(NetworkServerCommand type, uint32_t receiverId, const uint8_t* data, uint32_t length);
    void WorkerLoop();
    void ProcessIqMode(CoreRadioSharedBuffer<complex_t>* block);

    // Commands (ClientCommands.cpp). Each returns whether the payload was long enough.
    bool Dispatch(NetworkServerCommand command, const uint8_t* payload, uint32_t length);
    // A front-end setting: the value read from the payload's first word by `Read` goes to the
    // controller's `Setter` when this session has control.
    template <auto Setter, auto Read>
    bool ApplyHardware(const uint8_t* payload, uint32_t length);
    bool ClientSetCenterFrequency(const uint8_t* payload, uint32_t length);
    bool ClientSetSampleRate(const uint8_t* payload, uint32_t length);
    bool ClientSetStreamEnabled(const uint8_t* payload, uint32_t length);
    bool ClientRequestUpdates(const uint8_t* payload, uint32_t length);
    template <bool size>
    bool ClientSetDisplayFft(const uint8_t* payload, uint32_t length);
    template <uint32_t kind>
    bool ClientAddReceiver(const uint8_t* payload, uint32_t length);
    bool AddReceiver(uint64_t clientReceiverId, uint32_t kind);
    bool ClientRemoveReceiver(const uint8_t* payload, uint32_t length);
    bool ClientSetReceiverState(const uint8_t* payload, uint32_t length);
    struct ReceiverTarget;
    struct ReceiverSetting {
        uint32_t minimum;
        void (*apply)(Client& client, const ReceiverTarget& target);
    };
    static const std::map<NetworkServerCommand, ReceiverSetting>& ReceiverSettings();
    static bool IsReceiverSetting(NetworkServerCommand command);
    bool ClientReceiverSetting(NetworkServerCommand command, const uint8_t* payload, uint32_t length);
    bool ClientSetReceiverAudioProperty(CoreRadioIqReceiver& receiver, const uint8_t* payload,
                                        uint32_t length);
    bool ClientSetReceiverAgcProperty(CoreRadioIqReceiver& receiver, const uint8_t* payload, uint32_t length);
    void CloseAllReceivers();

    // Receiver callbacks, on the engine's threads.
    void ReceiverAudioCallback(uint64_t managerId, const float* samples, uint32_t count);
    void ReceiverRawIqCallback(uint64_t managerId, const complex_t* samples, uint32_t count);
    void ReceiverMainDisplayFftCallback(uint64_t managerId, const std::vector<uint8_t>& line);
    void ReceiverPowerMeasurementCallback(uint32_t receiverId, float value1, float value2, float value3);
    void ReceiverWfmStereoCallback(uint32_t receiverId, bool stereo);
    void ReceiverNoiseFloorCallback(uint32_t receiverId, float noiseFloor, uint32_t value);
    void ReceiverRdsUpdateCallback(uint32_t receiverId, const CoreRadioRdsGroupDecoderUpdate& update);

    struct ReceiverRecord {
        uint64_t managerId = 0;
        std::shared_ptr<IClientProcessor> stream;
        std::shared_ptr<ClientDisplayProcessor> display;
    };

    IClientSessionHost& server;
    DeviceController& controller;

    std::vector<uint32_t> sessionKey;
    uint32_t sessionMask = 0;
    std::string nonce;
    std::atomic<bool> loggedIn{false};
    bool requireAuthentication = false;
    bool preAuthorised = false;
    std::atomic<bool> protocolError{false};
    std::atomic<bool> loginRefused{false};
    uint32_t failedLogins = 0;
    uint32_t authAnswers = 0;
    std::atomic<bool> receivePoolReported{false};

    std::atomic<bool> streamEnabled{false};
    // Set for good once the session has asked for a stream or a receiver.
    std::atomic<bool> started{false};
    std::atomic<bool> workerRunning{false};
    std::thread worker;
    CoreRadioSharedBufferQueue<complex_t> iqQueue{"unspecified"};
    ClientIqPipeline iqPipeline;

    std::mutex receiversLock;
    std::map<uint32_t, ReceiverRecord> receivers;
    std::mutex displayProcessorsLock;
    std::map<uint64_t, std::shared_ptr<ClientDisplayProcessor>> displayProcessors;
    std::mutex streamProcessorsLock;
    std::map<uint64_t, std::shared_ptr<IClientProcessor>> streamProcessors;

    std::atomic<bool> msgWorkerRunning{false};
    std::thread msgWorker;
    std::mutex workerLock;
    std::condition_variable workerCondition;

    MessageQueue<char> sendQueue;
    MessageQueue<char> receiveQueue;
    std::atomic<uint32_t> pendingChunks{0};

    const uint16_t deviceId;
    const bool connectionKind2;
    const std::string remoteAddress;

    std::mutex timeLock;
    Duration lastMessageTime{};
    Duration connectTime{};
    std::atomic<uint32_t> sessionLimit{0};
    std::atomic<uint32_t> idleLimit{0};

    NetworkServerDeframer deframer;
};
