/*
 * Runs one client session with a remote radio server and feeds what arrives to listener lists.
 * Open connects, waits for the Hello, makes the server prove its key when a login is needed, logs
 * in and starts the worker, which then pings, measures the link and settles the authenticity
 * question for servers that need no login. The client's callbacks store settings under _stateMutex
 * and pass streams on, the bulk ones subject to _serverUnverified, which the worker sets. Close
 * has to stop the worker before the client goes away. The code also lists stored and discovered
 * servers and keeps the last user notice process-wide.
 */
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"

#include <cstdio>
#include <utility>

#include "common/CoreRadioCommonNetwork.h"
#include "config/CoreRadioCommonConfig.h"
#include "netserver-client/client/NetworkServerClient.h"
#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "netserver-client/protocol/NetworkServerLoginHash.h"

namespace {

// A function-local static is built on first use, so the notice can be set or read even while other
// static objects are still being constructed.
std::mutex& NoticeLock() {
    static std::mutex lock;
    return lock;
}

// Callers hold NoticeLock for as long as they use the returned reference.
std::string& LastNotice() {
    static std::string notice;
    return notice;
}

void SetLastNotice(const std::string& text) {
    std::lock_guard<std::mutex> lock(NoticeLock());
    LastNotice() = text;
}

// Looks up the configuration on every call, so listings and credential searches work on what the
// store holds at that moment rather than on a copy taken when the source was made.
std::vector<NetworkServerSourceConfig> StoredServers() {
    const std::string path = CoreRadioCommonConfig::GetConfigFileName();
    return CoreRadioCommonConfig::GetInstance(path.c_str())->GetNetworkServerConfig();
}

// The decimal number at the start of the text (optional sign, then digits), to its low 16 bits;
// 0 when the text does not start with a number. Wraps rather than overflows on long digit runs.
uint16_t LeadingPort(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Masking after each digit gives the same low 16 bits as masking once at the end, and
        // keeps the intermediate at most 65535 * 10 + 9, well inside 32 bits. "70000" goes 7, 70,
        // 700, 7000, then 70000 & 0xffff = 4464.
        value = (value * 10 + static_cast<uint32_t>(text[i] - '0')) & 0xffffu;
    }
    // A minus sign gives the two's complement in 16 bits: "-1" becomes 65535. The outer mask is
    // for zero, where 0x10000 - 0 would not fit and has to come back to 0.
    return static_cast<uint16_t>(negative ? (0x10000u - value) & 0xffffu : value);
}

// An empty result means the key is absent, because GetPairs does not store empty values.
std::string ValueOf(const std::map<std::string, std::string>& pairs, const char* key) {
    const auto found = pairs.find(key);
    return found == pairs.end() ? std::string() : found->second;
}

// The type text has to stay equal to what GetSourceId returns, as both name the same source kind.
void AppendEntry(CoreRadioDeviceList& devices, uint32_t deviceType, const std::string& name,
                 const std::string& id, bool discovered, bool tolvanN) {
    coreradio_device_t entry;
    entry.type = "NETWORK-Tolvan";
    entry.deviceType = deviceType;
    entry.displayName = name;
    entry.id = id;
    entry.autoDiscovered = discovered;
    entry.tolvanN = tolvanN;
    devices.push_back(std::move(entry));
}

// Guards defaultDiscovery. The constructor takes a copy through DefaultDiscovery, so a later
// change of the default leaves existing sources as they are.
std::mutex defaultDiscoveryMutex;
CoreRadioDeviceDiscovery::Network defaultDiscovery;

CoreRadioDeviceDiscovery::Network DefaultDiscovery() {
    std::lock_guard<std::mutex> lock(defaultDiscoveryMutex);
    return defaultDiscovery;
}

// One server is listed once under each of these types with the same id text, so the type and the
// display name are what tell its entries apart.
constexpr uint32_t kDeviceTypeFullIq = 2;
constexpr uint32_t kDeviceTypeAudio = 3;
constexpr uint32_t kDeviceTypeChannelIq = 4;

}  // namespace

CoreRadioNetworkServerSource::CoreRadioNetworkServerSource()
    : CoreRadioWorkerThread("CoreRadioNetworkServerSource"),
      _configuredServers(&StoredServers),
      _discovery(DefaultDiscovery()) {}

void CoreRadioNetworkServerSource::SetDefaultDiscoveryNetwork(
    const CoreRadioDeviceDiscovery::Network& network) {
    std::lock_guard<std::mutex> lock(defaultDiscoveryMutex);
    defaultDiscovery = network;
}

