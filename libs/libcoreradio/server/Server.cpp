#include "server/Server.h"

#include <cmath>
#include <ctime>
#include <iostream>
#include <vector>

#include "server/ClientSessionLimits.h"

namespace {

constexpr double kAuthenticityIdleSeconds = 10.0;

double Seconds(DeviceControllerClock::Duration duration) {
    return static_cast<double>(duration.count()) / 1e9;
}

}  // namespace

Server::Server(DeviceController& controller, uint32_t blockDurationMs, uint32_t poolCount,
               std::shared_ptr<DeviceControllerClock> clock)
    : _controller(controller),
      _clock(clock ? std::move(clock) : std::make_shared<DeviceControllerSteadyClock>()),
      _blockDurationMs(blockDurationMs),
      _poolCount(poolCount),
      _clientMessageCapacity(blockDurationMs * 10000) {
    _layer.connectionCallback = [this](IServerNetworkLayerClient* c, bool& accept, bool pre) {
        OnConnection(c, accept, pre);
    };
    _layer.disconnectionCallback = [this](IServerNetworkLayerClient* c) { OnDisconnection(c); };
    _layer.messageCallback = [this](IServerNetworkLayerClient* c, const uint8_t* data, uint32_t length,
                                    bool& close) { OnMessageReceived(c, data, length, close); };
    _layer.highWaterMarkCallback = [this](IServerNetworkLayerClient* c) { OnHighWatermark(c); };
    _layer.housekeepingCallback = [this] { PerformHousekeeping(); };
}

Server::~Server() {
    Stop();
    if (_observing.exchange(false)) {
        _controller.RemoveObserver(this);
    }
    // Sessions still connected are ended here, so that their device uses are given back.
    _layer.CloseAll();
    std::lock_guard<std::mutex> lock(_clientMutex);
    while (!_clients.empty()) {
        PerformDisconnection(_clients.begin()->first);
    }
}

bool Server::Initialise(const CoreRadioServerParameters& parameters) {
    UpdateServerParams(parameters);
    const double rate = _controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceSampleRate(); });
    _sampleRate = rate;
    _blockSize = ComputeBlockSize(_blockDurationMs, rate);
    if (!_observing.exchange(true)) {
        _controller.AddObserver(this);
    }
    if (!_sendRunning.exchange(true)) {
        _sendThread = std::thread([this] { SendWorker(); });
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
    return _layer.Start(settings.ipAddress, settings.port);
}

bool Server::Start() {
    Listen();
    _layer.Wait();
    return true;
}

void Server::Stop() {
    if (_stopped.exchange(true)) {
        return;
    }
    StopThreads();
    _layer.Stop();
}

void Server::StopThreads() {
    if (_sendRunning.exchange(false)) {
        Notify();
        _sendThread.join();
    }
}

void Server::Notify() {
    std::lock_guard<std::mutex> lock(_wakeMutex);
    _wake = true;
    _wakeCondition.notify_one();
}

std::string Server::GetTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
    return text;
}

void Server::Log(const std::string& text) {
    std::cout << GetTimeStamp() << ": " << text << std::endl;
}

uint32_t Server::ComputeBlockSize(uint32_t blockDurationMs, double rate) {
    const double samples = std::floor(blockDurationMs * (rate / 1000.0) + 0.5);
    if (!(samples >= 0.0) || samples > 1e9) {
        return 0;
    }
    return (static_cast<uint32_t>(samples) + 63u) & ~63u;
}

void Server::DeviceSampleRateChanged(uint16_t deviceId, double rate) {
    if (rate == _sampleRate) {
        return;
    }
    _sampleRate = rate;
    _blockSize = ComputeBlockSize(_blockDurationMs, rate);
}

void Server::DeviceDisconnectedChanged(uint16_t deviceId) {
    // Called on the source's thread while every thread still runs: stopping here, let alone
    // ending the process, would race the owner's own shutdown.
    _intakePaused = true;
    std::lock_guard<std::mutex> lock(_stopMutex);
    _stopRequested = true;
    _stopCondition.notify_all();
}

bool Server::WaitForStopRequest(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(_stopMutex);
    return _stopCondition.wait_for(lock, timeout, [this] { return _stopRequested.load(); });
}

