/*
 * Decides whether a login may be checked now, making addresses and accounts with repeated failures
 * wait and capping the checks of the whole server. A check that is let through is booked at once
 * as a failure of the address, the account and the pair of both; Succeeded later takes the pair's
 * failures off the other two. So MayCheck has to come before Succeeded, with the same address and
 * account text. Tallies and counts share one mutex, while the two log pacers lock themselves.
 */
#include "server/LoginBackoff.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Checked failures: ten lines about one address or account, then one every six seconds; thirty
// in all, then one every two. Refusals cost the sender nothing, so they get fewer.
constexpr LogPacer::Rate kFailureLinesPerKey{10, 6s};
constexpr LogPacer::Rate kFailureLinesOverall{30, 2s};
constexpr LogPacer::Rate kRefusalLinesPerKey{10, 1min};
constexpr LogPacer::Rate kRefusalLinesOverall{20, 10s};

}  // namespace

// The check allowance starts full; its refill time is set by the first call that needs it, since
// no time is known here.
LoginBackoff::LoginBackoff(const Limits& limits)
    : _limits(limits),
      _checksLeft(limits.checkBurst),
      _failureLog(kFailureLinesPerKey, kFailureLinesOverall),
      _refusalLog(kRefusalLinesPerKey, kRefusalLinesOverall) {}

// Drops the port, so that all connections of one host share a tally: "host:80" gives "host" and
// "[a:b]:80" gives "a:b". Text with an unclosed bracket is returned whole.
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

std::string LoginBackoff::AccountOf(const std::string& name, bool isAccount) {
    // The prefix keeps the shared key apart from every name.
    return isAccount ? "=" + name : "?";
}

std::string LoginBackoff::PairOf(const std::string& host, const std::string& account) {
    // A host text holds no line break.
    return host + "\n" + account;
}

void LoginBackoff::ForgetStale(Table& table, Duration now) {
    for (auto it = table.begin(); it != table.end();) {
        it = now - it->second.lastFailure > _limits.forgetAfter ? table.erase(it) : std::next(it);
    }
}

LoginBackoff::Tally& LoginBackoff::TallyFor(Table& table, size_t bound, const std::string& key,
                                            Duration now) {
    auto found = table.find(key);
    if (found != table.end()) {
        return found->second;
    }
    if (table.size() >= bound) {
        ForgetStale(table, now);
    }
    // Nothing was stale enough to go, so the tally with the oldest failure makes way and the table
    // stays within its bound.
    if (table.size() >= bound) {
        table.erase(std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
            return a.second.lastFailure < b.second.lastFailure;
        }));
    }
    Tally& tally = table[key];
    // A new tally has no failures yet; the time is set so that it does not look stale.
    tally.lastFailure = now;
    return tally;
}

void LoginBackoff::Count(Tally& tally, Duration maxDelay, Duration now) {
    if (tally.failures > 0 && now - tally.lastFailure > _limits.forgetAfter) {
        tally.failures = 0;
    }
    ++tally.failures;
    tally.lastFailure = now;
    if (tally.failures >= kFreeFailures) {
        // The wait doubles with each failure from kFreeFailures on: with a base delay of 1 s, two
        // failures past it give 4 s, unless maxDelay is shorter. Stopping at 20 doublings keeps
        // the shift in range however long the failures go on.
        const uint32_t doublings = std::min<uint32_t>(tally.failures - kFreeFailures, 20);
        tally.waitUntil = now + std::min(_limits.baseDelay * (int64_t{1} << doublings), maxDelay);
    }
}

void LoginBackoff::Clear(Table& table, const std::string& key, uint32_t failures) {
    auto found = table.find(key);
    if (found == table.end()) {
        return;
    }
    Tally& tally = found->second;
    // Taking off no more than is there keeps the unsigned count from wrapping; this tally can be
    // the smaller one if it was dropped and begun anew while the pair stayed.
    tally.failures -= std::min(failures, tally.failures);
    // Failures of others from there, or for that account from elsewhere, keep their wait.
    if (tally.failures < kFreeFailures) {
        tally.waitUntil = Duration{};
    }
}

