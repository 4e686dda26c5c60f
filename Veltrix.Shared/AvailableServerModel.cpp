/*
 * Fills one editor row from a server's stored fields, keeping the stored password apart from the
 * text shown for it.
 */
#include "Veltrix.Shared/AvailableServerModel.h"

AvailableServerModel AvailableServerModel::FromStored(const std::string& displayName,
                                                      const std::string& ipAddress,
                                                      const std::string& hostName, int32_t port,
                                                      const std::string& userName,
                                                      const std::string& storedPassword, bool tolvanN) {
    AvailableServerModel row;
    row.SetDisplayName(displayName);
    row.SetDisplayNameList(displayName);
    row.SetIpAddress(ipAddress);
    row.SetHostName(hostName);
    row.SetPort(port);
    row.SetUserName(userName);
    row.SetTolvanN(tolvanN);
    row.SetHashedPassword(storedPassword);
    // Depends only on whether a stored value exists. The text is not the password, so it must not
    // be saved as one.
    row.SetPassword(storedPassword.empty() ? "" : "placeholder");
    return row;
}
