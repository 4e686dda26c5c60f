/*
 * Manages the life of a radio server around one device: Open opens the source through a controller
 * and builds the core that serves clients, and Start makes it listen. The steps nest, so Open
 * comes before Start and Stop before Close. Stopping the worker is also what stops the core,
 * through SignalWorkerThread. The setters each name one field of the server parameters; those for
 * the device add a controller call, while those for the server pass only the field and value.
 */
#include "server/CoreRadioNetworkServer.h"

#include "netserver-client/protocol/NetworkServerClientKeys.h"

namespace {

// Blocks of 20 ms in pools of 20 buffers per stream.
constexpr uint32_t kBlockDurationMs = 20;
// Together with the block duration this gives each stream 20 x 20 ms = 400 ms of buffers.
constexpr uint32_t kPoolCount = 20;
// Each device setting below goes to the controller with this same index.
constexpr uint16_t kDeviceId = 0;

}  // namespace

CoreRadioNetworkServer::CoreRadioNetworkServer(ICoreRadioSource* source)
    : CoreRadioWorkerThread("CoreRadioNetworkServer"), _source(source), _parameters(GetDefaultParams()) {}

CoreRadioNetworkServer::~CoreRadioNetworkServer() {
    // Stop has to come first, because Close refuses while _started is set.
    Stop();
    Close();
    // The core first: it leaves the controller's observer and IQ lists as it goes.
    _core.reset();
    _controller.reset();
    // Must happen in this destructor: once it ends, a virtual call from the base class no longer
    // reaches this SignalWorkerThread, and the mutex and condition it uses are gone.
    StopWorkerThread();
}

bool CoreRadioNetworkServer::Open(const std::string& id, uint32_t option, uint16_t port,
                                  const std::string& address) {
    // An open server stays as it is: the new id, option, port and address are ignored and the
    // result is still true.
    if (_opened) {
        return true;
    }
    if (_source == nullptr) {
        return false;
    }
    // The controller comes before the device is opened, since the open call itself goes through
    // it. A result of 0 means success; anything else drops the controller again, so a later Open
    // begins afresh.
    _controller = std::make_unique<DeviceController>(*_source);
    const uint32_t result = _controller->QuerySource([&](ICoreRadioSource& s) { return s.Open(id, option); });
    if (result != 0) {
        _controller.reset();
        return false;
    }
    _parameters.port = port;
    _parameters.ipAddress = address;
    if (!ConfigureDevice()) {
        _controller->QuerySource([](ICoreRadioSource& s) { return s.Close(); });
        _controller.reset();
        return false;
    }
    // Built last, on a device that is open and configured. The core is given a reference to the
    // controller, so the controller must outlive it wherever the two are taken down.
    _core = std::make_unique<Server>(*_controller, kBlockDurationMs, kPoolCount);
    _opened = true;
    return true;
}

// Brings a newly opened device to the values held in _parameters, including those set before Open.
// It needs _controller to exist.
bool CoreRadioNetworkServer::ConfigureDevice() {
    DeviceController& c = *_controller;
    const CoreRadioServerParameters& p = _parameters;
    // The device's own answers are not looked at: a setting it refuses leaves its own value.
    c.SetSampleRate(p.sampleRate, kDeviceId, nullptr);
    c.SetCenterFrequency(p.centerFrequency, kDeviceId, nullptr);
    c.SetAntenna(p.antenna, kDeviceId, nullptr);
    c.SetBiasTEnable(p.biasTEnable, kDeviceId, nullptr);
    c.SetRfNotchEnable(p.rfNotchEnable, kDeviceId, nullptr);
    c.SetDabNotchEnable(p.dabNotchEnable, kDeviceId, nullptr);
    c.SetIfGainReduction(p.ifGr, kDeviceId, nullptr);
    c.SetLnaState(p.lnaState, kDeviceId, nullptr);
    c.SetSetPoint(p.setPoint, kDeviceId, nullptr);
    c.SetIfAgcAttack(p.ifAgcAttack, kDeviceId, nullptr);
    c.SetIfAgcDecay(p.ifAgcDecay, kDeviceId, nullptr);
    c.SetIfAgcDecayDelay(p.ifAgcDecayDelay, kDeviceId, nullptr);
    c.SetIfAgcDecayThreshold(p.ifAgcDecayThreshold, kDeviceId, nullptr);
    // The AGC switch goes last, after the gain, set point and timing values have been sent.
    c.SetAgcEnable(p.agcEnable, kDeviceId, nullptr);
    return true;
}

