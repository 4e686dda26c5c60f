#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "testing/WaitUntil.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"
#include "threading/CoreRadioSharedBuffer.h"
#include "threading/CoreRadioSharedBufferFifo.h"
#include "threading/CoreRadioSharedBufferPool.h"
#include "threading/CoreRadioSharedBufferQueue.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kTimeout = 30s;

template <typename F>
bool Ready(const std::future<F>& f, std::chrono::milliseconds wait = kTimeout) {
    return f.wait_for(wait) == std::future_status::ready;
}

template <typename T>
bool IsAligned(const T* p) {
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// ---- CoreRadioBuffer ----

TEST(CoreRadioBuffer, ResizeAllocatesAlignedZeroedBlocksAndKeepsEqualLength) {
    EXPECT_EQ(CoreRadioBlockAllocationSize(0, 8), 16u);
    EXPECT_EQ(CoreRadioBlockAllocationSize(1, 8), 16u);
    EXPECT_EQ(CoreRadioBlockAllocationSize(2, 8), 32u);
    EXPECT_EQ(CoreRadioBlockAllocationSize(3, 4), 16u);
    EXPECT_EQ(CoreRadioBlockAllocationSize(5, 4), 32u);

    CoreRadioBuffer<complex_t> block;
    for (uint64_t n : {1u, 7u, 1024u, 3u}) {
        block.Resize(n);
        ASSERT_NE(block.data, nullptr);
        EXPECT_EQ(block.length, n);
        EXPECT_TRUE(IsAligned(block.data));
        // The whole allocation, including the slack past the end, reads as zero.
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.data);
        const size_t size = CoreRadioBlockAllocationSize(n, sizeof(complex_t));
        for (size_t i = 0; i < size; ++i) {
            ASSERT_EQ(bytes[i], 0) << "n=" << n << " byte " << i;
        }
        block.data[n - 1] = {1.0f, 2.0f};
    }
    complex_t* before = block.data;
    block.Resize(3);  // same length: untouched
    EXPECT_EQ(block.data, before);
    EXPECT_EQ(block.data[2].re, 1.0f);
    block.Free();
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.length, 0u);
    static_assert(sizeof(CoreRadioBuffer<float>) == sizeof(float*) + sizeof(uint64_t));
}

// ---- Pool and the reference protocol ----

TEST(SharedBufferPool, BlockReturnsAfterLastDropAndTakeWaitsForIt) {
    CoreRadioSharedBufferPool<complex_t> pool;
    pool.CreateBuffers(1, 100);
    auto* block = pool.Take();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->length, 100u);
    EXPECT_TRUE(IsAligned(block->data));

    block->AddReference();
    block->AddReference();
    auto taker = std::async(std::launch::async, [&] { return pool.Take(); });
    block->DropReference();
    EXPECT_EQ(pool.GetFreeCount(), 0u);  // one reference still held
    block->DropReference();
    ASSERT_TRUE(Ready(taker));
    EXPECT_EQ(taker.get(), block);  // the waiting taker got the returned block

    // Disabling wakes a waiting taker with nothing.
    auto waiting = std::async(std::launch::async, [&] { return pool.Take(); });
    pool.Disable();
    ASSERT_TRUE(Ready(waiting));
    EXPECT_EQ(waiting.get(), nullptr);
    EXPECT_EQ(pool.Take(), nullptr);
    block->GiveBack();
    EXPECT_EQ(pool.GetFreeCount(), 1u);
}

