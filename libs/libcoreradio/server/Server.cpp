/*
 * Ties the radio device to the network sessions: device callbacks come in on one side, connections
 * and messages on the other, and _clients joins them. Samples run from ProcessIq through a fixed
 * pool of blocks to the distribute thread, which offers each block to every session. Device
 * changes are only noted under _eventsMutex; the send thread copies them into the sessions and
 * then writes out the notices and queued messages. _clientMutex guards the session table, and the
 * smaller locks for slots and information are taken inside it, not the other way round. Initialise
 * has to come before Listen or Start, and a stopped server does not listen again.
 */
#include "server/Server.h"

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own trim (its header does not ship with every compiler).
extern "C" void __sanitizer_purge_allocator();
#endif

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>
#include <vector>

#include "server/ClientSessionLimits.h"

namespace {

// Holds for a session that has not answered yet, whether or not the idle limit is switched on in
// the settings.
constexpr double kAuthenticityIdleSeconds = 10.0;

// Relies on the clock's Duration counting nanoseconds: a count of 1500000000 gives 1.5.
double Seconds(DeviceControllerClock::Duration duration) {
    return static_cast<double>(duration.count()) / 1e9;
}

}  // namespace

// Without a clock from the caller the server takes the steady one. The message capacity grows with
// the block duration: 50 ms gives 500000.
Server::Server(DeviceController& controller, uint32_t blockDurationMs, uint32_t poolCount,
               std::shared_ptr<DeviceControllerClock> clock)
    : _receiverManager(controller, blockDurationMs, poolCount),
      _controller(controller),
      _clock(clock ? std::move(clock) : std::make_shared<DeviceControllerSteadyClock>()),
      _blockDurationMs(blockDurationMs),
      _poolCount(poolCount),
      _clientMessageCapacity(blockDurationMs * 10000) {
    // The callbacks capture this, so the layer must have stopped calling before the members go.
    // The destructor sees to that with Stop and CloseAll ahead of its own clearing of the table.
    _layer.connectionCallback = [this](IServerNetworkLayerClient* c, bool& accept, bool pre) {
        OnConnection(c, accept, pre);
    };
    _layer.disconnectionCallback = [this](IServerNetworkLayerClient* c) { OnDisconnection(c); };
    _layer.messageCallback = [this](IServerNetworkLayerClient* c, const uint8_t* data, uint32_t length,
                                    bool& close) { OnMessageReceived(c, data, length, close); };
    _layer.highWaterMarkCallback = [this](IServerNetworkLayerClient* c) { OnHighWatermark(c); };
    _layer.housekeepingCallback = [this] { PerformHousekeeping(); };
}

// Stop comes first: from then on ProcessIq finds the pool not running and drops what the device
// still delivers, until the server is taken off the controller's lists. The exchange skips the
// removal when Initialise never registered it.
Server::~Server() {
    Stop();
    if (_observing.exchange(false)) {
        _controller.RemoveObserver(this);
        _controller.RemoveIqListener(this);
    }
    // Sessions still connected are ended here, so that their device uses are given back.
    _layer.CloseAll();
    // Locked only after CloseAll has returned, because OnDisconnection takes this same mutex,
    // which is not recursive.
    std::lock_guard<std::mutex> lock(_clientMutex);
    // PerformDisconnection erases the entry it is given, so the loop starts from begin() each time
    // instead of advancing an iterator that is no longer valid.
    while (!_clients.empty()) {
        PerformDisconnection(_clients.begin()->first);
    }
}

// The free and filled lists and _filling hold plain pointers into _blocks, so they are emptied
// before the blocks are destroyed. A block size of 0, from a rate that gives no usable size,
// leaves the pool empty, and ProcessIq then drops all samples.
void Server::ResetBlockPool() {
    std::lock_guard<std::mutex> lock(_poolMutex);
    _freeBlocks.clear();
    _filledBlocks.clear();
    _blocks.clear();
    _filling = nullptr;
    _fillPosition = 0;
    const uint32_t size = _blockSize;
    for (uint32_t i = 0; i < _poolCount && size > 0; ++i) {
        _blocks.push_back(std::make_unique<Block>(size, [this](Block* block) { ReturnBlock(block); }));
        _freeBlocks.push_back(_blocks.back().get());
    }
    _poolRunning = true;
}

