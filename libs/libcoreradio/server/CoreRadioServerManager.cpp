/*
 * Runs a network radio server from a command line: it parses and range-checks the options, opens a
 * front end or an IQ recording, applies the settings and waits until a signal or a lost device
 * ends the run. Run drives it all and keeps the parsed values in members, which OpenDevice and
 * ApplySettings read later. A server is reached through the handle the root gives out, and a
 * handle of 0 stands for failure. The order matters: accounts are read before the device opens,
 * settings are applied between Open and Initialise, and Stop, Close and DestroyServer follow the
 * wait.
 */
#include "server/CoreRadioServerManager.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include "KestruneBuildId.h"
#include "iqfile/CoreRadioWavRecordingFileSource.h"
#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "root/CoreRadio.h"
#include "server/ClientSessionLimits.h"
#include "server/CoreRadioNetworkServer.h"
#include "server/CoreRadioServerUserManager.h"
#include "server/ServerCommandLine.h"

namespace {

// The longest one wait for a signal lasts before ServerWait looks for a lost device again. It must
// stay below one second, because ServerWait puts the whole step into the nanosecond field of a
// timespec.
constexpr auto kSignalPoll = std::chrono::milliseconds(100);

const char* EnabledText(bool on) {
    return on ? "Enabled" : "Disabled";
}

// Takes the negative flag as the command line stores it: _noFullIq == false prints "Allowed".
// Passing the value given to a SetAllow setter would turn the text round.
const char* AllowedText(bool notAllowed) {
    return notAllowed ? "Not allowed" : "Allowed";
}

bool IsLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

// SIGINT and SIGTERM, which the server takes with sigwait.
sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// A value given on the command line that is no number stops the run before any device is opened.
struct InvalidValue {
    // The option's name without its dashes; the handler in Run adds them to the message.
    std::string name;
};

// Throws InvalidValue when the text does not convert, so it may be called only where that is
// caught, as in the try block of Run.
int32_t IntegerOption(const ServerCommandLine& line, const std::string& name) {
    const std::optional<int32_t> value = ServerCommandLine::ToInt32(line.Value(name));
    if (!value) {
        throw InvalidValue{name};
    }
    return *value;
}

// The line that tells of a value outside its range, and of the value used instead.
std::string RefusedLine(const ServerCommandLine& line, const std::string& name, int32_t low, int32_t high,
                        int64_t used) {
    // For --antenna=5 with the range 0 to 2 and the fallback 0 this gives "Warning: --antenna=5 is
    // outside 0 to 2; using 0". The value is quoted as it was typed.
    return "Warning: --" + name + "=" + line.Value(name) + " is outside " + std::to_string(low) + " to " +
           std::to_string(high) + "; using " + std::to_string(used);
}

// The fallback unless the given value lies within the range. A value outside it is dropped with
// one line for `refused`, so that a server does not run on other values than asked for unsaid.
int32_t RangedOption(const ServerCommandLine& line, const std::string& name, int32_t fallback, int32_t low,
                     int32_t high, std::vector<std::string>* refused = nullptr) {
    // Text that is no number still throws here; the fallback covers only numbers out of range.
    // Both bounds belong to the range, so 20 and 59 are both accepted for ifgr.
    const int32_t value = IntegerOption(line, name);
    if (value >= low && value <= high) {
        return value;
    }
    if (refused != nullptr) {
        refused->push_back(RefusedLine(line, name, low, high, fallback));
    }
    return fallback;
}

}  // namespace

// The standard streams serve until Run puts its own in their place, so the methods that print have
// a valid stream from the start.
CoreRadioServerManager::CoreRadioServerManager(CoreRadio& root)
    : _root(root), _out(&std::cout), _err(&std::cerr) {}

CoreRadioServerManager::~CoreRadioServerManager() = default;

