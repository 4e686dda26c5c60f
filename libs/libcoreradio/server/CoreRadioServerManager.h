#pragma once

#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>

#include "interfaces/CoreRadioDeviceList.h"

class CoreRadio;

// Front end of the headless network server, bound to one engine root: turns a command line into
// a running server on one device, prints what it does, and waits for Ctrl-C (or SIGTERM, or the
// loss of the device). Construction stores the root and the server's default settings and starts
// nothing.
//
// Progress goes to standard output, failures to standard error. SIGINT and SIGTERM are blocked in
// the thread that runs the server (and so in every thread the server starts) and taken with
// sigwait: nothing runs in signal context.
class CoreRadioServerManager {
public:
    static constexpr double kDefaultSampleRate = 2000000.0;
    static constexpr uint64_t kDefaultCenterFrequency = 100000000;
    static constexpr uint32_t kDefaultIfGainReduction = 40;
    static constexpr int kDefaultSetPoint = -30;
    static constexpr uint32_t kDefaultIfAgcAttack = 500;
    static constexpr uint32_t kDefaultIfAgcDecay = 500;
    static constexpr uint32_t kDefaultIfAgcDecayDelay = 200;
    static constexpr uint32_t kDefaultIfAgcDecayThreshold = 5;
    static constexpr uint32_t kDefaultMaxClients = 8;
    static constexpr int kDefaultPort = 50000;
    // The accounts file, in the working folder.
    static constexpr char kUsersFile[] = "users.cfg";

    // What the process should end with.
    static constexpr int kExitSuccess = 0;
    static constexpr int kExitFailure = 1;

    enum class WaitResult { Interrupted, DeviceLost, NotWaited };

    explicit CoreRadioServerManager(CoreRadio& root);
    ~CoreRadioServerManager();

    CoreRadioServerManager(const CoreRadioServerManager&) = delete;
    CoreRadioServerManager& operator=(const CoreRadioServerManager&) = delete;

    // Runs the headless server with a command line and returns when it has finished. A command
    // line that cannot be used, and the loss of the device while the server runs, end the process
    // with status 1 here.
    void Execute(const std::list<std::string>& arguments);
    // The same, writing to the given streams; returns the status the process should end with
    // instead of ending it.
    int Run(const std::list<std::string>& arguments, std::ostream& out, std::ostream& err);
    static bool AttachOrCreateConsole(int32_t value) { return true; }

    void ListDevices();
    // The server handle, 0 on failure.
    uint64_t OpenDevice(const coreradio_device_t& device, int port, const std::string& address);
    uint64_t OpenFirstDevice(int port, const std::string& address);
    // Blocks until SIGINT or SIGTERM arrives or the server's device is lost.
    WaitResult ServerWait(uint64_t handle);
    void CloseServer(uint64_t handle);

    static const std::string& GetHelpText();
    static std::string GetVersionText();

    CoreRadio& GetRoot() const { return _root; }

private:
    // Reads the accounts file when there is one: false when it exists but cannot be used.
    bool ReadAccounts();
    void ApplySettings(uint64_t handle, const std::string& address);
    // Says why the server could not initialise: the key file it could not use, where that is it.
    void ReportInitialiseFailure();
    // The fingerprint the clients check, from the private key; warns about a public file that
    // did not match it and a private key that others can read.
    void ReportServerKey(const std::string& publicFileBefore);

    CoreRadio& _root;
    std::ostream* _out;
    std::ostream* _err;

    double _sampleRate = kDefaultSampleRate;
    uint64_t _centerFrequency = kDefaultCenterFrequency;
    bool _exclusive = false;
    bool _biasTEnable = false;
    bool _noFullIq = false;
    bool _noCompact = false;
    bool _noVirtualReceivers = false;
    bool _sessionLimitGiven = false;
    bool _idleTimeoutGiven = false;
    uint32_t _idleTimeout = 0;
    uint32_t _sessionLimit = 0;
    uint32_t _antenna = 0;
    bool _rfNotchEnable = false;
    bool _dabNotchEnable = false;
    uint32_t _lnaState = 0;
    uint32_t _ifGainReduction = kDefaultIfGainReduction;
    int _setPoint = kDefaultSetPoint;
    uint32_t _ifAgcAttack = kDefaultIfAgcAttack;
    uint32_t _ifAgcDecay = kDefaultIfAgcDecay;
    uint32_t _ifAgcDecayDelay = kDefaultIfAgcDecayDelay;
    uint32_t _ifAgcDecayThreshold = kDefaultIfAgcDecayThreshold;
    bool _ifAgcEnable = true;
    uint32_t _maxClients = 0;
    // Receivers of all clients together; 0: what the cores the server may use keep in real time.
    uint32_t _maxReceivers = 0;
    uint32_t _maxClientsPerAddress = 0;  // 0: half the client limit
    double _ppmCorrection = 0.0;

    // Accounts found in the accounts file at start; login is required when there are any.
    size_t _accountCount = 0;
    // An IQ recording is served: its own rate is the rate, whatever was asked for.
    bool _servingRecording = false;
};
