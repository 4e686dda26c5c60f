/*
 * Runs the server's side of one client connection: it sends a Hello with the radio's state and
 * fresh session keys, gates commands behind the login and answers the client's requests. Incoming
 * bytes go from MessageReceived through receiveQueue to the message thread, whose deframer hands
 * whole frames to DeframerCallback. Answers take the other way: WriteData builds a frame in a
 * buffer of sendQueue and notifies the host. The deframer starts on the fixed Hello key and
 * SendHello moves both directions to the session key. A refused login or a protocol error does not
 * end the connection here; it sets a flag that ShouldClose reports to the host.
 */
#include "server/Client.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>

#include "netserver-client/protocol/CoreRadioCryptoXTea.h"
#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "netserver-client/protocol/NetworkServerClientSign.h"
#include "netserver-client/protocol/NetworkServerHelloKeys.h"
#include "netserver-client/protocol/NetworkServerHelloMessage.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "netserver-client/protocol/NonceGenerator.h"
#include "server/ClientSessionLimits.h"
#include "server/CoreRadioServerReceiverManager.h"
#include "server/CoreRadioServerUserManager.h"
#include "server/LoginBackoff.h"

namespace {

// Writes the highest byte first, whatever the machine's own order: 0x01020304 becomes 01 02 03 04.
// The caller provides room for four bytes.
void PutBigEndian32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// Text from a fixed field: up to the first zero byte, at most the field's size.
std::string FieldText(const uint8_t* field, size_t size) {
    // strnlen stops at the field's end, so a name that fills all 16 bytes without a closing zero
    // is still read correctly, and one that starts with a zero byte gives an empty string.
    const auto* begin = reinterpret_cast<const char*>(field);
    return std::string(begin, strnlen(begin, size));
}

// A user name from the network goes into the log only as printable ASCII.
std::string Printable(const std::string& text) {
    // A control character such as a line break turns into '?', so a name cannot begin a log line
    // of its own: "ab", a newline and "cd" are logged as ab?cd. The loop variable is unsigned
    // because isprint is undefined for negative values, which bytes above 127 could give as plain
    // char.
    std::string out;
    for (unsigned char c : text) {
        out.push_back(std::isprint(c) != 0 ? static_cast<char>(c) : '?');
    }
    return out;
}

// The installation's signing key, read or made once and kept for the process.
const std::string& ServerPrivateKey() {
    // A local static is initialised once even when several sessions' threads get here together, so
    // they all sign with the same key.
    static const std::string key = NetworkServerClientKeys().RecoverPr();
    return key;
}

// Derived from the private key rather than stored apart, so the key sent to a client matches the
// one that signs.
const std::string& ServerPublicKey() {
    static const std::string key = NetworkServerClientKeys::PublicOf(ServerPrivateKey());
    return key;
}

// One vector shared by all sessions. WriteData recognises it by its address, so callers pass
// kHelloKey.data() itself and not a copy.
const std::vector<uint32_t> kHelloKey(kNetworkServerHelloKey.begin(), kNetworkServerHelloKey.end());

}  // namespace

// Sets up the queues, the deframer and the limits first, then starts the threads and greets the
// client last. The address is kept for log lines and for the login backoff.
Client::Client(IClientSessionHost& host, DeviceController& deviceController, bool control, uint16_t device,
               uint32_t messageCapacity, uint32_t poolCount, bool kind2, bool preAuthorisedSession,
               std::string address)
    : hasControl(control),
      server(host),
      controller(deviceController),
      preAuthorised(preAuthorisedSession),
      sendQueue(poolCount, uint64_t{messageCapacity} * 8 + 24),
      receiveQueue(kReceiveBufferCount, kReceiveBufferSize),
      deviceId(device),
      connectionKind2(kind2),
      remoteAddress(std::move(address)) {
    // The login time limit runs from connectTime, which stays fixed, while lastMessageTime moves
    // on with the client's messages.
    connectTime = server.Now();
    lastMessageTime = connectTime;
    const CoreRadioServerParameters parameters = server.GetParameters();
    // These limits are the server's general ones; a successful login replaces both with the
    // account's own.
    requireAuthentication = parameters.requireAuthentication;
    sessionLimit = parameters.sessionLimit;
    idleLimit = parameters.idleSessionLimit;

    // Until the Hello has gone out there is no session key, so reading starts on the fixed Hello
    // key and mask.
    deframer.setCipherKey(kHelloKey);
    deframer.setHeaderMask(kNetworkServerHelloMask);
    sessionKey = kHelloKey;
    // On a kind2 connection the deframer takes incoming frames as they are, without deciphering
    // them.
    if (connectionKind2) {
        deframer.setDecipherEnabled(false);
    }
    iqQueue.StartAccepting();
    iqPipeline.SetSampleRate(
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceSampleRate(); }));
    deframer.setFrameCallback([this](unsigned type, unsigned length, unsigned char* data) {
        DeframerCallback(type, length, data);
    });
    // The host may have no receiver manager. The listener is a bare pointer to this object, so the
    // destructor has to take it out again.
    if (CoreRadioServerReceiverManager* manager = server.GetReceiverManager()) {
        manager->AddReconfigureListener(this);
    }
    // The callback, the key and the queues must be in place by now, because the message thread
    // uses them as soon as data arrives.
    StartThreads();
    SendHello();
}