const std::string& CoreRadioServerManager::GetHelpText() {
    static const std::string text =
        "\n"
        "Usage: Veltrix --server [--help] [--version] [--listdevices]\n"
        "  [--hwser=<serialNumber>] [--port=<portNumber>] [--ip=<ipAddress>]\n"
        "  [--samplerate=<sampleRate>] [--centerfrequency=<centerFrequency>]\n"
        "  [--biast=<biasTenable>] [--antenna=<antennaNumber>]\n"
        "  [--rfnotch=<rfNotchEnable>] [--dabnotch=<dabNotchEnable>]\n"
        "  [--lnastate=<lnaState>] [--ifgr=<ifGr>] [--ifagc=<ifagcEnable>]\n"
        "  [--setpoint=<setPoint>] [--agc-attack=<agcAttack>] [--agc-decay=<agcDecay>]\n"
        "  [--agc-decay-delay=<agcDecayDelay>] [--agc-decay-threshold=<DecayThreshold>]\n"
        "  [--exclusive] [--max-clients=<maxClients>] [--ppm=<correction>]\n"
        "  [--session-limit=<sessionTime>] [--idle-timeout=<idleTimeout]\n"
        "  [--no-fulliq] [--no-audiomode] [--no-vrxs]\n"
        "\n"
        "--server           (Required) Starts the server engine\n"
        "--help             Print this help information\n"
        "--version          Print the application version number\n"
        "--listdevices      Print a list of connected devices\n"
        "\n"
        "--exclusive        Prevent ANY client from accessing the hardware controls\n"
        "--nofulliq         Prevent clients connecting in Full IQ mode\n"
        "--nocompact        Prevent clients connecting in Compact mode\n"
        "--no-vrxs          Prohibit audio mode clients creating virtual receivers (VRXs)\n"
        "<serialNumber>     Tolvan serial number\n"
        "<portNumber>       Listen on TCP port number (default is 50000)\n"
        "<ipAddress>        Listen on TCP IP Address (default is 0.0.0.0 which is any)\n"
        "<sampleRate>       Hardware sample rate in Hz (default is 2000000)\n"
        "<centerFrequency>  Hardware center frequency in Hz (default is 100000000)\n"
        "<biasTenable>      disable = 0, enable = 1 (default is 0)\n"
        "<antennaNumber>    Ant A/Tuner 1 50ohm = 0, Ant B/Tuner 2 = 1, Ant C/HiZ = 2\n"
        "<rfNotchEnable>    disable = 0, enable = 1 (default is 0)\n"
        "<dabNotchEnable>   disable = 0, enable = 1 (default is 0)\n"
        "<lnaState>         Range is dependant on Tolvan and center frequency 0=max gain\n"
        "<ifGr>             Range is 20 to 59 (default is 40)\n"
        "<ifagcEnable>      disable = 0, enable = 1 (default is 1)\n"
        "<setPoint>         default = -30 dbFS, range is normally -20 to -72\n"
        "<agcAttack>        default = 500 ms, range is 0 to 1000\n"
        "<agcDecay>         default = 500 ms, range is 0 to 1000\n"
        "<agcDecayDelay>    default = 200 ms, range is 0 to 1000\n"
        "<DecayThreshold>   default = 5 dB, range is 0 to 20\n"
        "<maxClients>       Maximum number of allowed clients (default = 8)\n"
        "<sessionTimeLimit> Maximum time in minutes per session\n"
        "<idleTimeout>      Maximum idle time in minutes per session\n"
        "<correction>       PPM correction value\n"
        "\n";
    return text;
}

std::string CoreRadioServerManager::GetVersionText() {
    return KESTRUNE_BUILD_HASH;
}

// Returns to the caller only on success. A failure ends the process through std::exit, which does
// not unwind the callers' stack: destructors of their local objects do not run. Code that must go
// on after a failure should call Run instead.
void CoreRadioServerManager::Execute(const std::list<std::string>& arguments) {
    const int status = Run(arguments, std::cout, std::cerr);
    if (status != kExitSuccess) {
        std::cout.flush();
        std::cerr.flush();
        std::exit(status);
    }
}

