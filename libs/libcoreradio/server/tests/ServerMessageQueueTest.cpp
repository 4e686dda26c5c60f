/*
 * Checks the default server parameters and the contract of a message queue that recycles a fixed
 * pool between a free and a filled list. The queue checks are table-driven: each row holds a name
 * and a function, and one parameterized test builds a queue and hands it to that function.
 * Messages travel from PopFree to PushFilled, then PopFilled, then PushFree, and a size change
 * takes hold as they come back through PushFree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/CoreRadioServerParameters.h"
#include "server/MessageQueue.h"

namespace {

using Queue = MessageQueue<char>;

TEST(CoreRadioServerParameters, DefaultsListenEverywhereAndAllowEverything) {
    const CoreRadioServerParameters p;
    EXPECT_EQ(p.ipAddress, "0.0.0.0");
    EXPECT_EQ(p.port, 50000);
    EXPECT_EQ(p.webSocketPort, 9001);
    EXPECT_EQ(p.sampleRate, 2000000.0);
    EXPECT_EQ(p.centerFrequency, 100000000u);
    EXPECT_EQ(p.ifGr, 40u);
    EXPECT_EQ(p.setPoint, -30);
    EXPECT_EQ(p.ifAgcAttack, 500u);
    EXPECT_EQ(p.ifAgcDecay, 500u);
    EXPECT_EQ(p.ifAgcDecayDelay, 200u);
    EXPECT_EQ(p.ifAgcDecayThreshold, 5u);
    EXPECT_TRUE(p.agcEnable);
    EXPECT_EQ(p.maxClients, 0u);
    EXPECT_FALSE(p.exclusive);
    EXPECT_TRUE(p.allowWfm && p.allowWfmStereo && p.allowRds && p.allowFullIq && p.allowChannelIq &&
                p.allowAudio && p.allowVirtualReceivers);
    EXPECT_FALSE(p.requireAuthentication);
    EXPECT_FALSE(p.enableIdleSessionLimit || p.enableSessionLimit);
    EXPECT_EQ(p.webIaruRegion, 1u);
}

struct QueueCase {
    // Becomes the test name suffix, so it must be unique in the table and use only characters
    // GoogleTest accepts, such as letters and digits.
    const char* name;
    std::function<void(Queue&)> check;
};

class ServerMessageQueueCases : public ::testing::TestWithParam<QueueCase> {};

TEST_P(ServerMessageQueueCases, Holds) {
    // Every case gets its own queue of 20 messages of size 64, so stopping or resizing one cannot
    // affect another. The loop bounds and expected sizes below depend on these two numbers.
    Queue queue(20, 64);
    GetParam().check(queue);
}

const QueueCase kQueueCases[] = {
    {"FullPoolDropsTheNextMessage",
     [](Queue& q) {
         for (int i = 0; i < 20; ++i) {
             auto* m = q.PopFree();
             // A fatal assertion leaves only this lambda, which is enough to keep a null message
             // from being pushed.
             ASSERT_NE(m, nullptr);
             q.PushFilled(m);
         }
         EXPECT_EQ(q.PopFree(), nullptr);
         EXPECT_EQ(q.GetFilledCount(), 20u);
     }},
    {"MessagesTakeMemoryOnlyWhenPrepared",
     [](Queue& q) {
         auto* m = q.PopFree();
         EXPECT_TRUE(m->data.empty());
         EXPECT_EQ(m->size, 64u);
         m->Prepare();
         EXPECT_EQ(m->data.size(), 64u);
     }},
    {"FilledIsFirstInFirstOutFreeIsLastInFirstOut",
     [](Queue& q) {
         auto* a = q.PopFree();
         auto* b = q.PopFree();
         q.PushFilled(a);
         q.PushFilled(b);
         EXPECT_EQ(q.PopFilled(), a);
         EXPECT_EQ(q.PopFilled(), b);
         EXPECT_EQ(q.PopFilled(), nullptr);
         q.PushFree(a);
         q.PushFree(b);
         // b went back last, so it comes out before a and before the 18 messages never taken.
         EXPECT_EQ(q.PopFree(), b);
     }},
    {"ResizeCountsDownOnlyMessagesOfAnotherSize",
     [](Queue& q) {
         std::vector<Queue::Message*> all;
         for (int i = 0; i < 20; ++i) {
             all.push_back(q.PopFree());
         }
         q.SetMessageSize(128);
         all[0]->size = 128;  // already of the wanted size: does not count
         q.PushFree(all[0]);
         for (int i = 1; i < 20; ++i) {
             q.PushFree(all[i]);
             EXPECT_EQ(all[i]->size, 128u);
         }
         // The countdown starts at 20 and the 19 messages changed from 64 to 128 lower it to 1, so
         // the old size is still reported.
         EXPECT_EQ(q.GetCurrentMessageSize(), 64u);  // countdown at 1, not 0
     }},
    {"ResizeOfEveryMessageMakesTheSizeCurrent",
     [](Queue& q) {
         std::vector<Queue::Message*> all;
         for (int i = 0; i < 20; ++i) {
             all.push_back(q.PopFree());
         }
         q.SetMessageSize(16);
         for (auto* m : all) {
             q.PushFree(m);
         }
         // All 20 messages came back with size 64, so the countdown reaches 0 and 16 becomes
         // current.
         EXPECT_EQ(q.GetCurrentMessageSize(), 16u);
         auto* m = q.PopFree();
         m->Prepare();
         EXPECT_EQ(m->data.size(), 16u);
     }},
    {"StoppedQueueDoesNothing",
     [](Queue& q) {
         auto* a = q.PopFree();
         auto* b = q.PopFree();
         q.PushFilled(a);
         q.Stop();
         EXPECT_EQ(q.PopFree(), nullptr);
         EXPECT_EQ(q.PopFilled(), nullptr);
         q.PushFilled(b);
         q.PushFree(b);
         // Only a is counted: PopFilled left it in place after the stop, and the later push of b
         // was ignored.
         EXPECT_EQ(q.GetFilledCount(), 1u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerMessageQueueCases, ::testing::ValuesIn(kQueueCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
