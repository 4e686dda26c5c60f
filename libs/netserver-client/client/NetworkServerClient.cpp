/*
 * Speaks a framed, keyed protocol with a radio server over one transport. Commands become messages
 * that WriteData frames and queues; received bytes pass on the service thread through the deframer
 * to DeframerCallback, which calls a handler or the owner's callback. Receiving starts with the
 * fixed Hello key, and the Hello message replaces key and mask in both directions, so WaitHello
 * belongs between Connect and the first command. Awaited replies set a flag under its own mutex
 * and signal it; the Wait methods must therefore run on another thread than the service thread.
 */
#include "NetworkServerClient.h"

#include <algorithm>
#include <cstring>

#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "netserver-client/protocol/NetworkServerClientVerify.h"
#include "netserver-client/protocol/NetworkServerCommands.h"
#include "netserver-client/protocol/NetworkServerHelloKeys.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "netserver-client/protocol/NetworkServerMessages.h"
#include "netserver-client/protocol/NetworkServerPayload.h"
#include "netserver-client/protocol/NetworkServerRandom.h"

namespace {

using C = NetworkServerCommand;

// The single-precision value nearest 1/32767.5.
constexpr float kSampleScale = static_cast<float>(1.0 / 32767.5);

// This is wall-clock time, which can be set back or jump. Code that needs rising values has to see
// to that itself, as NextPingStamp does.
uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

std::vector<uint32_t> HelloKey() {
    return {kNetworkServerHelloKey.begin(), kNetworkServerHelloKey.end()};
}

// Waits for a flag under its mutex until the deadline; the flag's value then.
template <typename Predicate>
bool WaitFor(std::mutex& mutex, std::condition_variable& signal, std::chrono::milliseconds timeout,
             Predicate predicate) {
    // The predicate is tested under the mutex, so a flag set just before the wait is not missed.
    // On time-out the result is the predicate's value at that moment.
    std::unique_lock<std::mutex> lock(mutex);
    return signal.wait_for(lock, timeout, predicate);
}

}  // namespace

NetworkServerClient::NetworkServerClient(const std::string& address, uint16_t port,
                                         uint64_t receiveBufferSize)
    : service_(std::make_shared<AsioService>()) {
    service_->Start();
    transport_ = std::make_shared<NetServerTcpClient>(*service_, address, port, receiveBufferSize);
    // The handlers hold a plain pointer to this object, so they must not run after its
    // destruction; the destructor sees to that. They are set before the first connect, when the
    // transport has nothing to report yet.
    transport_->connectedHandler = [this] { ClientConnected(); };
    transport_->disconnectedHandler = [this] { ClientDisconnected(); };
    transport_->receivedHandler = [this](const uint8_t* data, size_t size) {
        ClientDataReceived(data, size);
    };
    deframer_.setFrameCallback([this](unsigned type, unsigned length, unsigned char* payload) {
        DeframerCallback(type, length, payload);
    });
    deframer_.resetState();
    deframer_.setCipherKey(HelloKey());
    deframer_.setHeaderMask(kNetworkServerHelloMask);
}

// Disconnect comes first because it needs the running service thread to close the socket. Stop
// then joins that thread, after which no handler can touch the members. The object must not be
// destroyed from one of its own callbacks, since these run on the thread that Stop has to join.
NetworkServerClient::~NetworkServerClient() {
    Disconnect();
    service_->Stop();
}

// Clears what an earlier connection left behind before the new attempt is posted, so a reply on
// the new connection cannot be wiped out. The deframer is reset on the calling thread, so no
// connection may be delivering data at that time. After Disconnect the transport is gone and this
// returns false.
bool NetworkServerClient::Connect(bool wait, std::chrono::milliseconds timeout) {
    std::shared_ptr<NetServerTcpClient> transport;
    {
        std::lock_guard<std::mutex> lock(sendLock_);
        transport = transport_;
    }
    if (!transport) {
        return false;
    }
    // The server's first frame comes under the fixed Hello key. The session key of an earlier
    // connection would make it unreadable, so key and mask go back to their starting values
    // together.
    deframer_.resetState();
    deframer_.setCipherKey(HelloKey());
    deframer_.setHeaderMask(kNetworkServerHelloMask);
    {
        std::lock_guard<std::mutex> lock(helloLock_);
        helloReceived_ = false;
        closedBeforeHello_ = false;
    }
    {
        std::lock_guard<std::mutex> lock(challengeLock_);
        presentedKey_.clear();
        presentedFingerprint_.clear();
        verifyingFingerprint_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(loginLock_);
        loginResponseReceived_ = false;
        loginAccepted = false;
    }
    {
        std::lock_guard<std::mutex> lock(authLock_);
        authResponseReceived_ = false;
    }
    serverVerified = false;
    return transport->ConnectToRemote(wait, timeout);
}

bool NetworkServerClient::WaitHello(std::chrono::milliseconds timeout) {
    // A connection the server closes ends the wait: nothing more can come on it.
    WaitFor(helloLock_, helloSignal_, timeout, [this] { return helloReceived_ || closedBeforeHello_; });
    // The wait also ends when the connection closes, so the answer is read again from the Hello
    // flag alone. False means either a time-out or a close; ClosedBeforeHello tells which. A close
    // after Hello does not turn the answer to false.
    std::lock_guard<std::mutex> lock(helloLock_);
    return helloReceived_;
}

bool NetworkServerClient::ClosedBeforeHello() {
    std::lock_guard<std::mutex> lock(helloLock_);
    return closedBeforeHello_;
}

bool NetworkServerClient::ConnectionRefused() {
    std::lock_guard<std::mutex> lock(sendLock_);
    return transport_ && transport_->ConnectionRefused();
}

std::string NetworkServerClient::GetPresentedFingerprint() {
    std::lock_guard<std::mutex> lock(challengeLock_);
    return presentedFingerprint_;
}

std::string NetworkServerClient::GetVerifyingFingerprint() {
    std::lock_guard<std::mutex> lock(challengeLock_);
    return verifyingFingerprint_;
}

// True means that an answer came, not that the login was accepted; loginAccepted holds the
// verdict. Both are written under the same lock, so the verdict is in place when this returns
// true.
bool NetworkServerClient::WaitLoginResponse(std::chrono::milliseconds timeout) {
    return WaitFor(loginLock_, loginSignal_, timeout, [this] { return loginResponseReceived_; });
}