// Returns the exit status instead of ending the process. The addresses of both streams stay in the
// members after the return, so the streams must outlive any later call that prints.
int CoreRadioServerManager::Run(const std::list<std::string>& arguments, std::ostream& out,
                                std::ostream& err) {
    _out = &out;
    _err = &err;

    ServerCommandLine line;
    for (const char* flag :
         {"server", "listdevices", "help", "version", "exclusive", "no-fulliq", "no-compact", "no-vrxs",
          // The spellings the help text uses.
          "nofulliq", "nocompact", "no-audiomode"}) {
        line.AddFlag(flag);
    }
    // The defaults are text and go through the same conversion and range check as typed values. A
    // default changed here must therefore lie within the range used below, and should agree with
    // the fallback constant and the help text.
    line.AddOption("hwser", "");
    line.AddOption("port", "50000");
    line.AddOption("ip", "0.0.0.0");
    line.AddOption("samplerate", "2000000");
    line.AddOption("centerfrequency", "100000000");
    line.AddOption("biast", "0");
    line.AddOption("antenna", "0");
    line.AddOption("rfnotch", "0");
    line.AddOption("dabnotch", "0");
    line.AddOption("lnastate", "0");
    line.AddOption("ifgr", "40");
    line.AddOption("ifagc", "1");
    line.AddOption("max-clients", "8");
    line.AddOption("ppm", "0");
    line.AddOption("setpoint", "-30");
    line.AddOption("agc-attack", "500");
    line.AddOption("agc-decay", "500");
    line.AddOption("agc-decay-delay", "200");
    line.AddOption("agc-decay-threshold", "5");
    line.AddOption("idle-timeout", "");
    line.AddOption("session-limit", "");
    // An IQ recording served in place of a front end (none may be attached).
    line.AddOption("iqfile", "");
    line.AddOption("max-receivers", "");
    // Sessions one source address may hold (without it: half the client limit).
    line.AddOption("max-clients-per-address", "");

    // A parse error ends the run before any option is looked at, so it wins over --help and
    // --version too.
    if (std::optional<std::string> error = line.Parse({arguments.begin(), arguments.end()})) {
        err << *error << std::endl;
        return kExitFailure;
    }

    std::string serial;
    int port = kDefaultPort;
    std::string address;
    std::string iqFile;
    // Warnings are gathered here and printed only below the banner. Runs that end early for help,
    // version or the device list therefore do not show them.
    std::vector<std::string> refused;
    // Every conversion that can throw InvalidValue stays inside this block. The block also comes
    // before the help test, so --help together with a value that is no number reports that value
    // and fails.
    try {
        serial = line.Value("hwser");
        port = RangedOption(line, "port", kDefaultPort, 1024, 65535, &refused);
        address = line.Value("ip");
        // Read as a float and then widened. A float holds whole numbers exactly up to 16777216, so
        // the default of 2000000 Hz arrives unchanged.
        const std::optional<float> rate = ServerCommandLine::ToFloat(line.Value("samplerate"));
        if (!rate) {
            throw InvalidValue{"samplerate"};
        }
        _sampleRate = static_cast<double>(*rate);
        const std::optional<double> ppm = ServerCommandLine::ToDouble(line.Value("ppm"));
        if (!ppm) {
            throw InvalidValue{"ppm"};
        }
        _ppmCorrection = *ppm;
        _centerFrequency = ServerCommandLine::ToFrequency(line.Value("centerfrequency"));
        // Only 1 switches on. Another whole number, such as 2, counts as off and brings no
        // warning; the same holds for rfnotch, dabnotch and ifagc.
        _biasTEnable = IntegerOption(line, "biast") == 1;
        _antenna = static_cast<uint32_t>(RangedOption(line, "antenna", 0, 0, 2, &refused));
        _rfNotchEnable = IntegerOption(line, "rfnotch") == 1;
        _dabNotchEnable = IntegerOption(line, "dabnotch") == 1;
        // The upper bound is the largest int32, so only negative values are refused. That check
        // has to come before the cast, which would turn -1 into 4294967295.
        _lnaState = static_cast<uint32_t>(RangedOption(line, "lnastate", 0, 0, INT32_MAX, &refused));
        _ifGainReduction =
            static_cast<uint32_t>(RangedOption(line, "ifgr", kDefaultIfGainReduction, 20, 59, &refused));
        _ifAgcEnable = IntegerOption(line, "ifagc") == 1;
        _setPoint = RangedOption(line, "setpoint", kDefaultSetPoint, -72, -20, &refused);
        _ifAgcAttack =
            static_cast<uint32_t>(RangedOption(line, "agc-attack", kDefaultIfAgcAttack, 0, 1000, &refused));
        _ifAgcDecay =
            static_cast<uint32_t>(RangedOption(line, "agc-decay", kDefaultIfAgcDecay, 0, 1000, &refused));
        _ifAgcDecayDelay = static_cast<uint32_t>(
            RangedOption(line, "agc-decay-delay", kDefaultIfAgcDecayDelay, 0, 1000, &refused));
        _ifAgcDecayThreshold = static_cast<uint32_t>(
            RangedOption(line, "agc-decay-threshold", kDefaultIfAgcDecayThreshold, 0, 20, &refused));
        // 0 lies within the range and is stored as it is; ClientLimitInForce later turns it into
        // the limit that is really kept.
        _maxClients =
            static_cast<uint32_t>(RangedOption(line, "max-clients", kDefaultMaxClients, 0, 8, &refused));
        _exclusive = line.Found("exclusive");
        // Both spellings set the same flag. A further spelling has to be added to the flag list
        // above as well as here.
        _noFullIq = line.Found("no-fulliq") || line.Found("nofulliq");
        _noCompact = line.Found("no-compact") || line.Found("nocompact") || line.Found("no-audiomode");
        _noVirtualReceivers = line.Found("no-vrxs");
        // The extra flag tells "not given" from any number: ApplySettings leaves the server's idle
        // limit untouched unless it is set.
        if (line.Found("idle-timeout")) {
            _idleTimeout = static_cast<uint32_t>(IntegerOption(line, "idle-timeout"));
            _idleTimeoutGiven = true;
        }
        if (line.Found("session-limit")) {
            _sessionLimit = static_cast<uint32_t>(IntegerOption(line, "session-limit"));
            _sessionLimitGiven = true;
        }
        iqFile = line.Value("iqfile");
        // 0 stands for the default that depends on the usable cores. RangedOption does not fit
        // here: after a refusal 0 is stored, while the warning names the number that 0 leads to.
        _maxReceivers = 0;
        if (line.Found("max-receivers")) {
            const auto most = static_cast<int32_t>(ClientSessionLimits::kMaxReceiversPerServer);
            const int32_t asked = IntegerOption(line, "max-receivers");
            if (asked >= 1 && asked <= most) {
                _maxReceivers = static_cast<uint32_t>(asked);
            } else {
                refused.push_back(
                    RefusedLine(line, "max-receivers", 1, most, ClientSessionLimits::DefaultReceiverLimit()) +
                    ", the default for " + std::to_string(ClientSessionLimits::UsableCores()) +
                    " usable core(s)");
            }
        }
        // Must come after max-clients, because the warning works out the limit in force from
        // _maxClients. A refused value leaves _maxClientsPerAddress as it was.
        if (line.Found("max-clients-per-address")) {
            constexpr int32_t kMost = ClientSessionLimits::kMaxSessions;
            const int32_t perAddress = IntegerOption(line, "max-clients-per-address");
            if (perAddress >= 1 && perAddress <= kMost) {
                _maxClientsPerAddress = static_cast<uint32_t>(perAddress);
            } else {
                refused.push_back(RefusedLine(line, "max-clients-per-address", 1, kMost,
                                              ClientSessionLimits::PerAddressLimitInForce(_maxClients, 0)));
            }
        }
    } catch (const InvalidValue& invalid) {
        err << "Error: invalid value for --" << invalid.name << "." << std::endl;
        return kExitFailure;
    }

    // The three informational runs end here, before signals are blocked, accounts are read or a
    // server is made. When several are given, help wins over version, and version over
    // listdevices.
    if (line.Found("help")) {
        AttachOrCreateConsole(0);
        out << GetHelpText() << std::endl;
        return kExitSuccess;
    }
    if (line.Found("version")) {
        AttachOrCreateConsole(0);
        out << "\nVersion: " << GetVersionText() << std::endl;
        return kExitSuccess;
    }
    if (line.Found("listdevices")) {
        AttachOrCreateConsole(0);
        // ListDevices only prints the list the root already holds, so the refresh has to come
        // first.
        _root.RefreshDeviceList(false);
        ListDevices();
        return kExitSuccess;
    }

    // Blocked before the server makes its threads, which inherit the mask: the signals then wait
    // for ServerWait instead of ending the process under running threads.
    const sigset_t signals = StopSignals();
    sigset_t previous;
    // Only threads made after this point inherit the mask, so nothing that starts a thread for the
    // server may move above it. The old mask is kept for the way out.
    const bool signalsBlocked = pthread_sigmask(SIG_BLOCK, &signals, &previous) == 0;
    // Puts the caller's mask back on each return below, early failures included. When blocking
    // failed, previous was not filled in, and active keeps it from being used.
    struct MaskRestore {
        bool active;
        sigset_t mask;
        ~MaskRestore() {
            if (active) {
                pthread_sigmask(SIG_SETMASK, &mask, nullptr);
            }
        }
    } restore{signalsBlocked, previous};

    // A client that goes away while the socket layer writes to it would otherwise end the whole
    // server with SIGPIPE; the write then fails with EPIPE and only that session ends.
    std::signal(SIGPIPE, SIG_IGN);

    AttachOrCreateConsole(1);
    out << "Veltrix Network Server (" << GetVersionText() << ")\n" << std::endl;
    for (const std::string& warning : refused) {
        err << warning << std::endl;
    }

    // Comes before a device is opened, so an unreadable accounts file ends the run with no server
    // to take down. It also sets the count ApplySettings uses to decide on a login.
    if (!ReadAccounts()) {
        return kExitFailure;
    }

    // A recording needs no front end: the USB scan (and what it has to say) is left out.
    CoreRadioDeviceList devices;
    if (iqFile.empty()) {
        _root.RefreshDeviceList(false);
        devices = _root.GetDeviceList();
        // One entry of device type 1 that is not a FILE is enough to go on. Recordings in the list
        // do not count, since they are served through --iqfile.
        bool streamable = false;
        for (const coreradio_device_t& device : devices) {
            if (device.deviceType == 1 && device.type != "FILE") {
                streamable = true;
                break;
            }
        }
        if (!streamable) {
            out << "No streamable source found" << std::endl;
            return kExitFailure;
        }
    }

    uint64_t handle = 0;
    if (!iqFile.empty()) {
        // A recording is described like a listed device so that it takes the same way through
        // OpenDevice. Its id is the path, which the error message for a failed open also shows.
        coreradio_device_t recording;
        recording.type = "FILE";
        recording.deviceType = 1;
        recording.displayName = iqFile;
        recording.id = iqFile;
        handle = OpenDevice(recording, port, address);
    } else {
        // Points into the local list, which must stay unchanged until OpenDevice has returned.
        const coreradio_device_t* chosen = nullptr;
        if (!serial.empty()) {
            for (const coreradio_device_t& device : devices) {
                // The serial must match exactly, and an entry with a secondary receiver is passed
                // over even when it does. With no match, chosen stays null and the first listed
                // device is opened.
                if (device.id == serial && !device.hasSecondaryReceiver) {
                    chosen = &device;
                    break;
                }
            }
        }
        if (chosen != nullptr) {
            out << "Device " << serial << " found" << std::endl;
            handle = OpenDevice(*chosen, port, address);
        } else {
            handle = OpenFirstDevice(port, address);
        }
    }
    // OpenDevice has already destroyed what it made when it returns 0, so there is nothing to take
    // down here.
    if (handle == 0) {
        return kExitFailure;
    }

    // ServerWait relies on the signals being blocked: otherwise they could take their usual effect
    // instead of being collected there. Without the block the run does not wait and goes straight
    // on to stopping the server.
    const WaitResult result = signalsBlocked ? ServerWait(handle) : WaitResult::NotWaited;
    if (!signalsBlocked) {
        err << "Can't set Ctrl-C handler" << std::endl;
    }
    // The server is stopped before the process ends, so that its threads do not run on into the
    // teardown of the engine and the port is given back at once.
    if (ICoreRadioServer* server = _root.GetServer(handle)) {
        server->Stop();
    }
    // Closing leaves the server registered with the root; DestroyServer then ends the handle,
    // which must not be used after it.
    CloseServer(handle);
    _root.DestroyServer(handle);
    // A lost device gives the failure status, unlike a stop by signal, so whoever started the
    // process can tell the two apart.
    if (result == WaitResult::DeviceLost) {
        err << "The device was lost: the server has stopped" << std::endl;
        return kExitFailure;
    }
    return kExitSuccess;
}