Client::~Client() {
    // Unregistering comes first, so that the manager no longer holds this object while it is taken
    // apart. The threads are joined before the receivers are closed, so no frame is being handled
    // while the receivers go.
    if (CoreRadioServerReceiverManager* manager = server.GetReceiverManager()) {
        manager->RemoveReconfigureListener(this);
    }
    iqQueue.StopAccepting();
    receiveQueue.Stop();
    sendQueue.Stop();
    StopThreads();
    CloseAllReceivers();
}

void Client::StartThreads() {
    // exchange returns the old value, so a second call finds true and starts no second thread;
    // StopThreads uses the same trick to join each thread once.
    if (!workerRunning.exchange(true)) {
        worker = std::thread([this] { WorkerLoop(); });
    }
    if (!msgWorkerRunning.exchange(true)) {
        msgWorker = std::thread([this] { MsgWorkerLoop(); });
    }
}

void Client::StopThreads() {
    if (workerRunning.exchange(false)) {
        iqQueue.StopAccepting();
        worker.join();
    }
    if (msgWorkerRunning.exchange(false)) {
        {
            // The flag is already false here. Taking the lock before notifying means the thread is
            // either asleep or has yet to test the flag; without it the wake-up could fall between
            // its test and its sleep and be lost, and join would hang.
            std::lock_guard<std::mutex> lock(workerLock);
            workerCondition.notify_all();
        }
        msgWorker.join();
    }
}

// Copies the bytes into pool buffers and returns without looking at them, so the caller may reuse
// its data at once. False means the session takes no more: it was refused, broke the protocol, or
// filled the pool faster than the message thread emptied it.
bool Client::MessageReceived(const uint8_t* data, uint32_t length) {
    if (protocolError || loginRefused) {
        return false;
    }
    uint32_t offset = 0;
    while (offset < length) {
        MessageQueue<char>::Message* chunk = receiveQueue.PopFree();
        if (chunk == nullptr) {
            // The exchange lets the line be logged once per session, however often the pool runs
            // out.
            if (!receivePoolReported.exchange(true)) {
                std::cerr << "Receive pool exhausted for " << remoteAddress << ": "
                          << kReceiveBufferCount * kReceiveBufferSize
                          << " bytes received and not yet handled; closing the session" << std::endl;
            }
            return false;
        }
        // The buffer may hold less than was asked for, so the copy takes the smaller of the two
        // and the loop goes on with the rest. With buffers of 4096 bytes, 10000 bytes would be
        // split into 4096, 4096 and 1808.
        char* buffer = chunk->Reserve(length - offset);
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length - offset, chunk->data.size()));
        std::memcpy(buffer, data + offset, count);
        chunk->length = count;
        // Counted before the chunk is queued: the message thread may finish it at once, and its
        // decrement must not come before this increment.
        ++pendingChunks;
        receiveQueue.PushFilled(chunk);
        {
            // The lock closes the gap between the message thread's test of the queue and its
            // sleep, in which a notification would be lost.
            std::lock_guard<std::mutex> lock(workerLock);
            workerCondition.notify_one();
        }
        offset += count;
    }
    return true;
}

