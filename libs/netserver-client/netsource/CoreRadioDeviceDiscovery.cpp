/*
 * Finds devices on the local network by multicast DNS: it asks for one service name through a UDP
 * socket per eligible address and collects the answers in _items, keyed by service instance name.
 * Run does a whole search on the calling thread: open sockets, send queries, read replies until
 * the network goes quiet or the time is up, close sockets. Each reply is parsed record by record,
 * and an item is filled in steps: a PTR answer creates it, an SRV record adds host and port, and
 * address records find it by that host. _sockets, _families and _boundPorts are parallel and must
 * change together.
 */
#include "netserver-client/netsource/CoreRadioDeviceDiscovery.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Text form for the log lines. The buffer fits the longer IPv6 form, and a family other than the
// two gives an empty string.
std::string AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    }
    return text;
}

// The option length is the size of T, so the caller picks the type the option expects: unsigned
// char for the IPv4 multicast TTL and loop, int or unsigned for the IPv6 ones, a struct for
// memberships.
template <typename T>
bool SetOption(int fd, int level, int name, T value) {
    return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// Returns a non-blocking socket that the caller must close, or -1. Port 0 lets the system choose a
// free port.
int OpenIpv4Socket(const sockaddr_in& local, int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    ip_mreq group{};
    inet_pton(AF_INET, "224.0.0.251", &group.imr_multiaddr);
    // The local address selects the interface on which the group is joined; IP_MULTICAST_IF below
    // sends the queries out through the same one.
    group.imr_interface = local.sin_addr;
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_ANY);
    bound.sin_port = htons(static_cast<uint16_t>(port));
    // The chain stops at the first step that fails. The reuse options have to come before bind to
    // have an effect on it, and a TTL of 1 keeps the queries on the local link.
    const bool ok = SetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1) &&
                    SetOption(fd, SOL_SOCKET, SO_REUSEPORT, 1) &&
                    SetOption(fd, IPPROTO_IP, IP_MULTICAST_TTL, static_cast<unsigned char>(1)) &&
                    SetOption(fd, IPPROTO_IP, IP_MULTICAST_LOOP, static_cast<unsigned char>(1)) &&
                    SetOption(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, group) &&
                    SetOption(fd, IPPROTO_IP, IP_MULTICAST_IF, local.sin_addr) &&
                    bind(fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) == 0 &&
                    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK) == 0;
    // One exit for every failed step, so a half-configured descriptor is closed and not leaked.
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}

// The IPv6 counterpart, with the same result and ownership. It takes no local address: interface
// index 0, for the membership and for sending, leaves the choice to the system.
int OpenIpv6Socket(int port) {
    const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    ipv6_mreq group{};
    inet_pton(AF_INET6, "ff02::fb", &group.ipv6mr_multiaddr);
    group.ipv6mr_interface = 0;
    sockaddr_in6 bound{};
    bound.sin6_family = AF_INET6;
    bound.sin6_addr = in6addr_any;
    bound.sin6_port = htons(static_cast<uint16_t>(port));
    const bool ok = SetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1) &&
                    SetOption(fd, SOL_SOCKET, SO_REUSEPORT, 1) &&
                    SetOption(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, 1) &&
                    SetOption(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, 1u) &&
                    SetOption(fd, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, group) &&
                    SetOption(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, 0u) &&
                    bind(fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) == 0 &&
                    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK) == 0;
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}

// Learns the port the system picked when port 0 was asked for. On failure it returns 0, which
// SendQueries treats like any port other than the mDNS one.
uint16_t LocalPort(int fd) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    if (local.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
}

}  // namespace

// Covers sockets opened without a following Run; after Run the lists are already empty and this
// does nothing.
CoreRadioDeviceDiscovery::~CoreRadioDeviceDiscovery() {
    CloseSockets();
}

// Returns one entry per usable address, not per interface, so an interface with an IPv4 and an
// IPv6 address can appear twice. If the system call fails the list is empty.
std::vector<CoreRadioDeviceDiscovery::Interface> CoreRadioDeviceDiscovery::EligibleInterfaces() {
    std::vector<Interface> eligible;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        std::printf("Unable to get interface addresses\n");
        return eligible;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An entry may come without an address, so the null test has to stand before the reads of
        // sa_family further down.
        if (entry->ifa_addr == nullptr || !(entry->ifa_flags & IFF_UP) ||
            !(entry->ifa_flags & IFF_MULTICAST) || (entry->ifa_flags & (IFF_LOOPBACK | IFF_POINTOPOINT))) {
            continue;
        }
        Interface candidate;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto& address = *reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (address.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
                continue;
            }
            std::memcpy(&candidate.address, &address, sizeof address);
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto& address = *reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            static const uint8_t mappedLoopback[16] = {0, 0, 0,    0,    0,   0, 0, 0,
                                                       0, 0, 0xff, 0xff, 127, 0, 0, 1};
            // A scope id other than 0 marks an address that is valid only on one link, such as
            // fe80::1 on a given interface; these are passed over.
            if (address.sin6_scope_id != 0 || IN6_IS_ADDR_LOOPBACK(&address.sin6_addr) ||
                std::memcmp(&address.sin6_addr, mappedLoopback, 16) == 0) {
                continue;
            }
            std::memcpy(&candidate.address, &address, sizeof address);
        } else {
            continue;
        }
        eligible.push_back(candidate);
    }
    // The candidates hold copies of the addresses, so the system's list can go before they are
    // returned.
    freeifaddrs(list);
    return eligible;
}

