#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AsioService.h"
#include "NetServerTcpClient.h"
#include "NetworkServerClientTypes.h"
#include "netserver-client/protocol/NetworkServerCommand.h"
#include "netserver-client/protocol/NetworkServerDeframer.h"
#include "threading/CoreRadioComplex.h"

// The client end of one session with a remote server: the TCP connection and its service thread,
// the Hello and re-keying, login, the server-authenticity challenge, ping and round-trip time,
// every command, and every server message to its callback.
//
// All received messages are handled on the service thread, one at a time in arrival order. Commands
// may be sent from any thread; they return true when the frame was queued for the connection.
// A client carries one connection: after Disconnect, make a new one to connect again.
class NetworkServerClient {
public:
    // Payloads above this are refused: the frame would not fit the send staging buffer.
    static constexpr size_t kMaxPayload = 1008;
    static constexpr size_t kChallengeSize = 256;
    // A key text the server offers beyond this is not a key; it is not kept.
    static constexpr size_t kMaxServerKeySize = 16 * 1024;

    // Hello values beyond these would size buffers absurdly; such a Hello counts as invalid.
    static constexpr double kMaxHelloSampleRate = 100e6;

    using SamplesCallback = std::function<void(const complex_t* samples, uint32_t count)>;
    using ConnectedCallback = std::function<void(const NetworkServerHello_t& hello)>;
    using UpdateCallback = std::function<void(const NetworkServerUpdate_t& update)>;
    using PongCallback = std::function<void(int64_t roundTripMs)>;
    using DisconnectedCallback = std::function<void()>;
    using DisplayFftCallback = std::function<void(const uint8_t* data, uint32_t length)>;
    using GainUpdateCallback = std::function<void(float correction)>;
    using OverloadUpdateCallback = std::function<void(bool overloaded)>;
    using HdrEnableCallback = std::function<void(bool enabled)>;
    using GainCallback = std::function<void(float gain, uint32_t value)>;
    using RemoteDataCallback = std::function<void(uint32_t receiverId, const uint8_t* data, uint32_t length)>;
    using RemoteRawAudioCallback =
        std::function<void(uint32_t receiverId, const int16_t* samples, uint32_t count)>;
    using RemoteChannelIqCallback =
        std::function<void(uint32_t receiverId, const complex_t* samples, uint32_t count)>;
    using RemotePowerMeasurementCallback =
        std::function<void(uint32_t receiverId, float a, float b, float c)>;
    using RemoteNoiseFloorUpdateCallback =
        std::function<void(uint32_t receiverId, float noiseFloor, uint32_t value)>;
    using RemoteWfmStereoUpdateCallback = std::function<void(uint32_t receiverId, bool stereo)>;
    using RemoteRdsUpdateCallback =
        std::function<void(uint32_t receiverId, const NetworkServerRdsUpdate_t& update)>;
    using RemoteInformationUpdateCallback = std::function<void(const NetworkServerInformationUpdate_t& info)>;

    // `address` is numeric (IPv4 or IPv6); a receive buffer size of 0 keeps the system's.
    NetworkServerClient(const std::string& address, uint16_t port, uint64_t receiveBufferSize = 0);
    // No callback runs once this returns.
    ~NetworkServerClient();
    NetworkServerClient(const NetworkServerClient&) = delete;
    NetworkServerClient& operator=(const NetworkServerClient&) = delete;

