#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "threading/CoreRadioMessageQueue.h"

namespace {

using Queue = CoreRadioMessageQueue<unsigned char, bool>;

TEST(CoreRadioMessageQueue, HandsOutThePoolNewestFreedFirstAndKeepsFilledOrder) {
    Queue queue;
    EXPECT_EQ(queue.PopFree(), nullptr);  // no pool before the first reset
    queue.Reset(3, 16);
    EXPECT_EQ(queue.GetFreeCount(), 3u);

    std::vector<Queue::Message*> taken;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(queue.PopFree());
        ASSERT_NE(taken.back(), nullptr);
        EXPECT_EQ(taken.back()->capacity, 16u);
        EXPECT_EQ(taken.back()->data.size(), 16u);
    }
    EXPECT_EQ(queue.PopFree(), nullptr);  // empty pool: the producer drops its data

    for (auto* m : taken) {
        EXPECT_TRUE(queue.PushFilled(m));
    }
    EXPECT_EQ(queue.GetFilledCount(), 3u);
    for (auto* m : taken) {
        EXPECT_EQ(queue.PopFilled(), m);
    }
    EXPECT_EQ(queue.PopFilled(), nullptr);

    queue.PushFree(taken[0]);
    queue.PushFree(taken[2]);
    EXPECT_EQ(queue.PopFree(), taken[2]);
}

TEST(CoreRadioMessageQueue, InactiveQueueRefusesAndResetMakesAFreshPool) {
    Queue queue;
    queue.Reset(2, 8);
    auto* held = queue.PopFree();
    queue.Deactivate();
    EXPECT_FALSE(queue.PushFilled(held));
    queue.PushFree(held);
    EXPECT_EQ(queue.PopFree(), nullptr);
    EXPECT_EQ(queue.GetFreeCount(), 1u);  // the held message did not come back

    queue.Reset(4, 32);
    EXPECT_TRUE(queue.IsActive());
    EXPECT_EQ(queue.GetFreeCount(), 4u);
    EXPECT_EQ(queue.GetFilledCount(), 0u);
    EXPECT_EQ(queue.PopFree()->capacity, 32u);
}

TEST(CoreRadioMessageQueue, ProducerAndConsumerThreadsPassEveryMessageOnce) {
    Queue queue;
    queue.Reset(4, 4);
    constexpr int kMessages = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kMessages;) {
            if (auto* m = queue.PopFree()) {
                std::memcpy(m->data.data(), &i, sizeof(i));
                m->length = sizeof(i);
                queue.PushFilled(m);
                ++i;
            } else {
                std::this_thread::yield();
            }
        }
    });
    int expected = 0;
    while (expected < kMessages) {
        if (auto* m = queue.PopFilled()) {
            int value = -1;
            std::memcpy(&value, m->data.data(), sizeof(value));
            ASSERT_EQ(value, expected);
            ++expected;
            queue.PushFree(m);
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
}

}  // namespace
