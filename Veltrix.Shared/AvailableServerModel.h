#pragma once

#include <cstdint>
#include <string>

#include "Veltrix.Shared/SettingsJson.h"

// One row of the Remote Devices editor; lives only while the editor is open.
class AvailableServerModel {
public:
#define AVAILABLE_SERVER_MODEL_PROPERTIES(X)              \
    X(int32_t, Port, 0)                                   \
    X(settings_json::Text, DisplayName, std::nullopt)     \
    X(settings_json::Text, DisplayNameList, std::nullopt) \
    X(settings_json::Text, IpAddress, std::nullopt)       \
    X(settings_json::Text, HostName, std::nullopt)        \
    X(settings_json::Text, UserName, std::nullopt)        \
    X(settings_json::Text, Password, std::nullopt)        \
    X(settings_json::Text, HashedPassword, std::nullopt)  \
    X(bool, PasswordModified, false)                      \
    X(bool, TolvanN, false)
    AVAILABLE_SERVER_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)

public:
    // The row for a stored server. The password field never shows the stored value: it shows
    // a stand-in when one is stored and stays empty otherwise.
    static AvailableServerModel FromStored(const std::string& displayName, const std::string& ipAddress,
                                           const std::string& hostName, int32_t port,
                                           const std::string& userName, const std::string& storedPassword,
                                           bool tolvanN);
};