// Given to each block as its return callback. The new memory is allocated before the lock is
// taken, which is possible because the block is in neither list yet, and it keeps the allocation
// from holding up ProcessIq.
void Server::ReturnBlock(Block* block) {
    const uint32_t size = _blockSize;
    if (block->length != size && size > 0) {
        // A block of the old rate takes the new size as it comes back.
        CoreRadioFreeBlock(block->data);
        block->data = CoreRadioAllocateBlock<complex_t>(size);
        block->length = size;
    }
    std::lock_guard<std::mutex> lock(_poolMutex);
    // A block that is already free is not added twice; otherwise two fills could write into the
    // same memory at once.
    if (std::find(_freeBlocks.begin(), _freeBlocks.end(), block) == _freeBlocks.end()) {
        _freeBlocks.push_back(block);
    }
}

// Cuts deliveries of any length into whole blocks. A part-filled block stays in _filling with its
// position until the next delivery: with blocks of 64, a delivery of 100 completes one block and
// leaves 36 samples in the next. The lock is taken only to fetch or hand over a block, not while
// samples are copied.
void Server::ProcessIq(uint16_t deviceId, complex_t* samples, uint32_t count) {
    (void)deviceId;
    _receiverManager.OnIqReady(samples, count);
    if (_intakePaused || count == 0) {
        return;
    }
    uint32_t done = 0;
    while (done < count) {
        if (_filling == nullptr) {
            std::lock_guard<std::mutex> lock(_poolMutex);
            if (!_poolRunning || _freeBlocks.empty()) {
                // No free block: the rest of this delivery is dropped, the device never waits.
                return;
            }
            _filling = _freeBlocks.front();
            _freeBlocks.pop_front();
            _fillPosition = 0;
        }
        // Goes by the block's own length, not _blockSize: after a rate change, blocks of the old
        // size stay in use until they next come back through ReturnBlock.
        const uint32_t n = std::min(count - done, _filling->length - _fillPosition);
        std::copy(samples + done, samples + done + n, _filling->data + _fillPosition);
        _fillPosition += n;
        done += n;
        if (_fillPosition >= _filling->length) {
            std::lock_guard<std::mutex> lock(_poolMutex);
            _filledBlocks.push_back(_filling);
            _filling = nullptr;
            _fillPosition = 0;
            _filledCondition.notify_one();
        }
    }
}

// Ends as soon as either flag drops, even with filled blocks waiting; those are not delivered. The
// pool lock is released before the client lock is taken, so the device can go on filling blocks
// while the sessions are served.
void Server::DistributeWorker() {
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(_poolMutex);
            _filledCondition.wait(
                lock, [this] { return !_distributeRunning || !_poolRunning || !_filledBlocks.empty(); });
            if (!_distributeRunning || !_poolRunning) {
                return;
            }
            block = _filledBlocks.front();
            _filledBlocks.pop_front();
        }
        // The worker's own reference spans the whole loop, so that a session which is done with
        // the block early does not send it back to the pool while later sessions have yet to see
        // it.
        block->AddReference();
        {
            std::lock_guard<std::mutex> lock(_clientMutex);
            for (auto& [connection, client] : _clients) {
                client->ProcessIq(block);
            }
        }
        block->DropReference();
    }
}

uint32_t Server::GetReceiverLimit() {
    return ClientSessionLimits::ReceiverLimit(GetParameters().maxReceivers);
}

uint32_t Server::GetReceiverShare() {
    // One copy of the settings serves both limits, so that a change of settings in between cannot
    // mix old and new figures.
    const CoreRadioServerParameters settings = GetParameters();
    return ClientSessionLimits::ReceiverShare(ClientSessionLimits::ReceiverLimit(settings.maxReceivers),
                                              ClientSessionLimits::ClientLimitInForce(settings.maxClients));
}

uint32_t Server::GetReceiverSlotsInUse() {
    std::lock_guard<std::mutex> lock(_slotMutex);
    return _slotsInUse;
}

