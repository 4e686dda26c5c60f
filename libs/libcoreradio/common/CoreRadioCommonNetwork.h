#pragma once

#include <string>

class CoreRadioCommonNetwork {
public:
    // Resolves a host name to its first IPv4 address and writes it in dotted decimal form into
    // `address`; a dotted address resolves to itself. On failure returns false and leaves
    // `address` unchanged. Safe to call from several threads at once.
    static bool GetHostByName(const std::string& hostName, std::string& address);
};