TEST(SharedBufferPool, ATakerAskingForSeveralFreeBlocksWaitsForThemAll) {
    CoreRadioSharedBufferPool<complex_t> pool;
    pool.CreateBuffers(4, 16);
    std::vector<CoreRadioSharedBuffer<complex_t>*> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(pool.Take());
        ASSERT_NE(held.back(), nullptr);
    }
    // Asks for three: two back are not enough, the third lets it go.
    auto taker = std::async(std::launch::async, [&] { return pool.Take(3); });
    held[0]->GiveBack();
    held[1]->GiveBack();
    EXPECT_FALSE(Ready(taker, 0ms));
    held[2]->GiveBack();
    ASSERT_TRUE(Ready(taker));
    auto* first = taker.get();
    EXPECT_EQ(first, held[2]);  // the one given back last
    EXPECT_EQ(pool.GetFreeCount(), 2u);
    // With as many free as it asks for it takes one at once.
    auto* second = pool.Take(2);
    EXPECT_EQ(second, held[1]);

    // A count beyond the pool is the whole pool: all four out, then all four back.
    first->GiveBack();
    second->GiveBack();
    held[3]->GiveBack();
    for (auto*& block : held) {
        block = pool.Take();
    }
    auto greedy = std::async(std::launch::async, [&] { return pool.Take(100); });
    for (auto* block : held) {
        EXPECT_FALSE(Ready(greedy, 0ms));
        block->GiveBack();
    }
    ASSERT_TRUE(Ready(greedy));
    auto* whole = greedy.get();
    ASSERT_NE(whole, nullptr);
    whole->GiveBack();

    // Two takers: the one content with a single block is not held up by the other.
    std::vector<CoreRadioSharedBuffer<complex_t>*> rest;
    while (auto* block = pool.TryTake()) {
        rest.push_back(block);
    }
    auto many = std::async(std::launch::async, [&] { return pool.Take(4); });
    auto one = std::async(std::launch::async, [&] { return pool.Take(1); });
    rest[0]->GiveBack();
    ASSERT_TRUE(Ready(one));
    EXPECT_EQ(one.get(), rest[0]);
    EXPECT_FALSE(Ready(many, 0ms));
    pool.Disable();
    ASSERT_TRUE(Ready(many));
    EXPECT_EQ(many.get(), nullptr);
    for (auto* block : rest) {
        block->GiveBack();
    }
}

// A pool or FIFO has blocks for the longest stall of its consumer; a flow that keeps up uses only
// the blocks in flight, again and again, and the others are never written (their memory is
// never made resident). Each row: blocks in the set, blocks a steady flow holds out at once.
TEST(SharedBufferReuse, ASteadyFlowUsesOnlyTheBlocksItHasInFlight) {
    struct Case {
        uint32_t blocks;
        uint32_t inFlight;
    };
    const Case cases[] = {{32, 1}, {32, 2}, {20, 3}, {4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocks << " blocks, " << c.inFlight << " in flight");
        constexpr int kRounds = 200;
        // Pool: the taker keeps inFlight blocks out and gives back the oldest before each take.
        {
            CoreRadioSharedBufferPool<float> pool;
            pool.CreateBuffers(c.blocks, 16);
            std::set<CoreRadioSharedBuffer<float>*> used;
            std::deque<CoreRadioSharedBuffer<float>*> out;
            for (int i = 0; i < kRounds; ++i) {
                if (out.size() == c.inFlight) {
                    out.front()->GiveBack();
                    out.pop_front();
                }
                auto* block = pool.TryTake();
                ASSERT_NE(block, nullptr);
                used.insert(block);
                out.push_back(block);
            }
            EXPECT_EQ(used.size(), c.inFlight) << "pool";
            for (auto* block : out) {
                block->GiveBack();
            }
            EXPECT_EQ(pool.GetFreeCount(), c.blocks);
        }
        // FIFO: the consumer holds inFlight full blocks; every sample still comes out in order.
        {
            CoreRadioSharedBufferFifo<float> fifo;
            fifo.Reset(c.blocks, 16);
            std::set<CoreRadioSharedBuffer<float>*> used;
            std::deque<CoreRadioSharedBuffer<float>*> out;
            std::vector<float> block(16);
            float next = 0.0f;
            float expected = 0.0f;
            for (int i = 0; i < kRounds; ++i) {
                for (float& x : block) {
                    x = next++;
                }
                ASSERT_EQ(fifo.Put(block.data(), 16, false), 16u);
                auto* full = fifo.TryTake();
                ASSERT_NE(full, nullptr);
                for (uint32_t k = 0; k < full->length; ++k) {
                    ASSERT_EQ(full->data[k], expected++);
                }
                used.insert(full);
                out.push_back(full);
                if (out.size() == c.inFlight) {
                    out.front()->GiveBack();
                    out.pop_front();
                }
            }
            EXPECT_EQ(used.size(), c.inFlight) << "FIFO";
            for (auto* held : out) {
                held->GiveBack();
            }
            EXPECT_EQ(fifo.GetFreeCount(), c.blocks);
        }
    }
}