// Every receiver costs the server's cores real time: past what they can run, all listeners
// would fall behind together. So the server serves a bounded number, and keeps a share of them
// free for every place another session holds or may yet take: a crowd of sessions asking for all
// they can leaves each newcomer its share, and what they get beyond it is only what nobody else
// may claim.
bool Server::ReserveReceiverSlot(const Client* client) {
    // Read before _slotMutex is taken, so that the settings lock is never nested inside it.
    const CoreRadioServerParameters settings = GetParameters();
    const uint32_t limit = ClientSessionLimits::ReceiverLimit(settings.maxReceivers);
    const uint32_t places = ClientSessionLimits::ClientLimitInForce(settings.maxClients);
    const uint32_t share = ClientSessionLimits::ReceiverShare(limit, places);
    std::lock_guard<std::mutex> lock(_slotMutex);
    const auto own = _slotsHeld.find(client);
    const uint32_t held = own == _slotsHeld.end() ? 0 : own->second;
    // These two bounds hold for every session, including one still below its share.
    if (_slotsInUse >= limit || held >= ClientSessionLimits::kMaxReceiversPerSession) {
        return false;
    }
    // A session below its share skips this sum, since the others were made to leave that room.
    // Example with limit 16, 4 places and share 3, where another session holds 1: kept is 2 for
    // that session plus 3 for each of the 2 open places, 8 in all. This session may then grow to
    // 7, because 7 + 1 + 8 is 16; an eighth would make 17 and is refused.
    if (held >= share) {
        uint64_t kept = 0;
        uint32_t sessions = 0;
        for (const auto& [other, count] : _slotsHeld) {
            ++sessions;
            if (other != client && count < share) {
                kept += share - count;
            }
        }
        // A session without an entry still takes up one of the places, so it is counted here;
        // otherwise a share would be kept free for it as if it were a newcomer.
        if (own == _slotsHeld.end()) {
            ++sessions;
        }
        // The test keeps the unsigned subtraction from wrapping when more sessions are connected
        // than there are places, which pre-authorised connections can bring about.
        kept += uint64_t{share} * (places > sessions ? places - sessions : 0);
        if (uint64_t{_slotsInUse} + 1 + kept > limit) {
            return false;
        }
    }
    ++_slotsInUse;
    ++_slotsHeld[client];
    return true;
}

// A release without a matching reservation is ignored, so neither counter can wrap below zero. The
// session's entry must still exist here, or its place would stay counted in _slotsInUse for good.
void Server::ReleaseReceiverSlot(const Client* client) {
    std::lock_guard<std::mutex> lock(_slotMutex);
    const auto own = _slotsHeld.find(client);
    if (own == _slotsHeld.end() || own->second == 0 || _slotsInUse == 0) {
        return;
    }
    --own->second;
    --_slotsInUse;
}

ServerRemoteInformation Server::GetServerInformation() {
    std::lock_guard<std::mutex> lock(_informationMutex);
    return _information;
}

void Server::SetServerInformation(const ServerRemoteInformation& information) {
    {
        std::lock_guard<std::mutex> lock(_informationMutex);
        _information = information;
    }
    RaiseEvent([](PendingEvents& events) { events.information = true; });
}

// Counts the sessions that connected earlier: the oldest gets 0. A client that is not in the list
// gets the length of the list.
uint32_t Server::GetClientQueuePosition(const Client* client) {
    uint32_t position = 0;
    for (const Client* entry : _connectionOrder) {
        if (entry == client) {
            return position;
        }
        ++position;
    }
    return position;
}

// Takes no client lock, so the device callbacks that use it can run on a session's own worker.
// Events merge until the send worker collects them: two gain changes in quick succession leave one
// event with the later value.
template <typename Change>
void Server::RaiseEvent(Change change) {
    {
        std::lock_guard<std::mutex> lock(_eventsMutex);
        change(_events);
    }
    // Woken at once, so that a change reaches the other clients without waiting for other traffic.
    Notify();
}

void Server::DeviceParametersChanged(uint16_t deviceId, void* originator) {
    RaiseEvent([originator](PendingEvents& events) {
        events.parameters = true;
        events.originator = originator;
    });
}

void Server::DeviceGainCorrectionChanged(uint16_t deviceId, float value) {
    // The receivers get the value directly on the calling thread; the event only serves to tell
    // the clients.
    _receiverManager.OnGainCorrectionReady(value);
    RaiseEvent([value](PendingEvents& events) {
        events.gainCorrection = true;
        events.gainCorrectionValue = value;
    });
}

void Server::DeviceGainChanged(uint16_t deviceId, float gain, uint32_t value) {
    _receiverManager.OnGainReady(gain, value);
    RaiseEvent([gain, value](PendingEvents& events) {
        events.gain = true;
        events.gainValue = gain;
        events.gainCompanion = value;
    });
}

void Server::DeviceOverloadChanged(uint16_t deviceId, bool overload) {
    RaiseEvent([overload](PendingEvents& events) {
        events.overload = true;
        events.overloadState = overload;
    });
}

void Server::DeviceHdrEnableChanged(uint16_t deviceId, bool enabled) {
    RaiseEvent([enabled](PendingEvents& events) {
        events.hdr = true;
        events.hdrState = enabled;
    });
}