// Returns false only when the accounts file could not be loaded. No file, or a loaded file without
// users, gives true with a count of 0, and the server then asks for no login.
bool CoreRadioServerManager::ReadAccounts() {
    _accountCount = 0;
    // Only a name that is not there at all means no accounts: a link to nowhere is no absence.
    struct stat link {};
    // lstat does not follow links, so a dangling link counts as present and goes on to the loader.
    // So does a failure other than ENOENT, such as EACCES. errno is read only after lstat has
    // failed, since it means nothing otherwise.
    if (lstat(kUsersFile, &link) != 0 && errno == ENOENT) {
        return true;
    }
    CoreRadioServerUserManager& accounts = CoreRadioServerUserManager::GetInstance();
    if (!accounts.IsLoaded()) {
        // Starting without them would let anyone in whom the accounts were meant to keep out.
        *_err << "Failed to start server: " << kUsersFile << " cannot be read: " << accounts.GetLoadError()
              << std::endl;
        return false;
    }
    _accountCount = accounts.GetUsers().size();
    return true;
}

// The number before each name is its position in this list, counted from 0. The id in brackets is
// what Run compares with --hwser.
void CoreRadioServerManager::ListDevices() {
    const CoreRadioDeviceList devices = _root.GetDeviceList();
    std::ostream& out = *_out;
    out << "Found " << devices.size() << " device" << (devices.size() == 1 ? "" : "s") << "\n" << std::endl;
    size_t index = 0;
    for (const coreradio_device_t& device : devices) {
        out << index++ << ": " << device.displayName << " (" << device.id << ")" << std::endl;
    }
}

