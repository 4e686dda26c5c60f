#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "interfaces/CoreRadioCallbackSlot.h"
#include "interfaces/ICoreRadioReceiverAudioCallback.h"
#include "interfaces/ICoreRadioReceiverGainCallback.h"

namespace {

constexpr auto kTimeout = std::chrono::seconds(30);

// A flag that one thread raises and others wait on, with a generous time-out.
class Latch {
public:
    void Raise() {
        {
            std::lock_guard lock(_mutex);
            _raised = true;
        }
        _cv.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(_mutex);
        return _cv.wait_for(lock, kTimeout, [&] { return _raised; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _raised = false;
};

template <typename Predicate>
bool WaitUntil(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

struct CountingGain : ICoreRadioReceiverGainCallback {
    void Execute(uint64_t, float gain, uint32_t) override {
        // Touches the object's own memory, so a call after delete is caught by the sanitizer;
        // atomically, since engine threads call at the same time.
        sum.fetch_add(gain);
        calls.fetch_add(1);
    }
    std::atomic<float> sum{0.0f};
    std::atomic<int> calls{0};
};

struct SilentGain : ICoreRadioReceiverGainCallback {};

TEST(CallbackSlot, CallsTheObjectAndTellsAnOverrideFromTheDefault) {
    CoreRadioCallbackSlot<ICoreRadioReceiverGainCallback> slot;
    EXPECT_TRUE(slot == nullptr);
    EXPECT_FALSE(CoreRadioInvokeCallback(slot, uint64_t{1}, 1.0f, 0u));

    CountingGain counting;
    SilentGain silent;
    slot = &counting;
    EXPECT_EQ(slot.Get(), &counting);
    EXPECT_TRUE(slot != nullptr);
    EXPECT_TRUE(CoreRadioInvokeCallback(slot, uint64_t{1}, 2.0f, 0u));
    EXPECT_EQ(counting.calls.load(), 1);
    slot.Set(&silent);
    EXPECT_FALSE(CoreRadioInvokeCallback(slot, uint64_t{1}, 2.0f, 0u));
    EXPECT_EQ(counting.calls.load(), 1);
    ICoreRadioReceiverGainCallback* raw = slot;
    EXPECT_EQ(raw, &silent);
}

// A setter that removes an object returns only after the call running on it has returned.
TEST(CallbackSlot, SetterWaitsForTheCallInFlight) {
    CoreRadioCallbackSlot<ICoreRadioReceiverAudioCallback> slot;
    Latch entered;
    Latch release;
    std::atomic<bool> setterReturned{false};
    bool setterReturnedDuringCall = true;

    struct Blocking : ICoreRadioReceiverAudioCallback {
        Latch* entered;
        Latch* release;
        std::atomic<bool>* setterReturned;
        bool* seen;
        void Execute(uint64_t, void*, uint32_t, bool) override {
            entered->Raise();
            release->Wait();
            *seen = setterReturned->load();
        }
    };
    auto blocking = std::make_unique<Blocking>();
    blocking->entered = &entered;
    blocking->release = &release;
    blocking->setterReturned = &setterReturned;
    blocking->seen = &setterReturnedDuringCall;
    slot.Set(blocking.get());

    std::thread engine([&] { CoreRadioInvokeCallback(slot, uint64_t{1}, nullptr, 0u, false); });
    ASSERT_TRUE(entered.Wait());
    std::thread host([&] {
        slot.Set(nullptr);
        setterReturned = true;
    });
    // The setter has stored the new pointer and now waits for the running call.
    ASSERT_TRUE(WaitUntil([&] { return slot.Get() == nullptr; }));
    release.Raise();
    host.join();
    engine.join();
    EXPECT_FALSE(setterReturnedDuringCall);
    EXPECT_TRUE(setterReturned.load());
    blocking.reset();  // safe now: nothing can call it
    EXPECT_FALSE(CoreRadioInvokeCallback(slot, uint64_t{1}, nullptr, 0u, false));
}

// A callback that removes itself (or swaps in another object) from inside its own call does not
// wait for itself.
TEST(CallbackSlot, CallbackMayReplaceItselfFromInsideItsCall) {
    CoreRadioCallbackSlot<ICoreRadioReceiverGainCallback> slot;
    CountingGain next;
    struct SelfRemoving : ICoreRadioReceiverGainCallback {
        CoreRadioCallbackSlot<ICoreRadioReceiverGainCallback>* slot;
        ICoreRadioReceiverGainCallback* next;
        int calls = 0;
        void Execute(uint64_t, float, uint32_t) override {
            ++calls;
            slot->Set(next);
        }
    } self;
    self.slot = &slot;
    self.next = &next;
    slot.Set(&self);
    std::thread engine([&] {
        CoreRadioInvokeCallback(slot, uint64_t{1}, 1.0f, 0u);
        CoreRadioInvokeCallback(slot, uint64_t{1}, 1.0f, 0u);
    });
    engine.join();
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(next.calls.load(), 1);
}

// Engine threads call the slot without pause while the host keeps setting, unsetting and
// deleting objects: no call may reach a deleted object (the sanitizer reports it) and every
// setter returns although calls never stop.
TEST(CallbackSlot, SetUnsetDeleteWhileEngineThreadsCall) {
    CoreRadioCallbackSlot<ICoreRadioReceiverGainCallback> slot;
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::vector<std::thread> engines;
    for (int t = 0; t < 3; ++t) {
        engines.emplace_back([&] {
            while (!stop.load()) {
                if (CoreRadioInvokeCallback(slot, uint64_t{1}, 1.0f, 0u)) {
                    delivered.fetch_add(1);
                }
            }
        });
    }
    int total = 0;
    for (int round = 0; round < 2000; ++round) {
        auto callback = std::make_unique<CountingGain>();
        slot.Set(callback.get());
        if (round % 100 == 0) {
            ASSERT_TRUE(WaitUntil([&] { return callback->calls.load() > 0; }));
        }
        slot.Set(nullptr);
        total += callback->calls.load();
        callback.reset();
    }
    stop = true;
    for (auto& engine : engines) {
        engine.join();
    }
    EXPECT_EQ(delivered.load(), total);
    EXPECT_GE(total, 20);
}

}  // namespace