// Moves the noted events into the sessions as flags and latest values; ProcessSendQueue does the
// sending. The events are copied and reset under their own lock, which is released before the
// client lock is taken, so a callback that raises an event never waits for the sessions.
void Server::ProcessUpdates() {
    PendingEvents events;
    {
        std::lock_guard<std::mutex> lock(_eventsMutex);
        if (!_events.parameters && !_events.gainCorrection && !_events.gain && !_events.overload &&
            !_events.hdr && !_events.information) {
            return;
        }
        events = _events;
        _events = PendingEvents{};
    }
    std::lock_guard<std::mutex> lock(_clientMutex);
    for (auto& [connection, client] : _clients) {
        // The session that made the change is left out, as it knows its own setting. The pointer
        // is only compared here, never followed, so it does no harm if that session has gone
        // meanwhile.
        if (events.parameters && client.get() != events.originator) {
            client->updatePending = true;
        }
        if (events.gainCorrection) {
            client->gainCorrection = events.gainCorrectionValue;
            client->gainCorrectionPending = true;
        }
        if (events.gain) {
            client->gain = events.gainValue;
            client->gainValue = events.gainCompanion;
            client->gainPending = true;
        }
        if (events.overload) {
            client->overload = events.overloadState;
            client->overloadPending = true;
        }
        if (events.hdr) {
            client->hdrEnabled = events.hdrState;
            client->hdrPending = true;
        }
        if (events.information) {
            client->infoPending = true;
        }
    }
}

// The order matters: the pool must be running before the distribute thread starts, since that
// thread returns at once when it finds _poolRunning false, and the server registers for samples
// last, when blocks and receivers are ready. The exchanges keep a repeated call from starting a
// second thread or registering twice.
bool Server::Initialise(const CoreRadioServerParameters& parameters) {
    UpdateServerParams(parameters);
    const double rate = _controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceSampleRate(); });
    _sampleRate = rate;
    _blockSize = ComputeBlockSize(_blockDurationMs, rate);
    ResetBlockPool();
    if (!_sendRunning.exchange(true)) {
        _sendThread = std::thread([this] { SendWorker(); });
    }
    if (!_distributeRunning.exchange(true)) {
        _distributeThread = std::thread([this] { DistributeWorker(); });
    }
    _receiverManager.Initialise(rate);
    if (!_observing.exchange(true)) {
        _controller.AddIqListener(this);
        _controller.AddObserver(this);
    }
    return true;
}

void Server::UpdateServerParams(const CoreRadioServerParameters& parameters) {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _settings = parameters;
}

CoreRadioServerParameters Server::GetParameters() {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _settings;
}

bool Server::Listen() {
    const CoreRadioServerParameters settings = GetParameters();
    // Stop sets _stopped under this same lock, so the layer cannot be started after a Stop that
    // has already passed its check.
    std::lock_guard<std::mutex> lock(_listenMutex);
    // A stopped server has no threads left to serve a connection with: it does not listen again.
    if (_stopped) {
        return false;
    }
    return _layer.Start(settings.ipAddress, settings.port);
}

// Blocks in the layer's Wait and only then reports whether listening had succeeded.
bool Server::Start() {
    const bool listening = Listen();
    _layer.Wait();
    return listening;
}

void Server::Stop() {
    {
        std::lock_guard<std::mutex> lock(_listenMutex);
        // Only the first call does the work; the destructor's call after an explicit Stop returns
        // here.
        if (_stopped.exchange(true)) {
            return;
        }
    }
    // What the login lines may have left out, in figures.
    const LoginBackoff::Counts logins = _loginBackoff.GetCounts();
    if (logins.checked + logins.refused > 0) {
        Log("Logins: " + std::to_string(logins.checked) + " password(s) checked, " +
            std::to_string(logins.accepted) + " right; " + std::to_string(logins.refused) +
            " refused unchecked");
    }
    {
        std::lock_guard<std::mutex> lock(_poolMutex);
        _poolRunning = false;
        _filledCondition.notify_all();
    }
    // The threads are joined before the layer is stopped, and without _clientMutex held: both
    // workers take that lock and could not finish otherwise.
    StopThreads();
    _layer.Stop();
}

void Server::StopThreads() {
    // The flag is cleared before the wake-up, because SendWorker looks at it only once it has been
    // woken.
    if (_sendRunning.exchange(false)) {
        Notify();
        _sendThread.join();
    }
    if (_distributeRunning.exchange(false)) {
        {
            // The flag changed outside this lock. Taking the lock before notifying means the
            // worker is either already waiting or has yet to test the flag, so the wake-up cannot
            // fall between its test and its sleep.
            std::lock_guard<std::mutex> lock(_poolMutex);
            _filledCondition.notify_all();
        }
        _distributeThread.join();
    }
}

// The flag remembers a wake-up that arrives while the worker is busy; several of them merge into
// one further pass.
void Server::Notify() {
    std::lock_guard<std::mutex> lock(_wakeMutex);
    _wake = true;
    _wakeCondition.notify_one();
}

