#pragma once

#include <chrono>
#include <cstdint>

// The bounds the server puts on its clients, whatever the settings say.
namespace ClientSessionLimits {

// Sessions served at most, and when the settings say 0.
inline constexpr uint32_t kMaxSessions = 8;
inline constexpr uint32_t kMaxReceiversPerSession = 16;
inline constexpr uint32_t kMaxReceiversPerServer = 64;
// With login required, a session that has not logged in by then is ended.
inline constexpr std::chrono::seconds kLoginTimeLimit{20};
// A session that has neither logged in nor asked for a stream or a receiver by then is ended,
// idle limit or not: otherwise a few silent connections would hold every place.
inline constexpr std::chrono::seconds kStartTimeLimit{60};
// Failed logins a session may make; the last of them ends it.
inline constexpr uint32_t kMaxFailedLogins = 3;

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
