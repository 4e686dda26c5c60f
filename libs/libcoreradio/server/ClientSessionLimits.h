#pragma once

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

// The bounds the server puts on its clients, whatever the settings say.
namespace ClientSessionLimits {

// Sessions served at most, and when the settings say 0.
inline constexpr uint32_t kMaxSessions = 8;
inline constexpr uint32_t kMaxReceiversPerSession = 16;
// Receivers (demodulator, display and encoder threads each) one core keeps in real time, with
// room to spare for the shared FFT and the sessions' own work; the default cap is this many per
// core the server may run on. The largest cap the command line takes.
inline constexpr uint32_t kReceiversPerCore = 4;
inline constexpr uint32_t kMaxReceiversPerServer = 256;
// With login required, a session that has not logged in by then is ended.
inline constexpr std::chrono::seconds kLoginTimeLimit{20};
// A session that has neither logged in nor asked for a stream or a receiver by then is ended,
// idle limit or not: otherwise a few silent connections would hold every place.
inline constexpr std::chrono::seconds kStartTimeLimit{60};
// Failed logins a session may make; the last of them ends it.
inline constexpr uint32_t kMaxFailedLogins = 3;

// The cores this process may run on (its affinity mask, which taskset or a container narrows),
// at least 1.
inline uint32_t UsableCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
        return 1;
    }
    return static_cast<uint32_t>(std::max(1, CPU_COUNT(&cpus)));
}

// The receiver cap when the settings name none (0): what the usable cores keep in real time.
inline uint32_t DefaultReceiverLimit() {
    return std::min(kMaxReceiversPerServer, kReceiversPerCore * UsableCores());
}

inline uint32_t ReceiverLimit(uint32_t configured) {
    return configured == 0 ? DefaultReceiverLimit() : std::min(configured, kMaxReceiversPerServer);
}

// The receivers kept for each session place: an even split of the cap, at least one.
inline uint32_t ReceiverShare(uint32_t receiverLimit, uint32_t sessionLimit) {
    return std::clamp(receiverLimit / std::max(1u, sessionLimit), 1u, kMaxReceiversPerSession);
}

// The sessions served at most under the settings' client limit (0, no limit, and anything beyond
// the bound give the bound).
inline constexpr uint32_t ClientLimitInForce(uint32_t maxClients) {
    return maxClients == 0 || maxClients > kMaxSessions ? kMaxSessions : maxClients;
}

// The sessions one source address may hold: the setting, never more than the client limit; 0
// gives half the client limit (at least one), so that one address cannot hold every place.
// Loopback counts like any other address.
inline constexpr uint32_t PerAddressLimitInForce(uint32_t maxClients, uint32_t maxClientsPerAddress) {
    const uint32_t limit = ClientLimitInForce(maxClients);
    if (maxClientsPerAddress == 0) {
        return limit / 2 > 0 ? limit / 2 : 1;
    }
    return maxClientsPerAddress < limit ? maxClientsPerAddress : limit;
}

}  // namespace ClientSessionLimits
