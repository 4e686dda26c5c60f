/*
 * Pins down the calling rules of Event: handlers run in order on the raising thread, may change
 * the subscriptions while being called, and are finished once Unsubscribe returns. The last test
 * uses atomic flags to hold a handler open on one thread while another removes it.
 */
#include "Veltrix.Shared/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testing/WaitUntil.h"

namespace {

TEST(EventTest, HandlersRunInSubscriptionOrderOnTheRaisingThread) {
    Event<const std::string&> changed;
    std::vector<std::string> calls;
    const auto raiser = std::this_thread::get_id();
    changed.Subscribe([&](const std::string& name) { calls.push_back("a:" + name); });
    const auto b = changed.Subscribe([&](const std::string& name) {
        EXPECT_EQ(std::this_thread::get_id(), raiser);
        calls.push_back("b:" + name);
    });
    changed.Raise("IARURegion");
    EXPECT_TRUE(changed.Unsubscribe(b));
    // A token is good for one removal; using it again reports false.
    EXPECT_FALSE(changed.Unsubscribe(b));
    changed.Raise("Hold");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:IARURegion", "b:IARURegion", "a:Hold"}));
}

TEST(EventTest, AHandlerMayUnsubscribeItselfAndSubscribeOthersWhileRaised) {
    Event<> event;
    int first = 0;
    int added = 0;
    // Captured by reference because the token is only known after Subscribe returns, yet the
    // handler needs it when raised.
    Event<>::Token self = 0;
    self = event.Subscribe([&] {
        ++first;
        event.Unsubscribe(self);
        event.Subscribe([&] { ++added; });
    });
    event.Raise();  // the handler added now is not part of this raise
    event.Raise();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(added, 1);
}

TEST(EventTest, UnsubscribeWaitsForTheHandlerRunningOnAnotherThread) {
    Event<> event;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    const auto token = event.Subscribe([&] {
        entered = true;
        while (!release) {
            std::this_thread::yield();
        }
        finished = true;
    });
    std::thread raiser([&] { event.Raise(); });
    // Without this wait the removal could come before the handler had started, and finished would
    // never become true.
    ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return entered.load(); }, std::chrono::seconds(30)));

    std::atomic<bool> unsubscribed{false};
    std::thread remover([&] {
        event.Unsubscribe(token);
        unsubscribed = true;
        // Checked on the remover's own thread, directly after Unsubscribe returned.
        EXPECT_TRUE(finished.load());
    });
    // The remover must still be waiting: the handler has not been let go yet.
    EXPECT_FALSE(unsubscribed.load());
    release = true;
    remover.join();
    raiser.join();
    EXPECT_TRUE(unsubscribed.load());
}

}  // namespace