// Handles chunks one at a time, in the order they were queued. The lock is held for waiting and
// taking a chunk, not while its frames are handled, so MessageReceived is not held up by a slow
// command.
void Client::MsgWorkerLoop() {
    for (;;) {
        MessageQueue<char>::Message* chunk = nullptr;
        {
            std::unique_lock<std::mutex> lock(workerLock);
            workerCondition.wait(lock,
                                 [this] { return !msgWorkerRunning || receiveQueue.GetFilledCount() > 0; });
            // Stopping wins over pending work: chunks still queued are left unhandled.
            if (!msgWorkerRunning) {
                return;
            }
            chunk = receiveQueue.PopFilled();
        }
        if (chunk == nullptr) {
            continue;
        }
        // Once the session is refused, whatever else it sent is dropped unread.
        if (!protocolError && !loginRefused &&
            !deframer.processBuffer(reinterpret_cast<const uint8_t*>(chunk->data.data()), chunk->length)) {
            std::cerr << "Protocol error from " << remoteAddress << ": bad frame header" << std::endl;
            protocolError = true;
        }
        receiveQueue.PushFree(chunk);
        // Lowered after the chunk has been handled, not when it is taken, so the count also covers
        // a chunk still in work.
        --pendingChunks;
    }
}

Client::Duration Client::GetLastMessageTime() {
    std::lock_guard<std::mutex> lock(timeLock);
    return lastMessageTime;
}

void Client::UpdateLastMessageTime() {
    // The clock is read before the lock is taken, so the host is not called with timeLock held.
    const Duration now = server.Now();
    std::lock_guard<std::mutex> lock(timeLock);
    lastMessageTime = now;
}

// The login limit counts from the connection and not from the last message, so sending other
// frames does not buy a client more time. It is reached at exactly kLoginTimeLimit, not just after
// it.
bool Client::ShouldClose(Duration now) const {
    if (protocolError || loginRefused) {
        return true;
    }
    return LoginRequired() && !loggedIn && now - connectTime >= ClientSessionLimits::kLoginTimeLimit;
}

