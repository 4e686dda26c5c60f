#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/NetworkServerSourceConfig.h"
#include "interfaces/ICoreRadioSource.h"
#include "netserver-client/netsource/CoreRadioDebugStatistics.h"
#include "netserver-client/netsource/CoreRadioDeviceDiscovery.h"
#include "threading/CoreRadioWorkerThread.h"

class NetworkServerClient;
struct NetworkServerHello_t;
struct NetworkServerUpdate_t;

// The remote-server source (source kind "NETWORK-Tolvan"): one session with a remote server over
// the protocol client, a one-tick worker (ping, link statistics, the server-authenticity verdict),
// every server event forwarded to the listener lists, and the remote front end's settings kept
// from the Hello and the Updates.
//
// The device id is "host=<address>;port=<port>", optionally followed by ";user=...;password=..."
// (appended by a login box); ids this source lists carry host and port only, and Open finds the
// credentials of a stored server by its resolved address and port.
class CoreRadioNetworkServerSource : public ICoreRadioSource, public CoreRadioWorkerThread {
public:
    // Open results.
    static constexpr uint32_t kOpenSuccess = 0;
    static constexpr uint32_t kOpenAlreadyOpen = 2;
    static constexpr uint32_t kOpenNoAddress = 3;
    static constexpr uint32_t kOpenNoConnection = 4;
    static constexpr uint32_t kOpenNoHello = 5;
    static constexpr uint32_t kOpenLoginFailed = 9;
    static constexpr uint32_t kOpenNoCredentials = 10;
    // The server did not prove who it is: no login hash was sent to it.
    static constexpr uint32_t kOpenServerNotTrusted = 11;
    // The server proved itself with another key before: not trusted either, but said apart.
    static constexpr uint32_t kOpenServerKeyChanged = 12;
    // The server closed the connection before its Hello, as a full one does.
    static constexpr uint32_t kOpenServerClosed = 13;
    // Nothing listens at the address and port.
    static constexpr uint32_t kOpenConnectionRefused = 14;
    // What the disconnected listeners hear when an opened server fails the authenticity check.
    static constexpr uint32_t kDisconnectServerNotTrusted = 5;

    // The worker's schedule, counted in ticks with a client.
    static constexpr uint32_t kStatisticsEveryTicks = 5;
    static constexpr uint32_t kChallengeTick = 1;
    static constexpr uint32_t kVerdictTick = 15;

    struct Timing {
        std::chrono::milliseconds tick{1000};
        // Each wait of Open for the server: Hello, authenticity answer, login answer.
        std::chrono::milliseconds replyWait{5000};
        std::chrono::milliseconds connectWait{6000};
        // How long a setter waits for the server to have handled its command.
        std::chrono::milliseconds answerWait{3000};
    };
    using WarningSink = std::function<void(const std::string& line)>;
    using ConfiguredServers = std::function<std::vector<NetworkServerSourceConfig>()>;

    CoreRadioNetworkServerSource();
    ~CoreRadioNetworkServerSource() override;

    // Set while closed.
    void SetTiming(const Timing& timing) { _timing = timing; }
    // Where warnings go (standard error by default).
    void SetWarningSink(WarningSink sink) { _warn = std::move(sink); }
    // The stored servers (the engine's config store by default).
    void SetConfiguredServers(ConfiguredServers servers) { _configuredServers = std::move(servers); }
    void SetDiscoveryNetwork(const CoreRadioDeviceDiscovery::Network& network) { _discovery = network; }
    // What sources made from now on discover on (the engine makes its own temporary sources to
    // list devices); tests point it away from the host's real interfaces.
    static void SetDefaultDiscoveryNetwork(const CoreRadioDeviceDiscovery::Network& network);