// Closing a server that is not open counts as success, but a started one is refused and left
// untouched. _parameters is not cleared, so the settings carry over to the next Open.
bool CoreRadioNetworkServer::Close() {
    if (!_opened) {
        return true;
    }
    if (_started) {
        return false;
    }
    _controller->QuerySource([](ICoreRadioSource& s) { return s.Close(); });
    // Core before controller, because the core refers to it.
    _core.reset();
    _controller.reset();
    _opened = false;
    return true;
}

bool CoreRadioNetworkServer::Start() {
    if (!_opened) {
        return false;
    }
    // A repeated Start succeeds without listening a second time.
    if (_started) {
        return true;
    }
    // Listening is tried here rather than on the worker, so that an address or port that cannot
    // be used is reported to the caller instead of a server that never answers.
    if (!_core->Listen()) {
        return false;
    }
    if (!IsWorkerThreadRunning() && !StartWorkerThread()) {
        // Undoes the Listen above, so that a failed Start does not leave the core accepting
        // clients with no worker behind it.
        _core->Stop();
        return false;
    }
    _started = true;
    return true;
}

// Returns false when there is nothing to stop. The device stays open and the core stays in place;
// giving those up is left to Close.
bool CoreRadioNetworkServer::Stop() {
    if (!_opened || !_started) {
        return false;
    }
    // The worker is ended before _started is cleared, so Close is refused until that is done.
    StopWorkerThread();
    _started = false;
    return true;
}

// Fails before Open has made the core. The key is checked ahead of the core's own initialisation,
// so without one the core never receives the parameters through this call.
bool CoreRadioNetworkServer::Initialise() {
    if (!_opened || !_core) {
        return false;
    }
    // Clients verify the server by this key before they log in or keep a stream: a server
    // without one could never be trusted, so it does not begin.
    if (NetworkServerClientKeys().RecoverPr().empty()) {
        return false;
    }
    return _core->Initialise(_parameters);
}

// Without a core the caller gets a default-constructed value, not an error.
ServerRemoteInformation CoreRadioNetworkServer::GetServerRemoteInformation() {
    return _core ? _core->GetServerInformation() : ServerRemoteInformation{};
}

// Before Open there is no core to take the information, and it is dropped rather than kept for
// later.
void CoreRadioNetworkServer::SetServerRemoteInformation(const ServerRemoteInformation& information) {
    if (_core) {
        _core->SetServerInformation(information);
    }
}

// Hands the whole parameter block to a live core. With no core nothing is lost: the values stay in
// _parameters, and Initialise passes them on.
void CoreRadioNetworkServer::UpdateServerParams() {
    if (_core) {
        _core->UpdateServerParams(_parameters);
    }
}

// Asks the core for the port in use instead of repeating the one requested in Open; 0 means not
// started.
uint16_t CoreRadioNetworkServer::GetBoundPort() const {
    return _started && _core ? _core->GetBoundPort() : 0;
}

// Without a core this returns false at once and does not wait out the timeout, so a caller that
// polls in a loop should have opened the server first.
bool CoreRadioNetworkServer::WaitForStopRequest(std::chrono::milliseconds timeout) {
    return _core && _core->WaitForStopRequest(timeout);
}

void CoreRadioNetworkServer::WorkerThreadLoop() {
    // Start has the core listening already, and its network layer runs on threads of its own:
    // the worker holds the running server until it is told to stop.
    std::unique_lock<std::mutex> lock(_workerMutex);
    // The predicate covers a stop that came before the wait began, as well as spurious wake-ups.
    _workerCondition.wait(lock, [this] { return !IsWorkerThreadRunning(); });
}

void CoreRadioNetworkServer::SignalWorkerThread() {
    // The core may already be gone, as the destructor resets it before its last StopWorkerThread.
    if (_core) {
        _core->Stop();
    }
    // The lock closes the gap between the worker's test and its sleep. The running flag must be
    // false before this notify, or the worker would test it, find it still set and sleep on.
    std::lock_guard<std::mutex> lock(_workerMutex);
    _workerCondition.notify_all();
}

// ---- device settings --------------------------------------------------------------------------------

bool CoreRadioNetworkServer::SetSampleRate(double hz) {
    return SetDeviceParameter(&CoreRadioServerParameters::sampleRate, hz,
                              [&](DeviceController& c) { return c.SetSampleRate(hz, kDeviceId, nullptr); });
}