TEST(SharedBufferPool, GivingBackTwiceDoesNotLendABlockTwice) {
    CoreRadioSharedBufferPool<float> pool;
    pool.CreateBuffers(2, 8);
    auto* a = pool.Take();
    auto* b = pool.Take();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->GiveBack();
    a->GiveBack();
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // b is still out, so the pool is not complete.
    auto stopper = std::async(std::launch::async, [&] { pool.Stop(); });
    EXPECT_FALSE(Ready(stopper, 0ms));
    b->GiveBack();
    EXPECT_TRUE(Ready(stopper));
}

TEST(SharedBufferPool, StopReturnsOnceEveryBlockIsBack) {
    CoreRadioSharedBufferPool<complex_t> pool;
    pool.CreateBuffers(3, 64);
    std::vector<CoreRadioSharedBuffer<complex_t>*> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(pool.Take());
        held.back()->AddReference();
    }
    auto stopper = std::async(std::launch::async, [&] { pool.Stop(); });
    for (auto* block : held) {
        EXPECT_FALSE(Ready(stopper, 0ms));
        block->DropReference();
    }
    ASSERT_TRUE(Ready(stopper));
    EXPECT_EQ(pool.GetFreeCount(), 3u);
    EXPECT_FALSE(pool.IsEnabled());
}

// Every way a holder can let go of a block without using it brings it back, so stopping the pool
// never waits for a block that was dropped.
TEST(SharedBufferPool, StopNeverWaitsForADroppedBlock) {
    CoreRadioSharedBufferPool<complex_t> pool;
    pool.CreateBuffers(5, 32);
    CoreRadioSharedBufferQueue<complex_t> counting("counting", true);
    CoreRadioSharedBufferQueue<complex_t> plain("plain", false);
    CoreRadioSharedBufferQueue<complex_t> closed("closed", true);
    counting.StartAccepting();
    plain.StartAccepting();

    // Queued with a reference, then the queue stops accepting.
    auto* a = pool.Take();
    a->AddReference();
    ASSERT_TRUE(counting.Append(a));
    a->DropReference();
    // Queued without a reference, then the queue is cleared.
    auto* b = pool.Take();
    ASSERT_TRUE(plain.Append(b));
    // Queued without a reference into a queue that is destroyed.
    auto* c = pool.Take();
    {
        CoreRadioSharedBufferQueue<complex_t> temporary("temporary", false);
        temporary.StartAccepting();
        ASSERT_TRUE(temporary.Append(c));
    }
    // Offered to a queue that does not accept, then the producer's own reference is dropped.
    auto* d = pool.Take();
    d->AddReference();
    EXPECT_FALSE(closed.Append(d));
    EXPECT_EQ(d->GetReferenceCount(), 1);
    d->DropReference();
    // Dropped by a holder that never counted a reference.
    auto* e = pool.Take();
    e->DropReference();

    counting.StopAccepting();
    plain.Clear();
    auto stopper = std::async(std::launch::async, [&] { pool.Stop(); });
    ASSERT_TRUE(Ready(stopper));
    EXPECT_EQ(pool.GetFreeCount(), 5u);
}