// Gives 0 for an empty list without printing anything; the other failures are reported by
// OpenDevice.
uint64_t CoreRadioServerManager::OpenFirstDevice(int port, const std::string& address) {
    const CoreRadioDeviceList devices = _root.GetDeviceList();
    if (devices.empty()) {
        return 0;
    }
    return OpenDevice(devices.front(), port, address);
}

// Takes one device from creation to a listening server and returns its handle, or 0. From
// CreateServer on, each failing path must call DestroyServer, and once Open has succeeded it must
// call Close before that. A new step that can fail needs the same clean-up.
uint64_t CoreRadioServerManager::OpenDevice(const coreradio_device_t& device, int port,
                                            const std::string& address) {
    std::ostream& err = *_err;
    uint64_t handle = 0;
    const uint32_t option = static_cast<uint32_t>(device.breadcrum);
    if (!_root.CreateServer(device.type, device.id, option, &handle)) {
        err << "Failed to create server instance" << std::endl;
        return 0;
    }
    ICoreRadioServer* server = _root.GetServer(handle);
    // The cast to 16 bits loses nothing for ports from Run, which lets through 1024 to 65535 or
    // the default.
    if (server == nullptr || !server->Open(device.id, option, static_cast<uint16_t>(port), address)) {
        // A null server is covered as well: dynamic_cast of a null pointer gives null, so the
        // reason stays empty and the general message is printed.
        auto* failed = dynamic_cast<CoreRadioNetworkServer*>(server);
        auto* recording =
            failed != nullptr ? dynamic_cast<CoreRadioWavRecordingFileSource*>(failed->GetSource()) : nullptr;
        // Held in a string of its own and read before DestroyServer, after which the server
        // pointer must not be used.
        const std::string reason = recording != nullptr ? recording->GetOpenErrorText() : "";
        if (device.type == "FILE" && !reason.empty()) {
            // The one line a user needs: which file, and what is wrong with it.
            err << "Cannot serve recording " << device.id << ": " << reason << std::endl;
        } else {
            err << "Failed to open server instance" << std::endl;
        }
        _root.DestroyServer(handle);
        return 0;
    }
    // Only a device that opened is served: nothing says the server listens before that.
    *_out << "Listening on IP address: " << address << (address == "0.0.0.0" ? " (Any)" : "") << "\n";
    *_out << "Listening on Port: " << port << "\n" << std::endl;
    auto* network = dynamic_cast<CoreRadioNetworkServer*>(server);
    // Set anew for each device and before ApplySettings, which reads it to choose between
    // requested and actual values. True also means that network and its source are not null, which
    // the call below relies on.
    _servingRecording = device.type == "FILE" && network != nullptr && network->GetSource() != nullptr;
    if (_servingRecording) {
        // A recording stands in for a front end, which streams until it is stopped: it starts
        // again at its end rather than ending the server as a lost device.
        network->GetSource()->SetRepeatEnable(true);
    }
    // Needs the opened server: the device setters work through the controller that Open makes, and
    // without one they only store the value and return false.
    ApplySettings(handle, address);
    *_out << std::endl;

    server = _root.GetServer(handle);
    // Has to be read before Initialise, which may write the key files. ReportServerKey needs the
    // earlier content to tell whether the public file held another key.
    const std::string publicFileBefore = NetworkServerClientKeys().RecoverPu();
    if (!server->Initialise()) {
        // Looks at the key files as the failed attempt left them, so it is called at once. It only
        // prints; the clean-up stays here.
        ReportInitialiseFailure();
        server->Close();
        _root.DestroyServer(handle);
        return 0;
    }
    if (!server->Start()) {
        err << "Failed to start server: cannot listen on port " << port << " of " << address
            << " (in use, or an address this machine does not have)" << std::endl;
        server->Close();
        _root.DestroyServer(handle);
        return 0;
    }
    // Printed only once the server listens, so a fingerprint in the output belongs to a server
    // that did start.
    ReportServerKey(publicFileBefore);
    // Turns the stored 0 into the real number. The explanation by cores is added only for that
    // default, since a number asked for does not come from them.
    const uint32_t receivers = ClientSessionLimits::ReceiverLimit(_maxReceivers);
    *_out << "Maximum number of receivers: " << receivers;
    if (_maxReceivers == 0) {
        *_out << " (" << ClientSessionLimits::kReceiversPerCore << " for each of "
              << ClientSessionLimits::UsableCores() << " usable core(s))";
    }
    *_out << ", "
          << ClientSessionLimits::ReceiverShare(receivers,
                                                ClientSessionLimits::ClientLimitInForce(_maxClients))
          << " kept for each client" << std::endl;
    *_out << "Server started" << std::endl;
    return handle;
}