// Collects the radio's state and the server's permissions, makes the session's nonce, key and
// mask, and sends it all under the Hello key, the one key the client can already read with.
void Client::SendHello() {
    const CoreRadioServerParameters parameters = server.GetParameters();
    NetworkServerHelloMessage hello;
    hello.centerFrequency =
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); });
    hello.sampleRate = controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceSampleRate(); });
    hello.agcEnabled = controller.QuerySource([](ICoreRadioSource& s) { return s.GetAgcEnable(); });
    hello.gainReduction = controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfGainReduction(); });
    hello.lnaState = controller.QuerySource([](ICoreRadioSource& s) { return s.GetLnaState(); });
    hello.setPoint = controller.QuerySource([](ICoreRadioSource& s) { return s.GetSetPoint(); });
    hello.ifAgcAttack = controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfAgcAttack(); });
    hello.ifAgcDecay = controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfAgcDecay(); });
    hello.ifAgcDecayDelay =
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfAgcDecayDelay(); });
    hello.ifAgcDecayThreshold =
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfAgcDecayThreshold(); });
    hello.antenna = controller.QuerySource([](ICoreRadioSource& s) { return s.GetAntenna(); });
    hello.displayFftRate = server.GetMainDisplayFftPerSecond();
    hello.displayFftSize = server.GetMainDisplayFftSize();

    using Hello = NetworkServerHelloMessage;
    // Asks the source a yes-or-no question and gives the bit or 0, so the answers can be joined
    // with |.
    const auto flag = [this](auto query, uint32_t bit) { return controller.QuerySource(query) ? bit : 0u; };
    hello.stateFlags =
        (hasControl ? uint32_t{Hello::ExclusiveControl} : 0u) |
        flag([](ICoreRadioSource& s) { return s.GetDabNotchEnable(); }, Hello::DabNotchOn) |
        flag([](ICoreRadioSource& s) { return s.GetRfNotchEnable(); }, Hello::RfNotchOn) |
        flag([](ICoreRadioSource& s) { return s.GetHdrEnable(); }, Hello::HdrOn) |
        flag([](ICoreRadioSource& s) { return s.GetBiasTEnable(); }, Hello::BiasTOn) |
        flag([](ICoreRadioSource& s) { return s.GetRefClkOutputEnable(); }, Hello::RefClkOutputOn);
    // The top eight bits carry the hardware model number, so the capability flags must stay below
    // bit 24: model 7 adds 0x07000000.
    hello.capabilities =
        flag([](ICoreRadioSource& s) { return s.GetHasBiasT(); }, Hello::HasBiasT) |
        flag([](ICoreRadioSource& s) { return s.GetHasRefClkOutput(); }, Hello::HasRefClkOutput) |
        flag([](ICoreRadioSource& s) { return s.GetHasDabNotch(); }, Hello::HasDabNotch) |
        flag([](ICoreRadioSource& s) { return s.GetHasRfNotch(); }, Hello::HasRfNotch) |
        flag([](ICoreRadioSource& s) { return s.GetSupportsHdr(); }, Hello::SupportsHdr) |
        (uint32_t{controller.QuerySource([](ICoreRadioSource& s) { return s.GetHardwareModelNumber(); })}
         << 24);

    // Kept for the session, because ClientLogin checks the password hash against this same nonce.
    nonce = NonceGenerator::GenerateNonce();
    std::vector<uint32_t> key = CoreRadioCryptoXTea::GenerateKey();
    const uint32_t mask = NetworkServerMessage::GenerateHeaderMask();
    // The client reads everything after the Hello with these: install them before it can answer.
    deframer.setCipherKey(key);
    deframer.setHeaderMask(mask);

    hello.sessionKey = key;
    hello.sessionMask = mask;
    hello.permissions = (parameters.allowWfm ? uint32_t{Hello::WfmAllowed} : 0u) |
                        (parameters.allowWfmStereo ? uint32_t{Hello::WfmStereoAllowed} : 0u) |
                        (parameters.allowRds ? uint32_t{Hello::RdsAllowed} : 0u) |
                        (parameters.allowFullIq ? uint32_t{Hello::FullIqAllowed} : 0u) |
                        (parameters.allowChannelIq ? uint32_t{Hello::ChannelIqAllowed} : 0u) |
                        (parameters.allowAudio ? uint32_t{Hello::AudioAllowed} : 0u) |
                        (parameters.allowVirtualReceivers ? uint32_t{Hello::VirtualReceiversAllowed} : 0u) |
                        (parameters.requireAuthentication ? uint32_t{Hello::LoginRequired} : 0u);
    // A limit that is switched off goes out as 0, whatever number is configured for it.
    hello.sessionLimitMinutes = parameters.enableSessionLimit ? parameters.sessionLimit : 0;
    hello.idleLimitMinutes = parameters.enableIdleSessionLimit ? parameters.idleSessionLimit : 0;
    hello.nonce = nonce;
    hello.make();
    const std::vector<uint8_t>& payload = hello.get();
    WriteData(NetworkServerCommand::Hello, payload.data(), payload.size(), kHelloKey.data(),
              kNetworkServerHelloMask);
    // Switched after the Hello is written: its frame is already built under the old key, and every
    // later SendSessionMessage uses the new one. The key is moved last because the deframer and
    // the Hello needed it before.
    sessionKey = std::move(key);
    sessionMask = mask;
}

// Where a login is required, a successful one counts as a start even before the started flag is
// set.
bool Client::HasStarted() const {
    return started || (LoginRequired() && loggedIn);
}

// Sorts each frame through gates in a fixed order: a dead session drops it, a session waiting for
// its login takes Login and AuthRequest alone, and the remaining commands end in Dispatch.
void Client::DeframerCallback(uint32_t type, uint32_t length, const uint8_t* payload) {
    const auto command = static_cast<NetworkServerCommand>(type);
    if (loginRefused || protocolError) {
        // Frames that came in the same read as the refusal are not looked at.
        return;
    }
    if (LoginRequired() && !loggedIn) {
        // Answering a challenge reveals nothing, and a client checks the server before it sends
        // its credentials; everything else waits for the login.
        if (command == NetworkServerCommand::Login) {
            ClientLogin(payload, length);
        } else if (command == NetworkServerCommand::AuthRequest) {
            ClientAuthRequest(payload, length);
        }
        return;
    }
    // Ping and Login leave before the time is refreshed below, so a client that does nothing but
    // ping still counts as idle.
    switch (command) {
        case NetworkServerCommand::Ping:
            ClientServerPing(payload, length);
            return;
        case NetworkServerCommand::Login:
            // A failed login must not keep an idle session alive: only a success refreshes the time.
            ClientLogin(payload, length);
            return;
        default:
            break;
    }
    UpdateLastMessageTime();
    if (command == NetworkServerCommand::AuthRequest) {
        ClientAuthRequest(payload, length);
        return;
    }
    Dispatch(command, payload, length);
}