// A run of blocks appended at once queues them in their order, skips null entries, takes one
// reference each only with the take-reference flag, and leaves every block untouched when the
// queue does not accept.
TEST(SharedBufferQueue, AppendingARunQueuesEveryBlockInOrder) {
    for (const bool counting : {true, false}) {
        SCOPED_TRACE(counting ? "counting" : "plain");
        CoreRadioSharedBufferPool<complex_t> pool;
        pool.CreateBuffers(4, 8);
        CoreRadioSharedBufferQueue<complex_t> queue("run", counting);
        std::vector<CoreRadioSharedBuffer<complex_t>*> run{pool.Take(), nullptr, pool.Take(), pool.Take()};
        for (auto* block : run) {
            if (block != nullptr) {
                block->AddReference();
            }
        }
        EXPECT_FALSE(queue.Append(run.data(), run.size()));
        EXPECT_EQ(queue.GetSize(), 0u);
        EXPECT_EQ(run[0]->GetReferenceCount(), 1);
        queue.StartAccepting();
        EXPECT_FALSE(queue.Append(run.data(), 0));
        EXPECT_FALSE(queue.Append(nullptr, 3));
        const std::vector<CoreRadioSharedBuffer<complex_t>*> none{nullptr, nullptr};
        EXPECT_FALSE(queue.Append(none.data(), none.size()));
        ASSERT_TRUE(queue.Append(run.data(), run.size()));
        ASSERT_EQ(queue.GetSize(), 3u);
        for (const size_t i : {0u, 2u, 3u}) {
            EXPECT_EQ(run[i]->GetReferenceCount(), counting ? 2 : 1) << i;
            auto* taken = queue.TryTake();
            EXPECT_EQ(taken, run[i]) << i;
            if (counting && taken != nullptr) {
                taken->DropReference();
            }
        }
        EXPECT_EQ(queue.TryTake(), nullptr);
        for (auto* block : run) {
            if (block != nullptr) {
                block->DropReference();
            }
        }
        EXPECT_EQ(pool.GetFreeCount(), 4u);
    }
}

// A taker that waits is woken by a run and finds all of it.
TEST(SharedBufferQueue, ARunWakesAWaitingTaker) {
    CoreRadioSharedBufferPool<complex_t> pool;
    pool.CreateBuffers(3, 8);
    CoreRadioSharedBufferQueue<complex_t> queue("run", true);
    queue.StartAccepting();
    std::vector<CoreRadioSharedBuffer<complex_t>*> run{pool.Take(), pool.Take(), pool.Take()};
    auto taker = std::async(std::launch::async, [&] {
        std::vector<CoreRadioSharedBuffer<complex_t>*> taken;
        while (taken.size() < 3) {
            auto* block = queue.Take();
            if (block == nullptr) {
                break;
            }
            taken.push_back(block);
            block->DropReference();
        }
        return taken;
    });
    ASSERT_TRUE(queue.Append(run.data(), run.size()));
    ASSERT_TRUE(Ready(taker));
    EXPECT_EQ(taker.get(), run);
    EXPECT_EQ(pool.GetFreeCount(), 3u);
}

// ---- FIFO ----

// The owner may destroy a block as soon as it is back; the thread that gave it back must be done
// with it by then (ThreadSanitizer and AddressSanitizer see any later touch of the block).
TEST(SharedBufferPool, ABlockGivenBackOnAnotherThreadCanBeDestroyedAtOnce) {
    for (int round = 0; round < 200; ++round) {
        CoreRadioSharedBufferPool<float> pool;
        pool.CreateBuffers(2, 16);
        auto* shared = pool.Take();
        auto* plain = pool.Take();
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(plain, nullptr);
        shared->AddReference();
        shared->AddReference();
        std::thread first([shared] { shared->DropReference(); });
        std::thread second([shared, plain] {
            shared->DropReference();
            plain->GiveBack();
        });
        if (round % 2 == 0) {
            pool.Stop();
            pool.DestroyBuffers();
        } else {
            pool.CreateBuffers(1, 8);  // waits for the old blocks, then destroys them
        }
        first.join();
        second.join();
    }
}

