/*
 * Resolves a host name to IPv4 text, trying the cheapest answer first. Dotted addresses are parsed
 * and formatted locally, reserved names are refused, and only the remaining names reach
 * getaddrinfo. Both successful paths end in FormatAddress, which assigns the result only after the
 * conversion worked.
 */
#include "common/CoreRadioCommonNetwork.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Names under the reserved top-level domain "invalid" never resolve (RFC 6761): answer at once
// instead of asking the network.
bool IsReservedInvalidName(std::string name) {
    // A fully qualified name may end in a dot, so "host.invalid." has to match as well.
    while (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::string_view kTld = "invalid";
    if (name == kTld) {
        return true;
    }
    // The dot test separates "a.invalid" from "notinvalid", which is an ordinary name.
    return name.size() > kTld.size() + 1 && name.ends_with(kTld) &&
           name[name.size() - kTld.size() - 1] == '.';
}

bool FormatAddress(const in_addr& addr, std::string& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &addr, text, sizeof(text)) == nullptr) {
        return false;
    }
    address = text;
    return true;
}

}  // namespace

bool CoreRadioCommonNetwork::GetHostByName(const std::string& hostName, std::string& address) {
    // c_str() would end at an embedded NUL, so a shortened, different name would be looked up.
    if (hostName.empty() || hostName.find('\0') != std::string::npos) {
        return false;
    }
    in_addr numeric{};
    if (inet_pton(AF_INET, hostName.c_str(), &numeric) == 1) {
        return FormatAddress(numeric, address);
    }
    if (IsReservedInvalidName(hostName)) {
        return false;
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Fixing one socket type avoids getting the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &results) != 0 || results == nullptr) {
        return false;
    }
    bool found = false;
    // Stops at the first usable entry; the list is freed afterwards whether or not one was found.
    for (const addrinfo* it = results; it != nullptr && !found; it = it->ai_next) {
        if (it->ai_family == AF_INET && it->ai_addr != nullptr && it->ai_addrlen >= sizeof(sockaddr_in)) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(it->ai_addr);
            found = FormatAddress(in->sin_addr, address);
        }
    }
    freeaddrinfo(results);
    return found;
}