// True means that a signature answer was processed, whatever its outcome. The result is then in
// serverVerified and the two fingerprints, which HandleAuthMessage stores before it raises the
// flag.
bool NetworkServerClient::WaitAuthResponse(std::chrono::milliseconds timeout) {
    return WaitFor(authLock_, authSignal_, timeout, [this] { return authResponseReceived_; });
}

// Returns true at once when no connection stands, so it can follow a Disconnect without a check.
bool NetworkServerClient::WaitDisconnected(std::chrono::milliseconds timeout) {
    return WaitFor(disconnectLock_, disconnectSignal_, timeout, [this] { return !connected_; });
}

// Reads 0 once Disconnect has taken the transport, so a caller that wants the final count must
// read it before disconnecting.
uint64_t NetworkServerClient::GetBytesReceived() {
    std::lock_guard<std::mutex> lock(sendLock_);
    return transport_ ? transport_->BytesReceived() : 0;
}

size_t NetworkServerClient::GetBytesQueued() {
    std::lock_guard<std::mutex> lock(sendLock_);
    return transport_ ? transport_->BytesQueued() : 0;
}

void NetworkServerClient::Disconnect() {
    std::shared_ptr<NetServerTcpClient> transport;
    {
        // Taken out under the send lock, closed outside it: the service thread may need the lock
        // (a Hello re-keys the sender) before it gets to the close.
        std::lock_guard<std::mutex> lock(sendLock_);
        // From here on sends and Connect fail, because both find the pointer empty. A second call
        // finds nothing to close and only cancels the pong wait again.
        transport.swap(transport_);
    }
    if (transport) {
        transport->DisconnectFromRemote();
    }
    {
        // A wait for a pong ends here, not when the service thread gets to the disconnection.
        std::lock_guard<std::mutex> lock(pingLock_);
        pongWaitCancelled_ = true;
        pongSignal_.notify_all();
    }
}

void NetworkServerClient::Reconnect() {
    std::shared_ptr<NetServerTcpClient> transport;
    {
        std::lock_guard<std::mutex> lock(sendLock_);
        transport = transport_;
    }
    if (transport) {
        transport->DisconnectFromRemote();
        transport->ConnectToRemote(false, std::chrono::seconds(6));
    }
}

// The commands all leave through here. The send lock is held from framing to queueing: it guards
// the shared staging buffer, keeps frames in the order they were built, and stops Hello from
// changing key and mask halfway through a frame. False means no transport, a payload above
// kMaxPayload, a frame that could not be built, or a transport that refused it.
bool NetworkServerClient::WriteData(NetworkServerCommand type, const uint8_t* data, uint64_t length) {
    std::lock_guard<std::mutex> lock(sendLock_);
    if (!transport_ || length > kMaxPayload) {
        return false;
    }
    const size_t size = NetworkServerMessage::WriteFrame(
        static_cast<uint8_t>(type), data, length, staging_.data(),
        NetworkServerMessage::kHeaderSize + kMaxPayload, sendKey_, sendMask_);
    return size > 0 && transport_->Write(staging_.data(), size);
}

template <typename M>
bool NetworkServerClient::Send(M& message) {
    // make builds the payload inside the message and get returns it, so the message must live
    // until WriteData has framed the bytes. A message that cannot be built is not sent. True means
    // queued for sending, not received by the server.
    if (!message.make()) {
        return false;
    }
    const std::vector<uint8_t>& payload = message.get();
    return WriteData(M::kType, payload.data(), payload.size());
}

// Takes the message by value so that callers can pass a temporary, which Send could not bind to
// its non-const reference. The flag is only an early way out: if the connection drops right after
// the test, the transport still refuses the bytes.
template <typename M>
bool NetworkServerClient::SendConnected(M message) {
    if (!connected_) {
        return false;
    }
    return Send(message);
}

// Session and device commands.

bool NetworkServerClient::SendLogin(const std::string& user, const std::string& hash) {
    // The hash goes out as the caller gives it; nothing is computed here. The answer arrives later
    // through HandleLoginResponseMessage, so call WaitLoginResponse and then look at
    // loginAccepted.
    NetworkServerLoginCommand login;
    login.userName = user;
    login.hash = hash;
    return Send(login);
}

uint64_t NetworkServerClient::NextPingStamp() {
    std::lock_guard<std::mutex> lock(pingLock_);
    // Stamps always rise, even when two pings fall in one millisecond or the clock is set back, so
    // a pong matches one ping only. After stamp 1000, a clock still at 1000 gives 1001, and a
    // clock set back to 900 then gives 1002.
    lastPingStamp_ = std::max(NowMs(), lastPingStamp_ + 1);
    return lastPingStamp_;
}

bool NetworkServerClient::SendServerPing() {
    return SendConnected(NetworkServerPingCommand(NextPingStamp()));
}

// Sends a ping with a stamp of its own and waits for the pong that carries it back. caughtUpLock_
// lets one caller in at a time, because there is room for a single awaited stamp; a second caller
// first waits for the lock, and its time-out starts only after that. On the service thread this
// would block the handling of the very pong it waits for.
bool NetworkServerClient::WaitServerCaughtUp(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> serial(caughtUpLock_);
    const uint64_t stamp = NextPingStamp();
    {
        std::lock_guard<std::mutex> lock(pingLock_);
        // Noted before the ping is sent: a fast server could otherwise answer before the stamp is
        // known, and that pong would be passed over.
        awaitedPongStamp_ = stamp;
        awaitedPongArrived_ = false;
        pongWaitCancelled_ = false;
    }
    if (!SendConnected(NetworkServerPingCommand(stamp))) {
        return false;
    }
    std::unique_lock<std::mutex> lock(pingLock_);
    // A Disconnect or a lost connection also ends the wait, so a caller does not sit out the whole
    // time-out. In those cases awaitedPongArrived_ is still false, and so is the result.
    const bool arrived = pongSignal_.wait_for(
        lock, timeout, [this] { return awaitedPongArrived_ || pongWaitCancelled_ || !connected_; });
    // Zero means that nobody waits, so a pong that comes late no longer counts.
    awaitedPongStamp_ = 0;
    return arrived && awaitedPongArrived_;
}