TEST(SharedBufferFifo, ABlockGivenBackOnAnotherThreadCanBeDestroyedByReset) {
    CoreRadioSharedBufferFifo<float> fifo;
    std::vector<float> samples(16, 1.0f);
    for (int round = 0; round < 200; ++round) {
        fifo.Reset(2, 16);
        ASSERT_EQ(fifo.Put(samples.data(), 16, false), 16u);
        auto* block = fifo.Take();
        ASSERT_NE(block, nullptr);
        std::thread consumer([block] { block->GiveBack(); });
        ASSERT_TRUE(
            veltrix::testing::WaitUntil([&] { return fifo.GetFreeCount() == 2; }, std::chrono::seconds(30)));
        fifo.Reset(2, 16);
        consumer.join();
    }
}

TEST(SharedBufferFifo, BlocksFillAcrossCallsAndNonBlockingProducerDropsTheRest) {
    CoreRadioSharedBufferFifo<float> fifo;
    EXPECT_EQ(fifo.Put(std::vector<float>(10).data(), 10, false), 0u);  // inactive before Reset
    fifo.Reset(2, 100);
    std::vector<float> samples(250);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(i);
    }
    // Less than a block appends nothing; the next call completes it.
    EXPECT_EQ(fifo.Put(samples.data(), 60, false), 60u);
    EXPECT_EQ(fifo.GetFilledCount(), 0u);
    EXPECT_EQ(fifo.Put(samples.data() + 60, 190, false), 140u);  // 2 blocks, 50 lost
    EXPECT_EQ(fifo.GetFilledCount(), 2u);
    EXPECT_EQ(fifo.GetFillPosition(), 0u);

    auto* first = fifo.TryTake();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data[0], 0.0f);
    EXPECT_EQ(first->data[99], 99.0f);
    auto* second = fifo.Take();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->data[0], 100.0f);
    EXPECT_EQ(fifo.TryTake(), nullptr);
    first->GiveBack();
    second->GiveBack();
    EXPECT_EQ(fifo.GetFreeCount(), 2u);
}

TEST(SharedBufferFifo, BlockingProducerWaitsForAFreeBlock) {
    CoreRadioSharedBufferFifo<float> fifo;
    fifo.Reset(2, 100);
    std::vector<float> samples(250, 1.0f);
    auto producer = std::async(std::launch::async, [&] { return fifo.Put(samples.data(), 250, true); });
    auto* block = fifo.Take();
    ASSERT_NE(block, nullptr);
    block->GiveBack();  // lets the producer take its third block
    ASSERT_TRUE(Ready(producer));
    EXPECT_EQ(producer.get(), 250u);
    EXPECT_EQ(fifo.GetFillPosition(), 50u);
}

