/*
 * Checks a message queue that lends empty messages to a producer and hands filled ones to a
 * consumer, first step by step on one thread, then with two threads running at once. Both tests
 * follow the same cycle: TakeFree, fill, QueueFilled, TakeFilled, Free. Neither expects a take to
 * wait: an empty result is null, which the threaded test counts as a drop or retries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "threading/CoreRadioMessageQueue.h"

namespace {

struct AudioTag {};
using Queue = CoreRadioMessageQueue<unsigned char, AudioTag>;

TEST(MessageQueue, APoolOfFixedSizeThatDropsRatherThanGrows) {
    Queue queue;
    EXPECT_FALSE(queue.IsActive());
    EXPECT_EQ(queue.TakeFree(), nullptr) << "nothing before the first reset";

    queue.Reset(3, 16000);
    EXPECT_TRUE(queue.IsActive());
    std::vector<Queue::Message*> taken;
    while (Queue::Message* message = queue.TakeFree()) {
        EXPECT_EQ(message->capacity, 16000u);
        EXPECT_EQ(message->data.size(), 16000u);
        taken.push_back(message);
    }
    ASSERT_EQ(taken.size(), 3u) << "the fourth producer gets nothing";

    // Filled messages come out oldest first; freed ones go back most recent first.
    for (size_t i = 0; i < taken.size(); ++i) {
        taken[i]->used = i + 1;
        queue.QueueFilled(taken[i]);
    }
    EXPECT_EQ(queue.GetFilledCount(), 3u);
    for (size_t i = 0; i < taken.size(); ++i) {
        Queue::Message* message = queue.TakeFilled();
        ASSERT_EQ(message, taken[i]);
        EXPECT_EQ(message->used, i + 1);
        queue.Free(message);
    }
    EXPECT_EQ(queue.TakeFilled(), nullptr);
    // The loop above freed taken[0], taken[1], taken[2] in that order, so they come back reversed;
    // the third take below gets taken[0], whose used was 1.
    EXPECT_EQ(queue.TakeFree(), taken[2]);
    EXPECT_EQ(queue.TakeFree(), taken[1]);
    EXPECT_EQ(queue.TakeFree()->used, 0u) << "a freed message starts empty";

    // A reset drops whatever was queued and starts over with the new geometry.
    queue.Reset(10, 8);
    EXPECT_EQ(queue.GetFilledCount(), 0u);
    EXPECT_EQ(queue.GetCount(), 10u);
    EXPECT_EQ(queue.TakeFree()->capacity, 8u);
}

TEST(MessageQueue, OneProducerAndOneConsumerLoseNothingButWhatFindsNoRoom) {
    Queue queue;
    queue.Reset(10, 4);
    constexpr uint32_t kMessages = 20000;
    std::atomic<bool> done{false};
    uint64_t sent = 0;
    uint32_t dropped = 0;
    uint64_t received = 0;
    uint32_t count = 0;
    std::thread consumer([&] {
        while (true) {
            Queue::Message* message = queue.TakeFilled();
            if (message == nullptr) {
                if (done) {
                    // A second look is needed: the producer may have queued its last messages and
                    // set done after the first take came back null. Once done is seen, nothing
                    // more is queued, so null now means drained.
                    if ((message = queue.TakeFilled()) == nullptr) {
                        return;
                    }
                } else {
                    std::this_thread::yield();
                    continue;
                }
            }
            received += message->data[0];
            ++count;
            queue.Free(message);
        }
    });
    for (uint32_t i = 1; i <= kMessages; ++i) {
        Queue::Message* message = queue.TakeFree();
        if (message == nullptr) {
            ++dropped;
            continue;
        }
        // Only the low byte is kept, so message 256 carries 0; sent adds the same truncated value
        // to stay comparable with received.
        message->data[0] = static_cast<unsigned char>(i);
        message->used = 1;
        sent += static_cast<unsigned char>(i);
        queue.QueueFilled(message);
    }
    done = true;
    // The join also makes the consumer's plain counters safe to read here.
    consumer.join();
    EXPECT_EQ(count + dropped, kMessages);
    EXPECT_EQ(received, sent);
}

}  // namespace