// Works out the likely cause afterwards from the state of the private key. If the key can be read,
// the fault lies elsewhere and only the general message is given.
void CoreRadioServerManager::ReportInitialiseFailure() {
    NetworkServerClientKeys keys;
    if (!keys.RecoverPr().empty()) {
        *_err << "Failed to initialise server" << std::endl;
        return;
    }
    const std::filesystem::path key = keys.GetFolder() / NetworkServerClientKeys::kPrivateKeyFile;
    // Filled by the overload that reports errors instead of throwing, so a path that cannot be
    // examined does not end the run with an exception.
    std::error_code error;
    // The cases go from the general to the particular: no folder, then a key file that is there
    // but gave no key, then one that could not be made. symlink_status does not follow links, so a
    // dangling link counts as there. With an empty folder the printed path is just the file name.
    if (keys.GetFolder().empty()) {
        *_err << "Failed to initialise server: no settings folder for the server key " << key.string()
              << std::endl;
    } else if (std::filesystem::exists(std::filesystem::symlink_status(key, error))) {
        *_err << "Failed to initialise server: the server key " << key.string()
              << " cannot be read or holds no private key" << std::endl;
    } else {
        *_err << "Failed to initialise server: the server key " << key.string() << " cannot be made in "
              << keys.GetFolder().string() << std::endl;
    }
}