// Asks the server to sign fresh random bytes. The answer goes to HandleAuthMessage; wait with
// WaitAuthResponse and then read serverVerified. A new request replaces the stored challenge, so
// an answer to an earlier one is checked against the new bytes and does not match.
bool NetworkServerClient::SendAuthRequest() {
    if (!connected_) {
        return false;
    }
    NetworkServerAuthMessage auth;
    auth.time = NowMs();
    auth.challenge.resize(kChallengeSize);
    NetworkServerRandom::Fill(auth.challenge.data(), auth.challenge.size());
    {
        // Stored before sending, because the service thread may get the answer before Send
        // returns, and it checks the signature against this copy.
        std::lock_guard<std::mutex> lock(challengeLock_);
        challenge_ = auth.challenge;
    }
    {
        std::lock_guard<std::mutex> lock(authLock_);
        authResponseReceived_ = false;
    }
    return Send(auth);
}

// The device setters that follow fail at once without a connection, and true means no more than
// queued. What the server made of a setting comes back in an Update message, not in the return
// value.
bool NetworkServerClient::SetCenterFrequency(uint64_t frequency) {
    return SendConnected(NetworkServerCenterFrequencyCommand(frequency));
}
bool NetworkServerClient::SetSampleRate(uint32_t rate) {
    return SendConnected(NetworkServerSampleRateCommand(rate));
}
bool NetworkServerClient::SetAgcEnable(bool enable) {
    return SendConnected(NetworkServerAgcEnableCommand(enable));
}
bool NetworkServerClient::SetGainReduction(uint32_t gainReduction) {
    // Only the low eight bits are sent, here and for the LNA state and the antenna. A larger value
    // wraps without an error: 300 is 0x12C and goes out as 0x2C, which is 44.
    return SendConnected(NetworkServerGainReductionCommand(gainReduction & 0xFFu));
}
bool NetworkServerClient::SetLnaState(uint32_t state) {
    return SendConnected(NetworkServerLnaStateCommand(state & 0xFFu));
}
bool NetworkServerClient::SetDabNotch(bool enable) {
    return SendConnected(NetworkServerDabNotchCommand(enable));
}
bool NetworkServerClient::SetRfNotch(bool enable) {
    return SendConnected(NetworkServerRfNotchCommand(enable));
}
bool NetworkServerClient::SetAntenna(uint32_t antenna) {
    return SendConnected(NetworkServerAntennaCommand(antenna & 0xFFu));
}
bool NetworkServerClient::SetStreamEnabled(bool enable) {
    return SendConnected(NetworkServerStreamEnabledCommand(enable));
}
bool NetworkServerClient::SetHdrEnable(bool enable) {
    return SendConnected(NetworkServerHdrEnableCommand(enable));
}
bool NetworkServerClient::SetBiasT(bool enable) {
    return SendConnected(NetworkServerBiasTEnableCommand(enable));
}
bool NetworkServerClient::SetRefClockOutput(bool enable) {
    return SendConnected(NetworkServerSetRefClkCommand(enable));
}
bool NetworkServerClient::SetSetPoint(int32_t setPoint) {
    return SendConnected(NetworkServerSetPointCommand(setPoint));
}
bool NetworkServerClient::SetIfAgcAttack(uint32_t ms) {
    return SendConnected(NetworkServerIfAgcAttackCommand(ms));
}
bool NetworkServerClient::SetIfAgcDecay(uint32_t ms) {
    return SendConnected(NetworkServerIfAgcDecayCommand(ms));
}
bool NetworkServerClient::SetIfAgcDecayDelay(uint32_t ms) {
    return SendConnected(NetworkServerIfAgcDecayDelayCommand(ms));
}
bool NetworkServerClient::SetIfAgcDecayThreshold(uint32_t db) {
    return SendConnected(NetworkServerIfAgcDecayThresholdCommand(db));
}
bool NetworkServerClient::RequestUpdates() {
    return SendConnected(NetworkServerRequestUpdatesCommand(0));
}

// Receiver and display commands: not tied to the connected flag; the transport refuses them
// while there is no connection.