    // The id text as key/value pairs: pieces between semicolons, each "key=value" with a non-empty
    // key and value; a later key replaces an earlier one.
    static std::map<std::string, std::string> GetPairs(const std::string& text);
    static std::list<std::string> AntennaSetToStrings(uint8_t model);
    // Appends the entries of the stored servers (id text without credentials).
    static void AppendConfiguredEntries(CoreRadioDeviceList& devices,
                                        const std::vector<NetworkServerSourceConfig>& servers);
    static void AppendDiscoveredEntries(CoreRadioDeviceList& devices,
                                        const CoreRadioDeviceDiscovery::Items& items);
    // The address a stored server is listed under: its resolved host name, else its address,
    // else "0.0.0.0".
    static std::string ResolveConfiguredHost(const NetworkServerSourceConfig& server);

    std::string GetSourceId() override { return "NETWORK-Tolvan"; }
    bool Enumerate(CoreRadioDeviceList& devices, bool discover) override;
    uint32_t Open(const std::string& id, uint32_t option) override;
    bool Close() override;
    bool Start() override;
    bool Stop() override;
    bool PerformLogin(const std::string& user, const std::string& password);

    // What the last open that failed to reach or trust a server, or the last failed authenticity
    // check, told the user (address, port and, for a key, its fingerprint), process-wide; empty
    // after an open that went well. The same text went to the warning sink.
    static std::string GetLastNotice();

    // Counted worker ticks of this session, and whether the verdict found the server unverified.
    uint32_t GetSessionTicks() const { return _sessionTicks; }
    bool IsServerUnverified() const { return _serverUnverified; }

    bool SetUseRemoteDisplay(bool) override { return true; }
    bool SetUseRemoteIqCompression(bool) override { return true; }
    uint64_t GetDeviceCenterFrequency() override;
    bool SetCenterFrequency(uint64_t hz) override;
    bool SetSampleRate(double rate) override;
    bool SetPpmCorrection(double) override { return false; }

    bool SetRemoteDisplayFftBins(uint32_t bins) override;
    bool SetRemoteDisplayFftRate(uint32_t rate) override;
    bool AddRemoteReceiver(uint32_t id) override;
    bool AddRemoteRawReceiver(uint32_t id) override;
    bool RemoveRemoteReceiver(uint32_t id) override;
    bool StartRemoteReceiver(uint32_t id) override;
    bool StopRemoteReceiver(uint32_t id) override;
    bool SetRemoteReceiverMainDisplayWidth(uint32_t id, uint32_t width) override;
    bool SetRemoteReceiverTunedOffset(uint32_t id, int64_t offset) override;
    bool SetRemoteReceiverBandwidth(uint32_t id, uint32_t bandwidth) override;
    bool SetRemoteReceiverDemodulator(uint32_t id, uint32_t demodulator) override;
    bool SetRemoteReceiverDisplayOffset(uint32_t id, uint64_t offset) override;
    bool SetRemoteReceiverDisplayZoom(uint32_t id, int64_t offset, uint32_t zoom) override;
    bool SetRemoteReceiverDisplayTopLevel(uint32_t id, int level) override;
    bool SetRemoteReceiverDisplayBottomLevel(uint32_t id, int level) override;
    bool SetRemoteReceiverAudioGainPercent(uint32_t id, uint32_t percent) override;
    bool SetRemoteReceiverAudioFilterEnable(uint32_t id, bool enable) override;
    bool SetRemoteReceiverAudioLimitersEnable(uint32_t id, bool enable) override;
    bool SetRemoteReceiverAudioAmLowCut(uint32_t id, uint32_t hz) override;
    bool SetRemoteReceiverAudioSsbLowCut(uint32_t id, uint32_t hz) override;
    bool SetRemoteReceiverAudioNfmLowCut(uint32_t id, uint32_t hz) override;
    bool SetRemoteReceiverAudioWfmStereoEnable(uint32_t id, bool enable) override;
    bool SetRemoteReceiverAudioWfmDeemphasisIndex(uint32_t id, uint32_t index) override;
    bool SetRemoteReceiverAudioWfmLowCut(uint32_t id, uint32_t hz) override;
    bool SetRemoteReceiverAudioWfmHighCut(uint32_t id, uint32_t hz) override;
    bool SetRemoteReceiverAgcEnable(uint32_t id, bool enable) override;
    bool SetRemoteReceiverAgcThreshold(uint32_t id, uint32_t threshold) override;
    bool SetRemoteReceiverAgcAttack(uint32_t id, float value) override;
    bool SetRemoteReceiverAgcRelease(uint32_t id, float value) override;
    bool SetRemoteReceiverAgcHold(uint32_t id, float value) override;
    bool SetRemoteReceiverSquelchEnable(uint32_t id, bool enable) override;
    bool SetRemoteReceiverSquelchThreshold(uint32_t id, int threshold) override;
    bool SetRemoteReceiverPowerMeasurementMode(uint32_t id, uint32_t mode) override;
    bool SetRemoteReceiverDisplayPrescaleEnable(uint32_t id, int64_t offset, double bandwidth) override;
    bool SetRemoteReceiverDisplayPrescaleDisable(uint32_t id) override;
    bool SetRemoteReceiverDecimation(uint64_t id, uint32_t decimation) override;
    bool SetRemoteReceiverResamplerRate(uint64_t id, double rate) override;
    bool RemoteReceiverResetRds(uint64_t id) override;
    bool SetRemoteReceiverRdsDecoderEnable(uint64_t id, bool enable) override;
    bool SetRemoteReceiverCwShiftFrequencyOffset(uint64_t id, int hz) override;
    bool SetRemoteIqStreamEnable(bool enable) override;
    CoreRadioSourceRemoteOptions GetRemoteOptions() override;