std::string Server::GetTimeStamp() {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills a buffer of the caller's own, since lines are logged from several threads
    // and localtime shares one result between them.
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
    return text;
}

void Server::Log(const std::string& text) {
    std::cout << GetTimeStamp() << ": " << text << std::endl;
}

// Samples in one block, rounded to the nearest whole number and then up to a multiple of 64. For
// 10 ms at 2500000 samples a second that is 25000, which becomes 25024.
uint32_t Server::ComputeBlockSize(uint32_t blockDurationMs, double rate) {
    const double samples = std::floor(blockDurationMs * (rate / 1000.0) + 0.5);
    // Written as a negation so that a rate that is not a number is caught too, as every comparison
    // with it is false. The upper bound keeps the conversion to 32 bits and the added 63 in range.
    if (!(samples >= 0.0) || samples > 1e9) {
        return 0;
    }
    return (static_cast<uint32_t>(samples) + 63u) & ~63u;
}

// Free blocks are not resized here: each keeps its old length until it has been used once more and
// ReturnBlock gives it the new size. An unchanged rate returns early, so the receivers are not
// stopped for nothing.
void Server::DeviceSampleRateChanged(uint16_t deviceId, double rate) {
    if (rate == _sampleRate) {
        return;
    }
    _sampleRate = rate;
    _receiverManager.Stop();
    _intakePaused = true;
    _blockSize = ComputeBlockSize(_blockDurationMs, rate);
    // The sessions' full-IQ conversion keeps no rate of its own, and this runs on the message
    // worker of the session that changed the rate: taking the client table here would deadlock
    // with that session's own disconnection, which joins its worker under the table.
    _intakePaused = false;
    _receiverManager.Initialise(rate);
    _receiverManager.Start();
}

void Server::DeviceDisconnectedChanged(uint16_t deviceId) {
    // Called on the source's thread while every thread still runs: stopping here, let alone
    // ending the process, would race the owner's own shutdown.
    _intakePaused = true;
    std::lock_guard<std::mutex> lock(_stopMutex);
    _stopRequested = true;
    _stopCondition.notify_all();
}

// Returns true at once when the request was made before the call, and false when the time runs out
// without one.
bool Server::WaitForStopRequest(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(_stopMutex);
    return _stopCondition.wait_for(lock, timeout, [this] { return _stopRequested.load(); });
}

bool Server::AllowNewClient() {
    return _clients.size() < ClientSessionLimits::ClientLimitInForce(GetParameters().maxClients);
}

size_t Server::GetClientCount() {
    std::lock_guard<std::mutex> lock(_clientMutex);
    return _clients.size();
}

std::string Server::GetControllerAddress() {
    std::lock_guard<std::mutex> lock(_clientMutex);
    for (auto& [connection, client] : _clients) {
        if (client->hasControl) {
            return client->GetRemoteAddress();
        }
    }
    return {};
}

// Takes control from the session that has it and flags the update that tells it so. Nobody is
// given control here; the result says whether somebody had it.
bool Server::TakeExclusiveControl() {
    for (auto& [connection, client] : _clients) {
        if (client->hasControl) {
            client->hasControl = false;
            client->updatePending = true;
            return true;
        }
    }
    return false;
}