// Returns false for a payload that is too short; true means the attempt was dealt with, not that
// it succeeded, which loggedIn tells.
bool Client::ClientLogin(const uint8_t* payload, uint32_t length) {
    // Each attempt starts logged out, so a failed second login also takes away the access an
    // earlier one gave.
    loggedIn = false;
    // The fields read below cover bytes 0 to 15 and 16 to 79, so kLoginPayloadSize must not be
    // less than 80.
    if (length < kLoginPayloadSize) {
        return false;
    }
    const std::string user = FieldText(payload, 16);
    const std::string hash = FieldText(payload + 16, 64);
    CoreRadioServerUserManager& users = CoreRadioServerUserManager::GetInstance();
    CoreRadioServerUserManagerUser_t account;
    const bool known = users.GetUser(user, account);
    const std::string accountKey = LoginBackoff::AccountOf(user, known);
    const std::string named = " for user \"" + Printable(user) + "\"";
    LoginBackoff* backoff = server.GetLoginBackoff();
    using Verdict = LoginBackoff::Verdict;
    // Asked before the password is looked at, so a waiting address or account learns nothing about
    // its guess. A host without a backoff lets every attempt be checked.
    const Verdict verdict =
        backoff != nullptr ? backoff->MayCheck(remoteAddress, accountKey, server.Now()) : Verdict::Check;
    if (verdict != Verdict::Check) {
        // No password is checked, and the session ends as after its last allowed failure.
        const char* why = verdict == Verdict::AddressWaits   ? ": the address waits after failed logins"
                          : verdict == Verdict::AccountWaits ? ": the account waits after failed logins"
                                                             : ": the server's checks for now are used up";
        LogLoginRefusal(LoginBackoff::LogKind::Refusal, accountKey,
                        "Login refused from " + remoteAddress + named + why);
        // The answer is queued before loginRefused is set, because from then on ShouldClose lets
        // the host end the connection.
        SendLoginResponse(false);
        loginRefused = true;
        return true;
    }
    // known is tested first, since account holds no user's data when the lookup failed.
    if (known && CoreRadioServerUserManager::ValidatePassword(hash, nonce, account.password)) {
        sessionLimit = account.session_limit;
        idleLimit = account.idle_limit;
        loggedIn = true;
        if (backoff != nullptr) {
            backoff->Succeeded(remoteAddress, accountKey, server.Now());
        }
        UpdateLastMessageTime();
        SendLoginResponse(true);
        return true;
    }
    LogLoginRefusal(LoginBackoff::LogKind::Failure, accountKey, "Login failed from " + remoteAddress + named);
    SendLoginResponse(false);
    // Counted over the whole session, and a success in between does not reset it here. With a
    // limit of 3, the third failure still gets its answer and then marks the session refused.
    if (++failedLogins >= ClientSessionLimits::kMaxFailedLogins) {
        // Guessing ends here: the refusal goes out, the connection is ended at the next pass.
        loginRefused = true;
    }
    return true;
}

// Writes one line unless the backoff holds it back. leftOut receives how many similar lines were
// suppressed before, so a flood of attempts shows up as a number.
void Client::LogLoginRefusal(LoginBackoff::LogKind kind, const std::string& account,
                             const std::string& text) {
    LoginBackoff* backoff = server.GetLoginBackoff();
    uint64_t leftOut = 0;
    if (backoff != nullptr && !backoff->MayLog(remoteAddress, account, kind, server.Now(), leftOut)) {
        return;
    }
    std::cerr << text;
    if (leftOut > 0) {
        std::cerr << " (" << leftOut << " similar line(s) left out)";
    }
    std::cerr << std::endl;
}

void Client::SendLoginResponse(bool accepted) {
    uint8_t payload[4];
    PutBigEndian32(payload, accepted ? 1 : 0);
    SendSessionMessage(NetworkServerCommand::LoginResponse, payload, sizeof payload);
}

