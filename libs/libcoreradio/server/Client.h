#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netserver-client/protocol/NetworkServerCommand.h"
#include "netserver-client/protocol/NetworkServerDeframer.h"
#include "server/DeviceController.h"
#include "server/IClientSessionHost.h"
#include "server/MessageQueue.h"

// One connected remote client, seen from the server: reassembles and dispatches what the client
// sends, holds everything back but the login (and the authenticity check) until the client has
// logged in when the server asks for it, and frames what goes back into pooled send buffers that
// the core's send pass drains.
class Client {
public:
    using Duration = DeviceControllerClock::Duration;

    static constexpr uint32_t kReceiveBufferCount = 128;
    static constexpr uint32_t kReceiveBufferSize = 8192;
    static constexpr uint32_t kLoginPayloadSize = 80;
    static constexpr uint32_t kAuthRequestPayloadSize = 264;
    static constexpr uint32_t kPingPayloadSize = 8;
    static constexpr uint32_t kMaxGoodbyes = 10;

    enum GoodbyeReason : uint32_t { IdleTimeout = 1, SessionLimit = 2, ClientTooSlow = 3 };

    Client(IClientSessionHost& host, DeviceController& controller, bool hasControl, uint16_t deviceId,
           uint32_t messageCapacity, uint32_t poolCount, bool connectionKind2, bool preAuthorised,
           std::string remoteAddress);
    ~Client();

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Bytes from the connection. False: drop the connection.
    bool MessageReceived(const uint8_t* data, uint32_t length);

    Duration GetConnectTime() const { return connectTime; }
    Duration GetLastMessageTime();
    void UpdateLastMessageTime();

    // Frames one message into a free send buffer; dropped when none is free or it does not fit.
    void WriteData(NetworkServerCommand type, const uint8_t* payload, uint64_t length, const uint32_t* key,
                   uint32_t mask);
    void SendGoodBye();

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

    bool IsLoggedIn() const { return loggedIn; }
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
    bool ClientAuthRequest(const uint8_t* payload, uint32_t length);
    bool ClientServerPing(const uint8_t* payload, uint32_t length);
    void StartThreads();
    void StopThreads();
    void MsgWorkerLoop();
    void SendSessionMessage(NetworkServerCommand type, const uint8_t* payload, uint64_t length);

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

    std::atomic<bool> msgWorkerRunning{false};
    std::thread msgWorker;
    std::mutex workerLock;
    std::condition_variable workerCondition;

    MessageQueue<char> sendQueue;
    MessageQueue<char> receiveQueue;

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