// Accept is set only past both limits, so a refused connection leaves the caller's value as it
// was. Pre-authorised connections pass both limits but still count towards them for others.
void Server::OnConnection(IServerNetworkLayerClient* connection, bool& accept, bool preAuthorised) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    const std::string address = connection->GetRemoteAddress();
    const std::string host = LoginBackoff::HostOf(address);
    if (!AllowNewClient() && !preAuthorised) {
        LogConnection(_rejectionLog, host,
                      "Connection rejected (" + address +
                          ") Total number of clients connected = " + std::to_string(_clients.size()));
        return;
    }
    const uint32_t fromHost = GetSessionCountFrom(host);
    const CoreRadioServerParameters limits = GetParameters();
    const uint32_t perAddress =
        ClientSessionLimits::PerAddressLimitInForce(limits.maxClients, limits.maxClientsPerAddress);
    // The count does not include the new connection: with a limit of 3, the third session from a
    // host finds 2 and is let in, and the fourth finds 3 and is refused.
    if (!preAuthorised && fromHost >= perAddress) {
        LogConnection(_rejectionLog, host,
                      "Connection rejected (" + address +
                          ") Total number of clients connected = " + std::to_string(_clients.size()) +
                          "; sessions from this address = " + std::to_string(fromHost) +
                          ", the most one address may hold");
        return;
    }
    accept = true;
    const CoreRadioServerParameters settings = GetParameters();
    // Acquired before the use count is read, so a count of 1 below means that this session is the
    // only user. PerformDisconnection makes the matching release.
    _controller.AcquireSource();
    // With login required, control waits for the first login rather than going to whoever connects.
    const bool loginFirst = settings.requireAuthentication && !preAuthorised;
    const bool control = _controller.GetUseCount() == 1 && !settings.exclusive && !loginFirst;
    auto client = std::make_unique<Client>(*this, _controller, control, 0, _clientMessageCapacity, _poolCount,
                                           connection->GetType() == IServerNetworkLayerClient::Kind2,
                                           preAuthorised, address);
    // The present device state is marked as pending, so that a newcomer learns it without waiting
    // for the next change. ProcessSendQueue sends it once the session is admitted.
    client->gainCorrection = _controller.GetGainCorrection();
    client->gainCorrectionPending = true;
    client->overload = _controller.GetOverload();
    client->overloadPending = true;
    client->hdrEnabled = _controller.GetHdrEnable();
    client->hdrPending = true;
    client->infoPending = true;
    _connectionOrder.push_back(client.get());
    {
        std::lock_guard<std::mutex> slots(_slotMutex);
        // The entry starts at 0 so that ReserveReceiverSlot keeps a full share for a session that
        // has not asked for a receiver yet.
        _slotsHeld[client.get()] = 0;
    }
    _clients[connection] = std::move(client);
    // A session's two lines are written or left out together, so that the log never shows a
    // client that came without the one that went.
    if (!LogConnection(_sessionLog, host,
                       "Client connected (" + address +
                           ") Total number of clients connected = " + std::to_string(_clients.size()))) {
        _unloggedSessions.insert(connection);
    }
    UpdateClientCount();
}

uint32_t Server::GetSessionCountFrom(const std::string& host) const {
    uint32_t count = 0;
    for (const auto& [connection, client] : _clients) {
        count += LoginBackoff::HostOf(client->GetRemoteAddress()) == host ? 1 : 0;
    }
    return count;
}

// Returns whether the line was written; OnConnection uses this to decide whether the later
// disconnect line is written too.
bool Server::LogConnection(LogPacer& pacer, const std::string& host, const std::string& text) {
    uint64_t leftOut = 0;
    if (!pacer.MayLog({host}, _clock->Now(), leftOut)) {
        return false;
    }
    // On a line of its own, so that the connection lines keep their form.
    if (leftOut > 0) {
        Log(std::to_string(leftOut) + " similar line(s) left out");
    }
    Log(text);
    return true;
}

// Reports lines still held back once a pacer has been quiet. Without it, the count from the end of
// a flood would show only when another connection line is allowed.
void Server::LogConnectionsLeftOut(DeviceControllerClock::Duration now) {
    uint64_t leftOut = 0;
    for (LogPacer* pacer : {&_sessionLog, &_rejectionLog}) {
        leftOut += pacer->TakeLeftOutWhenQuiet(now, kConnectionLogQuiet);
    }
    if (leftOut > 0) {
        Log(std::to_string(leftOut) + " line(s) about connections left out; " +
            "Total number of clients connected = " + std::to_string(_clients.size()));
    }
}

// Runs with the client lock held. It only sets flags and does not wake the send worker, so the new
// number goes out with that worker's next pass.
void Server::UpdateClientCount() {
    {
        std::lock_guard<std::mutex> lock(_informationMutex);
        _information.connectedClients = static_cast<uint32_t>(_clients.size());
    }
    for (auto& [other, session] : _clients) {
        session->infoPending = true;
    }
}

void Server::OnDisconnection(IServerNetworkLayerClient* connection) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    PerformDisconnection(connection);
}

// The caller holds _clientMutex. An unknown connection is ignored, because a session that
// housekeeping ended can be reported again when its socket closes.
void Server::PerformDisconnection(IServerNetworkLayerClient* connection) {
    auto entry = _clients.find(connection);
    if (entry == _clients.end()) {
        return;
    }
    const std::string address = entry->second->GetRemoteAddress();
    // Read before the entry is moved out and erased. In exclusive mode control is not passed on.
    const bool handOver = entry->second->hasControl && !GetParameters().exclusive;
    std::unique_ptr<Client> client = std::move(entry->second);
    _clients.erase(entry);
    // Removed before the search for a successor, so that the departing session cannot be handed
    // its own control back.
    _connectionOrder.remove(client.get());
    _controller.ReleaseSource();
    if (handOver) {
        for (Client* next : _connectionOrder) {
            // A session that has not logged in yet cannot be handed the hardware.
            if (!next->LoginRequired() || next->IsLoggedIn()) {
                next->hasControl = true;
                next->updatePending = true;
                break;
            }
        }
    }
    // The erase both asks and forgets: 0 means the connect line was written, so the matching
    // disconnect line is due.
    if (_unloggedSessions.erase(connection) == 0) {
        Log("Client disconnected (" + address +
            ") Total number of clients connected = " + std::to_string(_clients.size()));
    } else {
        // Counted as left out too: the summary after the flood then shows the number of clients
        // as it is, which the last line written may no longer.
        _sessionLog.LeftOut(_clock->Now());
    }
    // Kept only as the key for _slotsHeld and not followed after the reset. The entry must outlast
    // the session, since ReleaseReceiverSlot ignores a session it cannot find and _slotsInUse
    // would then stay too high.
    const Client* gone = client.get();
    // Its receivers give their places back as it goes.
    client.reset();
    {
        std::lock_guard<std::mutex> slots(_slotMutex);
        _slotsHeld.erase(gone);
    }
    UpdateClientCount();
    TrimFreedMemory();
}