// The worker runs this class's overrides and uses its members, so it has to end here, before the
// members are destroyed; the base destructor would be too late.
CoreRadioNetworkServerSource::~CoreRadioNetworkServerSource() {
    StopWorkerThread();
}

std::map<std::string, std::string> CoreRadioNetworkServerSource::GetPairs(const std::string& text) {
    std::map<std::string, std::string> pairs;
    size_t start = 0;
    // The bound includes text.size() so that an empty last piece still gets its turn. The last
    // pass sets end to the size and start to one past it, which ends the loop, also for an empty
    // text.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string piece = text.substr(start, end - start);
        const size_t equals = piece.find('=');
        // Accepts a piece with exactly one '=' that has text on both sides. "port=5050" is stored,
        // while "=5050", "port=", "port" and "a=b=c" are skipped without an error.
        if (equals != std::string::npos && equals > 0 && equals + 1 < piece.size() &&
            piece.find('=', equals + 1) == std::string::npos) {
            pairs[piece.substr(0, equals)] = piece.substr(equals + 1);
        }
        start = end + 1;
    }
    return pairs;
}

// A model number not listed here gives an empty list rather than an error, so callers have to cope
// with a device that has no antenna names.
std::list<std::string> CoreRadioNetworkServerSource::AntennaSetToStrings(uint8_t model) {
    switch (model) {
        case 2:
            return {"Port A", "Port B", "HiZ Port"};
        case 3:
        case 31:
            return {"Tuner 1 50 ohm", "Tuner 2 50 ohm", "HiZ Port"};
        case 4:
        case 5:
        case 7:
            return {"Antenna A", "Antenna B", "Antenna C"};
        default:
            return {};
    }
}

std::string CoreRadioNetworkServerSource::ResolveConfiguredHost(const NetworkServerSourceConfig& server) {
    if (server.host_name.empty()) {
        return server.ip_address;
    }
    std::string resolved;
    if (CoreRadioCommonNetwork::GetHostByName(server.host_name, resolved)) {
        return resolved;
    }
    return server.ip_address.empty() ? "0.0.0.0" : server.ip_address;
}

void CoreRadioNetworkServerSource::AppendConfiguredEntries(
    CoreRadioDeviceList& devices, const std::vector<NetworkServerSourceConfig>& servers) {
    // The host is resolved once per server and the id shared by its three entries, so they cannot
    // end up with different addresses.
    for (const NetworkServerSourceConfig& server : servers) {
        // Credentials stay in the store: the id reaches the device list, listings and settings keys.
        const std::string id =
            "host=" + ResolveConfiguredHost(server) + ";port=" + std::to_string(server.port);
        // Every server may serve channel IQ, not only a networked TolvanN: whether this one does is
        // in its Hello, and opening the mode on a server that refuses it fails with its reason.
        AppendEntry(devices, kDeviceTypeChannelIq, server.display_name + " (IQ Lite)", id, false,
                    server.tolvann);
        AppendEntry(devices, kDeviceTypeAudio, server.display_name + " (Compact)", id, false, server.tolvann);
        AppendEntry(devices, kDeviceTypeFullIq, server.display_name + " (Full IQ)", id, false,
                    server.tolvann);
    }
}

void CoreRadioNetworkServerSource::AppendDiscoveredEntries(CoreRadioDeviceList& devices,
                                                           const CoreRadioDeviceDiscovery::Items& items) {
    for (const auto& [instance, item] : items) {
        const std::string id = "host=" + item.ipv4Address + ";port=" + std::to_string(item.port);
        // The parenthesis is left open on purpose and closed by each suffix below: serial 1234
        // gives "TolvanN (1234) (IQ Lite)".
        const std::string name = "TolvanN (" + item.serial;
        AppendEntry(devices, kDeviceTypeChannelIq, name + ") (IQ Lite)", id, true, true);
        AppendEntry(devices, kDeviceTypeAudio, name + ") (Compact)", id, true, true);
        AppendEntry(devices, kDeviceTypeFullIq, name + ") (Full IQ)", id, true, true);
    }
}

// Adds to the list without clearing it, discovered servers first. A server that is both discovered
// and stored appears under both, and the result is true for a list that already held entries
// before the call.
bool CoreRadioNetworkServerSource::Enumerate(CoreRadioDeviceList& devices, bool discover) {
    if (discover) {
        CoreRadioDeviceDiscovery discovery;
        discovery.Run(_discovery);
        AppendDiscoveredEntries(devices, discovery.GetItems());
    }
    if (_configuredServers) {
        AppendConfiguredEntries(devices, _configuredServers());
    }
    return !devices.empty();
}

