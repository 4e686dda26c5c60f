#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <cstdint>
#include <string>

// The firmware a networked TolvanN front end reports; all five texts are empty when the query
// failed.
struct TolvanNFirmwareVersion {
    std::string Version;
    std::string Date;
    std::string BuildType;
    std::string OsHash;
    std::string Build;

    bool operator==(const TolvanNFirmwareVersion&) const = default;
};

// Asks a networked TolvanN front end for its firmware version over its small HTTP service.
class TolvanNVersionChecker {
public:
    // The longest wait for an answer, as HTTP clients commonly default to.
    static constexpr int kTimeoutMs = 100000;
    // A version answer is a few hundred bytes; a longer body is not one.
    static constexpr qint64 kMaxBodyBytes = 64 * 1024;

    // Must be called on a thread with an event loop; the future completes there and never holds
    // an error: every failure gives the empty record. The host comes from a discovered device id,
    // so anything but a host name or an address is refused without a request.
    static QFuture<TolvanNFirmwareVersion> GetVersion(const QString& host, int32_t port);
};