void Server::OnMessageReceived(IServerNetworkLayerClient* connection, const uint8_t* data, uint32_t length,
                               bool& close) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    auto entry = _clients.find(connection);
    // A connection whose session has already been ended is told to close, and its data is dropped.
    if (entry == _clients.end()) {
        close = true;
        return;
    }
    if (!entry->second->MessageReceived(data, length)) {
        close = true;
        PerformDisconnection(connection);
    }
}

// True only for the first call on a session. Callers test it last in their conditions, so a later
// reason neither replaces the first, nor restarts the countdown, nor logs a second line.
bool Server::StartGoodbye(Client& client, uint32_t reason) {
    if (client.goodbyePending) {
        return false;
    }
    client.closing = true;
    client.goodbyeCount = 0;
    client.goodbyeReason = reason;
    client.goodbyeCountdown = kGoodbyePasses;
    client.goodbyePending = true;
    return true;
}

void Server::OnHighWatermark(IServerNetworkLayerClient* connection) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    auto entry = _clients.find(connection);
    if (entry != _clients.end() && StartGoodbye(*entry->second, Client::ClientTooSlow)) {
        Log("Client is too slow. Sending good bye...");
    }
}

// Does nothing while any session has control. Otherwise the logged-in session that connected first
// gets it, by _connectionOrder, as the order of the _clients table says nothing about age.
// Sessions that need no login are not considered here.
void Server::GrantControlToLoggedInClient() {
    const CoreRadioServerParameters settings = GetParameters();
    if (settings.exclusive) {
        return;
    }
    for (auto& [connection, client] : _clients) {
        if (client->hasControl) {
            return;
        }
    }
    for (Client* client : _connectionOrder) {
        if (client->LoginRequired() && client->IsLoggedIn()) {
            client->hasControl = true;
            client->updatePending = true;
            return;
        }
    }
}