bool NetworkServerClient::AddReceiver(uint32_t id) {
    // The command is a named local because Send takes a non-const reference and builds the payload
    // inside it. The receiver commands below follow the same pattern.
    NetworkServerAddReceiverCommand command(id);
    return Send(command);
}
bool NetworkServerClient::RemoveReceiver(uint32_t id) {
    NetworkServerRemoveReceiverCommand command(id);
    return Send(command);
}
bool NetworkServerClient::StartReceiver(uint32_t id) {
    // Start and stop are one command with a different flag, so a change to its layout affects both
    // methods.
    NetworkServerSetReceiverStateCommand command(id, true);
    return Send(command);
}
bool NetworkServerClient::StopReceiver(uint32_t id) {
    NetworkServerSetReceiverStateCommand command(id, false);
    return Send(command);
}
bool NetworkServerClient::SetReceiverMainDisplayWidth(uint32_t id, uint32_t width) {
    NetworkServerSetMainDisplayWidthCommand command(id, width);
    return Send(command);
}
bool NetworkServerClient::SetReceiverTunedOffset(uint32_t id, int64_t offset) {
    NetworkServerSetReceiverOffsetCommand command(id, offset);
    return Send(command);
}
bool NetworkServerClient::SetReceiverBandwidth(uint32_t id, uint32_t bandwidth) {
    NetworkServerSetReceiverBandwidthCommand command(id, bandwidth);
    return Send(command);
}
bool NetworkServerClient::SetReceiverDemodulator(uint32_t id, uint32_t demodulator) {
    NetworkServerSetReceiverDemodulatorCommand command(id, demodulator);
    return Send(command);
}
bool NetworkServerClient::SetReceiverDisplayOffset(uint32_t id, int64_t offset) {
    NetworkServerSetReceiverDisplayOffsetCommand command(id, offset);
    return Send(command);
}
bool NetworkServerClient::SetReceiverDisplayZoom(uint32_t id, int64_t offset, uint32_t zoomLevel) {
    NetworkServerSetReceiverDisplayZoomCommand command;
    command.receiverId = id;
    command.zoomLevel = zoomLevel;
    command.offset = offset;
    return Send(command);
}
bool NetworkServerClient::SetReceiverDisplayTopLevel(uint32_t id, int32_t level) {
    NetworkServerSetReceiverDisplayTopLevelCommand command(id, level);
    return Send(command);
}
bool NetworkServerClient::SetReceiverDisplayBottomLevel(uint32_t id, int32_t level) {
    NetworkServerSetReceiverDisplayBottomLevelCommand command(id, level);
    return Send(command);
}
bool NetworkServerClient::SetReceiverAudioGainPercent(uint32_t id, uint32_t percent) {
    NetworkServerSetReceiverAudioGainCommand command(id, percent);
    return Send(command);
}
bool NetworkServerClient::SetRemoteDisplayFftRate(uint32_t rate) {
    NetworkServerSetReceiverFftRateCommand command(rate);
    return Send(command);
}
bool NetworkServerClient::SetRemoteDisplayFftSize(uint32_t size) {
    NetworkServerSetReceiverFftSizeCommand command(size);
    return Send(command);
}
bool NetworkServerClient::SetReceiverPowerMeasurementMode(uint32_t id, uint32_t mode) {
    NetworkServerSetReceiverPowerMeasurementModeCommand command(id, mode);
    return Send(command);
}
bool NetworkServerClient::SetReceiverDisplayPrescaleEnable(uint32_t id, int64_t offset, double value) {
    NetworkServerSetReceiverDisplayPrescaleCommand command;
    command.receiverId = id;
    command.offset = offset;
    command.value = value;
    command.enabled = true;
    return Send(command);
}
bool NetworkServerClient::SetReceiverDisplayPrescaleDisable(uint32_t id) {
    // Only the receiver id is set; the offset, the value and the enabled flag go out with the
    // defaults of the command. The disable therefore rests on enabled being false by default.
    NetworkServerSetReceiverDisplayPrescaleCommand command;
    command.receiverId = id;
    return Send(command);
}
bool NetworkServerClient::AddRawReceiver(uint32_t id) {
    NetworkServerAddRawReceiverCommand command(id);
    return Send(command);
}
bool NetworkServerClient::SetReceiverDecimation(uint32_t id, uint32_t factor) {
    NetworkServerSetReceiverDecimationCommand command(id, factor);
    return Send(command);
}
bool NetworkServerClient::SetReceiverResamplerRate(uint32_t id, uint32_t rate) {
    NetworkServerSetReceiverResamplerRateCommand command(id, rate);
    return Send(command);
}
bool NetworkServerClient::ReceiverResetRds(uint32_t id) {
    NetworkServerReceiverResetRdsCommand command(id);
    return Send(command);
}

// One command type carries all audio settings: the selector says which one is meant, and fill
// writes the field that belongs to it. Selector and field are paired by hand in each setter, so a
// mismatch would compile and send a default value for the chosen setting.
template <typename Fill>
bool NetworkServerClient::SendAudioProperty(uint32_t id, uint32_t selector, Fill fill) {
    NetworkServerSetReceiverAudioPropertyCommand command;
    command.receiverId = id;
    command.selector = selector;
    fill(command);
    return Send(command);
}

// The counterpart of SendAudioProperty for the AGC command, which also carries the squelch
// settings. Fields that fill does not write keep their defaults; the selector tells which one is
// meant.
template <typename Fill>
bool NetworkServerClient::SendAgcProperty(uint32_t id, uint32_t selector, Fill fill) {
    NetworkServerSetReceiverAgcPropertyCommand command;
    command.receiverId = id;
    command.selector = selector;
    fill(command);
    return Send(command);
}

using AudioProperty = NetworkServerSetReceiverAudioPropertyCommand;
using AgcProperty = NetworkServerSetReceiverAgcPropertyCommand;

bool NetworkServerClient::SetReceiverAudioFilterEnable(uint32_t id, bool enable) {
    return SendAudioProperty(id, AudioProperty::FilterEnable,
                             [&](AudioProperty& c) { c.filterEnabled = enable; });
}
bool NetworkServerClient::SetReceiverAudioLimitersEnable(uint32_t id, bool enable) {
    return SendAudioProperty(id, AudioProperty::LimitersEnable,
                             [&](AudioProperty& c) { c.limitersEnabled = enable; });
}
bool NetworkServerClient::SetReceiverAudioAmLowCut(uint32_t id, uint32_t hz) {
    return SendAudioProperty(id, AudioProperty::AmLowCut, [&](AudioProperty& c) { c.amLowCut = hz; });
}
bool NetworkServerClient::SetReceiverAudioSsbLowCut(uint32_t id, uint32_t hz) {
    return SendAudioProperty(id, AudioProperty::SsbLowCut, [&](AudioProperty& c) { c.ssbLowCut = hz; });
}
bool NetworkServerClient::SetReceiverAudioNfmLowCut(uint32_t id, uint32_t hz) {
    return SendAudioProperty(id, AudioProperty::NfmLowCut, [&](AudioProperty& c) { c.nfmLowCut = hz; });
}
bool NetworkServerClient::SetReceiverAudioWfmStereoEnable(uint32_t id, bool enable) {
    return SendAudioProperty(id, AudioProperty::WfmStereoEnable,
                             [&](AudioProperty& c) { c.wfmStereoEnabled = enable; });
}
bool NetworkServerClient::SetReceiverAudioWfmDeemphasisIndex(uint32_t id, uint32_t index) {
    return SendAudioProperty(id, AudioProperty::WfmDeemphasis,
                             [&](AudioProperty& c) { c.wfmDeemphasisIndex = index; });
}
bool NetworkServerClient::SetReceiverAudioWfmLowCut(uint32_t id, uint32_t hz) {
    return SendAudioProperty(id, AudioProperty::WfmLowCut, [&](AudioProperty& c) { c.wfmLowCut = hz; });
}
bool NetworkServerClient::SetReceiverAudioWfmHighCut(uint32_t id, uint32_t hz) {
    return SendAudioProperty(id, AudioProperty::WfmHighCut, [&](AudioProperty& c) { c.wfmHighCut = hz; });
}
bool NetworkServerClient::SetReceiverRdsDecoderEnable(uint32_t id, bool enable) {
    return SendAudioProperty(id, AudioProperty::RdsDecoderEnable,
                             [&](AudioProperty& c) { c.rdsDecoderEnabled = enable; });
}
bool NetworkServerClient::SetReceiverCwShiftFrequencyOffset(uint32_t id, int32_t hz) {
    return SendAudioProperty(id, AudioProperty::CwShiftOffset,
                             [&](AudioProperty& c) { c.cwShiftOffset = hz; });
}

