#pragma once

#include <chrono>
#include <cstdint>

// The bounds the server puts on its clients, whatever the settings say.
namespace ClientSessionLimits {

// Sessions served when the settings allow any number (maxClients 0).
inline constexpr uint32_t kMaxSessions = 64;
inline constexpr uint32_t kMaxReceiversPerSession = 16;
inline constexpr uint32_t kMaxReceiversPerServer = 64;
// With login required, a session that has not logged in by then is ended.
inline constexpr std::chrono::seconds kLoginTimeLimit{20};
// Failed logins a session may make; the last of them ends it.
inline constexpr uint32_t kMaxFailedLogins = 3;

}  // namespace ClientSessionLimits
