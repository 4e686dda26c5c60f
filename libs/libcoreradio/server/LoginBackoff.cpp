#include "server/LoginBackoff.h"

#include <algorithm>

LoginBackoff::LoginBackoff(Duration baseDelay, Duration maxDelay, Duration forgetAfter)
    : _baseDelay(baseDelay), _maxDelay(maxDelay), _forgetAfter(forgetAfter) {}

std::string LoginBackoff::HostOf(const std::string& address) {
    if (!address.empty() && address.front() == '[') {
        const size_t close = address.find(']');
        return close == std::string::npos ? address : address.substr(1, close - 1);
    }
    // More than one colon: an IPv6 address without a port.
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || address.find(':') != colon) {
        return address;
    }
    return address.substr(0, colon);
}

void LoginBackoff::ForgetStale(Duration now) {
    for (auto it = _entries.begin(); it != _entries.end();) {
        const Duration last = std::max(it->second.lastFailure, it->second.lastSeen);
        if (now - last > _forgetAfter) {
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

LoginBackoff::Entry& LoginBackoff::EntryFor(const std::string& host, Duration now) {
    auto found = _entries.find(host);
    if (found != _entries.end()) {
        return found->second;
    }
    if (_entries.size() >= kMaxAddresses) {
        ForgetStale(now);
    }
    if (_entries.size() >= kMaxAddresses) {
        auto oldest = std::min_element(_entries.begin(), _entries.end(), [](const auto& a, const auto& b) {
            return a.second.lastFailure < b.second.lastFailure;
        });
        _entries.erase(oldest);
    }
    Entry& entry = _entries[host];
    entry.lastSeen = now;
    for (Entry::LogPace& pace : entry.log) {
        pace.windowStart = now;
    }
    return entry;
}

bool LoginBackoff::MayCheck(const std::string& address, Duration now) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _entries.find(HostOf(address));
    if (found == _entries.end()) {
        return true;
    }
    if (found->second.failures > 0 && now - found->second.lastFailure > _forgetAfter) {
        _entries.erase(found);
        return true;
    }
    return now >= found->second.waitUntil;
}

void LoginBackoff::Failed(const std::string& address, Duration now) {
    std::lock_guard<std::mutex> lock(_mutex);
    Entry& entry = EntryFor(HostOf(address), now);
    if (entry.failures > 0 && now - entry.lastFailure > _forgetAfter) {
        entry.failures = 0;
    }
    ++entry.failures;
    entry.lastFailure = now;
    if (entry.failures >= kFreeFailures) {
        const uint32_t doublings = std::min<uint32_t>(entry.failures - kFreeFailures, 20);
        Duration delay = _baseDelay * (int64_t{1} << doublings);
        delay = std::min(delay, _maxDelay);
        entry.waitUntil = now + delay;
    }
}

void LoginBackoff::Succeeded(const std::string& address) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _entries.find(HostOf(address));
    if (found != _entries.end()) {
        found->second.failures = 0;
        found->second.waitUntil = Duration{};
    }
}

bool LoginBackoff::MayLog(const std::string& address, LogKind kind, Duration now, uint32_t& suppressed) {
    std::lock_guard<std::mutex> lock(_mutex);
    Entry& entry = EntryFor(HostOf(address), now);
    entry.lastSeen = now;
    Entry::LogPace& pace = entry.log[kind == LogKind::Failure ? 0 : 1];
    if (now - pace.windowStart >= kLogWindow) {
        pace.windowStart = now;
        pace.lines = 0;
    }
    if (pace.lines >= kLogLinesPerWindow) {
        ++pace.suppressed;
        return false;
    }
    ++pace.lines;
    suppressed = pace.suppressed;
    pace.suppressed = 0;
    return true;
}

size_t LoginBackoff::GetAddressCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _entries.size();
}