// A producer that hands over whole blocks of its own memory, mixed with runs of other lengths
// that are copied (so that some whole blocks meet a partly filled block and must be copied too):
// the consumer sees every sample once, in order, and the memory changes hands without copies
// whenever no partly filled block waits. Blocking and non-blocking, over many wraps of the FIFO.
TEST(SharedBufferFifo, ExchangedBlocksLoseAndRepeatNoSample) {
    constexpr uint32_t kLength = 96;
    struct Case {
        bool blocking;
        std::vector<uint32_t> pattern;  // run lengths, repeated; kLength runs are exchanged
    };
    const std::vector<Case> cases = {
        {true, {kLength}},
        {true, {kLength, 40, kLength, 56, kLength, kLength, 13}},
        {false, {kLength, kLength, 50, 46, kLength}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocking ? "blocking" : "non-blocking");
        CoreRadioSharedBufferFifo<complex_t> fifo;
        fifo.Reset(3, kLength);
        constexpr uint64_t kTotal = 200 * kLength;
        CoreRadioBuffer<complex_t> own;
        own.Resize(kLength);
        std::set<complex_t*> seen{own.data};
        uint64_t exchanged = 0;
        std::atomic<uint64_t> lost{0};
        auto producer = std::async(std::launch::async, [&] {
            uint64_t next = 0;
            for (size_t i = 0; next < kTotal; ++i) {
                const uint32_t run =
                    static_cast<uint32_t>(std::min<uint64_t>(c.pattern[i % c.pattern.size()], kTotal - next));
                std::vector<complex_t> copy(run);
                complex_t* source = run == kLength ? own.data : copy.data();
                for (uint32_t k = 0; k < run; ++k) {
                    source[k] = {static_cast<float>(next + k), 0.0f};
                }
                complex_t* before = own.data;
                const uint32_t taken = run == kLength ? fifo.PutExchange(&own.data, run, c.blocking)
                                                      : fifo.Put(copy.data(), run, c.blocking);
                if (own.data != before) {
                    ++exchanged;
                    seen.insert(own.data);
                }
                // A non-blocking producer loses what found no room: the stream restarts after it.
                lost += run - taken;
                next += run;
            }
            return next;
        });
        uint64_t expected = 0;
        uint64_t received = 0;
        bool inOrder = true;
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto* block = fifo.TryTake();
            if (block == nullptr) {
                if (Ready(producer, 0ms) && fifo.GetFilledCount() == 0) {
                    break;
                }
                std::this_thread::yield();
                continue;
            }
            for (uint32_t k = 0; k < kLength; ++k) {
                const auto value = static_cast<uint64_t>(block->data[k].re);
                // Without blocking a gap may open (samples lost), never a repeat or a step back.
                inOrder = inOrder && (c.blocking ? value == expected : value >= expected);
                expected = value + 1;
            }
            received += kLength;
            block->GiveBack();
        }
        ASSERT_TRUE(Ready(producer));
        EXPECT_EQ(producer.get(), kTotal);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(received + lost + fifo.GetFillPosition(), kTotal);
        if (c.blocking) {
            EXPECT_EQ(received, kTotal);
        }
        EXPECT_GT(exchanged, 0u);
        // Only the FIFO's own blocks and the producer's first block ever change hands.
        EXPECT_LE(seen.size(), 4u);
        own.Free();
    }
}

TEST(SharedBufferFifo, DeactivateWakesConsumerAndBlockedProducer) {
    CoreRadioSharedBufferFifo<complex_t> fifo;
    fifo.Reset(1, 16);
    auto consumer = std::async(std::launch::async, [&] { return fifo.Take(); });
    std::vector<complex_t> samples(48);
    auto producer = std::async(std::launch::async, [&] { return fifo.Put(samples.data(), 48, true); });
    // The producer fills the only block; the consumer may or may not get it before deactivation.
    fifo.Deactivate();
    ASSERT_TRUE(Ready(consumer));
    ASSERT_TRUE(Ready(producer));
    auto* got = consumer.get();
    const uint32_t put = producer.get();
    EXPECT_LE(put, 32u);
    if (got != nullptr) {
        got->GiveBack();
    }
    EXPECT_EQ(fifo.Take(), nullptr);
    EXPECT_EQ(fifo.Put(samples.data(), 16, true), 0u);
}

// ---- Zero capacity: nothing spins or hangs ----

TEST(SharedBufferZeroCapacity, ProducersAndTakersReturnAtOnce) {
    struct Case {
        uint32_t count;
        uint32_t length;
    };
    for (const Case& c : {Case{0, 64}, Case{4, 0}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "count=" << c.count << " length=" << c.length);
        CoreRadioSharedBufferFifo<complex_t> fifo;
        fifo.Reset(c.count, c.length);
        std::vector<complex_t> samples(1000);
        auto blocking = std::async(std::launch::async, [&] { return fifo.Put(samples.data(), 1000, true); });
        ASSERT_TRUE(Ready(blocking));
        EXPECT_EQ(blocking.get(), 0u);
        EXPECT_EQ(fifo.Put(samples.data(), 1000, false), 0u);
        EXPECT_EQ(fifo.TryTake(), nullptr);

        CoreRadioSharedBufferPool<complex_t> pool;
        pool.CreateBuffers(c.count, c.length);
        if (c.count == 0) {
            auto taker = std::async(std::launch::async, [&] { return pool.Take(); });
            ASSERT_TRUE(Ready(taker));
            EXPECT_EQ(taker.get(), nullptr);
        }
        auto stopper = std::async(std::launch::async, [&] { pool.Stop(); });
        ASSERT_TRUE(Ready(stopper));
    }
}