void Server::PerformHousekeeping() {
    const CoreRadioServerParameters settings = GetParameters();
    const DeviceControllerClock::Duration now = _clock->Now();
    // Sessions to end are gathered first and ended after the loop, because PerformDisconnection
    // erases from the table being walked.
    std::vector<IServerNetworkLayerClient*> ended;
    std::vector<IServerNetworkLayerClient*> socketsToClose;
    {
        std::lock_guard<std::mutex> lock(_clientMutex);
        GrantControlToLoggedInClient();
        for (auto& [connection, client] : _clients) {
            // A session with a bad frame header, too many failed logins or no login in time
            // would otherwise stay as long as its client keeps silent.
            if (client->ShouldClose(now)) {
                ended.insert(ended.begin(), connection);
                continue;
            }
            const bool answered =
                client->authAnswered || connection->GetType() == IServerNetworkLayerClient::Kind2;
            double threshold = 0.0;
            if (!answered) {
                // A session that has not answered gets the short fixed limit even where an idle
                // limit is set. After that the limit is in minutes, so 15 gives 900 seconds, and a
                // threshold of 0 means none.
                threshold = kAuthenticityIdleSeconds;
            } else if (settings.enableIdleSessionLimit && client->GetIdleLimit() != 0) {
                threshold = client->GetIdleLimit() * 60.0;
            }
            if (threshold > 0.0 && Seconds(now - client->GetLastMessageTime()) > threshold &&
                !client->IsPreAuthorised() && StartGoodbye(*client, Client::IdleTimeout)) {
                Log("Client has timed out. Sending good bye...");
            }
            if (!client->HasStarted() && !client->IsPreAuthorised() &&
                now - client->GetConnectTime() >= ClientSessionLimits::kStartTimeLimit &&
                StartGoodbye(*client, Client::IdleTimeout)) {
                Log("Client has not started in time. Sending good bye...");
            }
            if (settings.enableSessionLimit && client->GetSessionLimit() != 0 && !client->IsPreAuthorised() &&
                Seconds(now - client->GetConnectTime()) > client->GetSessionLimit() * 60.0 &&
                StartGoodbye(*client, Client::SessionLimit)) {
                Log("Client has reached session limit. Sending good bye...");
            }
            // The countdown leaves the send worker time to deliver the goodbye. If it starts at 3,
            // three passes lower it and wake the worker, and the fourth ends the session. A
            // goodbye begun above makes its first step in this same pass.
            if (client->goodbyePending) {
                if (client->goodbyeCountdown > 0) {
                    --client->goodbyeCountdown;
                    Notify();
                } else {
                    ended.insert(ended.begin(), connection);
                }
            }
        }
        for (IServerNetworkLayerClient* connection : ended) {
            // Noted before the session goes and closed only after the lock is released: if the
            // close led to OnDisconnection on this thread, locking the same mutex again would
            // deadlock.
            if (connection->GetType() == IServerNetworkLayerClient::TcpSocket) {
                socketsToClose.push_back(connection);
            }
            // The verdict that ended a refused login may still wait for the send worker: it
            // goes out before the session does, so the client learns why it was closed.
            auto entry = _clients.find(connection);
            if (entry != _clients.end()) {
                HandOverQueued(connection, *entry->second);
            }
            PerformDisconnection(connection);
        }
        LogConnectionsLeftOut(now);
    }
    // The layer finds the connection by its address alone: one that closed meanwhile is skipped.
    for (IServerNetworkLayerClient* connection : socketsToClose) {
        _layer.CloseConnection(connection);
    }
    // The threads of a session's receivers each allocate from an arena of their own; what they
    // freed stays with the process until the arenas are trimmed. Done here, off every lock.
    if (_trimWanted.exchange(false)) {
        malloc_trim(0);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer build's allocator keeps what was freed in a quarantine and pools of its own.
        __sanitizer_purge_allocator();
#endif
    }
}

void Server::TrimFreedMemory() {
    _trimWanted = true;
}

void Server::SendWorker() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(_wakeMutex);
            _wakeCondition.wait(lock, [this] { return _wake; });
            if (!_sendRunning) {
                return;
            }
            // Cleared before the work begins, so that a Notify during the pass leads to another
            // pass instead of being lost.
            _wake = false;
        }
        // Runs first, so that a change noted just now goes out in this same pass.
        ProcessUpdates();
        ProcessSendQueue(IServerNetworkLayerClient::TcpSocket);
    }
}

void Server::ProcessSendQueue(IServerNetworkLayerClient::Type type) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    GrantControlToLoggedInClient();
    for (auto& [connection, client] : _clients) {
        if (connection->GetType() != type) {
            continue;
        }
        if (client->goodbyePending) {
            client->SendGoodBye();
        }
        // A session still to log in hears nothing of the device or the other clients; its
        // notices wait for the login.
        const bool admitted = client->IsAdmitted();
        // The admitted test comes first so that the exchange is not reached for a session still to
        // log in and its flag stays set. The flag is cleared before the sending, so a change that
        // arrives during it is sent again rather than missed.
        if (admitted && client->updatePending.exchange(false)) {
            client->SendUpdate();
        }
        if (admitted && client->gainCorrectionPending.exchange(false)) {
            client->SendGainCorrectionUpdate();
        }
        if (admitted && client->gainPending.exchange(false)) {
            client->SendDeviceGainUpdate();
        }
        if (admitted && client->overloadPending.exchange(false)) {
            client->SendDeviceOverloadUpdate();
        }
        if (admitted && client->hdrPending.exchange(false)) {
            client->SendDeviceHdrUpdate();
        }
        if (admitted && client->infoPending.exchange(false)) {
            client->SendServerInformationUpdate();
        }
        // Done for sessions that are not admitted as well; their answers to a login attempt leave
        // through this queue.
        HandOverQueued(connection, *client);
    }
}

// Empties the queue in the order it was filled, with the session's send lock held throughout so
// that messages cannot overtake each other. Each message returns to the pool right after Send and
// may be overwritten, so Send must be finished with the bytes when it returns.
void Server::HandOverQueued(IServerNetworkLayerClient* connection, Client& client) {
    std::lock_guard<std::mutex> sendLock(client.sendLock);
    MessageQueue<char>& queue = client.SendQueue();
    while (MessageQueue<char>::Message* message = queue.PopFilled()) {
        connection->Send(reinterpret_cast<const uint8_t*>(message->data.data()),
                         static_cast<uint32_t>(message->length));
        queue.PushFree(message);
    }
}