bool NetworkServerClient::SetReceiverAgcEnable(uint32_t id, bool enable) {
    return SendAgcProperty(id, AgcProperty::AgcEnable, [&](AgcProperty& c) { c.agcEnabled = enable; });
}
bool NetworkServerClient::SetReceiverAgcThreshold(uint32_t id, uint32_t threshold) {
    return SendAgcProperty(id, AgcProperty::AgcThreshold,
                           [&](AgcProperty& c) { c.agcThreshold = threshold; });
}
bool NetworkServerClient::SetReceiverSquelchEnable(uint32_t id, bool enable) {
    return SendAgcProperty(id, AgcProperty::SquelchEnable,
                           [&](AgcProperty& c) { c.squelchEnabled = enable; });
}
bool NetworkServerClient::SetReceiverSquelchThreshold(uint32_t id, int32_t threshold) {
    // The threshold is signed here, unlike the one for the AGC, so negative levels can be passed.
    return SendAgcProperty(id, AgcProperty::SquelchThreshold,
                           [&](AgcProperty& c) { c.squelchThreshold = threshold; });
}
bool NetworkServerClient::SetReceiverAgcAttack(uint32_t id, float attack) {
    return SendAgcProperty(id, AgcProperty::AgcAttack, [&](AgcProperty& c) { c.attackTime = attack; });
}
bool NetworkServerClient::SetReceiverAgcRelease(uint32_t id, float release) {
    return SendAgcProperty(id, AgcProperty::AgcRelease, [&](AgcProperty& c) { c.releaseTime = release; });
}
bool NetworkServerClient::SetReceiverAgcHold(uint32_t id, float hold) {
    return SendAgcProperty(id, AgcProperty::AgcHold, [&](AgcProperty& c) { c.holdTime = hold; });
}

// Callback slots.

#define VELTRIX_CALLBACK_SETTER(Setter, Type, slot)                \
    void NetworkServerClient::Setter(Type callback) {              \
        std::lock_guard<std::recursive_mutex> lock(callbackLock_); \
        slot = std::move(callback);                                \
    }

// Each setter swaps its slot under callbackLock_. The mutex is recursive, so a callback that runs
// with the lock held can set another slot without blocking itself. Slots are tested before they
// are called, so an empty callback switches its event off.
VELTRIX_CALLBACK_SETTER(SetSamplesCallback, SamplesCallback, samplesCallback_)
VELTRIX_CALLBACK_SETTER(SetConnectedCallback, ConnectedCallback, connectedCallback_)
VELTRIX_CALLBACK_SETTER(SetUpdateCallback, UpdateCallback, updateCallback_)
VELTRIX_CALLBACK_SETTER(SetPongCallback, PongCallback, pongCallback_)
VELTRIX_CALLBACK_SETTER(SetDisconnectedCallback, DisconnectedCallback, disconnectedCallback_)
VELTRIX_CALLBACK_SETTER(SetDisplayFftCallback, DisplayFftCallback, displayFftCallback_)
VELTRIX_CALLBACK_SETTER(SetGainUpdateCallback, GainUpdateCallback, gainUpdateCallback_)
VELTRIX_CALLBACK_SETTER(SetOverloadUpdateCallback, OverloadUpdateCallback, overloadUpdateCallback_)
VELTRIX_CALLBACK_SETTER(SetHdrEnableCallback, HdrEnableCallback, hdrEnableCallback_)
VELTRIX_CALLBACK_SETTER(SetGainCallback, GainCallback, gainCallback_)
VELTRIX_CALLBACK_SETTER(SetRemoteAudioCallback, RemoteDataCallback, remoteAudioCallback_)
VELTRIX_CALLBACK_SETTER(SetRemoteRawAudioCallback, RemoteRawAudioCallback, remoteRawAudioCallback_)
VELTRIX_CALLBACK_SETTER(SetRemoteChannelIqCallback, RemoteChannelIqCallback, remoteChannelIqCallback_)
VELTRIX_CALLBACK_SETTER(SetRemoteCompressedChannelIqCallback, RemoteDataCallback,
                        remoteCompressedChannelIqCallback_)
VELTRIX_CALLBACK_SETTER(SetRemoteMainDisplayCallback, RemoteDataCallback, remoteMainDisplayCallback_)
VELTRIX_CALLBACK_SETTER(SetRemotePowerMeasurementCallback, RemotePowerMeasurementCallback,
                        remotePowerMeasurementCallback_)
VELTRIX_CALLBACK_SETTER(SetRemoteNoiseFloorUpdateCallback, RemoteNoiseFloorUpdateCallback,
                        remoteNoiseFloorUpdateCallback_)
VELTRIX_CALLBACK_SETTER(SetRemoteWfmStereoUpdateCallback, RemoteWfmStereoUpdateCallback,
                        remoteWfmStereoUpdateCallback_)
VELTRIX_CALLBACK_SETTER(SetRemoteRdsUpdateCallback, RemoteRdsUpdateCallback, remoteRdsUpdateCallback_)
VELTRIX_CALLBACK_SETTER(SetRemoteInformationUpdateCallback, RemoteInformationUpdateCallback,
                        remoteInformationUpdateCallback_)

#undef VELTRIX_CALLBACK_SETTER

// Transport events (service thread).

void NetworkServerClient::ClientConnected() {
    // Only the flag changes here. The owner's connected callback waits for Hello, because it is
    // given the device state that arrives with that message.
    std::lock_guard<std::recursive_mutex> lock(callbackLock_);
    connected_ = true;
}