// ---- Queue ----

TEST(SharedBufferQueue, AcceptsOnlyWhenStartedAndHoldsOneReferencePerBlock) {
    CoreRadioSharedBufferPool<complex_t> pool;
    pool.CreateBuffers(2, 8);
    CoreRadioSharedBufferQueue<complex_t> queue("q");
    EXPECT_EQ(queue.GetName(), "q");
    EXPECT_FALSE(queue.IsAccepting());
    auto* block = pool.Take();
    EXPECT_FALSE(queue.Append(block));
    EXPECT_EQ(block->GetReferenceCount(), 0);

    queue.StartAccepting();
    ASSERT_TRUE(queue.Append(block));
    EXPECT_EQ(block->GetReferenceCount(), 1);
    auto* taken = queue.Take();
    EXPECT_EQ(taken, block);
    taken->DropReference();
    EXPECT_EQ(pool.GetFreeCount(), 2u);

    auto waiting = std::async(std::launch::async, [&] { return queue.Take(); });
    queue.StopAccepting();
    ASSERT_TRUE(Ready(waiting));
    EXPECT_EQ(waiting.get(), nullptr);
}

// ---- Producer and consumer threads moving 10^7 numbered samples ----

constexpr uint32_t kTotal = 10'000'000;
constexpr uint32_t kBlock = 4000;  // divides kTotal
constexpr uint32_t kChunks[] = {1, 999, 4000, 7001, 123, 12000, 2500};

template <typename T>
T Numbered(uint32_t i);
template <>
complex_t Numbered<complex_t>(uint32_t i) {
    return {static_cast<float>(i), -static_cast<float>(i)};
}
template <>
float Numbered<float>(uint32_t i) {
    return static_cast<float>(i);
}
uint32_t NumberOf(const complex_t& s) {
    return static_cast<uint32_t>(s.re);
}
uint32_t NumberOf(float s) {
    return static_cast<uint32_t>(s);
}
bool Consistent(const complex_t& s) {
    return s.im == -s.re;
}
bool Consistent(float) {
    return true;
}

// Checks the delivered stream: in order, no sample twice and (when exact) none missing.
struct StreamChecker {
    bool exact;
    int64_t last = -1;
    uint64_t delivered = 0;
    bool ok = true;

    template <typename T>
    void Check(const T* data, uint32_t n) {
        for (uint32_t i = 0; i < n && ok; ++i) {
            const int64_t number = NumberOf(data[i]);
            if (!Consistent(data[i]) || number <= last || (exact && number != last + 1)) {
                ADD_FAILURE() << "sample " << delivered + i << " is " << number << " after " << last;
                ok = false;
            }
            last = number;
        }
        delivered += n;
    }
};