// 64 bits wide because a 32-bit count of hertz ends at 4294967295, just under 4.3 GHz.
bool CoreRadioNetworkServer::SetCenterFrequency(uint64_t hz) {
    return SetDeviceParameter(&CoreRadioServerParameters::centerFrequency, hz, [&](DeviceController& c) {
        return c.SetCenterFrequency(hz, kDeviceId, nullptr);
    });
}

// A double, since fractions count: 1 ppm at 100 MHz is 100 Hz, and 0.1 ppm is still 10 Hz.
bool CoreRadioNetworkServer::SetPpmCorrection(double ppm) {
    return SetDeviceParameter(&CoreRadioServerParameters::ppmCorrection, ppm, [&](DeviceController& c) {
        return c.SetPpmCorrection(ppm, kDeviceId, nullptr);
    });
}

bool CoreRadioNetworkServer::SetBiasTEnable(bool enable) {
    return SetDeviceParameter(&CoreRadioServerParameters::biasTEnable, enable, [&](DeviceController& c) {
        return c.SetBiasTEnable(enable, kDeviceId, nullptr);
    });
}

bool CoreRadioNetworkServer::SetAntenna(uint32_t antenna) {
    return SetDeviceParameter(&CoreRadioServerParameters::antenna, antenna,
                              [&](DeviceController& c) { return c.SetAntenna(antenna, kDeviceId, nullptr); });
}

bool CoreRadioNetworkServer::SetRfNotchEnable(bool enable) {
    return SetDeviceParameter(&CoreRadioServerParameters::rfNotchEnable, enable, [&](DeviceController& c) {
        return c.SetRfNotchEnable(enable, kDeviceId, nullptr);
    });
}

bool CoreRadioNetworkServer::SetDabNotchEnable(bool enable) {
    return SetDeviceParameter(&CoreRadioServerParameters::dabNotchEnable, enable, [&](DeviceController& c) {
        return c.SetDabNotchEnable(enable, kDeviceId, nullptr);
    });
}

bool CoreRadioNetworkServer::SetHdrEnable(bool enable) {
    return SetDeviceParameter(&CoreRadioServerParameters::hdrEnable, enable, [&](DeviceController& c) {
        return c.SetHdrEnable(enable, kDeviceId, nullptr);
    });
}

// The ifGr field and the controller's IF gain reduction are the same setting, as in
// ConfigureDevice.
bool CoreRadioNetworkServer::SetIfGr(uint32_t db) {
    return SetDeviceParameter(&CoreRadioServerParameters::ifGr, db, [&](DeviceController& c) {
        return c.SetIfGainReduction(db, kDeviceId, nullptr);
    });
}

// Signed, because levels in dBFS lie at or below full scale: 30 dB under it is -30.
bool CoreRadioNetworkServer::SetSetPoint(int32_t dbfs) {
    return SetDeviceParameter(&CoreRadioServerParameters::setPoint, dbfs,
                              [&](DeviceController& c) { return c.SetSetPoint(dbfs, kDeviceId, nullptr); });
}

bool CoreRadioNetworkServer::SetIfAgcAttack(uint32_t ms) {
    return SetDeviceParameter(&CoreRadioServerParameters::ifAgcAttack, ms,
                              [&](DeviceController& c) { return c.SetIfAgcAttack(ms, kDeviceId, nullptr); });
}

bool CoreRadioNetworkServer::SetIfAgcDecay(uint32_t ms) {
    return SetDeviceParameter(&CoreRadioServerParameters::ifAgcDecay, ms,
                              [&](DeviceController& c) { return c.SetIfAgcDecay(ms, kDeviceId, nullptr); });
}

bool CoreRadioNetworkServer::SetIfAgcDecayDelay(uint32_t ms) {
    return SetDeviceParameter(&CoreRadioServerParameters::ifAgcDecayDelay, ms, [&](DeviceController& c) {
        return c.SetIfAgcDecayDelay(ms, kDeviceId, nullptr);
    });
}

bool CoreRadioNetworkServer::SetIfAgcDecayThreshold(uint32_t db) {
    return SetDeviceParameter(&CoreRadioServerParameters::ifAgcDecayThreshold, db, [&](DeviceController& c) {
        return c.SetIfAgcDecayThreshold(db, kDeviceId, nullptr);
    });
}

