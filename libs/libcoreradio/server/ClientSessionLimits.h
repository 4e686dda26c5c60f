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

}  // namespace ClientSessionLimits