    bool SetAgcEnable(bool enable) override;
    bool GetAgcEnable() override;
    bool SetDabNotchEnable(bool enable) override;
    bool GetDabNotchEnable() override;
    bool SetRfNotchEnable(bool enable) override;
    bool GetRfNotchEnable() override;
    bool SetAntenna(uint32_t antenna) override;
    uint32_t GetAntenna() override;
    uint32_t GetAntennaMax(uint64_t frequency) override;
    bool SetBiasTEnable(bool enable) override;
    bool GetBiasTEnable() override;
    bool SetLnaState(uint32_t state) override;
    uint32_t GetLnaState() override;
    uint32_t GetLnaStateMax(uint64_t frequency) override;
    bool SetSetPoint(int dbfs) override;
    int GetSetPoint() override;
    int GetSetPointMin(double sampleRate) override;
    int GetSetPointMax() override { return -20; }
    bool SetIfGainReduction(uint32_t db) override;
    uint32_t GetIfGainReduction() override;
    uint32_t GetIfAgcAttack() override;
    uint32_t GetIfAgcDecay() override;
    uint32_t GetIfAgcDecayDelay() override;
    uint32_t GetIfAgcDecayThreshold() override;
    bool SetLowIfEnable(bool) override { return false; }
    bool GetLowIfEnable() override;
    bool SetIfAgcAttack(uint32_t value) override;
    bool SetIfAgcDecay(uint32_t value) override;
    bool SetIfAgcDecayDelay(uint32_t value) override;
    bool SetIfAgcDecayThreshold(uint32_t value) override;
    bool SetHdrEnable(bool enable) override;
    bool GetHdrEnable() override;
    bool SetRefClkOutputEnable(bool enable) override;
    bool GetRefClkOutputEnable() override;
    uint32_t GetRemoteDisplayFftRate() override { return _remoteDisplayFftRate; }
    uint32_t GetRemoteDisplayFftSize() override { return _remoteDisplayFftSize; }