void CoreRadioNetworkServerSource::FindStoredCredentials(const std::string& host, uint16_t port,
                                                         std::string& user, std::string& password) {
    if (!_configuredServers) {
        return;
    }
    for (const NetworkServerSourceConfig& server : _configuredServers()) {
        // The port is compared first, which spares a name lookup for entries that cannot match.
        // The host is compared as text and the first match wins; without a match the caller's
        // strings stay untouched.
        if (server.port == port && ResolveConfiguredHost(server) == host) {
            user = server.user_name;
            password = server.password;
            return;
        }
    }
}

// Reached from the thread that calls Open and from the worker thread, so a sink has to cope with
// both.
void CoreRadioNetworkServerSource::Warn(const std::string& line) {
    if (_warn) {
        _warn(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// Returns a copy made under the lock, because another source may replace the shared text at any
// time.
std::string CoreRadioNetworkServerSource::GetLastNotice() {
    std::lock_guard<std::mutex> lock(NoticeLock());
    return LastNotice();
}

std::string CoreRadioNetworkServerSource::HostPort() const {
    // An IPv6 address is bracketed, so that its last colon is not read as the port's.
    const bool v6 = _host.find(':') != std::string::npos;
    // "::1" with port 5050 gives "[::1]:5050". The text is also the name under which a server's
    // fingerprint is remembered, so changing its form would make servers that are already
    // remembered look unknown.
    return (v6 ? "[" + _host + "]" : _host) + ":" + std::to_string(_port);
}

uint32_t CoreRadioNetworkServerSource::FailOpen(uint32_t result, const std::string& notice) {
    SetLastNotice(notice);
    Warn(notice);
    return result;
}

// Reads the presented fingerprint from the client, so it has to run before DestroyClient.
uint32_t CoreRadioNetworkServerSource::UntrustedVerdict(std::string& notice) {
    NetworkServerClientKeys keys;
    const std::string trusted = (keys.GetFolder() / NetworkServerClientKeys::kTrustedFolder).string();
    const std::string presented = _client ? _client->GetPresentedFingerprint() : std::string{};
    const std::string known = keys.KnownFingerprint(HostPort());
    const std::string shown = presented.empty()
                                  ? std::string("(none: the server did not show a key that made its answer)")
                                  : presented;
    // The window that shows this does not wrap: the lines are broken here.
    if (!known.empty() && known != presented) {
        // A key was remembered for this host and port and the server shows a different one, or
        // none at all: an empty fingerprint also differs from a remembered one and counts as
        // changed.
        notice = "The key of server " + HostPort() +
                 " has CHANGED since it last proved who it is.\n"
                 "It proved itself before with\n  " +
                 known + "\nand now presents\n  " + shown +
                 "\nIf the server was given a new key, and that is the fingerprint it printed when it\n"
                 "started, put its new public key (server-key.pub.pem) in place of the old one in\n" +
                 trusted + "\nOtherwise another machine may be posing as your server: do not log in to it.";
        return kOpenServerKeyChanged;
    }
    // Reached when no key is remembered for this host and port, or when the presented key equals
    // the remembered one but the proof still failed.
    notice = "Server " + HostPort() +
             " is not trusted yet: it could not prove who it is with a trusted key.\n"
             "It presents the key\n  " +
             shown +
             "\nIf that is the fingerprint your server printed when it started (\"Server key: ...\"),\n"
             "copy its public key (server-key.pub.pem in the .veltrix folder of the account that\n"
             "runs it) into " +
             trusted + "\nand press Start again.";
    return kOpenServerNotTrusted;
}

void CoreRadioNetworkServerSource::RememberVerifiedServer() {
    // The exchange lets one call per session through, since the worker calls this again on later
    // ticks. Open clears the flag for the next session.
    if (_serverRemembered.exchange(true) || !_client) {
        return;
    }
    NetworkServerClientKeys().RememberServer(HostPort(), _client->GetVerifyingFingerprint());
}

// Needs an existing client and takes no lock itself. Close holds _centreRequestMutex around the
// call; the failure paths of Open run before _opened is set.
void CoreRadioNetworkServerSource::DestroyClient() {
    // A connection that ends here was never handed to a device: nobody is told.
    _client->SetDisconnectedCallback({});
    _client.reset();
}

// Every failure after the client is made destroys it again, because a leftover client would turn
// the next attempt into kOpenAlreadyOpen. _opened is set at the very end, so Start, Stop and Close
// refuse until the whole exchange has succeeded.
uint32_t CoreRadioNetworkServerSource::Open(const std::string& id, uint32_t /*option*/) {
    if (_client) {
        return kOpenAlreadyOpen;
    }
    const std::map<std::string, std::string> pairs = GetPairs(id);
    if (pairs.count("host") == 0 || pairs.count("port") == 0) {
        return kOpenNoAddress;
    }
    _host = pairs.at("host");
    _port = LeadingPort(pairs.at("port"));
    std::string user = ValueOf(pairs, "user");
    std::string password = ValueOf(pairs, "password");
    // The store is consulted when the id has neither part, so a user name from the id is not mixed
    // with a stored password. Empty values are dropped by GetPairs, so "user=;password=" counts as
    // having neither.
    if (pairs.count("user") == 0 && pairs.count("password") == 0) {
        FindStoredCredentials(_host, _port, user, password);
    }

    // These flags belong to one session and are cleared before the new client and the worker can
    // look at them; otherwise a server verified earlier would excuse the next one from its
    // challenge.
    _opened = false;
    _verifiedAtOpen = false;
    _serverRemembered = false;
    SetLastNotice({});
    _client = std::make_unique<NetworkServerClient>(_host, _port, 0);
    // Has to come before Connect, because the Hello arrives through a callback that fills the
    // options and the nonce read further down.
    InstallCallbacks();
    const auto closedBeforeHello = [this] {
        return FailOpen(kOpenServerClosed,
                        "The server at " + HostPort() +
                            " closed the connection before it answered:\n"
                            "it may be full (it serves a limited number of clients, and of\n"
                            "connections from one address). Try again later.");
    };
    if (!_client->Connect(true, _timing.connectWait)) {
        // Both reasons are kept by the client, so they are copied before it is destroyed.
        const bool refused = _client->ConnectionRefused();
        // A server that closes at once may have done so before the connect's waiter woke.
        const bool closed = _client->ClosedBeforeHello();
        DestroyClient();
        if (closed) {
            return closedBeforeHello();
        }
        if (refused) {
            return FailOpen(kOpenConnectionRefused,
                            "The connection to " + HostPort() + " was refused: no server listens there.");
        }
        // The wait is shown in whole seconds by integer division: the default 6000 ms reads "6 s".
        return FailOpen(kOpenNoConnection, "No connection to " + HostPort() + " could be made within " +
                                               std::to_string(_timing.connectWait.count() / 1000) + " s.");
    }
    if (!_client->WaitHello(_timing.replyWait)) {
        const bool closed = _client->ClosedBeforeHello();
        _client->Disconnect();
        DestroyClient();
        if (closed) {
            return closedBeforeHello();
        }
        return kOpenNoHello;
    }
    bool loginRequired = false;
    {
        // The flag is copied out under the lock and the lock released before the waits below; held
        // across them, it would block UpdateCallback, which needs the same mutex.
        std::lock_guard<std::mutex> lock(_stateMutex);
        loginRequired = _remoteOptions.loginRequired;
    }
    if (loginRequired) {
        // The login hash is only worth sending to a server that has proved who it is: an impostor
        // would otherwise collect a hash over a nonce of its choosing, ready for offline guessing.
        // The proof comes first, so that nobody is asked for a password such a server would get,
        // and its failure is told apart from a refused login.
        if (!ChallengeServer()) {
            std::string notice;
            // The verdict is worked out while the client still exists, as it quotes the
            // fingerprint that client received.
            const uint32_t verdict = UntrustedVerdict(notice);
            DestroyClient();
            return FailOpen(verdict, notice);
        }
        _verifiedAtOpen = true;
        RememberVerifiedServer();
        if (user.empty() || password.empty()) {
            DestroyClient();
            return kOpenNoCredentials;
        }
        if (!PerformLogin(user, password)) {
            DestroyClient();
            return kOpenLoginFailed;
        }
    }
    // A server that asks for no login gets here without having proved itself; _verifiedAtOpen is
    // then still false, which makes the worker challenge it on its first tick.
    _opened = true;
    if (!IsWorkerThreadRunning()) {
        StartWorkerThread();
    }
    return kOpenSuccess;
}

// A request that could not be sent, no answer within the reply wait and a wrong answer all give
// false; the caller tells key problems apart with UntrustedVerdict.
bool CoreRadioNetworkServerSource::ChallengeServer() {
    if (!_client->SendAuthRequest() || !_client->WaitAuthResponse(_timing.replyWait)) {
        return false;
    }
    return _client->serverVerified;
}

// Needs a client whose Hello has arrived, because the digest is computed over the nonce from it.
// The server is sent the user name and the digest, not the password. A failed send, a missing
// answer and a refusal all give false.
bool CoreRadioNetworkServerSource::PerformLogin(const std::string& user, const std::string& password) {
    std::string nonce;
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        nonce = _nonce;
    }
    const std::string digest = NetworkServerLoginHash::Compute(nonce, password);
    if (!_client->SendLogin(user, digest)) {
        return false;
    }
    if (!_client->WaitLoginResponse(_timing.replyWait)) {
        return false;
    }
    return _client->loginAccepted;
}

bool CoreRadioNetworkServerSource::Close() {
    if (!_opened) {
        return false;
    }
    // Cleared first, so that the disconnect made below is not reported to the listeners as a lost
    // session.
    _client->SetDisconnectedCallback({});
    // The worker uses a plain pointer to the client, so it has to be finished before the client is
    // destroyed.
    StopWorkerThread();
    // Done before the centre mutex is taken: ending the connection is what lets a pending centre
    // request finish and release that mutex.
    _client->Disconnect();
    // A centre request waiting for the server ends with the connection; the client stays until
    // it has.
    std::unique_lock<std::mutex> request(_centreRequestMutex);
    _opened = false;
    DestroyClient();
    request.unlock();
    _started = false;
    // The nonce belongs to the finished connection; the next Hello brings its own.
    std::lock_guard<std::mutex> lock(_stateMutex);
    _nonce.clear();
    return true;
}

bool CoreRadioNetworkServerSource::Start() {
    if (!_opened) {
        return false;
    }
    _started = true;
    // The result tells how the request for updates went, not whether one has arrived.
    return _client->RequestUpdates();
}

bool CoreRadioNetworkServerSource::Stop() {
    if (!_opened) {
        return false;
    }
    // Nothing is sent to the server here: the connection and the worker carry on until Close.
    _started = false;
    return true;
}

void CoreRadioNetworkServerSource::InstallCallbacks() {
    NetworkServerClient& client = *_client;
    client.SetConnectedCallback([this](const NetworkServerHello_t& hello) { ConnectedCallback(hello); });
    client.SetUpdateCallback([this](const NetworkServerUpdate_t& update) { UpdateCallback(update); });
    // The client is captured by reference so that the reason it holds can be read at the moment of
    // the event. DestroyClient clears this callback before it frees the client.
    client.SetDisconnectedCallback([this, &client] {
        disconnectedListeners.Notify(&ICoreRadioSourceDisconnectedListener::OnDisconnectedReady,
                                     client.goodbyeReason.load());
    });
    // The round trip is stored when the answer comes and read by the worker when it reports
    // statistics.
    client.SetPongCallback([this](int64_t roundTripMs) { _statistics.SetRoundTripTime(roundTripMs); });

    // Bulk data from a server that failed the authenticity check goes no further.
    client.SetSamplesCallback([this](const complex_t* samples, uint32_t count) {
        // False until the worker reaches a negative verdict, so streams flow while the check is
        // still pending. The flag is tested for each block, so dropping begins with the next one.
        if (!_serverUnverified) {
            // The cast is there because the listener interface takes a non-const pointer.
            iqListeners.Notify(&ICoreRadioSourceIqListener::OnIqReady, const_cast<complex_t*>(samples),
                               count);
        }
    });
    client.SetRemoteAudioCallback([this](uint32_t id, const uint8_t* data, uint32_t length) {
        if (!_serverUnverified) {
            remoteAudioListeners.Notify(&ICoreRadioSourceRemoteAudioListener::OnRemoteAudioReady,
                                        static_cast<uint64_t>(id), const_cast<uint8_t*>(data), length);
        }
    });
    client.SetRemoteRawAudioCallback([this](uint32_t id, const int16_t* samples, uint32_t count) {
        if (!_serverUnverified) {
            remoteRawAudioListeners.Notify(&ICoreRadioSourceRemoteRawAudioListener::OnRemoteRawAudioReady,
                                           static_cast<uint64_t>(id), const_cast<int16_t*>(samples), count);
        }
    });
    client.SetRemoteMainDisplayCallback([this](uint32_t id, const uint8_t* data, uint32_t length) {
        if (!_serverUnverified) {
            remoteMainDisplayListeners.Notify(
                &ICoreRadioSourceRemoteMainDisplayListener::OnRemoteMainDisplayReady,
                static_cast<uint64_t>(id), const_cast<uint8_t*>(data), length);
        }
    });
    client.SetRemoteChannelIqCallback([this](uint32_t id, const complex_t* samples, uint32_t count) {
        if (!_serverUnverified) {
            remoteChannelIqListeners.Notify(&ICoreRadioSourceRemoteChannelIqListener::OnRemoteChannelIqReady,
                                            static_cast<uint64_t>(id), const_cast<complex_t*>(samples),
                                            count);
        }
    });
    client.SetRemoteCompressedChannelIqCallback([this](uint32_t id, const uint8_t* data, uint32_t length) {
        if (!_serverUnverified) {
            remoteCompressedChannelIqListeners.Notify(
                &ICoreRadioSourceRemoteCompressedChannelIqListener::OnRemoteCompressedChannelIqReady,
                static_cast<uint64_t>(id), const_cast<uint8_t*>(data), length);
        }
    });

    // The small status reports from here on are passed on without looking at the verdict.
    client.SetRemotePowerMeasurementCallback([this](uint32_t id, float a, float b, float c) {
        remotePowerMeasurementListeners.Notify(
            &ICoreRadioSourceRemotePowerMeasurementListener::OnRemotePowerMeasurementReady,
            static_cast<uint64_t>(id), a, b, c);
    });
    client.SetRemoteWfmStereoUpdateCallback([this](uint32_t id, bool stereo) {
        remoteWfmStereoListeners.Notify(&ICoreRadioSourceRemoteWfmStereoListener::OnRemoteWfmStereoChanged,
                                        static_cast<uint64_t>(id), stereo);
    });
    client.SetRemoteNoiseFloorUpdateCallback([this](uint32_t id, float floor, uint32_t value) {
        remoteNoiseFloorListeners.Notify(&ICoreRadioSourceRemoteNoiseFloorListener::OnRemoteNoiseFloorReady,
                                         static_cast<uint64_t>(id), floor, value);
    });
    client.SetRemoteRdsUpdateCallback([this](uint32_t id, const NetworkServerRdsUpdate_t& update) {
        CoreRadioRdsGroupDecoderUpdate record;
        // The number from the server is cast straight to the decoder's enum, so both sides have to
        // number the update types alike.
        record._updateType = static_cast<CoreRadioRdsGroupDecoder::RdsUpdateType>(update.updateType);
        record._piCode = update.piCode;
        record._programService = update.programService;
        record._radioText = update.radioText;
        record._programType = update.programType;
        record._isAText = update.isAText;
        remoteRdsUpdateListeners.Notify(&ICoreRadioSourceRemoteRdsUpdateListener::OnRemoteRdsUpdateReady,
                                        static_cast<uint64_t>(id), record);
    });
    client.SetRemoteInformationUpdateCallback([this](const NetworkServerInformationUpdate_t& info) {
        CoreRadioSourceRemoteInformation record;
        record.connectedClients = info.connectedClients;
        record.queuePosition = info.queuePosition;
        record.information1 = info.secondField;
        record.information2 = info.thirdField;
        remoteInformationListeners.Notify(
            &ICoreRadioSourceRemoteInformationListener::OnRemoteInformationReady, record);
    });
    client.SetGainUpdateCallback([this](float correction) {
        gainCorrectionListeners.Notify(&ICoreRadioSourceGainCorrectionListener::OnGainCorrectionReady,
                                       correction);
    });
    client.SetGainCallback([this](float gain, uint32_t value) {
        gainListeners.Notify(&ICoreRadioSourceGainListener::OnGainReady, gain, value);
    });
    client.SetOverloadUpdateCallback([this](bool overloaded) {
        overloadListeners.Notify(&ICoreRadioSourceOverloadListener::OnOverloadReady, overloaded);
    });
    client.SetHdrEnableCallback([this](bool enabled) {
        hdrModeListeners.Notify(&ICoreRadioSourceHdrModeListener::OnHdrModeReady, enabled);
    });
}

// Sets the baseline that later Updates are compared with and raises no change notifications. Open
// reads the login flag and the nonce stored here once WaitHello has returned.
void CoreRadioNetworkServerSource::ConnectedCallback(const NetworkServerHello_t& hello) {
    std::lock_guard<std::mutex> lock(_stateMutex);
    _sampleRate = hello.sampleRate;
    _centerFrequency = hello.centerFrequency;
    _exclusiveControl = hello.exclusiveControl;
    _dabNotch = hello.dabNotch;
    _rfNotch = hello.rfNotch;
    _refClkOutput = hello.refClockOutput;
    _antenna = hello.antenna;
    _agcEnable = hello.agcEnable;
    _hdrMode = hello.hdrMode;
    _lnaState = hello.lnaState;
    _ifGainReduction = hello.gainReduction;
    _remoteDisplayFftRate = hello.displayFftRate;
    _remoteDisplayFftSize = hello.displayFftSize;
    _setPoint = hello.setPoint;
    _ifAgcAttack = hello.ifAgcAttack;
    _ifAgcDecay = hello.ifAgcDecay;
    _ifAgcDecayDelay = hello.ifAgcDecayDelay;
    _ifAgcDecayThreshold = hello.ifAgcDecayThreshold;
    _biasT = hello.biasT;
    _hasBiasT = hello.hasBiasT;
    _hasRefClkOutput = hello.hasRefClockOutput;
    _hasDabNotch = hello.hasDabNotch;
    _hasRfNotch = hello.hasRfNotch;
    _supportsHdr = hello.supportsHdr;
    _hardwareModel = hello.hardwareModel;
    _remoteOptions.allowWfm = hello.wfmAllowed;
    _remoteOptions.allowWfmStereo = hello.wfmStereoAllowed;
    _remoteOptions.allowRds = hello.rdsAllowed;
    _remoteOptions.allowFullIq = hello.fullIqAllowed;
    _remoteOptions.allowChannelIq = hello.channelIqAllowed;
    _remoteOptions.allowAudio = hello.audioAllowed;
    _remoteOptions.sessionLimit = hello.sessionLimitMinutes;
    _remoteOptions.idleSessionLimit = hello.idleLimitMinutes;
    _remoteOptions.allowVirtualReceivers = hello.virtualReceiversAllowed;
    _remoteOptions.reserved = hello.reserved;
    _remoteOptions.loginRequired = hello.loginRequired;
    _nonce = hello.nonce;
    // The names are looked up locally from the model number, so a new model needs an entry in
    // AntennaSetToStrings.
    _antennaNames = AntennaSetToStrings(hello.hardwareModel);
}

void CoreRadioNetworkServerSource::UpdateCallback(const NetworkServerUpdate_t& update) {
    std::lock_guard<std::mutex> lock(_stateMutex);
    // Counted even when no value differs, so that a centre request can see that an Update came
    // although the centre stayed the same.
    ++_updatesReceived;
    // Stores before notifying and stays silent for equal values. If an Update differs from the
    // stored state in its centre frequency alone, the listeners hear one ParamCenterFrequency and
    // nothing else.
    auto apply = [this](auto& stored, const auto& value, ParamsChangedType kind) {
        if (stored != value) {
            stored = value;
            NotifyParamChangedListeners(kind);
        }
    };
    using P = ICoreRadioSourceParamsChangeListener;
    // A NaN rate differs from everything, itself included: it counts as a change.
    if (update.sampleRate != _sampleRate) {
        _sampleRate = update.sampleRate;
        NotifyParamChangedListeners(P::ParamSampleRate);
    }
    apply(_centerFrequency, update.centerFrequency, P::ParamCenterFrequency);
    apply(_antenna, update.antenna, P::ParamAntenna);
    apply(_agcEnable, update.agcEnable, P::ParamAgcEnable);
    apply(_ifGainReduction, update.gainReduction, P::ParamIfGainReduction);
    apply(_lnaState, update.lnaState, P::ParamLnaState);
    apply(_setPoint, update.setPoint, P::ParamSetPoint);
    apply(_ifAgcAttack, update.ifAgcAttack, P::ParamIfAgcAttack);
    apply(_ifAgcDecay, update.ifAgcDecay, P::ParamIfAgcDecay);
    apply(_ifAgcDecayDelay, update.ifAgcDecayDelay, P::ParamIfAgcDecayDelay);
    apply(_ifAgcDecayThreshold, update.ifAgcDecayThreshold, P::ParamIfAgcDecayThreshold);
    apply(_dabNotch, update.dabNotch, P::ParamDabNotch);
    apply(_rfNotch, update.rfNotch, P::ParamRfNotch);
    apply(_refClkOutput, update.refClockOutput, P::ParamRefClkOutput);
    apply(_biasT, update.biasT, P::ParamBiasT);
    apply(_exclusiveControl, update.exclusiveControl, P::ParamExclusiveControl);
    apply(_hdrMode, update.hdrMode, P::ParamHdrMode);
}

void CoreRadioNetworkServerSource::SignalWorkerThread() {
    // Taking the mutex keeps the signal from falling between the worker's test of the running flag
    // and its sleep, where it would be lost and the stop would wait for the rest of the tick.
    std::lock_guard<std::mutex> lock(_tickMutex);
    _tickSignal.notify_all();
}

void CoreRadioNetworkServerSource::WorkerThreadLoop() {
    // Cleared at the start of each run, so a verdict on one server does not silence the next.
    _serverUnverified = false;
    _sessionTicks = 0;
    uint32_t statisticsTicks = 0;
    uint32_t authenticityTicks = 0;
    uint64_t previousBytes = 0;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(_tickMutex);
            // Running into the timeout is the normal case and makes one tick; the predicate ends
            // the wait early when the thread is told to stop.
            _tickSignal.wait_for(lock, _timing.tick, [this] { return !IsWorkerThreadRunning(); });
        }
        if (!IsWorkerThreadRunning()) {
            return;
        }
        NetworkServerClient* client = _client.get();
        if (client == nullptr) {
            continue;
        }
        ++_sessionTicks;
        client->SendServerPing();
        const uint64_t bytes = client->GetBytesReceived();
        // The comparison keeps the unsigned subtraction below from wrapping. A tick without new
        // bytes leaves the stored rate as it was.
        if (bytes > previousBytes) {
            // Bytes of one tick become units of 1024 bits: 128000 bytes give 128000 * 8 / 1024 =
            // 1000. This is a rate per second as long as the tick is its default 1000 ms.
            _statistics.SetReceivedRate((bytes - previousBytes) * 8 / 1024);
        }
        // With kStatisticsEveryTicks at 5 the listeners are told on ticks 5, 10, 15 and so on,
        // with the most recent rate and round trip rather than an average.
        if (++statisticsTicks >= kStatisticsEveryTicks) {
            CoreRadioSourceNetworkStatistics statistics;
            statistics.receivedRate = _statistics.GetReceivedRate();
            statistics.roundTripTime = static_cast<uint32_t>(_statistics.GetRoundTripTime());
            networkStatisticsListeners.Notify(
                &ICoreRadioSourceNetworkStatisticsListener::OnNetworkStatisticsReady, statistics);
            statisticsTicks = 0;
        }
        previousBytes = bytes;
        // The counter stops at kVerdictTick, so the authenticity check belongs to the first 15
        // ticks and is skipped for the rest of the session.
        if (authenticityTicks < kVerdictTick) {
            ++authenticityTicks;
            const bool challenged = !_verifiedAtOpen;
            // The challenge goes out once, on tick 1, and not at all when Open has already had its
            // proof. The later ticks poll for the answer with a wait of zero, so the worker does
            // not stall.
            if (authenticityTicks == kChallengeTick && challenged) {
                client->SendAuthRequest();
            }
            // A wrong answer is known as soon as it comes; only a missing one waits for the deadline.
            const bool answeredWrongly = challenged && authenticityTicks >= kChallengeTick &&
                                         client->WaitAuthResponse(std::chrono::milliseconds(0)) &&
                                         !client->serverVerified;
            // True again on every later tick of the check; RememberVerifiedServer makes sure that
            // the fingerprint is stored once.
            if (challenged && client->serverVerified) {
                RememberVerifiedServer();
            }
            // There are two ways to fail. A wrong answer seen on tick 4 is judged on tick 4, while
            // silence is judged on tick 15, about 15 seconds in with the default tick. A server
            // verified in Open passes because serverVerified is already true.
            if (answeredWrongly || (authenticityTicks == kVerdictTick && !client->serverVerified)) {
                // Jumping to the end closes the check, so that an early verdict is not repeated on
                // the next tick.
                authenticityTicks = kVerdictTick;
                // Set before the notice and the listeners, so that bulk data is already being
                // dropped when they hear of it.
                _serverUnverified = true;
                std::string notice;
                // The returned code is not needed: a changed key and an untrusted one reach the
                // listeners as the same reason, and the text carries the difference.
                UntrustedVerdict(notice);
                SetLastNotice(notice);
                Warn(notice + "\nIts sample, audio and display data are dropped.");
                // The owner hears it at once, as a lost session: listening would only go silent.
                disconnectedListeners.Notify(&ICoreRadioSourceDisconnectedListener::OnDisconnectedReady,
                                             kDisconnectServerNotTrusted);
            }
        }
    }
}