template <typename T>
void RunFifoTransfer(bool blocking) {
    CoreRadioSharedBufferFifo<T> fifo;
    fifo.Reset(blocking ? 2 : 6, kBlock);
    std::promise<void> firstDrop;
    uint64_t accepted = 0;
    std::thread producer([&] {
        std::vector<T> chunk(12000);
        bool dropped = false;
        uint32_t next = 0;
        for (size_t k = 0; next < kTotal; ++k) {
            const uint32_t n = std::min<uint32_t>(kChunks[k % std::size(kChunks)], kTotal - next);
            for (uint32_t i = 0; i < n; ++i) {
                chunk[i] = Numbered<T>(next + i);
            }
            const uint32_t put = fifo.Put(chunk.data(), n, blocking);
            accepted += put;
            if (put < n && !dropped) {
                dropped = true;
                firstDrop.set_value();
            }
            next += n;
        }
        if (!dropped) {
            firstDrop.set_value();
        }
    });
    // Without blocking, the consumer starts only once the producer has had to drop, so the
    // dropping path is always exercised.
    if (!blocking) {
        ASSERT_TRUE(Ready(firstDrop.get_future()));
    }
    StreamChecker checker{blocking};
    std::atomic<uint64_t> delivered{0};
    std::thread consumer([&] {
        while (auto* block = fifo.Take()) {
            EXPECT_EQ(block->length, kBlock);
            checker.Check(block->data, block->length);
            block->GiveBack();
            delivered = checker.delivered;
        }
    });
    producer.join();
    const uint64_t pending = fifo.GetFillPosition();
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (delivered + pending < accepted && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    fifo.Deactivate();
    consumer.join();

    EXPECT_TRUE(checker.ok);
    EXPECT_EQ(checker.delivered + pending, accepted);
    const uint64_t dropped = kTotal - accepted;
    EXPECT_EQ(checker.delivered + dropped + pending, kTotal);
    if (blocking) {
        EXPECT_EQ(checker.delivered, kTotal);
        EXPECT_EQ(dropped, 0u);
    } else {
        EXPECT_GT(dropped, 0u);
        EXPECT_GT(checker.delivered, 0u);
    }
}

TEST(SharedBufferTransfer, FifoBlockingDeliversEverySampleInOrder) {
    RunFifoTransfer<complex_t>(true);
}
TEST(SharedBufferTransfer, FifoDroppingAccountsForEverySample) {
    RunFifoTransfer<complex_t>(false);
}
TEST(SharedBufferTransfer, FloatFifoBlockingDeliversEverySampleInOrder) {
    RunFifoTransfer<float>(true);
}

// Pool and queue together, as between the FFT worker and a down-converter: the producer borrows
// a block, fills it, holds a reference while it hands the block to the queue, then drops it; the
// consumer drops the queue's reference when done, which returns the block to the pool.
void RunPoolQueueTransfer(bool blocking) {
    CoreRadioSharedBufferPool<complex_t> pool;
    pool.CreateBuffers(4, kBlock);
    CoreRadioSharedBufferQueue<complex_t> queue("transfer", true);
    queue.StartAccepting();
    std::promise<void> firstDrop;
    std::atomic<uint64_t> dropped{0};
    std::thread producer([&] {
        bool signalled = false;
        for (uint32_t next = 0; next < kTotal; next += kBlock) {
            auto* block = blocking ? pool.Take() : pool.TryTake();
            if (block == nullptr) {
                dropped += kBlock;
                if (!signalled) {
                    signalled = true;
                    firstDrop.set_value();
                }
                continue;
            }
            for (uint32_t i = 0; i < kBlock; ++i) {
                block->data[i] = Numbered<complex_t>(next + i);
            }
            block->AddReference();
            queue.Append(block);
            block->DropReference();
        }
        if (!signalled) {
            firstDrop.set_value();
        }
    });
    if (!blocking) {
        ASSERT_TRUE(Ready(firstDrop.get_future()));
    }
    StreamChecker checker{blocking};
    std::atomic<uint64_t> delivered{0};
    std::thread consumer([&] {
        while (auto* block = queue.Take()) {
            checker.Check(block->data, block->length);
            block->DropReference();
            delivered = checker.delivered;
        }
    });
    producer.join();
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (delivered + dropped < kTotal && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    queue.StopAccepting();
    consumer.join();
    auto stopper = std::async(std::launch::async, [&] { pool.Stop(); });
    ASSERT_TRUE(Ready(stopper));

    EXPECT_TRUE(checker.ok);
    EXPECT_EQ(checker.delivered + dropped, kTotal);
    EXPECT_EQ(pool.GetFreeCount(), 4u);
    if (blocking) {
        EXPECT_EQ(checker.delivered, kTotal);
    } else {
        EXPECT_GT(dropped, 0u);
        EXPECT_GT(checker.delivered, 0u);
    }
}

TEST(SharedBufferTransfer, PoolAndQueueBlockingDeliverEverySampleInOrder) {
    RunPoolQueueTransfer(true);
}
TEST(SharedBufferTransfer, PoolAndQueueDroppingAccountForEverySample) {
    RunPoolQueueTransfer(false);
}

}  // namespace