    double GetDeviceSampleRate() override;
    std::vector<double> GetSupportedRates() override { return {}; }
    double GetDefaultRate() override { return 0.0; }
    bool GetCanSetCenterFrequency() override;
    bool GetHasMultipleAntennas() override;
    bool GetHasBiasT() override { return _hasBiasT; }
    bool GetHasRefClkOutput() override { return _hasRefClkOutput; }
    bool GetHasDabNotch() override { return _hasDabNotch; }
    bool GetHasRfNotch() override { return _hasRfNotch; }
    bool GetSupportsHdr() override { return _supportsHdr; }
    bool GetSupportsDiversity() override { return false; }
    bool GetSupportsPpmCorrection() override { return false; }
    bool GetHaveExclusiveControl() override;
    bool SupportsStreamSeeking() override { return false; }
    std::list<std::string> GetAvailableAntennas() override;
    std::list<std::string> GetAntennaSetList(uint8_t model) override { return AntennaSetToStrings(model); }
    uint8_t GetHardwareModelNumber() override { return _hardwareModel; }
    bool GetSupportsZeroIfMode() override { return true; }

protected:
    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

private:
    void InstallCallbacks();
    void ConnectedCallback(const NetworkServerHello_t& hello);
    void UpdateCallback(const NetworkServerUpdate_t& update);
    void DestroyClient();
    // Whether the server proved itself with a trusted key within the reply wait.
    bool ChallengeServer();
    void FindStoredCredentials(const std::string& host, uint16_t port, std::string& user,
                               std::string& password);
    void Warn(const std::string& line);
    // Sends a client command while opened; false otherwise.
    template <typename Command>
    bool IfOpened(Command command);

    std::unique_ptr<NetworkServerClient> _client;
    std::atomic<bool> _opened{false};
    std::atomic<bool> _started{false};
    std::atomic<bool> _serverUnverified{false};
    // Open already challenged the server (before its login) and it passed.
    std::atomic<bool> _verifiedAtOpen{false};
    std::atomic<bool> _serverRemembered{false};
    std::atomic<uint32_t> _sessionTicks{0};
    std::string _nonce;
    std::string _host;
    uint16_t _port = 0;

    // Held by a centre request for its whole exchange with the server, and by Close while it
    // destroys the client.
    std::mutex _centreRequestMutex;
    std::mutex _stateMutex;
    double _sampleRate = 0.0;
    uint64_t _centerFrequency = 0;
    // Updates received: a centre request that saw one come back takes the centre it reported.
    uint64_t _updatesReceived = 0;
    bool _exclusiveControl = false;
    bool _dabNotch = false;
    bool _rfNotch = false;
    bool _refClkOutput = false;
    uint32_t _antenna = 0;
    bool _agcEnable = true;
    bool _hdrMode = false;
    uint32_t _lnaState = 0;
    uint32_t _lnaStateMax = 0;
    uint32_t _ifGainReduction = 0;
    std::atomic<uint32_t> _remoteDisplayFftRate{0};
    std::atomic<uint32_t> _remoteDisplayFftSize{0};
    int32_t _setPoint = -30;
    int32_t _setPointMin = -72;
    uint32_t _ifAgcAttack = 500;
    uint32_t _ifAgcDecay = 500;
    uint32_t _ifAgcDecayDelay = 200;
    uint32_t _ifAgcDecayThreshold = 5;
    bool _biasT = false;
    std::atomic<bool> _hasBiasT{true};
    std::atomic<bool> _hasRefClkOutput{false};
    std::atomic<bool> _hasDabNotch{false};
    std::atomic<bool> _hasRfNotch{false};
    std::atomic<bool> _supportsHdr{false};
    std::atomic<uint8_t> _hardwareModel{0};
    std::list<std::string> _antennaNames;
    CoreRadioSourceRemoteOptions _remoteOptions;

    // Per source: two sessions open at once keep their own figures.
    CoreRadioDebugStatistics _statistics;

    std::mutex _tickMutex;
    std::condition_variable _tickSignal;

    Timing _timing;
    WarningSink _warn;
    ConfiguredServers _configuredServers;

    std::string HostPort() const;
    // Tells the user (warning sink and the last notice) and gives the open result.
    uint32_t FailOpen(uint32_t result, const std::string& notice);
    // The verdict on a server that did not prove itself: key changed or not trusted yet, and the
    // text that says which, with the fingerprint it presented.
    uint32_t UntrustedVerdict(std::string& notice);
    void RememberVerifiedServer();
    CoreRadioDeviceDiscovery::Network _discovery;
};