bool Server::AllowNewClient() {
    uint32_t maxClients = GetParameters().maxClients;
    if (maxClients == 0 || maxClients > ClientSessionLimits::kMaxSessions) {
        maxClients = ClientSessionLimits::kMaxSessions;
    }
    return _clients.size() < maxClients;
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

void Server::OnConnection(IServerNetworkLayerClient* connection, bool& accept, bool preAuthorised) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    const std::string address = connection->GetRemoteAddress();
    if (!AllowNewClient() && !preAuthorised) {
        Log("Connection rejected (" + address +
            ") Total number of clients connected = " + std::to_string(_clients.size()));
        return;
    }
    accept = true;
    const CoreRadioServerParameters settings = GetParameters();
    _controller.AcquireSource();
    // With login required, control waits for the first login rather than going to whoever connects.
    const bool loginFirst = settings.requireAuthentication && !preAuthorised;
    const bool control = _controller.GetUseCount() == 1 && !settings.exclusive && !loginFirst;
    auto client = std::make_unique<Client>(*this, _controller, control, 0, _clientMessageCapacity, _poolCount,
                                           connection->GetType() == IServerNetworkLayerClient::Kind2,
                                           preAuthorised, address);
    client->infoPending = true;
    _connectionOrder.push_back(client.get());
    _clients[connection] = std::move(client);
    Log("Client connected (" + address +
        ") Total number of clients connected = " + std::to_string(_clients.size()));
    for (auto& [other, session] : _clients) {
        session->infoPending = true;
    }
}

void Server::OnDisconnection(IServerNetworkLayerClient* connection) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    PerformDisconnection(connection);
}

void Server::PerformDisconnection(IServerNetworkLayerClient* connection) {
    auto entry = _clients.find(connection);
    if (entry == _clients.end()) {
        return;
    }
    const std::string address = entry->second->GetRemoteAddress();
    const bool handOver = entry->second->hasControl && !GetParameters().exclusive;
    std::unique_ptr<Client> client = std::move(entry->second);
    _clients.erase(entry);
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
    Log("Client disconnected (" + address +
        ") Total number of clients connected = " + std::to_string(_clients.size()));
    client.reset();
    for (auto& [other, session] : _clients) {
        session->infoPending = true;
    }
}

void Server::OnMessageReceived(IServerNetworkLayerClient* connection, const uint8_t* data, uint32_t length,
                               bool& close) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    auto entry = _clients.find(connection);
    if (entry == _clients.end()) {
        close = true;
        return;
    }
    if (!entry->second->MessageReceived(data, length)) {
        close = true;
        PerformDisconnection(connection);
    }
}

void Server::StartGoodbye(Client& client, uint32_t reason) {
    if (client.goodbyePending) {
        return;
    }
    client.closing = true;
    client.goodbyeCount = 0;
    client.goodbyeReason = reason;
    client.goodbyeCountdown = kGoodbyePasses;
    client.goodbyePending = true;
}

void Server::OnHighWatermark(IServerNetworkLayerClient* connection) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    auto entry = _clients.find(connection);
    if (entry != _clients.end()) {
        StartGoodbye(*entry->second, Client::ClientTooSlow);
    }
    Log("Client is too slow. Sending good bye...");
}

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
                threshold = kAuthenticityIdleSeconds;
            } else if (settings.enableIdleSessionLimit && client->GetIdleLimit() != 0) {
                threshold = client->GetIdleLimit() * 60.0;
            }
            if (threshold > 0.0 && Seconds(now - client->GetLastMessageTime()) > threshold &&
                !client->IsPreAuthorised()) {
                Log("Client has timed out. Sending good bye...");
                StartGoodbye(*client, Client::IdleTimeout);
            }
            if (settings.enableSessionLimit && client->GetSessionLimit() != 0 && !client->IsPreAuthorised() &&
                Seconds(now - client->GetConnectTime()) > client->GetSessionLimit() * 60.0) {
                Log("Client has reached session limit. Sending good bye...");
                StartGoodbye(*client, Client::SessionLimit);
            }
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
            if (connection->GetType() == IServerNetworkLayerClient::TcpSocket) {
                socketsToClose.push_back(connection);
            }
            PerformDisconnection(connection);
        }
    }
    // The layer finds the connection by its address alone: one that closed meanwhile is skipped.
    for (IServerNetworkLayerClient* connection : socketsToClose) {
        _layer.CloseConnection(connection);
    }
}

void Server::SendWorker() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(_wakeMutex);
            _wakeCondition.wait(lock, [this] { return _wake; });
            if (!_sendRunning) {
                return;
            }
            _wake = false;
        }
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
        std::lock_guard<std::mutex> sendLock(client->sendLock);
        MessageQueue<char>& queue = client->SendQueue();
        while (MessageQueue<char>::Message* message = queue.PopFilled()) {
            connection->Send(reinterpret_cast<const uint8_t*>(message->data.data()),
                             static_cast<uint32_t>(message->length));
            queue.PushFree(message);
        }
    }
}