    // Session.
    bool Connect(bool wait, std::chrono::milliseconds timeout = std::chrono::seconds(6));
    // False also, and at once, when the server closes the connection before its Hello.
    bool WaitHello(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Whether the server closed the connection before its Hello (a full server does).
    bool ClosedBeforeHello();
    // Whether the last connect failed because nothing listens there (the attempt was refused).
    bool ConnectionRefused();
    bool SendLogin(const std::string& user, const std::string& hash);
    bool WaitLoginResponse(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool SendServerPing();
    // Sends a ping and waits for its own pong. The server handles a session's messages in order
    // and answers the ping after whatever the commands before it made it send, so once this
    // returns true every message those commands caused has been handled here.
    bool WaitServerCaughtUp(std::chrono::milliseconds timeout);
    bool SendAuthRequest();
    // True once an authenticity response has arrived after the last SendAuthRequest.
    bool WaitAuthResponse(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // After an authenticity response: the fingerprint of the key the server offered when that key
    // made the signature (empty otherwise), and of the trusted key that verified it (empty when none).
    std::string GetPresentedFingerprint();
    std::string GetVerifyingFingerprint();
    uint64_t GetBytesReceived();
    // Bytes accepted by sends and not yet written to the socket.
    size_t GetBytesQueued();
    void Disconnect();
    void Reconnect();
    bool WaitDisconnected(std::chrono::milliseconds timeout);
    bool IsConnected() const { return connected_; }
    // Frames and sends one message; the send primitive of every command.
    bool WriteData(NetworkServerCommand type, const uint8_t* data, uint64_t length);

    // Device and session commands; these need the connection.
    bool SetCenterFrequency(uint64_t frequency);
    bool SetSampleRate(uint32_t rate);
    bool SetAgcEnable(bool enable);
    bool SetGainReduction(uint32_t gainReduction);
    bool SetLnaState(uint32_t state);
    bool SetDabNotch(bool enable);
    bool SetRfNotch(bool enable);
    bool SetAntenna(uint32_t antenna);
    bool SetStreamEnabled(bool enable);
    bool SetHdrEnable(bool enable);
    bool SetBiasT(bool enable);
    bool SetRefClockOutput(bool enable);
    bool SetSetPoint(int32_t setPoint);
    bool SetIfAgcAttack(uint32_t ms);
    bool SetIfAgcDecay(uint32_t ms);
    bool SetIfAgcDecayDelay(uint32_t ms);
    bool SetIfAgcDecayThreshold(uint32_t db);
    bool RequestUpdates();

    // Receiver and display commands.
    bool AddReceiver(uint32_t id);
    bool RemoveReceiver(uint32_t id);
    bool StartReceiver(uint32_t id);
    bool StopReceiver(uint32_t id);
    bool SetReceiverMainDisplayWidth(uint32_t id, uint32_t width);
    bool SetReceiverTunedOffset(uint32_t id, int64_t offset);
    bool SetReceiverBandwidth(uint32_t id, uint32_t bandwidth);
    bool SetReceiverDemodulator(uint32_t id, uint32_t demodulator);
    bool SetReceiverDisplayOffset(uint32_t id, int64_t offset);
    bool SetReceiverDisplayZoom(uint32_t id, int64_t offset, uint32_t zoomLevel);
    bool SetReceiverDisplayTopLevel(uint32_t id, int32_t level);
    bool SetReceiverDisplayBottomLevel(uint32_t id, int32_t level);
    bool SetReceiverAudioGainPercent(uint32_t id, uint32_t percent);
    bool SetRemoteDisplayFftRate(uint32_t rate);
    bool SetRemoteDisplayFftSize(uint32_t size);
    bool SetReceiverPowerMeasurementMode(uint32_t id, uint32_t mode);
    bool SetReceiverDisplayPrescaleEnable(uint32_t id, int64_t offset, double value);
    bool SetReceiverDisplayPrescaleDisable(uint32_t id);
    bool AddRawReceiver(uint32_t id);
    bool SetReceiverDecimation(uint32_t id, uint32_t factor);
    bool SetReceiverResamplerRate(uint32_t id, uint32_t rate);
    bool ReceiverResetRds(uint32_t id);

    // One audio property each (message 40).
    bool SetReceiverAudioFilterEnable(uint32_t id, bool enable);
    bool SetReceiverAudioLimitersEnable(uint32_t id, bool enable);
    bool SetReceiverAudioAmLowCut(uint32_t id, uint32_t hz);
    bool SetReceiverAudioSsbLowCut(uint32_t id, uint32_t hz);
    bool SetReceiverAudioNfmLowCut(uint32_t id, uint32_t hz);
    bool SetReceiverAudioWfmStereoEnable(uint32_t id, bool enable);
    bool SetReceiverAudioWfmDeemphasisIndex(uint32_t id, uint32_t index);
    bool SetReceiverAudioWfmLowCut(uint32_t id, uint32_t hz);
    bool SetReceiverAudioWfmHighCut(uint32_t id, uint32_t hz);
    bool SetReceiverRdsDecoderEnable(uint32_t id, bool enable);
    bool SetReceiverCwShiftFrequencyOffset(uint32_t id, int32_t hz);

    // One AGC or squelch property each (message 41).
    bool SetReceiverAgcEnable(uint32_t id, bool enable);
    bool SetReceiverAgcThreshold(uint32_t id, uint32_t threshold);
    bool SetReceiverSquelchEnable(uint32_t id, bool enable);
    bool SetReceiverSquelchThreshold(uint32_t id, int32_t threshold);
    bool SetReceiverAgcAttack(uint32_t id, float attack);
    bool SetReceiverAgcRelease(uint32_t id, float release);
    bool SetReceiverAgcHold(uint32_t id, float hold);

    // Callback slots. Install them before Connect; afterwards only the Disconnected slot is
    // replaced. An empty callable clears a slot.
    void SetSamplesCallback(SamplesCallback callback);
    void SetConnectedCallback(ConnectedCallback callback);
    void SetUpdateCallback(UpdateCallback callback);
    void SetPongCallback(PongCallback callback);
    void SetDisconnectedCallback(DisconnectedCallback callback);
    void SetDisplayFftCallback(DisplayFftCallback callback);
    void SetGainUpdateCallback(GainUpdateCallback callback);
    void SetOverloadUpdateCallback(OverloadUpdateCallback callback);
    void SetHdrEnableCallback(HdrEnableCallback callback);
    void SetGainCallback(GainCallback callback);
    void SetRemoteAudioCallback(RemoteDataCallback callback);
    void SetRemoteRawAudioCallback(RemoteRawAudioCallback callback);
    void SetRemoteChannelIqCallback(RemoteChannelIqCallback callback);
    void SetRemoteCompressedChannelIqCallback(RemoteDataCallback callback);
    void SetRemoteMainDisplayCallback(RemoteDataCallback callback);
    void SetRemotePowerMeasurementCallback(RemotePowerMeasurementCallback callback);
    void SetRemoteNoiseFloorUpdateCallback(RemoteNoiseFloorUpdateCallback callback);
    void SetRemoteWfmStereoUpdateCallback(RemoteWfmStereoUpdateCallback callback);
    void SetRemoteRdsUpdateCallback(RemoteRdsUpdateCallback callback);
    void SetRemoteInformationUpdateCallback(RemoteInformationUpdateCallback callback);

    // One complete frame; the dispatch of every server message. Public so that the receive path
    // can be driven without a socket.
    void DeframerCallback(unsigned type, unsigned length, const uint8_t* payload);
    // Received bytes, as the connection delivers them.
    void ClientDataReceived(const uint8_t* data, size_t size);

    std::atomic<uint32_t> goodbyeReason{0};
    std::atomic<bool> serverVerified{false};
    std::atomic<bool> loginAccepted{false};

private:
    template <typename M>
    bool Send(M& message);
    template <typename M>
    bool SendConnected(M message);
    template <typename Fill>
    bool SendAudioProperty(uint32_t id, uint32_t selector, Fill fill);
    template <typename Fill>
    bool SendAgcProperty(uint32_t id, uint32_t selector, Fill fill);

    void ClientConnected();
    void ClientDisconnected();

    void HandleHelloMessage(const uint8_t* payload, unsigned length);
    void HandleLoginResponseMessage(const uint8_t* payload, unsigned length);
    void HandleGoodbyeMessage(const uint8_t* payload, unsigned length);
    void HandlePongMessage(const uint8_t* payload, unsigned length);
    void HandleAuthMessage(const uint8_t* payload, unsigned length);
    void HandleServerKeyMessage(const uint8_t* payload, unsigned length);
    void HandleUpdateMessage(const uint8_t* payload, unsigned length);
    void HandleRdsUpdateMessage(const uint8_t* payload, unsigned length);
    // Converts little-endian 16-bit I/Q pairs into the conversion buffer; returns the pair count.
    uint32_t ConvertSamples(const uint8_t* data, size_t bytes);

    std::shared_ptr<AsioService> service_;
    std::shared_ptr<NetServerTcpClient> transport_;
    std::atomic<bool> connected_{false};

    std::mutex sendLock_;
    std::array<uint8_t, 1024> staging_{};
    std::vector<uint32_t> sendKey_;
    uint32_t sendMask_ = 0;

    std::mutex challengeLock_;
    std::vector<uint8_t> challenge_;
    std::string presentedKey_;
    std::string presentedFingerprint_;
    std::string verifyingFingerprint_;

    std::mutex helloLock_;
    std::condition_variable helloSignal_;
    bool helloReceived_ = false;
    bool closedBeforeHello_ = false;

    std::mutex loginLock_;
    std::condition_variable loginSignal_;
    bool loginResponseReceived_ = false;

    std::mutex authLock_;
    std::condition_variable authSignal_;
    bool authResponseReceived_ = false;

    // Every ping carries a stamp of its own (its send time in ms, made unique), so that the pong
    // of one particular ping can be told from the others.
    std::mutex pingLock_;
    std::condition_variable pongSignal_;
    uint64_t lastPingStamp_ = 0;
    uint64_t awaitedPongStamp_ = 0;
    bool awaitedPongArrived_ = false;
    bool pongWaitCancelled_ = false;
    std::mutex caughtUpLock_;  // one WaitServerCaughtUp at a time
    uint64_t NextPingStamp();

    std::mutex disconnectLock_;
    std::condition_variable disconnectSignal_;

    NetworkServerDeframer deframer_;
    std::vector<complex_t> conversion_;

    std::recursive_mutex callbackLock_;
    SamplesCallback samplesCallback_;
    ConnectedCallback connectedCallback_;
    UpdateCallback updateCallback_;
    PongCallback pongCallback_;
    DisconnectedCallback disconnectedCallback_;
    DisplayFftCallback displayFftCallback_;
    GainUpdateCallback gainUpdateCallback_;
    OverloadUpdateCallback overloadUpdateCallback_;
    HdrEnableCallback hdrEnableCallback_;
    GainCallback gainCallback_;
    RemoteDataCallback remoteAudioCallback_;
    RemoteRawAudioCallback remoteRawAudioCallback_;
    RemoteChannelIqCallback remoteChannelIqCallback_;
    RemoteDataCallback remoteCompressedChannelIqCallback_;
    RemoteDataCallback remoteMainDisplayCallback_;
    RemotePowerMeasurementCallback remotePowerMeasurementCallback_;
    RemoteNoiseFloorUpdateCallback remoteNoiseFloorUpdateCallback_;
    RemoteWfmStereoUpdateCallback remoteWfmStereoUpdateCallback_;
    RemoteRdsUpdateCallback remoteRdsUpdateCallback_;
    RemoteInformationUpdateCallback remoteInformationUpdateCallback_;
};