// Runs on the service thread when a standing connection closes, from either side. The waiters are
// released first and the owner's callback comes last, so a slow callback does not hold up a thread
// in one of the Wait methods.
void NetworkServerClient::ClientDisconnected() {
    std::lock_guard<std::recursive_mutex> lock(callbackLock_);
    {
        // The flag changes under the mutex WaitDisconnected uses. Without it the change could fall
        // between that method's test and its sleep, and the signal would be lost.
        std::lock_guard<std::mutex> disconnectLock(disconnectLock_);
        connected_ = false;
    }
    disconnectSignal_.notify_all();
    {
        std::lock_guard<std::mutex> helloLock(helloLock_);
        // True only when no Hello came on this connection; WaitHello uses it to give up early. A
        // normal end after Hello leaves it false.
        closedBeforeHello_ = !helloReceived_;
    }
    helloSignal_.notify_all();
    {
        // A wait for a pong ends with the connection.
        std::lock_guard<std::mutex> pingLock(pingLock_);
        // The pong wait tests connected_ under pingLock_, but the flag was changed under another
        // mutex. Taking pingLock_ for the signal makes sure the waiter has either seen the change
        // or is already asleep and gets woken.
        pongSignal_.notify_all();
    }
    if (disconnectedCallback_) {
        disconnectedCallback_();
    }
}

void NetworkServerClient::ClientDataReceived(const uint8_t* data, size_t size) {
    // The deframer keeps a partial frame between calls, so the pieces may be cut anywhere. On
    // false the connection is given up; this runs on the service thread, so the close happens at
    // once and the transport's read loop does not start again.
    if (!deframer_.processBuffer(data, size)) {
        // The stream can no longer be followed.
        Disconnect();
    }
}

// Receive path (service thread).

void NetworkServerClient::DeframerCallback(unsigned type, unsigned length, const uint8_t* payload) {
    using namespace NetworkServerPayload;
    // Called once for each complete frame. Types whose fields are read here directly check their
    // own minimum length first, and a shorter payload is dropped without a message or a
    // disconnect. The message classes do their check in parse.
    switch (static_cast<C>(type)) {
        case C::AuthResponse:
            return HandleAuthMessage(payload, length);
        case C::ServerKey:
            return HandleServerKeyMessage(payload, length);
        case C::Hello:
            return HandleHelloMessage(payload, length);
        case C::Update:
            return HandleUpdateMessage(payload, length);
        case C::RawIq16: {
            std::lock_guard<std::recursive_mutex> lock(callbackLock_);
            const uint32_t count = ConvertSamples(payload, length);
            if (samplesCallback_) {
                // The pointer leads into conversion_, which the next IQ frame overwrites, so the
                // callback must copy what it wants to keep.
                samplesCallback_(conversion_.data(), count);
            }
            return;
        }
        case C::RawAudio: {
            if (length < 4) {
                return;
            }
            std::lock_guard<std::recursive_mutex> lock(callbackLock_);
            if (remoteRawAudioCallback_) {
                // The samples are passed in place, without a copy, and are valid only during the
                // call. The count leaves out the four leading bytes: a payload of 12 bytes holds
                // (12 - 4) / 2 = 4 samples, and an odd last byte is not counted.
                remoteRawAudioCallback_(GetU32(payload), reinterpret_cast<const int16_t*>(payload + 4),
                                        (length - 4) / 2);
            }
            return;
        }
        case C::Pong:
            return HandlePongMessage(payload, length);
        case C::GainUpdate:
            if (length >= 8 && gainUpdateCallback_) {
                gainUpdateCallback_(GetThousandths(payload));
            }
            return;
        case C::OverloadStatus:
            if (length >= 4 && overloadUpdateCallback_) {
                overloadUpdateCallback_(GetU32(payload) != 0);
            }
            return;
        case C::HdrEnableUpdate:
            if (length >= 4 && hdrEnableCallback_) {
                hdrEnableCallback_(GetU32(payload) != 0);
            }
            return;
        case C::CompressedAudio:
        case C::CompressedMainDisplay:
        case C::CompressedChannelIq: {
            // The three compressed types share one layout, a 32-bit number followed by data. The
            // data is passed on still compressed, for the owner to decode. A payload of exactly
            // four bytes is accepted and gives the callback a length of 0.
            if (length < 4) {
                return;
            }
            std::lock_guard<std::recursive_mutex> lock(callbackLock_);
            const RemoteDataCallback& callback = type == static_cast<unsigned>(C::CompressedAudio)
                                                     ? remoteAudioCallback_
                                                 : type == static_cast<unsigned>(C::CompressedMainDisplay)
                                                     ? remoteMainDisplayCallback_
                                                     : remoteCompressedChannelIqCallback_;
            if (callback) {
                callback(GetU32(payload), payload + 4, length - 4);
            }
            return;
        }
        case C::PowerMeasurement: {
            NetworkServerPowerMeasurementMessage message(payload, length);
            if (message.parse() && remotePowerMeasurementCallback_) {
                remotePowerMeasurementCallback_(message.receiverId, message.values[0], message.values[1],
                                                message.values[2]);
            }
            return;
        }
        case C::WfmStereoStatus:
            if (length >= 8 && remoteWfmStereoUpdateCallback_) {
                remoteWfmStereoUpdateCallback_(GetU32(payload), GetU32(payload + 4) != 0);
            }
            return;
        case C::Gain:
            // Two values are taken from bytes 4 to 11; the first four bytes are required but not
            // passed on.
            if (length >= 12 && gainCallback_) {
                gainCallback_(GetQ24_8(payload + 4), GetU32(payload + 8));
            }
            return;
        case C::ChannelIq: {
            if (length < 4) {
                return;
            }
            std::lock_guard<std::recursive_mutex> lock(callbackLock_);
            // The layout is that of RawIq16 behind a 32-bit number, so a payload of 12 bytes gives
            // (12 - 4) / 4 = 2 samples. Both types share conversion_.
            const uint32_t count = ConvertSamples(payload + 4, length - 4);
            if (remoteChannelIqCallback_) {
                remoteChannelIqCallback_(GetU32(payload), conversion_.data(), count);
            }
            return;
        }
        case C::NoiseFloorUpdate: {
            NetworkServerNoiseFloorUpdateMessage message(payload, length);
            if (message.parse() && remoteNoiseFloorUpdateCallback_) {
                remoteNoiseFloorUpdateCallback_(message.receiverId, message.noiseFloor, message.companion);
            }
            return;
        }
        case C::RdsUpdate:
            return HandleRdsUpdateMessage(payload, length);
        case C::LoginResponse:
            return HandleLoginResponseMessage(payload, length);
        case C::GoodBye:
            return HandleGoodbyeMessage(payload, length);
        case C::Information: {
            NetworkServerInformationMessage message(payload, length);
            if (!message.parse()) {
                return;
            }
            std::lock_guard<std::recursive_mutex> lock(callbackLock_);
            if (remoteInformationUpdateCallback_) {
                // The struct is filled by position, so the order here must follow the order of its
                // members.
                remoteInformationUpdateCallback_({message.connectedClients, message.queuePosition,
                                                  message.secondField, message.thirdField});
            }
            return;
        }
        default:
            // 204 (8-bit IQ), 220 (uncompressed display) and unknown types are not for this client.
            return;
    }
}