bool CoreRadioNetworkServer::SetLnaState(uint32_t state) {
    return SetDeviceParameter(&CoreRadioServerParameters::lnaState, state,
                              [&](DeviceController& c) { return c.SetLnaState(state, kDeviceId, nullptr); });
}

bool CoreRadioNetworkServer::SetAgcEnable(bool enable) {
    return SetDeviceParameter(&CoreRadioServerParameters::agcEnable, enable, [&](DeviceController& c) {
        return c.SetAgcEnable(enable, kDeviceId, nullptr);
    });
}

// ---- server parameters ------------------------------------------------------------------------------

bool CoreRadioNetworkServer::SetExclusive(bool exclusive) {
    return SetParameter(&CoreRadioServerParameters::exclusive, exclusive);
}

// The count is not bounded here. ClientLimitInForce reads 0 and anything above 8 as 8, so 20
// allows 8 sessions and 5 allows 5.
bool CoreRadioNetworkServer::SetMaxClients(uint32_t count) {
    return SetParameter(&CoreRadioServerParameters::maxClients, count);
}

// For ReceiverLimit, 0 means four per usable core, up to 256: six cores give 24. A count of 300
// comes down to 256.
bool CoreRadioNetworkServer::SetMaxReceivers(uint32_t count) {
    return SetParameter(&CoreRadioServerParameters::maxReceivers, count);
}

// PerAddressLimitInForce reads 0 as half the client limit, rounded down but at least one: 5
// clients give 2, and 1 client gives 1. Other values are held to the client limit.
bool CoreRadioNetworkServer::SetMaxClientsPerAddress(uint32_t count) {
    return SetParameter(&CoreRadioServerParameters::maxClientsPerAddress, count);
}

bool CoreRadioNetworkServer::SetAllowWfm(bool allow) {
    return SetParameter(&CoreRadioServerParameters::allowWfm, allow);
}

bool CoreRadioNetworkServer::SetAllowWfmStereo(bool allow) {
    return SetParameter(&CoreRadioServerParameters::allowWfmStereo, allow);
}

bool CoreRadioNetworkServer::SetAllowRds(bool allow) {
    return SetParameter(&CoreRadioServerParameters::allowRds, allow);
}

bool CoreRadioNetworkServer::SetAllowFullIq(bool allow) {
    return SetParameter(&CoreRadioServerParameters::allowFullIq, allow);
}

bool CoreRadioNetworkServer::SetAllowChannelIq(bool allow) {
    return SetParameter(&CoreRadioServerParameters::allowChannelIq, allow);
}

bool CoreRadioNetworkServer::SetAllowAudio(bool allow) {
    return SetParameter(&CoreRadioServerParameters::allowAudio, allow);
}

bool CoreRadioNetworkServer::SetEnableIdleSessionLimit(bool enable) {
    return SetParameter(&CoreRadioServerParameters::enableIdleSessionLimit, enable);
}

bool CoreRadioNetworkServer::SetEnableSessionLimit(bool enable) {
    return SetParameter(&CoreRadioServerParameters::enableSessionLimit, enable);
}

// Names only the minutes; whether the limit applies is the separate enableIdleSessionLimit field.
bool CoreRadioNetworkServer::SetIdleSessionLimit(uint32_t minutes) {
    return SetParameter(&CoreRadioServerParameters::idleSessionLimit, minutes);
}

// As with the idle limit, the minutes and their enable flag are two fields, set by two calls.
bool CoreRadioNetworkServer::SetSessionLimit(uint32_t minutes) {
    return SetParameter(&CoreRadioServerParameters::sessionLimit, minutes);
}

bool CoreRadioNetworkServer::SetAllowVirtualReceivers(bool allow) {
    return SetParameter(&CoreRadioServerParameters::allowVirtualReceivers, allow);
}

// ClientSessionLimits holds the bounds that go with this: 20 seconds to log in and three failed
// attempts.
bool CoreRadioNetworkServer::SetRequireAuthentication(bool require) {
    return SetParameter(&CoreRadioServerParameters::requireAuthentication, require);
}

// A different field from the port given to Open, so changing one leaves the other alone.
bool CoreRadioNetworkServer::SetWebSocketPort(uint16_t port) {
    return SetParameter(&CoreRadioServerParameters::webSocketPort, port);
}

// The IARU numbers its regions 1 to 3; the number is passed on as given.
bool CoreRadioNetworkServer::SetWebIaruRegion(uint32_t region) {
    return SetParameter(&CoreRadioServerParameters::webIaruRegion, region);
}