// The request is 8 bytes that come back unchanged at the head of the answer, then 256 bytes to
// sign. The signature covers those 256 bytes alone.
bool Client::ClientAuthRequest(const uint8_t* payload, uint32_t length) {
    if (length != kAuthRequestPayloadSize) {
        return false;
    }
    // Signing is costly and open to clients that have not logged in, so each session gets a
    // limited number. Requests beyond it are dropped without an answer.
    if (authAnswers >= kMaxAuthAnswers) {
        return true;
    }
    // Counted before signing, so a failed signature uses up one of the answers too.
    ++authAnswers;
    std::string signature;
    if (!NetworkServerClientSign::Sign(ServerPrivateKey(), payload + 8, 256, signature)) {
        return true;
    }
    std::vector<uint8_t> answer(payload, payload + 8);
    answer.insert(answer.end(), signature.begin(), signature.end());
    // Marked before the answer leaves, so that a client that has read it is never counted as silent.
    authAnswered = true;
    // The public key goes first, so the client has it when the signed answer arrives.
    const std::string& publicKey = ServerPublicKey();
    SendSessionMessage(NetworkServerCommand::ServerKey, reinterpret_cast<const uint8_t*>(publicKey.data()),
                       publicKey.size());
    SendSessionMessage(NetworkServerCommand::AuthResponse, answer.data(), answer.size());
    return true;
}

// Sends the client's own bytes back, which lets it match the Pong to its Ping.
bool Client::ClientServerPing(const uint8_t* payload, uint32_t length) {
    if (length != kPingPayloadSize) {
        return false;
    }
    SendSessionMessage(NetworkServerCommand::Pong, payload, length);
    return true;
}

void Client::SendSessionMessage(NetworkServerCommand type, const uint8_t* payload, uint64_t length) {
    WriteData(type, payload, length, sessionKey.data(), sessionMask);
}

// Builds the frame straight in a send buffer and queues it. A frame that cannot be sent is dropped
// without notice to the caller: when the session is closing, no buffer is free, or the message is
// too long.
void Client::WriteData(NetworkServerCommand type, const uint8_t* payload, uint64_t length,
                       const uint32_t* key, uint32_t mask) {
    if (closing && type != NetworkServerCommand::GoodBye) {
        return;
    }
    MessageQueue<char>::Message* frame = sendQueue.PopFree();
    if (frame == nullptr) {
        return;
    }
    const uint64_t needed = NetworkServerMessage::PaddedLength(length) + NetworkServerMessage::kHeaderSize;
    // Each early return from here on gives the buffer back; otherwise the pool would lose one with
    // every dropped frame.
    if (length > NetworkServerMessage::kMaxPaddedLength || needed > frame->size) {
        sendQueue.PushFree(frame);
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(frame->Reserve(needed));
    // The session's own keys are passed as they are, so that the send path allocates nothing.
    static const std::vector<uint32_t> kNoKey;
    std::vector<uint32_t> otherKey;
    const std::vector<uint32_t>* frameKey = &kNoKey;
    // Compares addresses, not contents. Any other non-null key is copied and must point to four
    // words; a null key leaves the empty vector in use.
    if (key == sessionKey.data()) {
        frameKey = &sessionKey;
    } else if (key == kHelloKey.data()) {
        frameKey = &kHelloKey;
    } else if (key != nullptr) {
        otherKey.assign(key, key + 4);
        frameKey = &otherKey;
    }
    const size_t written = NetworkServerMessage::WriteFrame(static_cast<uint8_t>(type), payload, length,
                                                            bytes, frame->data.size(), *frameKey, mask);
    if (written == 0) {
        sendQueue.PushFree(frame);
        return;
    }
    frame->length = written;
    sendQueue.PushFilled(frame);
    // While closing, the GoodBye is queued without notifying the host.
    if (!closing) {
        server.Notify();
    }
}

void Client::SendGoodBye() {
    // fetch_add returns the count before this call, so exactly kMaxGoodbyes calls get through:
    // with 2, the calls that see 0 and 1 do, and the one that sees 2 does not.
    if (goodbyeCount.fetch_add(1) >= kMaxGoodbyes) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sendLock);
        // Frames still waiting are thrown away, which puts the GoodBye at the head of the queue
        // and frees buffers for it; with a full queue WriteData would find none and drop it.
        while (MessageQueue<char>::Message* stale = sendQueue.PopFilled()) {
            sendQueue.PushFree(stale);
        }
    }
    uint8_t payload[4];
    PutBigEndian32(payload, goodbyeReason);
    SendSessionMessage(NetworkServerCommand::GoodBye, payload, sizeof payload);
}