uint32_t NetworkServerClient::ConvertSamples(const uint8_t* data, size_t bytes) {
    const uint32_t count = static_cast<uint32_t>(bytes / 4);
    if (conversion_.size() < count) {
        conversion_.resize(count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + 4 * i;
        // The bytes are joined as unsigned and then read as signed. The bytes 00 80 give -32768,
        // which scales to about -1.000015, and FF 7F give 32767, about 0.999985, so a result can
        // lie just below -1.
        const auto re = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
        const auto im = static_cast<int16_t>(static_cast<uint16_t>(p[2] | p[3] << 8));
        conversion_[i] = {static_cast<float>(re) * kSampleScale, static_cast<float>(im) * kSampleScale};
    }
    return count;
}

// Takes over the session keys, gives the owner the device state and releases WaitHello, in that
// order. A rate that is not positive or is above the limit, or an FFT size of 0, drops the whole
// message: the old keys stay and WaitHello goes on waiting. A later Hello changes the keys and
// calls the callback again.
void NetworkServerClient::HandleHelloMessage(const uint8_t* payload, unsigned length) {
    NetworkServerHelloMessage message(payload, length);
    if (!message.parse() || message.sampleRate <= 0.0 || message.sampleRate > kMaxHelloSampleRate ||
        message.displayFftSize == 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sendLock_);
        // Key and mask change together under the lock WriteData holds, so a frame is built wholly
        // with the old pair or wholly with the new one.
        sendKey_ = message.sessionKey;
        sendMask_ = message.sessionMask;
    }
    // Applies from the next frame on, even one already in the current read.
    deframer_.setCipherKey(message.sessionKey);
    deframer_.setHeaderMask(message.sessionMask);

    using H = NetworkServerHelloMessage;
    const uint32_t state = message.stateFlags;
    const uint32_t caps = message.capabilities;
    const uint32_t perms = message.permissions;
    NetworkServerHello_t hello;
    hello.sampleRate = message.sampleRate;
    hello.centerFrequency = message.centerFrequency;
    hello.exclusiveControl = (state & H::ExclusiveControl) != 0;
    hello.rfNotch = (state & H::RfNotchOn) != 0;
    hello.dabNotch = (state & H::DabNotchOn) != 0;
    hello.hdrMode = (state & H::HdrOn) != 0;
    hello.biasT = (state & H::BiasTOn) != 0;
    hello.refClockOutput = (state & H::RefClkOutputOn) != 0;
    hello.antenna = message.antenna;
    hello.agcEnable = message.agcEnabled;
    hello.lnaState = message.lnaState;
    hello.gainReduction = message.gainReduction;
    hello.displayFftRate = message.displayFftRate;
    hello.displayFftSize = message.displayFftSize;
    hello.setPoint = message.setPoint;
    hello.ifAgcAttack = message.ifAgcAttack;
    hello.ifAgcDecay = message.ifAgcDecay;
    hello.ifAgcDecayDelay = message.ifAgcDecayDelay;
    hello.ifAgcDecayThreshold = message.ifAgcDecayThreshold;
    hello.hasBiasT = (caps & H::HasBiasT) != 0;
    hello.hasRefClockOutput = (caps & H::HasRefClkOutput) != 0;
    hello.hasDabNotch = (caps & H::HasDabNotch) != 0;
    hello.hasRfNotch = (caps & H::HasRfNotch) != 0;
    hello.supportsHdr = (caps & H::SupportsHdr) != 0;
    // The top byte of the capability word is the model number and the lower bits are flags:
    // 0x05000003 gives model 5.
    hello.hardwareModel = static_cast<uint8_t>(caps >> 24);
    hello.wfmAllowed = (perms & H::WfmAllowed) != 0;
    hello.wfmStereoAllowed = (perms & H::WfmStereoAllowed) != 0;
    hello.rdsAllowed = (perms & H::RdsAllowed) != 0;
    hello.fullIqAllowed = (perms & H::FullIqAllowed) != 0;
    hello.channelIqAllowed = (perms & H::ChannelIqAllowed) != 0;
    hello.audioAllowed = (perms & H::AudioAllowed) != 0;
    hello.sessionLimitMinutes = message.sessionLimitMinutes;
    hello.idleLimitMinutes = message.idleLimitMinutes;
    hello.virtualReceiversAllowed = (perms & H::VirtualReceiversAllowed) != 0;
    hello.reserved = message.reserved104;
    hello.loginRequired = (perms & H::LoginRequired) != 0;
    hello.nonce = message.nonce;

    std::lock_guard<std::recursive_mutex> lock(callbackLock_);
    // The callback runs before the Hello flag is raised, so when WaitHello returns true the owner
    // has already been given the device state.
    if (connectedCallback_) {
        connectedCallback_(hello);
    }
    bool first = false;
    {
        std::lock_guard<std::mutex> helloLock(helloLock_);
        // Only the first Hello of a connection wakes the waiter. Connect clears the flag again for
        // the next one.
        first = !helloReceived_;
        helloReceived_ = true;
    }
    if (first) {
        helloSignal_.notify_one();
    }
}