bool LoginBackoff::Waits(Table& table, const std::string& key, Duration now) {
    auto found = table.find(key);
    if (found == table.end()) {
        return false;
    }
    if (now - found->second.lastFailure > _limits.forgetAfter) {
        table.erase(found);
        return false;
    }
    return now < found->second.waitUntil;
}

LoginBackoff::Verdict LoginBackoff::MayCheck(const std::string& address, const std::string& account,
                                             Duration now) {
    std::lock_guard<std::mutex> lock(_mutex);
    Verdict verdict = Verdict::Check;
    // Waits are looked at before the server's allowance, so a refused login uses up no check. It
    // is not counted as a failure either, and so does not lengthen the wait.
    if (Waits(_addresses, HostOf(address), now)) {
        verdict = Verdict::AddressWaits;
    } else if (Waits(_accounts, account, now)) {
        verdict = Verdict::AccountWaits;
    } else {
        if (!_checksStarted) {
            _checksStarted = true;
            _checksRefilled = now;
        }
        const Duration period =
            Duration(std::chrono::seconds(1)) / std::max<uint32_t>(_limits.checksPerSecond, 1);
        if (now > _checksRefilled) {
            const int64_t periods = (now - _checksRefilled) / period;
            const int64_t room = int64_t{_limits.checkBurst} - _checksLeft;
            if (periods >= room) {
                _checksLeft = _limits.checkBurst;
                _checksRefilled = now;
            } else {
                // Only whole periods are booked: at 4 checks per second a period is 250 ms, so 600
                // ms add 2 checks and leave 100 ms for the next refill.
                _checksLeft += static_cast<uint32_t>(periods);
                _checksRefilled += period * periods;
            }
        }
        if (_checksLeft == 0) {
            verdict = Verdict::ServerBusy;
        } else {
            --_checksLeft;
        }
    }
    if (verdict != Verdict::Check) {
        ++_counts.refused;
        return verdict;
    }
    ++_counts.checked;
    const std::string host = HostOf(address);
    // Booked before the outcome is known, so logins checked at the same time already count against
    // each other. A failed login needs no further call.
    Count(TallyFor(_addresses, kMaxAddresses, host, now), _limits.addressMaxDelay, now);
    Count(TallyFor(_accounts, kMaxAccounts, account, now), _limits.accountMaxDelay, now);
    // Only the count matters here: no pair ever waits.
    Count(TallyFor(_pairs, kMaxAddresses, PairOf(host, account), now), Duration{}, now);
    return verdict;
}

void LoginBackoff::Succeeded(const std::string& address, const std::string& account, Duration now) {
    std::lock_guard<std::mutex> lock(_mutex);
    ++_counts.accepted;
    const std::string host = HostOf(address);
    auto pair = _pairs.find(PairOf(host, account));
    // Without the pair's tally nobody knows which failures belong to this login, so the address
    // and the account keep theirs.
    if (pair == _pairs.end()) {
        return;
    }
    const bool stale = now - pair->second.lastFailure > _limits.forgetAfter;
    const uint32_t failures = stale ? 0 : pair->second.failures;
    _pairs.erase(pair);
    // Only this pair's share goes: an address with 5 failures, 3 of them for this account, keeps
    // 2.
    Clear(_addresses, host, failures);
    Clear(_accounts, account, failures);
}

bool LoginBackoff::MayLog(const std::string& address, const std::string& account, LogKind kind, Duration now,
                          uint64_t& leftOut) {
    LogPacer& pacer = kind == LogKind::Failure ? _failureLog : _refusalLog;
    // The prefixes keep addresses and accounts apart in the pacer's single key table. A line needs
    // room under both keys, so changing only one of them does not get round the other's limit.
    return pacer.MayLog({"address " + HostOf(address), "account " + account}, now, leftOut);
}

LoginBackoff::Counts LoginBackoff::GetCounts() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _counts;
}

// Stale tallies count too until they go, which happens when their key is next looked up for a wait
// or when a new key finds the table full.
size_t LoginBackoff::GetAddressCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _addresses.size();
}

size_t LoginBackoff::GetAccountCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _accounts.size();
}
