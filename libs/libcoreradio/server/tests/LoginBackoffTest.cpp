/*
 * Checks how failed logins are slowed down and how their log lines are paced, by calling
 * LoginBackoff and LogPacer directly with made-up times. The time is an argument of the calls, so
 * no case sleeps and a wait of minutes costs nothing. MayCheck books an allowed check as a failure
 * at once, and Succeeded takes it back for that user at that address. Three limits can refuse a
 * check: the address's wait, the account's wait and the pace of the whole server. A case isolates
 * one of them by using new addresses or new names for each call, or by setting the others wide.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "server/LogPacer.h"
#include "server/LoginBackoff.h"

namespace loginbackofftest {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using Verdict = LoginBackoff::Verdict;

// Limits whose server-wide ceiling never gets in the way of the case.
LoginBackoff::Limits Unhurried(seconds addressMax, seconds accountMax) {
    LoginBackoff::Limits limits;
    limits.addressMaxDelay = addressMax;
    limits.accountMaxDelay = accountMax;
    // The cases that use these limits either make far fewer than 1000 checks or space them a
    // second apart, so ServerBusy cannot mask the verdict they look for.
    limits.checksPerSecond = 1000;
    limits.checkBurst = 1000;
    return limits;
}

// The flag true says that the name is an existing account, which gives it a key of its own; with
// false the names share one key.
std::string Account(const std::string& name) {
    return LoginBackoff::AccountOf(name, true);
}

// The address's own count: each check for another account, so that no account waits. A check
// that is allowed counts as a failure until a success takes it back.
TEST(LoginBackoff, AFewFailuresAreFreeThenEachWaitDoublesUpToItsCeiling) {
    LoginBackoff backoff(Unhurried(seconds(8), seconds(8)));
    const std::string address = "10.0.0.5:40000";
    int name = 0;
    // The counter moves on at every call, refused ones included, so a name is never used twice and
    // AccountWaits cannot occur here.
    const auto check = [&](const std::string& from, LoginBackoff::Duration at) {
        return backoff.MayCheck(from, Account("u" + std::to_string(name++)), at);
    };
    LoginBackoff::Duration now = seconds(1000);
    // Starts at 1, so with five free failures this makes four checks and leaves the fifth, the
    // last free one, to the line after the loop.
    for (uint32_t k = 1; k < LoginBackoff::kFreeFailures; ++k) {
        ASSERT_EQ(check(address, now), Verdict::Check);
    }
    EXPECT_EQ(check(address, now), Verdict::Check) << "the first failures are free";
    // Another port of the same host is the same guesser.
    EXPECT_EQ(check("10.0.0.5:40001", now), Verdict::AddressWaits);
    EXPECT_EQ(check("10.0.0.6:40001", now), Verdict::Check);

    // Failure 5 starts a wait of 1 s, failure 6 one of 2 s, then 4 s and 8 s; failure 9 would make
    // it 16 s, but the address ceiling of 8 s holds it.
    const seconds expected[] = {seconds(1), seconds(2), seconds(4), seconds(8), seconds(8)};
    for (const seconds wait : expected) {
        SCOPED_TRACE(wait.count());
        // Refused one millisecond early, and the refusal neither counts as a failure nor lengthens
        // the wait: the check at exactly the end of the wait still gets through.
        EXPECT_EQ(check(address, now + wait - milliseconds(1)), Verdict::AddressWaits);
        // The next wait runs from the check that was allowed, so the time has to move to that
        // moment before the following round.
        now += wait;
        ASSERT_EQ(check(address, now), Verdict::Check);
    }

    // Still at the same moment: the IPv6 host starts with its own five free checks although the
    // IPv4 one is waiting. The brackets and the port are not part of the key.
    for (uint32_t k = 0; k < LoginBackoff::kFreeFailures; ++k) {
        ASSERT_EQ(check("[::1]:5", now), Verdict::Check);
    }
    EXPECT_EQ(check("[::1]:6", now), Verdict::AddressWaits);
    EXPECT_EQ(check("[::1]:6", now + minutes(31)), Verdict::Check) << "a long quiet forgets the address";
}

// Guesses from ever new addresses are held by the account's own count, whose wait stops at its
// lower ceiling; every name that is no account counts as one.
TEST(LoginBackoff, AnAccountWaitsWhateverTheAddressAndMadeUpNamesShareOneCount) {
    // The address ceiling is ten times the account's, so a wait that ends after 60 s can only be
    // the account's.
    LoginBackoff backoff(Unhurried(seconds(600), seconds(60)));
    LoginBackoff::Duration now = seconds(1000);
    int address = 0;
    // A new host for each call keeps the failures of any one address at one, well below where an
    // address would start to wait.
    const auto next = [&] { return "192.0.2." + std::to_string(++address) + ":1"; };
    for (uint32_t k = 0; k < LoginBackoff::kFreeFailures; ++k) {
        ASSERT_EQ(backoff.MayCheck(next(), Account("alice"), now), Verdict::Check);
    }
    EXPECT_EQ(backoff.MayCheck(next(), Account("alice"), now), Verdict::AccountWaits);
    EXPECT_EQ(backoff.MayCheck(next(), Account("bob"), now), Verdict::Check) << "another account does not";
    // Failure k waits 2^(k-5) s, up to the ceiling of a minute.
    for (int k = 0; k < 10; ++k) {
        // A step of 60 s is enough for every round: failure 5 waits 1 s, failure 10 waits 32 s,
        // and failure 11, which would wait 64 s, is held to the ceiling.
        now += seconds(60);
        ASSERT_EQ(backoff.MayCheck(next(), Account("alice"), now), Verdict::Check) << k;
    }
    // Alice is now at failure 15, which would mean 1024 s without the ceiling. Refused at 59 s and
    // checked at 60 s shows that exactly a minute is left of it.
    EXPECT_EQ(backoff.MayCheck(next(), Account("alice"), now + seconds(59)), Verdict::AccountWaits);
    EXPECT_EQ(backoff.MayCheck(next(), Account("alice"), now + seconds(60)), Verdict::Check);

    // Two different unknown names must give the same key, and that key must differ from any a real
    // account can have. Otherwise a guesser could use up the free failures of a member by making
    // up names.
    const std::string madeUp = LoginBackoff::AccountOf("x1", false);
    EXPECT_EQ(madeUp, LoginBackoff::AccountOf("someone else", false));
    EXPECT_NE(madeUp, Account("x1"));
    EXPECT_NE(Account("?"), madeUp) << "no account name can be the shared key";
    // Five different made-up names use up the free failures of the one shared key, so the sixth
    // name waits although it was never tried before.
    for (uint32_t k = 0; k < LoginBackoff::kFreeFailures; ++k) {
        ASSERT_EQ(backoff.MayCheck(next(), LoginBackoff::AccountOf("guess" + std::to_string(k), false), now),
                  Verdict::Check);
    }
    EXPECT_EQ(backoff.MayCheck(next(), LoginBackoff::AccountOf("guess-new", false), now),
              Verdict::AccountWaits);
    EXPECT_EQ(backoff.GetAccountCount(), 3u) << "alice, bob and the one key of every made-up name";
}

// A login that gets in clears what that user failed from there, never another user's failures:
// a member's own login does not let the guesser behind the same address start afresh.
TEST(LoginBackoff, ASuccessClearsOnlyTheFailuresOfTheUserWhoLoggedIn) {
    LoginBackoff backoff(Unhurried(seconds(600), seconds(60)));
    const std::string shared = "198.51.100.7:2000";
    const std::string elsewhere = "203.0.113.1:1";
    // The time stands still through the whole case. No wait can run out, so whatever is allowed
    // again was freed by a call of Succeeded.
    const LoginBackoff::Duration now = seconds(100);
    // wrong(alice) four times, then bob's right password: the fifth check of the address.
    for (uint32_t k = 1; k < LoginBackoff::kFreeFailures; ++k) {
        ASSERT_EQ(backoff.MayCheck(shared, Account("alice"), now), Verdict::Check);
    }
    ASSERT_EQ(backoff.MayCheck(shared, Account("bob"), now), Verdict::Check);
    // The address had five checks booked, four for alice and one for bob. Taking bob's back leaves
    // four, so alice's next check is the fifth and still free, and the one after it has to wait.
    backoff.Succeeded(shared, Account("bob"), now);
    ASSERT_EQ(backoff.MayCheck(shared, Account("alice"), now), Verdict::Check)
        << "bob's check is taken back, alice's four stay";
    EXPECT_EQ(backoff.MayCheck(shared, Account("bob"), now), Verdict::AddressWaits)
        << "bob's login left alice's failures in place";
    // The elsewhere address has no failures of its own; alice's five from the shared address are
    // what holds her here.
    EXPECT_EQ(backoff.MayCheck(elsewhere, Account("alice"), now), Verdict::AccountWaits);

    backoff.Succeeded(elsewhere, Account("alice"), now);
    EXPECT_EQ(backoff.MayCheck(shared, Account("carol"), now), Verdict::AddressWaits)
        << "a success from elsewhere takes back nothing failed here";
    // This success is at the shared address, so alice's five failures there go and carol, held a
    // moment ago, is checked.
    backoff.Succeeded(shared, Account("alice"), now);
    EXPECT_EQ(backoff.MayCheck(shared, Account("carol"), now), Verdict::Check);
    EXPECT_EQ(backoff.MayCheck(elsewhere, Account("alice"), now), Verdict::Check);
    // Checked are alice four times, bob, alice, carol and alice from elsewhere, which makes eight.
    // Accepted counts the three calls of Succeeded, refused the three waits above.
    const LoginBackoff::Counts counts = backoff.GetCounts();
    EXPECT_EQ(counts.checked, 8u);
    EXPECT_EQ(counts.accepted, 3u);
    EXPECT_EQ(counts.refused, 3u);
}

// Sessions that ask at the same moment, as a wait ends, get one check between them.
TEST(LoginBackoff, ACheckCountsAtOnceSoThatSessionsAskingTogetherGetOne) {
    LoginBackoff backoff(Unhurried(seconds(600), seconds(60)));
    LoginBackoff::Duration now = seconds(100);
    for (uint32_t k = 0; k < LoginBackoff::kFreeFailures; ++k) {
        const std::string from = "10.9.0." + std::to_string(k) + ":1";
        ASSERT_EQ(backoff.MayCheck(from, Account("alice"), now), Verdict::Check);
    }
    // The wait after the fifth failure ends exactly now. The first session's check is booked as
    // failure 6 and starts a wait of 2 s, so the other three are refused at the same moment.
    now += seconds(1);
    int checked = 0;
    for (int session = 0; session < 4; ++session) {
        const std::string from = "10.9.1." + std::to_string(session) + ":1";
        checked += backoff.MayCheck(from, Account("alice"), now) == Verdict::Check ? 1 : 0;
    }
    EXPECT_EQ(checked, 1);
}

// However many addresses and names the guesses come from, the server checks a burst and then
// so many a second.
TEST(LoginBackoff, TheServerChecksABurstThenSoManyASecond) {
    LoginBackoff::Limits limits;
    limits.checksPerSecond = 5;
    limits.checkBurst = 10;
    LoginBackoff backoff(limits);
    LoginBackoff::Duration now = seconds(10);
    int checked = 0;
    // Each guess has an address and a name of its own, so neither of those counts can refuse it.
    // With no time passing, the burst of 10 is all that gets through.
    for (int k = 0; k < 100; ++k) {
        const std::string from = "10.1." + std::to_string(k) + ".1:9";
        checked += backoff.MayCheck(from, Account("u" + std::to_string(k)), now) == Verdict::Check ? 1 : 0;
    }
    EXPECT_EQ(checked, 10);
    EXPECT_EQ(backoff.MayCheck("10.2.0.1:9", Account("v"), now), Verdict::ServerBusy);
    checked = 0;
    // The burst is spent, so checks come back at five a second, one for every 200 ms. A hundred
    // steps of 10 ms make one second and let five through.
    for (int step = 0; step < 100; ++step) {
        now += milliseconds(10);
        const std::string n = std::to_string(step);
        checked += backoff.MayCheck("10.3.0." + n + ":9", Account("w" + n), now) == Verdict::Check ? 1 : 0;
    }
    EXPECT_EQ(checked, 5) << "in one second";
    // A minute at five a second would earn 300 checks, but the store is capped at the burst: of
    // the 20 asked at once, 10 pass.
    now += minutes(1);
    checked = 0;
    for (int k = 0; k < 20; ++k) {
        const std::string n = std::to_string(k);
        checked += backoff.MayCheck("10.4.0." + n + ":9", Account("z" + n), now) == Verdict::Check ? 1 : 0;
    }
    EXPECT_EQ(checked, 10) << "a quiet minute gives back the burst, no more";
}

TEST(LoginBackoff, TheTablesStayBoundedAndTheLogIsPacedByAddressAndAccount) {
    LoginBackoff backoff(Unhurried(seconds(600), seconds(60)));
    const LoginBackoff::Duration now = seconds(50);
    // Three times as many addresses as the table holds, each with a new name and a second apart.
    // The loop must also be long enough to fill the account table, since both counts are compared
    // with their maximum and not just bounded by it.
    for (size_t k = 0; k < LoginBackoff::kMaxAddresses * 3; ++k) {
        const std::string n = std::to_string(k);
        ASSERT_EQ(backoff.MayCheck("192.0.2." + n + ":1", Account("n" + n), now + seconds(k)),
                  Verdict::Check);
    }
    EXPECT_EQ(backoff.GetAddressCount(), LoginBackoff::kMaxAddresses);
    EXPECT_EQ(backoff.GetAccountCount(), LoginBackoff::kMaxAccounts);

    constexpr auto kFailure = LoginBackoff::LogKind::Failure;
    // MayLog hands back through this how many lines were held back before the one it allows.
    uint64_t leftOut = 0;
    int logged = 0;
    for (int k = 0; k < 100; ++k) {
        logged += backoff.MayLog("198.51.100.1:9", Account("ann"), kFailure, now, leftOut) ? 1 : 0;
    }
    EXPECT_EQ(logged, 10);
    logged = 0;
    for (int k = 0; k < 100; ++k) {
        const std::string from = "198.51.101." + std::to_string(k) + ":9";
        logged += backoff.MayLog(from, Account("ann"), kFailure, now, leftOut) ? 1 : 0;
    }
    EXPECT_EQ(logged, 0) << "new addresses buy no lines about the same account";
    EXPECT_TRUE(backoff.MayLog("198.51.100.2:9", Account("bob"), kFailure, now, leftOut));
    // Ninety of the first hundred lines were held back and all hundred of the second loop: 90 +
    // 100 = 190. The count is told even with a line about another address and account.
    EXPECT_EQ(leftOut, 190u) << "the next line allowed tells how many were left out";
    EXPECT_TRUE(backoff.MayLog("198.51.100.1:9", Account("ann"), kFailure, now + minutes(1), leftOut));
    constexpr auto kRefusal = LoginBackoff::LogKind::Refusal;
    EXPECT_TRUE(backoff.MayLog("198.51.100.1:9", Account("ann"), kRefusal, now, leftOut))
        << "refusals are paced apart from checked failures";
    logged = 0;
    // Each name comes once and each of the 250 addresses four times, so the limit of ten lines per
    // key never bites. What holds the thousand lines back is the pace of the log as a whole.
    for (int k = 0; k < 1000; ++k) {
        const std::string from = "203.0.113." + std::to_string(k % 250) + ":9";
        const std::string name = "c" + std::to_string(k);
        logged += backoff.MayLog(from, Account(name), kFailure, now + minutes(1), leftOut) ? 1 : 0;
    }
    EXPECT_LE(logged, 30) << "new addresses and names together buy no more than the overall pace";
}

TEST(LoginBackoff, HostOfDropsThePort) {
    EXPECT_EQ(LoginBackoff::HostOf("127.0.0.1:5000"), "127.0.0.1");
    // The brackets go with the port, so a bracketed address and the bare one give the same key. A
    // bare ::1 is kept whole: its last colon is not taken for the start of a port.
    EXPECT_EQ(LoginBackoff::HostOf("[::1]:5000"), "::1");
    EXPECT_EQ(LoginBackoff::HostOf("::1"), "::1");
    EXPECT_EQ(LoginBackoff::HostOf("127.0.0.1"), "127.0.0.1");
}

// A key writes its burst, then one line per refill period; what was held back is told with the
// next line, and a quiet key is forgotten before a busy one.
TEST(LogPacer, AKeyWritesItsBurstThenOneLinePerPeriodAndTheTableStaysBounded) {
    // Per key three lines at once and then one every 10 s. The second pair paces all keys together
    // and is set wide enough not to matter here.
    LogPacer pacer({3, seconds(10)}, {100, seconds(1)});
    LoginBackoff::Duration now = seconds(5);
    uint64_t leftOut = 0;
    int logged = 0;
    for (int k = 0; k < 10; ++k) {
        logged += pacer.MayLog({"a"}, now, leftOut) ? 1 : 0;
    }
    EXPECT_EQ(logged, 3);
    EXPECT_FALSE(pacer.MayLog({"a"}, now + seconds(9), leftOut));
    ASSERT_TRUE(pacer.MayLog({"a"}, now + seconds(10), leftOut));
    // Seven of the ten lines in the loop were held back and one more at 9 s, which makes eight.
    // Telling the number resets it, so the next allowed line reports just the one held back at 11
    // s.
    EXPECT_EQ(leftOut, 8u);
    EXPECT_FALSE(pacer.MayLog({"a"}, now + seconds(11), leftOut));
    ASSERT_TRUE(pacer.MayLog({"a", "b"}, now + seconds(20), leftOut)) << "both keys have room";
    EXPECT_EQ(leftOut, 1u);
    // Key a spent its refilled line on the call before, while b has had just one of its three. A
    // line needs room under all of its keys.
    EXPECT_FALSE(pacer.MayLog({"b", "a"}, now + seconds(20), leftOut)) << "one key without room holds it";
    now += minutes(5);
    // Five minutes would refill 30 lines, but the burst caps them at three. The four calls are the
    // same, so the order in which the operands are evaluated does not change the sum.
    EXPECT_EQ(pacer.MayLog({"a"}, now, leftOut) + pacer.MayLog({"a"}, now, leftOut) +
                  pacer.MayLog({"a"}, now, leftOut) + pacer.MayLog({"a"}, now, leftOut),
              3)
        << "a long quiet gives back the burst, no more";

    LogPacer wide({1, minutes(1)}, {1'000'000, milliseconds(1)});
    for (size_t k = 0; k < LogPacer::kMaxKeys * 3; ++k) {
        wide.MayLog({"key " + std::to_string(k)}, seconds(k), leftOut);
    }
    EXPECT_LE(wide.GetKeyCount(), LogPacer::kMaxKeys);
}

}  // namespace loginbackofftest