// Expects the public file's content from before Initialise. It prints the fingerprint clients can
// compare, and warns about a mismatched public file or a widely readable private key; neither
// warning stops the server.
void CoreRadioServerManager::ReportServerKey(const std::string& publicFileBefore) {
    NetworkServerClientKeys keys;
    const std::filesystem::path privatePath = keys.GetFolder() / NetworkServerClientKeys::kPrivateKeyFile;
    const std::filesystem::path publicPath = keys.GetFolder() / NetworkServerClientKeys::kPublicKeyFile;
    // The key that signs is the private one: the fingerprint comes from it, never from the file
    // beside it, which may hold another key or none.
    const std::string fingerprint =
        NetworkServerClientKeys::Fingerprint(NetworkServerClientKeys::PublicOf(keys.RecoverPr()));
    const std::string before = NetworkServerClientKeys::Fingerprint(publicFileBefore);
    // An empty earlier content means there was no public key to contradict, as on a first start,
    // so no warning is given then.
    if (!publicFileBefore.empty() && before != fingerprint) {
        // Reads the public file a second time, now after Initialise: a match with the private key
        // shows that it has been replaced, and only then may the message say so.
        const bool rewritten = NetworkServerClientKeys::Fingerprint(keys.RecoverPu()) == fingerprint;
        *_err << "Warning: " << publicPath.string() << " did not hold the public half of "
              << privatePath.string()
              << (rewritten ? "; it has been written again from the private key"
                            : "; it could not be written again: do not give it to clients")
              << std::endl;
    }
    struct stat st {};
    // The mask is 044, the read bits of group and others. Mode 0644 leaves 044 and 0640 leaves
    // 040, so both warn; 0600 leaves 0 and stays quiet. stat follows a link, so the mode is that
    // of the file it leads to.
    if (stat(privatePath.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        *_err << "Warning: " << privatePath.string()
              << " can be read by other users; anyone who has it can pose as this server: restrict it to "
                 "its owner (chmod 600)"
              << std::endl;
    }
    *_out << "Server key: " << fingerprint << " (" << publicPath.string() << ")" << std::endl;
}

// Runs between Open and Initialise. Device settings go to the opened device, while limits and
// permissions are stored for the server core. The handle must belong to a live server, because
// most look-ups here are used without a null test.
void CoreRadioServerManager::ApplySettings(uint64_t handle, const std::string& address) {
    std::ostream& out = *_out;
    // Each line is printed, then the setting applied through a fresh look-up of the server; the
    // device's answers are not looked at (the line shows what was asked for).
    auto server = [&] { return _root.GetServer(handle); };

    // The order is turned round for a recording: the rate is set first and then read back from the
    // source, so the line shows the result. The requested rate is printed only if there is no
    // source to ask.
    if (_servingRecording) {
        // A recording has the rate it was made at: the line shows that rather than the request.
        server()->SetSampleRate(_sampleRate);
        auto* network = dynamic_cast<CoreRadioNetworkServer*>(server());
        const double rate = network != nullptr && network->GetSource() != nullptr
                                ? network->GetSource()->GetDeviceSampleRate()
                                : _sampleRate;
        out << "Sample Rate: " << rate / 1000000.0 << " MSPS" << std::endl;
    } else {
        out << "Sample Rate: " << _sampleRate / 1000000.0 << " MSPS" << std::endl;
        server()->SetSampleRate(_sampleRate);
    }
    // Sent for a recording too; only the printed value is then replaced by the one the source
    // reports.
    server()->SetCenterFrequency(_centerFrequency);
    uint64_t centerFrequency = _centerFrequency;
    if (_servingRecording) {
        // And it is where it was made: a recording cannot be tuned.
        auto* network = dynamic_cast<CoreRadioNetworkServer*>(server());
        if (network != nullptr && network->GetSource() != nullptr) {
            centerFrequency = network->GetSource()->GetDeviceCenterFrequency();
        }
    }
    // Only the text is in MHz: 100000000 prints as 100 MHz, while the server was given the value
    // in Hz.
    out << "Center Frequency: " << static_cast<double>(centerFrequency) / 1000000.0 << " MHz" << std::endl;
    out << "IF Gain Reduction: " << _ifGainReduction << " dB" << std::endl;
    server()->SetIfGr(_ifGainReduction);
    out << "LNA State: " << _lnaState << std::endl;
    server()->SetLnaState(_lnaState);
    out << "IFAGC Mode: " << EnabledText(_ifAgcEnable) << std::endl;
    server()->SetAgcEnable(_ifAgcEnable);
    // With the AGC off, the set point and timings are neither printed nor sent, even when given on
    // the command line, and the server keeps the values it had.
    if (_ifAgcEnable) {
        out << "IFAGC SetPoint: " << _setPoint << " dBFS" << std::endl;
        server()->SetSetPoint(_setPoint);
        out << "IFAGC Attack: " << _ifAgcAttack << " ms" << std::endl;
        server()->SetIfAgcAttack(_ifAgcAttack);
        out << "IFAGC Decay: " << _ifAgcDecay << " ms" << std::endl;
        server()->SetIfAgcDecay(_ifAgcDecay);
        out << "IFAGC Decay Delay: " << _ifAgcDecayDelay << " ms" << std::endl;
        server()->SetIfAgcDecayDelay(_ifAgcDecayDelay);
        out << "IFAGC Decay Threshold: " << _ifAgcDecayThreshold << " dB" << std::endl;
        server()->SetIfAgcDecayThreshold(_ifAgcDecayThreshold);
    }
    out << "Bias-T " << EnabledText(_biasTEnable) << std::endl;
    server()->SetBiasTEnable(_biasTEnable);
    out << "Antenna: " << _antenna << std::endl;
    server()->SetAntenna(_antenna);
    out << "RF Notch " << EnabledText(_rfNotchEnable) << std::endl;
    server()->SetRfNotchEnable(_rfNotchEnable);
    out << "DAB Notch " << EnabledText(_dabNotchEnable) << std::endl;
    server()->SetDabNotchEnable(_dabNotchEnable);
    out << "Hardware Control: "
        << (_exclusive ? "Server has exclusive control over hardware" : "1st Client can control the hardware")
        << std::endl;
    server()->SetExclusive(_exclusive);
    // The limits the server keeps, not the settings' shorthand for them (0 for no limit).
    out << "Maximum number of clients: " << ClientSessionLimits::ClientLimitInForce(_maxClients) << std::endl;
    // The setter gets the stored shorthand, not the number just printed. The per-address limit
    // below is handled the same way.
    server()->SetMaxClients(_maxClients);
    out << "Maximum number of clients per address: "
        << ClientSessionLimits::PerAddressLimitInForce(_maxClients, _maxClientsPerAddress) << std::endl;
    // The per-address setter belongs to CoreRadioNetworkServer and not to the ICoreRadioServer
    // interface, hence the cast.
    if (auto* network = dynamic_cast<CoreRadioNetworkServer*>(server())) {
        network->SetMaxClientsPerAddress(_maxClientsPerAddress);
    }
    out << "PPM Correction: " << _ppmCorrection << std::endl;
    server()->SetPpmCorrection(_ppmCorrection);
    out << "Full IQ: " << AllowedText(_noFullIq) << std::endl;
    // The members say what is forbidden and the setters what is allowed, so the value is negated
    // here and for the two permissions below.
    server()->SetAllowFullIq(!_noFullIq);
    out << "Audio mode: " << AllowedText(_noCompact) << std::endl;
    server()->SetAllowAudio(!_noCompact);
    out << "Virtual Receivers (VRXs): " << AllowedText(_noVirtualReceivers) << std::endl;
    server()->SetAllowVirtualReceivers(!_noVirtualReceivers);
    // Not printed here: OpenDevice shows the receiver limit with its share per client once the
    // server has started.
    server()->SetMaxReceivers(_maxReceivers);
    // The switch and the minutes are two settings, and both are sent. Without the option neither
    // is touched; the session limit below works the same way.
    if (_idleTimeoutGiven) {
        out << "Idle Timeout: " << _idleTimeout << " minute(s)" << std::endl;
        server()->SetEnableIdleSessionLimit(true);
        server()->SetIdleSessionLimit(_idleTimeout);
    }
    if (_sessionLimitGiven) {
        out << "Session Time Limit " << _sessionLimit << " minutes(s)" << std::endl;
        server()->SetEnableSessionLimit(true);
        server()->SetSessionLimit(_sessionLimit);
    }
    // Accounts mean nothing unless a login is required: with any account in the accounts file,
    // every client must log in.
    if (_accountCount > 0) {
        out << "Login: required (" << _accountCount << " users)" << std::endl;
        server()->SetRequireAuthentication(true);
    } else {
        out << "Login: not required" << std::endl;
        if (!IsLoopback(address)) {
            *_err << "Warning: anyone who reaches " << address
                  << " can tune, switch the bias-T and stream; add an account to " << kUsersFile
                  << " to require a login" << std::endl;
        }
    }
}

// Blocks until there is a reason to stop and returns Interrupted or DeviceLost; NotWaited is for
// the caller alone. It stops nothing itself, so the server pointer stays valid through the loop.
// If the cast gives null, only a signal ends the wait.
CoreRadioServerManager::WaitResult CoreRadioServerManager::ServerWait(uint64_t handle) {
    // Servers the root makes are network servers: the only kind whose device can be lost.
    auto* server = dynamic_cast<CoreRadioNetworkServer*>(_root.GetServer(handle));
    const sigset_t signals = StopSignals();
    *_out << "Press CTRL-C to stop the server" << std::endl;
    while (true) {
        const auto step = std::chrono::duration_cast<std::chrono::nanoseconds>(kSignalPoll);
        // 100 ms become 100000000 ns, below the limit of 1000000000 that sigtimedwait sets for
        // this field.
        const timespec timeout{0, static_cast<long>(step.count())};
        // Gives -1 when the time runs out or another signal's handler interrupts it. Neither
        // matches below, so the loop goes on to the device check and waits again.
        const int signal = sigtimedwait(&signals, nullptr, &timeout);
        if (signal == SIGINT) {
            *_out << "CTRL-C pressed" << std::endl;
            return WaitResult::Interrupted;
        }
        if (signal == SIGTERM) {
            return WaitResult::Interrupted;
        }
        // A time-out of 0 only asks and does not wait; the pause between rounds comes from
        // sigtimedwait. Signals are tested first, so when both happen in one round the run counts
        // as interrupted and ends with success.
        if (server != nullptr && server->WaitForStopRequest(std::chrono::milliseconds(0))) {
            return WaitResult::DeviceLost;
        }
    }
}

// Does nothing when the root has no server for the handle. The server is closed but not destroyed,
// so the caller still has to call DestroyServer.
void CoreRadioServerManager::CloseServer(uint64_t handle) {
    if (ICoreRadioServer* server = _root.GetServer(handle)) {
        server->Close();
    }
}
