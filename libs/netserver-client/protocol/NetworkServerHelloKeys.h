#pragma once

#include <array>
#include <cstdint>

// The key and header mask under which a server sends its Hello. Every server and client of the
// system must hold the same values, so they are fixed here rather than configurable: they only
// keep the Hello from being readable at a glance, and the session key it carries is what protects
// the rest of the session from casual observation. They are not secrets.
inline constexpr std::array<uint32_t, 4> kNetworkServerHelloKey = {0x5645544Cu, 0x54524958u, 0x4B455354u,
                                                                   0x52554E45u};
inline constexpr uint32_t kNetworkServerHelloMask = 0x3C5A96E1u;