int CoreRadioDeviceDiscovery::OpenClientSockets(const std::vector<Interface>& interfaces, int capacity,
                                                int port) {
    // A negative capacity counts as 0 and a large one is cut to kMaxSockets. The limit applies to
    // all sockets held, including those from an earlier call, while the return value counts only
    // the new ones.
    const size_t limit = std::min(static_cast<size_t>(std::max(capacity, 0)), kMaxSockets);
    int opened = 0;
    for (const Interface& candidate : interfaces) {
        if (_sockets.size() >= limit) {
            break;
        }
        int fd = -1;
        if (candidate.address.ss_family == AF_INET) {
            fd = OpenIpv4Socket(reinterpret_cast<const sockaddr_in&>(candidate.address), port);
            if (fd >= 0) {
                std::printf("Local IPv4 address: %s\n", AddressText(candidate.address).c_str());
            }
        } else if (candidate.address.ss_family == AF_INET6) {
            fd = OpenIpv6Socket(port);
            if (fd >= 0) {
                std::printf("Local IPv6 address: %s\n", AddressText(candidate.address).c_str());
            }
        }
        // An address whose socket cannot be set up is skipped and uses up none of the capacity.
        if (fd < 0) {
            continue;
        }
        // The three lists grow in the same step, which lets SendQueries use one index for all of
        // them.
        _sockets.push_back(fd);
        _families.push_back(candidate.address.ss_family);
        _boundPorts.push_back(LocalPort(fd));
        ++opened;
    }
    return opened;
}

void CoreRadioDeviceDiscovery::SendQueries(uint16_t destinationPort) {
    for (size_t i = 0; i < _sockets.size(); ++i) {
        // A socket on the mDNS port itself asks for multicast answers.
        const uint16_t qclass =
            _boundPorts[i] == kMdnsPort
                ? CoreRadioMdnsMessage::kClassIn
                : (CoreRadioMdnsMessage::kClassIn | CoreRadioMdnsMessage::kUnicastResponse);
        // Built per socket because the class depends on the port: the sockets Run opens have a
        // system-chosen port and normally ask for unicast replies.
        const std::vector<uint8_t> query =
            CoreRadioMdnsMessage::BuildQuery(kServiceName, CoreRadioMdnsMessage::kTypePtr, qclass);
        // Large enough for both families; length records the size really used, which sendto needs.
        sockaddr_storage destination{};
        socklen_t length = 0;
        if (_families[i] == AF_INET6) {
            auto& to = reinterpret_cast<sockaddr_in6&>(destination);
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(destinationPort);
            inet_pton(AF_INET6, "ff02::fb", &to.sin6_addr);
            length = sizeof to;
        } else {
            auto& to = reinterpret_cast<sockaddr_in&>(destination);
            to.sin_family = AF_INET;
            to.sin_port = htons(destinationPort);
            inet_pton(AF_INET, "224.0.0.251", &to.sin_addr);
            length = sizeof to;
        }
        // A query that is empty or cannot be sent is logged, and the remaining sockets still get
        // their turn.
        if (query.empty() || sendto(_sockets[i], query.data(), query.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&destination), length) < 0) {
            std::printf("Failed to send mDNS query %s\n", std::strerror(errno));
        }
    }
}

