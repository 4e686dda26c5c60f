#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <cstdint>
#include <string>

struct TolvanNFirmwareVersion {
    std::string Version;
    std::string Date;
    std::string BuildType;
    std::string OsHash;
    std::string Build;
};

// Asks a networked TolvanN front end for its firmware version over its small HTTP service.
class TolvanNVersionChecker {
public:
    // Must be called on a thread with an event loop; the future completes there. A failed
    // request, a reply that is not JSON or a missing member leaves an error in the future.
    static QFuture<TolvanNFirmwareVersion> GetVersion(const QString& host, uint16_t port);
};
