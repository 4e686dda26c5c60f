// The device service's platform layer: primitives on real threads and the named-object registry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tolvan/quensa_api/src/quensa_api_comms.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs fn on another thread and returns its result.
template <typename Fn>
auto OnOtherThread(Fn fn) {
    // fn's result type needs a default value and assignment, so a void fn does not compile. The
    // join comes before the return, so result is written and visible by then.
    decltype(fn()) result{};
    std::thread([&] { result = fn(); }).join();
    return result;
}

// One row of the table below. An ASSERT that fails inside run leaves only that lambda, so the
// remaining rows still run.
struct PrimitiveCase {
    const char* name;
    std::function<void()> run;
};

// Throughout the rows 0 means done, 1 means refused or failed, and 2 means that the time ran out.
TEST(QuensaPrimitives, BehaveAsTheServiceExpects) {
    const std::vector<PrimitiveCase> cases = {
        {"semaphore keeps its maximum and reports the previous count",
         [] {
             quensa_semaphore_t* s = nullptr;
             ASSERT_EQ(quensa_SemaphoreCreate(&s, 0, 1), 0);
             // The -1 is a marker no real count can have, so it shows whether a call wrote to
             // previous.
             int64_t previous = -1;
             EXPECT_EQ(quensa_SemaphoreRelease(s, 1, &previous), 0);
             EXPECT_EQ(previous, 0);
             previous = -1;
             // The count already stands at its maximum of 1, so the release is refused and the
             // marker must survive.
             EXPECT_EQ(quensa_SemaphoreRelease(s, 1, &previous), 1);
             EXPECT_EQ(previous, -1);
             EXPECT_EQ(quensa_SemaphoreWait(s, 0), 0);
             // The first wait took the only count. Had the refused release been added after all,
             // this wait would return 0.
             EXPECT_EQ(quensa_SemaphoreWait(s, 0), 2);
             EXPECT_EQ(quensa_SemaphoreRelease(s, 1, &previous), 0);
             EXPECT_EQ(previous, 0);
             quensa_SemaphoreDestroy(s);
         }},
        {"semaphore wait with time-out 0 on a zero count gives up at once",
         [] {
             quensa_semaphore_t* s = nullptr;
             ASSERT_EQ(quensa_SemaphoreCreate(&s, 0, 8), 0);
             EXPECT_EQ(quensa_SemaphoreWait(s, 0), 2);
             quensa_SemaphoreDestroy(s);
         }},
        {"semaphore wait times out after its time-out and is woken by a release",
         [] {
             quensa_semaphore_t* s = nullptr;
             ASSERT_EQ(quensa_SemaphoreCreate(&s, 0, 8), 0);
             const auto start = Clock::now();
             EXPECT_EQ(quensa_SemaphoreWait(s, 30), 2);
             // Only a lower bound is checked, since a busy machine may wake the thread late but
             // the wait must not end early.
             EXPECT_GE(Clock::now() - start, milliseconds(30));
             // It does not matter whether the release comes before or after the wait begins: the
             // count of 1 is kept for the waiter. The 60 s only limit how long a failure takes.
             std::thread waiter([&] { EXPECT_EQ(quensa_SemaphoreWait(s, 60000), 0); });
             int64_t previous = 0;
             EXPECT_EQ(quensa_SemaphoreRelease(s, 1, &previous), 0);
             // The thread has to be done with the semaphore before it is destroyed.
             waiter.join();
             quensa_SemaphoreDestroy(s);
         }},
        {"a signalled manual-reset event satisfies every later wait until reset",
         [] {
             quensa_event_t* e = nullptr;
             ASSERT_EQ(quensa_EventCreate(&e), 0);
             const auto start = Clock::now();
             EXPECT_EQ(quensa_EventWait(e, 0), 2);
             EXPECT_GE(Clock::now() - start, milliseconds(10));  // one slice even for time-out 0
             EXPECT_EQ(quensa_EventSignal(e), 0);
             // Unlike a semaphore wait, this one takes nothing away, so the same call succeeds
             // again here and on another thread.
             EXPECT_EQ(quensa_EventWait(e, 0), 0);
             EXPECT_EQ(quensa_EventWait(e, 0), 0);
             EXPECT_EQ(OnOtherThread([&] { return quensa_EventWait(e, 0); }), 0);
             EXPECT_EQ(quensa_EventReset(e), 0);
             // After the reset a wait has to run out again, which shows that the signal was really
             // cleared.
             EXPECT_EQ(quensa_EventWait(e, 20), 2);
             quensa_EventDestroy(e);
         }},
        {"an event wakes every waiter blocked on it",
         [] {
             quensa_event_t* e = nullptr;
             ASSERT_EQ(quensa_EventCreate(&e), 0);
             std::atomic<int> woken{0};
             std::vector<std::thread> waiters;
             for (int n = 0; n < 3; ++n) {
                 // A thread that gets to its wait only after the signal still returns 0, because
                 // the event stays signalled, so the test need not wait for the threads to block.
                 waiters.emplace_back([&] { woken += quensa_EventWait(e, 60000) == 0 ? 1 : 0; });
             }
             quensa_EventSignal(e);
             for (auto& t : waiters) {
                 t.join();
             }
             EXPECT_EQ(woken.load(), 3);
             quensa_EventDestroy(e);
         }},
        {"the owner locks again and must unlock as often",
         [] {
             quensa_mutex_t* m = nullptr;
             ASSERT_EQ(quensa_MutexCreate(&m), 0);
             // The lock depth goes 1, 2, then 1 after the first unlock, so another thread still
             // times out. The second unlock brings it to 0, and a third is refused with 1.
             EXPECT_EQ(quensa_MutexLock(m, 0), 0);
             EXPECT_EQ(quensa_MutexLock(m, 0), 0);
             EXPECT_EQ(quensa_MutexUnlock(m), 0);
             EXPECT_EQ(OnOtherThread([&] { return quensa_MutexLock(m, 0); }), 2);
             EXPECT_EQ(quensa_MutexUnlock(m), 0);
             EXPECT_EQ(quensa_MutexUnlock(m), 1);
             // Shows that the mutex is really free. The other thread must also unlock it, as
             // ownership belongs to the thread.
             EXPECT_EQ(OnOtherThread([&] {
                           const int locked = quensa_MutexLock(m, 0);
                           // The 100 keeps the two failures apart: a lock that times out shows as
                           // 102, a refused unlock as 1.
                           return locked == 0 ? quensa_MutexUnlock(m) : 100 + locked;
                       }),
                       0);
             quensa_MutexDestroy(m);
         }},
        {"a lock held by another thread times out, and only the owner can unlock",
         [] {
             quensa_mutex_t* m = nullptr;
             ASSERT_EQ(quensa_MutexCreate(&m), 0);
             ASSERT_EQ(quensa_MutexLock(m, 0), 0);
             const auto start = Clock::now();
             EXPECT_EQ(OnOtherThread([&] { return quensa_MutexLock(m, 40); }), 2);
             EXPECT_GE(Clock::now() - start, milliseconds(40));
             // The refused unlock must leave the lock with this thread, whose own unlock below
             // still has to succeed.
             EXPECT_EQ(OnOtherThread([&] { return quensa_MutexUnlock(m); }), 1);
             // Gets the mutex once this thread unlocks it, in whichever order the two arrive, and
             // gives it back before the mutex is destroyed.
             std::thread waiter([&] {
                 EXPECT_EQ(quensa_MutexLock(m, 60000), 0);
                 EXPECT_EQ(quensa_MutexUnlock(m), 0);
             });
             EXPECT_EQ(quensa_MutexUnlock(m), 0);
             waiter.join();
             quensa_MutexDestroy(m);
         }},
        {"join waits for the thread to end whatever the time-out",
         [] {
             // Static, so that body can use it without a capture; only a lambda without captures
             // converts to the plain function pointer that the thread takes.
             static std::atomic<bool> ran;
             // A static keeps its value when the test is repeated in one process, so it is cleared
             // on each run.
             ran = false;
             quensa_thread_t* t = nullptr;
             auto body = [](void*) -> void* {
                 quensa_Sleep(30);
                 ran = true;
                 return nullptr;
             };
             ASSERT_EQ(quensa_ThreadCreate(&t, body, nullptr), 0);
             // The body sleeps for 30 ms before setting ran, so a join that honoured the time-out
             // of 0 would come back while ran is still false.
             EXPECT_EQ(quensa_ThreadJoin(t, 0), 0);
             EXPECT_TRUE(ran.load());
             // Joining no thread counts as success, unlike the calls on null objects in the next
             // row.
             EXPECT_EQ(quensa_ThreadJoin(nullptr, 0), 0);
         }},
        {"null objects fail",
         [] {
             EXPECT_EQ(quensa_MutexLock(nullptr, 0), 1);
             EXPECT_EQ(quensa_MutexUnlock(nullptr), 1);
             EXPECT_EQ(quensa_SemaphoreWait(nullptr, 0), 1);
             EXPECT_EQ(quensa_EventWait(nullptr, 0), 1);
             quensa_semaphore_t* s = nullptr;
             // An initial count of 2 above the maximum of 1 is refused, and the output pointer
             // stays null.
             EXPECT_EQ(quensa_SemaphoreCreate(&s, 2, 1), 1);
             EXPECT_EQ(s, nullptr);
         }},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, which would otherwise show only the line.
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(QuensaPrimitives, TimeScaleShortensEveryWaitOfTheLayer) {
    // The scale belongs to no single object and applies to later calls too, so it is set back to
    // 1.0 further down.
    quensa_SetTimeScale(0.01);
    quensa_event_t* e = nullptr;
    ASSERT_EQ(quensa_EventCreate(&e), 0);
    quensa_semaphore_t* s = nullptr;
    ASSERT_EQ(quensa_SemaphoreCreate(&s, 0, 1), 0);
    // 20 s and 15 s waits become 200 ms and 150 ms.
    const auto start = Clock::now();
    EXPECT_EQ(quensa_EventWait(e, 20000), 2);
    EXPECT_EQ(quensa_SemaphoreWait(s, 15000), 2);
    quensa_Sleep(5000);
    // The 5 s sleep shrinks to 50 ms, so the three together take at least 400 ms instead of 40 s.
    EXPECT_GE(Clock::now() - start, milliseconds(200 + 150 + 50));
    // 1000 ms times 0.01 is 10 ms, or 10000 us.
    EXPECT_EQ(quensa_ScaledMs(1000), std::chrono::microseconds(10000));
    quensa_SetTimeScale(1.0);
    EXPECT_EQ(quensa_ScaledMs(1000), std::chrono::microseconds(1000000));
    quensa_SemaphoreDestroy(s);
    quensa_EventDestroy(e);
}

TEST(QuensaPrimitives, LastErrorRecordKeepsLongNamesOutAndCutsTheMessage) {
    quensa_api_TimedErrorInfoT record{};
    quensa_api_SetLastError(&record, "file.cpp", "Function", 42, "value %d", 7);
    EXPECT_STREQ(record.file, "file.cpp");
    EXPECT_STREQ(record.function, "Function");
    EXPECT_EQ(record.line, 42);
    EXPECT_STREQ(record.message, "value 7");
    // The bound is 1.6e15. A count of seconds or milliseconds since 1970 would fall far short of
    // it, so this also checks the unit.
    EXPECT_GT(record.time, 1600000000ull * 1000000ull);

    const std::string longName(300, 'x');
    const std::string longMessage(2000, 'm');
    // Uses the same record again on purpose: names of 300 characters are not stored, so the names
    // of the first call must still be there, while line and message change.
    quensa_api_SetLastError(&record, longName.c_str(), longName.c_str(), 43, "%s", longMessage.c_str());
    EXPECT_STREQ(record.file, "file.cpp");
    EXPECT_STREQ(record.function, "Function");
    EXPECT_EQ(record.line, 43);
    // Of the 2000 characters the first 1022 are kept.
    EXPECT_EQ(std::string(record.message), std::string(1022, 'm'));
}

// ---- Registry ----

// What one service start creates, and what its client opens.
struct ServiceObjects {
    // The same struct serves both sides: the service fills it with Create and ends with Destroy,
    // the client uses Open and Close.
    shared_resource_t* memory = nullptr;
    void* block = nullptr;
    shared_resource_t* mutex = nullptr;
    shared_resource_t* command = nullptr;
    shared_resource_t* response = nullptr;

    // The chain stops at the first failure and leaves the later members null. The prefix is joined
    // without a separator, so "Glbl\\sdrSrv" gives "Glbl\\sdrSrvComShMem".
    bool Create(const std::string& prefix) {
        return quensa_SharedMemoryCreate(&memory, (prefix + "ComShMem").c_str(), 1560, &block) == 0 &&
               quensa_SharedMutexCreate(&mutex, (prefix + "ComMtx").c_str()) == 0 &&
               quensa_SharedSemaphoreCreate(&command, (prefix + "CmdSema").c_str(), 0, 1) == 0 &&
               quensa_SharedSemaphoreCreate(&response, (prefix + "RespSema").c_str(), 0, 1) == 0;
    }
    // Names and block size have to match those in Create, as the lookup goes by the exact name.
    bool Open(const std::string& prefix) {
        return quensa_SharedMemoryOpen(&memory, (prefix + "ComShMem").c_str(), 1560, &block) == 0 &&
               quensa_SharedMutexOpen(&mutex, (prefix + "ComMtx").c_str()) == 0 &&
               quensa_SharedSemaphoreOpen(&command, (prefix + "CmdSema").c_str()) == 0 &&
               quensa_SharedSemaphoreOpen(&response, (prefix + "RespSema").c_str()) == 0;
    }
    // Stops at the first refused close, so the objects after it stay open.
    bool Close() {
        return quensa_SharedMemoryClose(memory, &block) == 0 && quensa_SharedMutexClose(mutex) == 0 &&
               quensa_SharedSemaphoreClose(command) == 0 && quensa_SharedSemaphoreClose(response) == 0;
    }
    bool Destroy() {
        return quensa_SharedMemoryDestroy(memory, &block) == 0 && quensa_SharedMutexDestroy(mutex) == 0 &&
               quensa_SharedSemaphoreDestroy(command) == 0 && quensa_SharedSemaphoreDestroy(response) == 0;
    }
};

// A selection's three channels, each a block with its Sem/RSem pair.
struct SelectionObjects {
    struct Channel {
        shared_resource_t* memory = nullptr;
        void* block = nullptr;
        shared_resource_t* sem = nullptr;
        shared_resource_t* rsem = nullptr;
    };
    // Shares its index with kNames and kSizes, so the three arrays must keep the same order:
    // channels[1] is mData with 1032576 bytes.
    Channel channels[3];
    static constexpr const char* kNames[3] = {"mCmd", "mData", "mEvent"};
    static constexpr size_t kSizes[3] = {1960, 1032576, 192};

    bool Create(const std::string& root) {
        for (int c = 0; c < 3; ++c) {
            // For the root "Glbl\\sdrSrvDv00" the first channel gets "Glbl\\sdrSrvDv00_mCmdMap",
            // then the same name ending in Sem and RSem. Three channels make nine objects.
            const std::string name = root + "_" + kNames[c];
            auto& ch = channels[c];
            if (quensa_SharedMemoryCreate(&ch.memory, (name + "Map").c_str(), kSizes[c], &ch.block) != 0 ||
                quensa_SharedSemaphoreCreate(&ch.sem, (name + "Sem").c_str(), 0, 8) != 0 ||
                quensa_SharedSemaphoreCreate(&ch.rsem, (name + "RSem").c_str(), 0, 8) != 0) {
                return false;
            }
        }
        return true;
    }
    bool Open(const std::string& root) {
        for (int c = 0; c < 3; ++c) {
            const std::string name = root + "_" + kNames[c];
            auto& ch = channels[c];
            if (quensa_SharedMemoryOpen(&ch.memory, (name + "Map").c_str(), kSizes[c], &ch.block) != 0 ||
                quensa_SharedSemaphoreOpen(&ch.sem, (name + "Sem").c_str()) != 0 ||
                quensa_SharedSemaphoreOpen(&ch.rsem, (name + "RSem").c_str()) != 0) {
                return false;
            }
        }
        return true;
    }
    bool Close() {
        bool ok = true;
        for (auto& ch : channels) {
            // ok stands last so that the calls for this channel run even when an earlier channel
            // failed; placed first, it would skip them.
            ok = quensa_SharedMemoryClose(ch.memory, &ch.block) == 0 &&
                 quensa_SharedSemaphoreClose(ch.sem) == 0 && quensa_SharedSemaphoreClose(ch.rsem) == 0 && ok;
        }
        return ok;
    }
    bool Destroy() {
        bool ok = true;
        for (auto& ch : channels) {
            // ok is last here for the same reason as in Close.
            ok = quensa_SharedMemoryDestroy(ch.memory, &ch.block) == 0 &&
                 quensa_SharedSemaphoreDestroy(ch.sem) == 0 && quensa_SharedSemaphoreDestroy(ch.rsem) == 0 &&
                 ok;
        }
        return ok;
    }
};

TEST(QuensaRegistry, OpenCountsRiseAndFallAndACloseTooManyIsRefused) {
    shared_resource_t* created = nullptr;
    ASSERT_EQ(quensa_SharedMutexCreate(&created, "Glbl\\sdrSrvComMtx"), 0);
    shared_resource_t* a = nullptr;
    shared_resource_t* b = nullptr;
    ASSERT_EQ(quensa_SharedMutexOpen(&a, "Glbl\\sdrSrvComMtx"), 0);
    ASSERT_EQ(quensa_SharedMutexOpen(&b, "Glbl\\sdrSrvComMtx"), 0);
    EXPECT_EQ(a, created);
    // The creator counts as one holder, and each open adds one: 1, 2, 3. The two closes bring it
    // back to 1.
    EXPECT_EQ(created->openCount, 3);
    EXPECT_EQ(quensa_SharedMutexClose(a), 0);
    EXPECT_EQ(quensa_SharedMutexClose(b), 0);
    EXPECT_EQ(created->openCount, 1);

    // The registry reports refusals on stderr, so the text is captured to be checked.
    testing::internal::CaptureStderr();
    // The one count left is the creator's, which only Destroy gives up, so another close is
    // refused and must not lower the count.
    EXPECT_EQ(quensa_SharedMutexClose(b), 1);
    shared_resource_t* missing = nullptr;
    EXPECT_EQ(quensa_SharedMutexOpen(&missing, "Glbl\\sdrsrvcommtx"), 1);  // names are case-sensitive
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("quensa_api_comms: Shared resource already closed"), std::string::npos);
    EXPECT_NE(errors.find("quensa_api_comms: Failed to find shared resource with matching name"),
              std::string::npos);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(created->openCount, 1);

    // Through a destroyed entry, the wrappers find no object.
    EXPECT_EQ(quensa_SharedMutexDestroy(created), 0);
    // -1 means that the entry holds no object, which sets it apart from the 1 and 2 of the
    // primitives themselves.
    EXPECT_EQ(quensa_SharedMutexLock(created, 0), -1);
    EXPECT_EQ(quensa_SharedSemaphoreWait(created, 0), -1);
}

TEST(QuensaRegistry, ServiceAndSelectionObjectsCanBeMadeAgainFor300Cycles) {
    // Measured first, so that the test does not depend on an empty registry.
    const int liveBefore = quensa_SharedResourceLiveCount();
    for (int cycle = 0; cycle < 300; ++cycle) {
        ServiceObjects service;
        ServiceObjects client;
        SelectionObjects selection;
        SelectionObjects clientSide;
        // Each cycle makes 4 service and 9 selection objects. With a limit of 1024, losing all 13
        // each time would make a create fail in cycle 79, as 78 cycles use 1014.
        ASSERT_TRUE(service.Create("Glbl\\sdrSrv")) << "cycle " << cycle;
        ASSERT_TRUE(client.Open("Glbl\\sdrSrv")) << "cycle " << cycle;
        ASSERT_TRUE(selection.Create("Glbl\\sdrSrvDv00")) << "cycle " << cycle;
        ASSERT_TRUE(clientSide.Open("Glbl\\sdrSrvDv00")) << "cycle " << cycle;
        // Both sides are in one process and must get the same block, not a copy.
        EXPECT_EQ(client.block, service.block);
        EXPECT_EQ(clientSide.channels[1].block, selection.channels[1].block);
        // Each opener closes before the creator destroys, so no object is left waiting for a
        // holder.
        ASSERT_TRUE(clientSide.Close());
        ASSERT_TRUE(selection.Destroy());
        ASSERT_TRUE(client.Close());
        ASSERT_TRUE(service.Destroy());
    }
    EXPECT_EQ(quensa_SharedResourceLiveCount(), liveBefore);
}

TEST(QuensaRegistry, With1024LiveObjectsTheNextCreateFailsAndNothingLeaks) {
    std::vector<shared_resource_t*> entries;
    std::vector<void*> blocks;
    // Fills only what is still free, so objects that were live before are counted in.
    while (quensa_SharedResourceLiveCount() < quensa_MaxSharedResources) {
        shared_resource_t* entry = nullptr;
        void* block = nullptr;
        // Has to be an ASSERT: if a create failed without raising the live count, the loop would
        // never end.
        ASSERT_EQ(
            quensa_SharedMemoryCreate(&entry, ("block" + std::to_string(entries.size())).c_str(), 16, &block),
            0);
        entries.push_back(entry);
        blocks.push_back(block);
    }
    testing::internal::CaptureStderr();
    shared_resource_t* entry = nullptr;
    // Starts as a non-null value so that the null check below proves that the failed create
    // cleared it.
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(quensa_SharedMemoryCreate(&entry, "one too many", 16, &block), 1);
    shared_resource_t* semaphore = nullptr;
    // The limit is common to all kinds of object, so memory blocks can use up the room for a
    // semaphore.
    EXPECT_EQ(quensa_SharedSemaphoreCreate(&semaphore, "one too many", 0, 1), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("quensa_api_comms: No shared resources available"), std::string::npos);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(semaphore, nullptr);

    // One destroyed makes room for exactly one more.
    ASSERT_EQ(quensa_SharedMemoryDestroy(entries.back(), &blocks.back()), 0);
    entries.pop_back();
    blocks.pop_back();
    // A semaphore fits into the place that a memory block gave up.
    EXPECT_EQ(quensa_SharedSemaphoreCreate(&semaphore, "now it fits", 0, 1), 0);
    EXPECT_EQ(quensa_SharedSemaphoreDestroy(semaphore), 0);
    for (size_t n = 0; n < entries.size(); ++n) {
        ASSERT_EQ(quensa_SharedMemoryDestroy(entries[n], &blocks[n]), 0);
    }
}

TEST(QuensaRegistry, AnObjectDestroyedWhileHeldOpenLivesUntilItsLastHolderCloses) {
    const int liveBefore = quensa_SharedResourceLiveCount();
    shared_resource_t* created = nullptr;
    ASSERT_EQ(quensa_SharedSemaphoreCreate(&created, "Glbl\\sdrSrvCmdSema", 0, 1), 0);
    shared_resource_t* first = nullptr;
    shared_resource_t* second = nullptr;
    ASSERT_EQ(quensa_SharedSemaphoreOpen(&first, "Glbl\\sdrSrvCmdSema"), 0);
    ASSERT_EQ(quensa_SharedSemaphoreOpen(&second, "Glbl\\sdrSrvCmdSema"), 0);

    testing::internal::CaptureStderr();
    // Succeeds although two holders remain: it gives up the creator's hold and the name, while the
    // object stays.
    EXPECT_EQ(quensa_SharedSemaphoreDestroy(created), 0);
    shared_resource_t* late = nullptr;
    EXPECT_EQ(quensa_SharedSemaphoreOpen(&late, "Glbl\\sdrSrvCmdSema"), 1);
    // The creator's hold is already gone, so a second destroy is refused even though the object
    // still exists.
    EXPECT_EQ(quensa_SharedSemaphoreDestroy(created), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("quensa_api_comms: Shared resource still open"), std::string::npos);
    EXPECT_NE(errors.find("quensa_api_comms: Failed to find shared resource with matching name"),
              std::string::npos);

    // The holders still reach the object, and it still counts as live.
    EXPECT_EQ(quensa_SharedSemaphoreRelease(first, 1, nullptr), 0);
    EXPECT_EQ(quensa_SharedSemaphoreWait(second, 0), 0);
    EXPECT_EQ(quensa_SharedResourceLiveCount(), liveBefore + 1);
    // The name is free again for a new object while the old one waits for its holders.
    shared_resource_t* successor = nullptr;
    ASSERT_EQ(quensa_SharedSemaphoreCreate(&successor, "Glbl\\sdrSrvCmdSema", 0, 1), 0);
    EXPECT_NE(successor, created);

    EXPECT_EQ(quensa_SharedSemaphoreClose(first), 0);
    // The result is 2 and not -1: the object is still there, and only its count is 0.
    EXPECT_EQ(quensa_SharedSemaphoreWait(second, 0), 2);
    // The old object, kept by second, and its successor both count.
    EXPECT_EQ(quensa_SharedResourceLiveCount(), liveBefore + 2);
    EXPECT_EQ(quensa_SharedSemaphoreClose(second), 0);
    EXPECT_EQ(quensa_SharedResourceLiveCount(), liveBefore + 1);
    // The last close ended the object, so the same call now finds none, and one more close is
    // refused.
    EXPECT_EQ(quensa_SharedSemaphoreWait(second, 0), -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(quensa_SharedSemaphoreClose(second), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("quensa_api_comms: Shared resource already closed"),
              std::string::npos);
    EXPECT_EQ(quensa_SharedSemaphoreDestroy(successor), 0);
    EXPECT_EQ(quensa_SharedResourceLiveCount(), liveBefore);
}

// The device service's stop: the client wakes the service thread through the command semaphore
// while the service, already told to stop, destroys it.
TEST(QuensaRegistry, AHolderReleasingWhileTheCreatorDestroysNeverTouchesAFreedObject) {
    const int liveBefore = quensa_SharedResourceLiveCount();
    for (int cycle = 0; cycle < 200; ++cycle) {
        shared_resource_t* created = nullptr;
        shared_resource_t* held = nullptr;
        ASSERT_EQ(quensa_SharedSemaphoreCreate(&created, "Glbl\\stopRace", 0, 1), 0);
        ASSERT_EQ(quensa_SharedSemaphoreOpen(&held, "Glbl\\stopRace"), 0);
        std::atomic<bool> go{false};
        // Destroying an object that is still held writes a message, so the output is captured
        // before the thread starts and dropped after it has ended.
        testing::internal::CaptureStderr();
        std::thread creator([&] {
            // Spins instead of sleeping so that the destroy starts as close as possible to the
            // release below.
            while (!go.load()) {
            }
            quensa_SharedSemaphoreDestroy(created);
        });
        go.store(true);
        // Must succeed whichever thread is first, because held keeps the object alive until its
        // own close.
        EXPECT_EQ(quensa_SharedSemaphoreRelease(held, 1, nullptr), 0) << "cycle " << cycle;
        EXPECT_EQ(quensa_SharedSemaphoreWait(held, 0), 0) << "cycle " << cycle;
        creator.join();
        testing::internal::GetCapturedStderr();
        // Runs after the join, so the destroy has already happened and this close is the last one.
        // It ends the object, and the live count returns to its start value.
        EXPECT_EQ(quensa_SharedSemaphoreClose(held), 0) << "cycle " << cycle;
        EXPECT_EQ(quensa_SharedResourceLiveCount(), liveBefore) << "cycle " << cycle;
    }
}

TEST(QuensaRegistry, EightThreadsCreateOpenUseAndDestroyAtOnce) {
    std::vector<std::thread> threads;
    // The threads only count failures, and the check is made once after the joins; 8 threads with
    // 100 cycles each could report up to 800.
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            // Separate names keep the threads from opening each other's objects, while the
            // registry itself is shared by all eight.
            const std::string prefix = "Glbl\\thread" + std::to_string(t);
            for (int cycle = 0; cycle < 100; ++cycle) {
                ServiceObjects service;
                ServiceObjects client;
                bool ok = service.Create(prefix) && client.Open(prefix);
                int64_t previous = 0;
                // The client releases through its own entry and the service waits through the one
                // it created, so the wait succeeds only if both lead to the same semaphore.
                ok = ok && quensa_SharedMutexLock(client.mutex, 1000) == 0 &&
                     quensa_SharedSemaphoreRelease(client.command, 1, &previous) == 0 &&
                     quensa_SharedSemaphoreWait(service.command, 1000) == 0 &&
                     quensa_SharedMutexUnlock(client.mutex) == 0;
                // ok comes last so that a failed step above does not skip the clean-up, which
                // would leave the names taken for the next cycle.
                ok = client.Close() && service.Destroy() && ok;
                failures += ok ? 0 : 1;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