void CoreRadioDeviceDiscovery::Run(const Network& network) {
    // If no interface function is set the list is empty, nothing opens and the search ends here.
    if (OpenClientSockets(network.interfaces ? network.interfaces() : std::vector<Interface>{},
                          static_cast<int>(kMaxSockets), 0) == 0) {
        std::printf("Failed to open any client sockets\n");
        return;
    }
    SendQueries(network.destinationPort);

    // One buffer serves all datagrams; a longer one is cut to kMessageSize by recvfrom.
    std::vector<uint8_t> buffer(kMessageSize);
    std::vector<pollfd> polls(_sockets.size());
    const auto deadline = Clock::now() + network.overallLimit;
    while (true) {
        // Rounds up so that a rest of 0.4 ms still gives a wait of 1 ms; rounding down would make
        // it 0 and end the search early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        // With 5000 ms left and a quiet period of 1000 ms the wait is 1000 ms; with 300 ms left it
        // is 300 ms, so the overall limit holds even while replies keep coming.
        const auto wait = std::min(left, network.quietPeriod);
        for (size_t i = 0; i < _sockets.size(); ++i) {
            polls[i] = pollfd{_sockets[i], POLLIN, 0};
        }
        const int ready = poll(polls.data(), polls.size(), static_cast<int>(wait.count()));
        // A signal only interrupts the wait. The deadline is fixed, so trying again does not
        // lengthen the search.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // 0 means that no reply came within the wait, a negative value that poll failed; both end
        // the search with the items found so far.
        if (ready <= 0) {
            break;
        }
        for (const pollfd& entry : polls) {
            if (!(entry.revents & POLLIN)) {
                continue;
            }
            // Reads one datagram per ready socket and round. Any others stay queued and make the
            // next poll return at once.
            const ssize_t got = recvfrom(entry.fd, buffer.data(), buffer.size(), 0, nullptr, nullptr);
            if (got > 0) {
                HandleDatagram(buffer.data(), static_cast<size_t>(got));
            }
        }
    }
    CloseSockets();
}

// The whole message goes along with each record, since a DNS name may be compressed and point back
// to bytes elsewhere in the message.
void CoreRadioDeviceDiscovery::HandleDatagram(const uint8_t* message, size_t size) {
    CoreRadioMdnsMessage::Parse(message, size, [&](const CoreRadioMdnsMessage::Record& record) {
        QueryCallback(message, size, record);
    });
}

// Handles one record. The order matters: an SRV record counts only after the PTR answer that names
// its instance, and an address only after the SRV record that names its host.
void CoreRadioDeviceDiscovery::QueryCallback(const uint8_t* message, size_t size,
                                             const CoreRadioMdnsMessage::Record& record) {
    using M = CoreRadioMdnsMessage;
    const uint8_t* data = message + record.dataOffset;
    if (record.section == M::Answer && record.type == M::kTypePtr) {
        const std::string instance =
            record.dataLength < 2 ? std::string() : M::DecodeName(message, size, record.dataOffset);
        // Leaves an existing item as it is, so the same answer arriving on a second socket does
        // not wipe the host, port and addresses already found.
        _items.try_emplace(instance);
        return;
    }
    if (record.section != M::Additional) {
        return;
    }
    const std::string owner = M::DecodeName(message, size, record.nameOffset);
    if (record.type == M::kTypeSrv) {
        // The owner of an SRV record is the instance name, the key under which the PTR answer
        // stored the item; records of unknown instances are dropped.
        const auto found = _items.find(owner);
        if (found == _items.end()) {
            return;
        }
        std::string target;
        uint16_t port = 0;
        // SRV data holds priority, weight and port, two bytes each, and then the target name: the
        // port is at 4 and the name at 6. Shorter data stores an empty host and port 0.
        if (record.dataLength >= 8) {
            port = M::ReadU16(data + 4);
            target = M::DecodeName(message, size, record.dataOffset + 6);
        }
        found->second.hostName = target;
        found->second.port = port;
        // The unit's host name carries its serial number after a four-character prefix.
        if (target.size() > 13) {
            // Takes characters 4 to 13, which is why the name needs at least 14:
            // abcd1234567890.local gives 1234567890. With a shorter name the serial keeps its
            // earlier value.
            found->second.serial = target.substr(4, 10);
        }
        return;
    }
    // An empty owner must not get through, because it would match every item still waiting for its
    // SRV record, whose host name is empty.
    if ((record.type != M::kTypeA && record.type != M::kTypeAaaa) || owner.empty()) {
        return;
    }
    // Items are keyed by instance, so the host has to be searched for; the first item with this
    // host takes the address.
    for (auto& [name, item] : _items) {
        if (item.hostName == owner) {
            if (record.type == M::kTypeA) {
                item.ipv4Address = M::FormatIpv4(data, record.dataLength);
            } else {
                item.ipv6Address = M::FormatIpv6(data, record.dataLength);
            }
            return;
        }
    }
}

// Empties all three lists along with closing, so they stay in step and a second call closes no
// descriptor twice.
void CoreRadioDeviceDiscovery::CloseSockets() {
    for (int fd : _sockets) {
        close(fd);
    }
    _sockets.clear();
    _families.clear();
    _boundPorts.clear();
}
