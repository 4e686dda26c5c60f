#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "netserver-client/netsource/CoreRadioDeviceDiscoveryItem.h"
#include "netserver-client/netsource/CoreRadioMdnsMessage.h"

// One multicast-DNS discovery of networked TolvanN front ends: a PTR query for the unit's service
// on every eligible interface, then the answers until the network has been quiet for a while (or
// an overall limit has passed, so that a chatty network cannot hold the device list for ever).
class CoreRadioDeviceDiscovery {
public:
    static constexpr char kServiceName[] = "_quensa-tolvann-connect._tcp.local";
    static constexpr size_t kMaxSockets = 32;
    static constexpr size_t kMessageSize = 2048;
    static constexpr uint16_t kMdnsPort = 5353;

    // One local address to query from.
    struct Interface {
        sockaddr_storage address{};
    };
    // Where the discovery runs. Production lists the host's multicast-capable interfaces and
    // queries port 5353.
    struct Network {
        std::function<std::vector<Interface>()> interfaces = &CoreRadioDeviceDiscovery::EligibleInterfaces;
        uint16_t destinationPort = kMdnsPort;
        std::chrono::milliseconds quietPeriod{4000};
        std::chrono::milliseconds overallLimit{12000};
    };
    // Ordered by service instance name.
    using Items = std::map<std::string, CoreRadioDeviceDiscoveryItem>;

    CoreRadioDeviceDiscovery() = default;
    ~CoreRadioDeviceDiscovery();
    CoreRadioDeviceDiscovery(const CoreRadioDeviceDiscovery&) = delete;
    CoreRadioDeviceDiscovery& operator=(const CoreRadioDeviceDiscovery&) = delete;

    // Interfaces that are up and multicast-capable, neither loopback nor point-to-point: IPv4
    // addresses other than 127.0.0.1, IPv6 addresses of scope 0 other than ::1 and
    // ::ffff:127.0.0.1.
    static std::vector<Interface> EligibleInterfaces();

    // Opens one socket per interface (at most `capacity`, never more than 32), bound to `port`;
    // returns how many were opened.
    int OpenClientSockets(const std::vector<Interface>& interfaces, int capacity, int port);
    // Query, answers, sockets closed again. The items found stay.
    void Run(const Network& network);

    // One record of an answer: PTR answers add instances, additional SRV, A and AAAA records fill
    // them in; everything else is ignored.
    void QueryCallback(const uint8_t* message, size_t size, const CoreRadioMdnsMessage::Record& record);
    // A whole datagram.
    void HandleDatagram(const uint8_t* message, size_t size);

    const Items& GetItems() const { return _items; }

private:
    void SendQueries(uint16_t destinationPort);
    void CloseSockets();

    std::vector<int> _sockets;
    std::vector<int> _families;
    std::vector<uint16_t> _boundPorts;
    Items _items;
};
