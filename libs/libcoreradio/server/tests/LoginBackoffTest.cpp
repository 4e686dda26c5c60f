#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "server/LoginBackoff.h"

namespace loginbackofftest {

using std::chrono::minutes;
using std::chrono::seconds;

TEST(LoginBackoff, AFewFailuresAreFreeThenEachWaitDoublesUpToItsCeiling) {
    LoginBackoff backoff(seconds(1), seconds(8), minutes(30));
    const std::string address = "10.0.0.5:40000";
    LoginBackoff::Duration now = seconds(1000);
    for (uint32_t k = 1; k < LoginBackoff::kFreeFailures; ++k) {
        ASSERT_TRUE(backoff.MayCheck(address, now));
        backoff.Failed(address, now);
    }
    EXPECT_TRUE(backoff.MayCheck(address, now)) << "the first failures cost nothing yet";
    backoff.Failed(address, now);
    // Another port of the same host is the same guesser.
    EXPECT_FALSE(backoff.MayCheck("10.0.0.5:40001", now));
    EXPECT_TRUE(backoff.MayCheck("10.0.0.6:40001", now));

    const seconds expected[] = {seconds(1), seconds(2), seconds(4), seconds(8), seconds(8)};
    for (const seconds wait : expected) {
        SCOPED_TRACE(wait.count());
        EXPECT_FALSE(backoff.MayCheck(address, now + wait - std::chrono::milliseconds(1)));
        now += wait;
        ASSERT_TRUE(backoff.MayCheck(address, now));
        backoff.Failed(address, now);
    }
    backoff.Succeeded(address);
    EXPECT_TRUE(backoff.MayCheck(address, now)) << "a success clears the address";
    backoff.Failed(address, now);
    EXPECT_TRUE(backoff.MayCheck(address, now)) << "and its count starts again";

    for (uint32_t k = 0; k < LoginBackoff::kFreeFailures; ++k) {
        backoff.Failed("[::1]:5", now);
    }
    EXPECT_FALSE(backoff.MayCheck("[::1]:6", now));
    EXPECT_TRUE(backoff.MayCheck("[::1]:6", now + minutes(31))) << "a long quiet forgets the address";
}

TEST(LoginBackoff, TheTableStaysBoundedAndTheLogIsPacedPerAddress) {
    LoginBackoff backoff;
    const LoginBackoff::Duration now = seconds(50);
    for (size_t k = 0; k < LoginBackoff::kMaxAddresses * 3; ++k) {
        backoff.Failed("192.0.2." + std::to_string(k) + ":1", now + seconds(k));
    }
    EXPECT_EQ(backoff.GetAddressCount(), LoginBackoff::kMaxAddresses);

    constexpr auto kFailure = LoginBackoff::LogKind::Failure;
    uint32_t suppressed = 0;
    int logged = 0;
    for (int k = 0; k < 100; ++k) {
        logged += backoff.MayLog("198.51.100.1:9", kFailure, now, suppressed) ? 1 : 0;
    }
    EXPECT_EQ(logged, int{LoginBackoff::kLogLinesPerWindow});
    EXPECT_TRUE(backoff.MayLog("198.51.100.1:9", kFailure, now + LoginBackoff::kLogWindow, suppressed));
    EXPECT_EQ(suppressed, 90u) << "the next line allowed tells how many were left out";
    EXPECT_TRUE(backoff.MayLog("198.51.100.2:9", kFailure, now, suppressed))
        << "each address has its own pace";
    EXPECT_TRUE(backoff.MayLog("198.51.100.1:9", LoginBackoff::LogKind::Refusal, now, suppressed))
        << "refusals are paced apart from checked failures";
}

TEST(LoginBackoff, HostOfDropsThePort) {
    EXPECT_EQ(LoginBackoff::HostOf("127.0.0.1:5000"), "127.0.0.1");
    EXPECT_EQ(LoginBackoff::HostOf("[::1]:5000"), "::1");
    EXPECT_EQ(LoginBackoff::HostOf("::1"), "::1");
    EXPECT_EQ(LoginBackoff::HostOf("127.0.0.1"), "127.0.0.1");
}

}  // namespace loginbackofftest