// The state word has the same bits as in Hello, which is why the Hello constants are used here. A
// new state bit has to be added in both handlers. Capabilities, permissions and limits are not
// part of an update, so the owner must keep those from Hello.
void NetworkServerClient::HandleUpdateMessage(const uint8_t* payload, unsigned length) {
    NetworkServerUpdateMessage message(payload, length);
    if (!message.parse()) {
        return;
    }
    using H = NetworkServerHelloMessage;
    const uint32_t state = message.stateFlags;
    NetworkServerUpdate_t update;
    update.sampleRate = message.sampleRate;
    update.centerFrequency = message.centerFrequency;
    update.exclusiveControl = (state & H::ExclusiveControl) != 0;
    update.rfNotch = (state & H::RfNotchOn) != 0;
    update.dabNotch = (state & H::DabNotchOn) != 0;
    update.refClockOutput = (state & H::RefClkOutputOn) != 0;
    update.hdrMode = (state & H::HdrOn) != 0;
    update.biasT = (state & H::BiasTOn) != 0;
    update.antenna = message.antenna;
    update.agcEnable = message.agcEnabled;
    update.lnaState = message.lnaState;
    update.gainReduction = message.gainReduction;
    update.displayFftRate = message.displayFftRate;
    update.displayFftSize = message.displayFftSize;
    update.setPoint = message.setPoint;
    update.ifAgcAttack = message.ifAgcAttack;
    update.ifAgcDecay = message.ifAgcDecay;
    update.ifAgcDecayDelay = message.ifAgcDecayDelay;
    update.ifAgcDecayThreshold = message.ifAgcDecayThreshold;
    std::lock_guard<std::recursive_mutex> lock(callbackLock_);
    if (updateCallback_) {
        updateCallback_(update);
    }
}

void NetworkServerClient::HandleRdsUpdateMessage(const uint8_t* payload, unsigned length) {
    NetworkServerRdsUpdateMessage message(payload, length);
    if (!message.parse() || !remoteRdsUpdateCallback_) {
        return;
    }
    // Filled by position, so the order must match the members of the struct. The receiver id is
    // passed beside the update, not inside it.
    const NetworkServerRdsUpdate_t update{message.updateType, message.piCode,  message.programService,
                                          message.radioText,  message.isAText, message.programType};
    remoteRdsUpdateCallback_(message.receiverId, update);
}

// Any value other than zero means accepted. A payload of fewer than four bytes is ignored and
// leaves WaitLoginResponse waiting for a proper answer.
void NetworkServerClient::HandleLoginResponseMessage(const uint8_t* payload, unsigned length) {
    if (length < 4) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(loginLock_);
        // Only the first answer of a connection counts.
        if (loginResponseReceived_) {
            return;
        }
        // Flag and verdict change under one lock, so a thread that sees the answer also sees the
        // right verdict. Connect clears both, which lets the next connection have a first answer
        // of its own.
        loginResponseReceived_ = true;
        loginAccepted = NetworkServerPayload::GetU32(payload) != 0;
    }
    loginSignal_.notify_one();
}

// Only records the reason. The connection is not closed here; its end is reported separately
// through ClientDisconnected, where the owner can look the reason up.
void NetworkServerClient::HandleGoodbyeMessage(const uint8_t* payload, unsigned length) {
    NetworkServerGoodByeMessage message(payload, length);
    if (message.parse()) {
        goodbyeReason = message.value;
    }
}

void NetworkServerClient::HandlePongMessage(const uint8_t* payload, unsigned length) {
    NetworkServerPongMessage message(payload, length);
    if (!message.parse()) {
        return;
    }
    // The difference is signed because a stamp can be ahead of the clock, when NextPingStamp added
    // one or the clock was set back. With stamp 1001 and clock 1000 the unsigned result wraps
    // around and the cast makes it -1.
    const int64_t roundTrip = static_cast<int64_t>(NowMs() - message.value);
    {
        std::lock_guard<std::mutex> lock(pingLock_);
        // Only the stamp WaitServerCaughtUp is waiting for ends its wait; pongs of ordinary pings
        // still reach the callback below.
        if (awaitedPongStamp_ != 0 && message.value == awaitedPongStamp_) {
            awaitedPongArrived_ = true;
            pongSignal_.notify_all();
        }
    }
    if (pongCallback_) {
        pongCallback_(roundTrip);
    }
}

// Keeps the key the server offers without judging it. HandleAuthMessage needs it to name a
// fingerprint, so the key has to arrive before the signature. An empty or oversized payload leaves
// the earlier value in place.
void NetworkServerClient::HandleServerKeyMessage(const uint8_t* payload, unsigned length) {
    if (length == 0 || length > kMaxServerKeySize) {
        return;
    }
    std::lock_guard<std::mutex> lock(challengeLock_);
    presentedKey_.assign(reinterpret_cast<const char*>(payload), length);
}

// Checks the server's signature over the last challenge in two ways: against the client's own
// keys, which decides serverVerified, and against the key the server offered, which only yields a
// fingerprint to show. A server with an unknown key but a right signature therefore has a
// presented fingerprint and is still not verified.
void NetworkServerClient::HandleAuthMessage(const uint8_t* payload, unsigned length) {
    NetworkServerAuthResponse message(payload, length);
    if (!message.parse()) {
        return;
    }
    std::vector<uint8_t> challenge;
    std::string presented;
    {
        // Copies are taken so that the signature checks run without the lock and do not hold up
        // the fingerprint getters or a new request.
        std::lock_guard<std::mutex> lock(challengeLock_);
        challenge = challenge_;
        presented = presentedKey_;
    }
    std::string verifying;
    // Without a challenge nothing can have been signed for this client, so both results stay empty
    // and serverVerified becomes false. The waiter is woken all the same.
    if (!challenge.empty()) {
        verifying = NetworkServerClientKeys().TrustedKeyThatVerifies(challenge.data(), challenge.size(),
                                                                     message.signature);
    }
    // The key the server offered is named only when it made this very signature: a fingerprint
    // shown to the operator is then one the server holds the private half of.
    std::string fingerprint;
    if (!presented.empty() && !challenge.empty() &&
        NetworkServerClientVerify::Verify(presented, challenge.data(), challenge.size(), message.signature)) {
        fingerprint = NetworkServerClientKeys::Fingerprint(presented);
    }
    {
        // Both fingerprints are replaced on each answer, with empty text where a check failed, so
        // no value from an earlier answer remains.
        std::lock_guard<std::mutex> lock(challengeLock_);
        presentedFingerprint_ = fingerprint;
        verifyingFingerprint_ =
            verifying.empty() ? std::string{} : NetworkServerClientKeys::Fingerprint(verifying);
    }
    // Set before the flag below is raised, so a thread that returns from WaitAuthResponse reads
    // the outcome of this answer.
    serverVerified = !verifying.empty();
    {
        std::lock_guard<std::mutex> lock(authLock_);
        authResponseReceived_ = true;
    }
    authSignal_.notify_all();
}
