/*
 * Builds recursive mutexes, counting semaphores, manual-reset events and thread handles on the C++
 * standard library, and lets memory blocks, mutexes and semaphores be shared by name through one
 * fixed table. A named create makes the plain object first and then enters it in the table; an
 * open finds the entry by name and adds a share. Named waits and locks fetch the object under the
 * table's lock but block after it is dropped, so a waiting thread does not hold up the table.
 * Mutex, semaphore and event waits turn their time-out into one scaled deadline on the steady
 * clock.
 */
#include "tolvan/quensa_api/src/quensa_api_comms.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

// The guard protects owner and depth and is held only while they are examined or changed, not for
// as long as a caller owns the mutex. A default-constructed owner id means free; depth counts the
// owner's locks still to be undone.
struct quensa_mutex_t {
    std::mutex guard;
    std::condition_variable released;
    std::thread::id owner;
    uint64_t depth = 0;
};

// The guard keeps 0 <= count <= maximum: a wait takes one unit only when there is one, and a
// release that would pass the maximum is refused.
struct quensa_semaphore_t {
    std::mutex guard;
    std::condition_variable raised;
    int64_t count = 0;
    int64_t maximum = 0;
};

// The flag is the state and the condition variable only wakes sleepers, so a signal sent before
// anyone waits is not lost.
struct quensa_event_t {
    std::mutex guard;
    std::condition_variable signalled;
    uint32_t flag = 0;
};

// Deleting this while the thread is still joinable would end the process through std::terminate,
// so the functions below join or detach before they free it.
struct quensa_thread_t {
    std::thread thread;
};

namespace {

using Clock = std::chrono::steady_clock;

// Atomic because a thread may change the scale while others are computing deadlines.
std::atomic<double> gTimeScale{1.0};

// Waits run in 10 ms slices: a time-out is used up in whole slices.
uint32_t RoundUpToSlices(uint32_t ms) {
    // Adding 9 before the division rounds up: 25 gives 3 slices, 1 gives 1 and 0 stays 0. The sum
    // is done in 64 bits because it would wrap for values near UINT32_MAX.
    const uint64_t slices = (static_cast<uint64_t>(ms) + 9) / 10;
    // The largest input, 4294967295, rounds up to 4294967300, which no longer fits and is held at
    // UINT32_MAX.
    return static_cast<uint32_t>(std::min<uint64_t>(slices * 10, UINT32_MAX));
}

// An absolute deadline keeps early or spurious wake-ups from restarting the time-out. Callers
// round to slices before the scale is applied: 25 ms at scale 0.1 becomes 30 ms and then 3 ms.
Clock::time_point DeadlineAfter(uint32_t ms) {
    return Clock::now() + quensa_ScaledMs(ms);
}

void ReportRegistry(const char* text) {
    // perror's form, as the service has always written these.
    std::perror(text);
}

// The registry: a fixed table whose cleared entries are handed out again. Creation continues
// from where the last one stopped, so an entry that was just cleared is the last to be reused
// and a stale handle to it keeps finding an empty entry for as long as possible.
struct Registry {
    std::mutex guard;
    shared_resource_t entries[quensa_MaxSharedResources] = {};
    // Index at which the next search for a free entry begins.
    unsigned next = 0;
    // Raised by a create and lowered when an entry is cleared, so an entry that has lost its name
    // but is still held counts as live.
    int live = 0;
};

// A function-local static is built on first use, and the language makes that initialisation
// thread-safe, so start-up order does not matter.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Call with the registry guard held. It frees only the name: the object pointer and dispose
// function must be copied out first if the object is still to be disposed of.
void ClearEntry(shared_resource_t* entry) {
    delete[] entry->name;
    entry->name = nullptr;
    entry->object = nullptr;
    entry->openCount = 0;
    entry->dispose = nullptr;
}

// An entry its creator destroyed while others held it open: the object waits for their closes.
bool DestroyedButHeld(const shared_resource_t& entry) {
    return entry.name == nullptr && entry.object != nullptr;
}

// The pointer is used after this lock is gone, so the lock does not keep the object alive; the
// caller's own share of the entry has to.
void* EntryObject(shared_resource_t* entry) {
    if (entry == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(TheRegistry().guard);
    return entry->object;
}

// The registry stores plain void* objects, so each kind needs a function that restores the type
// for delete to run the right destructor.
void DestroyMutexObject(void* object) {
    delete static_cast<quensa_mutex_t*>(object);
}

void DestroySemaphoreObject(void* object) {
    delete static_cast<quensa_semaphore_t*>(object);
}

// Registers a freshly made object; on failure the object is disposed of and the out entry is null.
int RegisterNamed(shared_resource_t** out, void* object, const char* name, void (*dispose)(void*)) {
    shared_resource_t* entry = quensa_SharedResourceCreate(object, name, dispose);
    if (entry == nullptr) {
        // The registry takes ownership only on success. A null name also ends here, not just a
        // full table.
        dispose(object);
        *out = nullptr;
        return 1;
    }
    *out = entry;
    return 0;
}

// The name alone decides the match and the entry records no kind, so an object must be opened with
// the call family that created it.
int OpenNamed(shared_resource_t** out, const char* name) {
    if (out == nullptr) {
        return 1;
    }
    *out = quensa_SharedResourceOpen(name);
    return *out == nullptr ? 1 : 0;
}

}  // namespace

// ---- Time scale ----

void quensa_SetTimeScale(double factor) {
    // Zero, negative, infinite and NaN factors are ignored and the previous scale stays; NaN fails
    // the first comparison.
    if (factor > 0.0 && std::isfinite(factor)) {
        gTimeScale.store(factor);
    }
}

double quensa_GetTimeScale() {
    return gTimeScale.load();
}

std::chrono::microseconds quensa_ScaledMs(uint32_t ms) {
    // Microseconds keep short waits from vanishing under a small scale: 10 ms at 0.01 is 100
    // microseconds, which would round to 0 in milliseconds.
    return std::chrono::microseconds(std::llround(static_cast<double>(ms) * 1000.0 * gTimeScale.load()));
}

// ---- Registry ----

shared_resource_t* quensa_SharedResourceCreate(void* object, const char* name, void (*dispose)(void*)) {
    // A null object is refused because an entry with neither object nor name is what the search
    // below treats as free. On every null return the object still belongs to the caller.
    if (object == nullptr || name == nullptr) {
        return nullptr;
    }
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.guard);
    // One lap at most, starting at the shared index: after entry 1023 the search goes on at 0.
    for (int tried = 0; tried < quensa_MaxSharedResources; ++tried) {
        shared_resource_t* entry = &registry.entries[registry.next];
        registry.next = (registry.next + 1) % quensa_MaxSharedResources;
        // Both fields are tested because an entry destroyed while held has no name but still
        // carries its object.
        if (entry->object != nullptr || entry->name != nullptr) {
            continue;
        }
        char* copy = new (std::nothrow) char[quensa_SharedNameSize];
        // Nothing has been written to the entry yet, so it stays free.
        if (copy == nullptr) {
            return nullptr;
        }
        // The copy holds up to 255 characters and the terminator; quensa_SharedResourceOpen
        // compares the whole text.
        std::snprintf(copy, quensa_SharedNameSize, "%s", name);
        entry->object = object;
        entry->name = copy;
        entry->openCount = 1;
        entry->dispose = dispose;
        ++registry.live;
        return entry;
    }
    // perror appends the text for errno, so it is set here to give the message a fitting reason.
    errno = ENOSPC;
    ReportRegistry("quensa_api_comms: No shared resources available");
    return nullptr;
}

shared_resource_t* quensa_SharedResourceOpen(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.guard);
    // The search runs from index 0, not from next, so if two entries bear the same name the one
    // with the lower index is found, whichever is older.
    for (auto& entry : registry.entries) {
        if (entry.name == nullptr || std::strcmp(entry.name, name) != 0) {
            continue;
        }
        if (entry.openCount == 0) {
            ReportRegistry("quensa_api_comms: Shared resource not created");
            return nullptr;
        }
        ++entry.openCount;
        return &entry;
    }
    errno = ENOENT;
    ReportRegistry("quensa_api_comms: Failed to find shared resource with matching name");
    return nullptr;
}

// Gives back one opener's share. With the creator and two openers the count is 3, and two closes
// bring it to 1, where it stays until the destroy.
int quensa_SharedResourceClose(shared_resource_t* entry) {
    if (entry == nullptr) {
        return 1;
    }
    auto& registry = TheRegistry();
    // Copied out under the lock and used after it, so that the dispose function runs without
    // holding up the table.
    void* object = nullptr;
    void (*dispose)(void*) = nullptr;
    {
        std::lock_guard lock(registry.guard);
        if (DestroyedButHeld(*entry)) {
            // The creator's share is already gone: the count is the holders left.
            if (entry->openCount < 1) {
                ReportRegistry("quensa_api_comms: Shared resource already closed");
                return 1;
            }
            if (--entry->openCount > 0) {
                return 0;
            }
            object = entry->object;
            dispose = entry->dispose;
            --registry.live;
            ClearEntry(entry);
        } else {
            // The last share of a live entry is the creator's and can only be given up by
            // quensa_SharedResourceDestroy.
            if (entry->openCount < 2) {
                ReportRegistry("quensa_api_comms: Shared resource already closed");
                return 1;
            }
            --entry->openCount;
            return 0;
        }
    }
    if (dispose != nullptr) {
        dispose(object);
    }
    return 0;
}

// Gives up the creator's share. With two openers the count goes from 3 to 2 and the object stays;
// their closes take it to 1 and then 0, and the second one disposes of it.
int quensa_SharedResourceDestroy(shared_resource_t* entry) {
    if (entry == nullptr) {
        return 1;
    }
    auto& registry = TheRegistry();
    void* object = nullptr;
    void (*dispose)(void*) = nullptr;
    {
        std::lock_guard lock(registry.guard);
        if (DestroyedButHeld(*entry)) {
            ReportRegistry("quensa_api_comms: Shared resource already destroyed");
            return 1;
        }
        if (entry->openCount > 1) {
            ReportRegistry("quensa_api_comms: Shared resource still open");
            // Without a dispose function the object is the caller's to manage, so there is nothing
            // to postpone and the entry is cleared below even while others hold it.
            if (entry->dispose != nullptr) {
                // A holder may be inside a wait or release on the object right now (a client
                // waking the service as it stops): the object outlives the name until the last
                // holder closes, and no new open finds it meanwhile.
                delete[] entry->name;
                entry->name = nullptr;
                // The live count is left alone here; the close that clears the entry lowers it.
                --entry->openCount;
                return 0;
            }
        }
        // An entry that is already cleared passes through here without lowering the live count a
        // second time, and the call still returns 0.
        if (entry->object != nullptr || entry->name != nullptr) {
            --registry.live;
        }
        object = entry->object;
        dispose = entry->dispose;
        ClearEntry(entry);
    }
    if (dispose != nullptr && object != nullptr) {
        dispose(object);
    }
    return 0;
}

int quensa_SharedResourceLiveCount() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.guard);
    return registry.live;
}

// ---- Named memory ----

int quensa_SharedMemoryCreate(shared_resource_t** entry, const char* name, size_t size, void** block) {
    if (entry == nullptr || block == nullptr) {
        return 1;
    }
    *entry = nullptr;
    *block = nullptr;
    // calloc may return null for size 0, which would look like a failure, so at least one byte is
    // requested. The block starts zeroed.
    void* memory = std::calloc(size == 0 ? 1 : size, 1);
    if (memory == nullptr) {
        ReportRegistry("quensa_api_comms: shared_memory_create: calloc");
        return 1;
    }
    // The registry now owns the block and frees it with std::free, the counterpart of calloc.
    if (RegisterNamed(entry, memory, name, std::free) != 0) {
        return 1;
    }
    *block = memory;
    return 0;
}

int quensa_SharedMemoryOpen(shared_resource_t** entry, const char* name, size_t size, void** block) {
    if (block == nullptr) {
        return 1;
    }
    *block = nullptr;
    if (OpenNamed(entry, name) != 0) {
        return 1;
    }
    *block = EntryObject(*entry);
    return 0;
}

int quensa_SharedMemoryClose(shared_resource_t* entry, void** block) {
    // The caller's pointer is cleared whatever the close returns; other holders keep their own
    // pointers to the block.
    if (block != nullptr) {
        *block = nullptr;
    }
    return quensa_SharedResourceClose(entry);
}

int quensa_SharedMemoryDestroy(shared_resource_t* entry, void** block) {
    if (block != nullptr) {
        *block = nullptr;
    }
    return quensa_SharedResourceDestroy(entry);
}

// ---- Named mutexes ----

int quensa_SharedMutexCreate(shared_resource_t** entry, const char* name) {
    if (entry == nullptr) {
        return 1;
    }
    *entry = nullptr;
    quensa_mutex_t* mutex = nullptr;
    if (quensa_MutexCreate(&mutex) != 0) {
        return 1;
    }
    // If registration fails, the mutex has already been deleted in RegisterNamed and must not be
    // freed again here.
    return RegisterNamed(entry, mutex, name, DestroyMutexObject);
}

int quensa_SharedMutexOpen(shared_resource_t** entry, const char* name) {
    return OpenNamed(entry, name);
}

int quensa_SharedMutexClose(shared_resource_t* entry) {
    return quensa_SharedResourceClose(entry);
}

int quensa_SharedMutexDestroy(shared_resource_t* entry) {
    return quensa_SharedResourceDestroy(entry);
}

int quensa_SharedMutexLock(shared_resource_t* entry, uint32_t timeoutMs) {
    // The registry lock is released before the wait starts. Holding it would shut out the unlock
    // that ends the wait, because that also goes through EntryObject.
    auto* mutex = static_cast<quensa_mutex_t*>(EntryObject(entry));
    return mutex == nullptr ? -1 : quensa_MutexLock(mutex, timeoutMs);
}

int quensa_SharedMutexUnlock(shared_resource_t* entry) {
    auto* mutex = static_cast<quensa_mutex_t*>(EntryObject(entry));
    return mutex == nullptr ? -1 : quensa_MutexUnlock(mutex);
}

// ---- Named semaphores ----

int quensa_SharedSemaphoreCreate(shared_resource_t** entry, const char* name, int64_t initial,
                                 int64_t maximum) {
    if (entry == nullptr) {
        return 1;
    }
    *entry = nullptr;
    quensa_semaphore_t* semaphore = nullptr;
    // Bad limits fail here, before the name is registered, so no opener can find a half-made
    // semaphore.
    if (quensa_SemaphoreCreate(&semaphore, initial, maximum) != 0) {
        return 1;
    }
    return RegisterNamed(entry, semaphore, name, DestroySemaphoreObject);
}

int quensa_SharedSemaphoreOpen(shared_resource_t** entry, const char* name) {
    return OpenNamed(entry, name);
}

int quensa_SharedSemaphoreClose(shared_resource_t* entry) {
    return quensa_SharedResourceClose(entry);
}

int quensa_SharedSemaphoreDestroy(shared_resource_t* entry) {
    return quensa_SharedResourceDestroy(entry);
}

int quensa_SharedSemaphoreWait(shared_resource_t* entry, uint32_t timeoutMs) {
    auto* semaphore = static_cast<quensa_semaphore_t*>(EntryObject(entry));
    return semaphore == nullptr ? -1 : quensa_SemaphoreWait(semaphore, timeoutMs);
}

int quensa_SharedSemaphoreRelease(shared_resource_t* entry, int64_t count, int64_t* previous) {
    auto* semaphore = static_cast<quensa_semaphore_t*>(EntryObject(entry));
    return semaphore == nullptr ? -1 : quensa_SemaphoreRelease(semaphore, count, previous);
}

// ---- Mutex ----

int quensa_MutexCreate(quensa_mutex_t** mutex) {
    if (mutex == nullptr) {
        return 1;
    }
    *mutex = new (std::nothrow) quensa_mutex_t;
    return *mutex == nullptr ? 1 : 0;
}

// No thread may still be inside a lock or unlock on the mutex; neither ownership nor waiters are
// checked.
int quensa_MutexDestroy(quensa_mutex_t* mutex) {
    if (mutex == nullptr) {
        return 1;
    }
    delete mutex;
    return 0;
}

int quensa_MutexLock(quensa_mutex_t* mutex, uint32_t timeoutMs) {
    if (mutex == nullptr) {
        return 1;
    }
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex->guard);
    // Tested before any waiting, so the owner's repeated lock succeeds even with time-out 0.
    if (mutex->owner == self) {
        ++mutex->depth;
        return 0;
    }
    const auto isFree = [&] { return mutex->owner == std::thread::id(); };
    if (!isFree()) {
        // Time-out 0 is a pure try, while 1 waits a whole 10 ms slice. The predicate is checked
        // again after each wake-up and at the deadline, and a time-out changes nothing.
        if (timeoutMs == 0 ||
            !mutex->released.wait_until(lock, DeadlineAfter(RoundUpToSlices(timeoutMs)), isFree)) {
            return 2;
        }
    }
    // The guard is held again after the wait, so no other thread can claim the mutex between the
    // check and this line.
    mutex->owner = self;
    mutex->depth = 1;
    return 0;
}

int quensa_MutexUnlock(quensa_mutex_t* mutex) {
    if (mutex == nullptr) {
        return 1;
    }
    std::unique_lock lock(mutex->guard);
    if (mutex->owner != std::this_thread::get_id() || mutex->depth == 0) {
        return 1;
    }
    // Three locks need three unlocks, and only the last one frees the mutex. One waiter is woken
    // because only one can own it; if a newcomer gets in first, the woken thread goes back to
    // waiting.
    if (--mutex->depth == 0) {
        // Notified under the guard: once it is released, a waiter that takes the mutex may destroy it.
        mutex->owner = std::thread::id();
        mutex->released.notify_one();
    }
    return 0;
}

// ---- Semaphore ----

int quensa_SemaphoreCreate(quensa_semaphore_t** semaphore, int64_t initial, int64_t maximum) {
    if (semaphore == nullptr) {
        return 1;
    }
    *semaphore = nullptr;
    // A maximum below 1 would make a semaphore that could never be taken.
    if (initial < 0 || maximum < 1 || initial > maximum) {
        return 1;
    }
    auto* made = new (std::nothrow) quensa_semaphore_t;
    if (made == nullptr) {
        return 1;
    }
    made->count = initial;
    made->maximum = maximum;
    *semaphore = made;
    return 0;
}

int quensa_SemaphoreDestroy(quensa_semaphore_t* semaphore) {
    if (semaphore == nullptr) {
        return 1;
    }
    delete semaphore;
    return 0;
}

int quensa_SemaphoreWait(quensa_semaphore_t* semaphore, uint32_t timeoutMs) {
    if (semaphore == nullptr) {
        return 1;
    }
    std::unique_lock lock(semaphore->guard);
    const auto available = [&] { return semaphore->count > 0; };
    if (!available()) {
        // As for the mutex, time-out 0 only tries and other values are used up in whole slices.
        if (timeoutMs == 0 ||
            !semaphore->raised.wait_until(lock, DeadlineAfter(RoundUpToSlices(timeoutMs)), available)) {
            return 2;
        }
    }
    // Taken under the same hold of the guard as the check, so two waiters cannot take the same
    // unit.
    --semaphore->count;
    return 0;
}

int quensa_SemaphoreRelease(quensa_semaphore_t* semaphore, int64_t count, int64_t* previous) {
    if (semaphore == nullptr || count < 0) {
        return 1;
    }
    {
        std::lock_guard lock(semaphore->guard);
        // Written as a subtraction because adding count first could overflow. With maximum 5 and 3
        // units present, a release of 2 succeeds and one of 3 is refused whole.
        if (count > semaphore->maximum - semaphore->count) {
            return 1;
        }
        // Holds the count before the release and is written only on success; a release of 0 can be
        // used just to read it.
        if (previous != nullptr) {
            *previous = semaphore->count;
        }
        semaphore->count += count;
        // Notified under the guard: once it is released, a woken waiter may destroy the semaphore.
        for (int64_t unit = 0; unit < count; ++unit) {
            semaphore->raised.notify_one();
        }
    }
    return 0;
}

// ---- Event ----

int quensa_EventCreate(quensa_event_t** event) {
    if (event == nullptr) {
        return 1;
    }
    *event = new (std::nothrow) quensa_event_t;
    return *event == nullptr ? 1 : 0;
}

int quensa_EventDestroy(quensa_event_t* event) {
    if (event == nullptr) {
        return 1;
    }
    delete event;
    return 0;
}

int quensa_EventWait(quensa_event_t* event, uint32_t timeoutMs) {
    if (event == nullptr) {
        return 1;
    }
    std::unique_lock lock(event->guard);
    const auto isSet = [&] { return event->flag != 0; };
    // RoundUpToSlices leaves 0 at 0, so the minimum lifts it to one slice: 0 and 5 both wait up to
    // 10 ms, 25 waits up to 30. A flag already set returns at once.
    const uint32_t waitMs = std::max<uint32_t>(10, RoundUpToSlices(timeoutMs));
    return event->signalled.wait_until(lock, DeadlineAfter(waitMs), isSet) ? 0 : 2;
}

int quensa_EventSignal(quensa_event_t* event) {
    if (event == nullptr) {
        return 1;
    }
    std::lock_guard lock(event->guard);
    event->flag = 1;
    // Manual reset: every waiter is satisfied, not just one. Notified under the guard: once it is
    // released, a woken waiter may destroy the event.
    event->signalled.notify_all();
    return 0;
}

int quensa_EventReset(quensa_event_t* event) {
    if (event == nullptr) {
        return 1;
    }
    std::lock_guard lock(event->guard);
    // A waiter that was woken but has not got the guard back yet finds the flag clear and goes on
    // waiting until its deadline.
    event->flag = 0;
    return 0;
}

// ---- Threads and time ----

int quensa_ThreadCreate(quensa_thread_t** handle, quensa_thread_fn entry, void* argument) {
    if (handle == nullptr) {
        return 1;
    }
    *handle = nullptr;
    if (entry == nullptr) {
        return 1;
    }
    // Allocated before the thread starts, so nothing that can fail is left once it is running.
    auto* cell = new (std::nothrow) quensa_thread_t;
    if (cell == nullptr) {
        return 1;
    }
    try {
        // The new thread may run before the caller's handle is filled in, so the entry function
        // must not rely on that handle. Its return value is dropped by std::thread.
        cell->thread = std::thread(entry, argument);
    } catch (...) {
        // std::thread throws when the system cannot start a thread; this layer reports that as a
        // status instead.
        delete cell;
        return 1;
    }
    *handle = cell;
    return 0;
}

int quensa_ThreadJoin(quensa_thread_t* handle, uint32_t timeoutMs) {
    if (handle == nullptr) {
        return 0;
    }
    if (handle->thread.joinable()) {
        // A thread joining itself would make std::thread::join throw. The handle is kept in this
        // case, so it still has to be freed later.
        if (handle->thread.get_id() == std::this_thread::get_id()) {
            return 1;
        }
        handle->thread.join();
    }
    // After a return of 0 the handle is gone and must not be used again.
    delete handle;
    return 0;
}

int quensa_ThreadDestroy(quensa_thread_t* handle) {
    if (handle == nullptr) {
        return 1;
    }
    if (handle->thread.joinable()) {
        // Detached so that the delete below does not meet a joinable thread; whatever the running
        // thread uses must then outlive it without a join to wait on.
        handle->thread.detach();
    }
    delete handle;
    return 0;
}

// Only scaled, not rounded to slices: 3 ms at scale 1 asks for 3 ms, not 10.
void quensa_Sleep(uint32_t ms) {
    std::this_thread::sleep_for(quensa_ScaledMs(ms));
}

int quensa_ThreadId() {
    // The kernel's thread number, unrelated to the std::thread::id that marks a mutex owner.
    return static_cast<int>(::syscall(SYS_gettid));
}

uint64_t quensa_api_GetTimeInMicroSecs() {
    // The system clock gives calendar time and can jump when it is set, which is why the deadlines
    // above use the steady clock instead.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// Overwrites the caller's record in place and takes no lock, so callers that share a record must
// keep their calls apart.
void quensa_api_SetLastError(quensa_api_TimedErrorInfoT* record, const char* file, const char* function,
                             int line, const char* format, ...) {
    if (record == nullptr) {
        return;
    }
    record->time = quensa_api_GetTimeInMicroSecs();
    // A name too long for its field leaves the field as it was rather than cutting it.
    if (file != nullptr && std::strlen(file) < sizeof(record->file) - 1) {
        std::strcpy(record->file, file);
    }
    if (function != nullptr && std::strlen(function) < sizeof(record->function) - 1) {
        std::strcpy(record->function, function);
    }
    record->line = line;
    if (format == nullptr) {
        // Emptied so that the text of an earlier error does not stand beside the new time and
        // line.
        record->message[0] = '\0';
        return;
    }
    va_list args;
    va_start(args, format);
    // At most 1022 characters, always terminated.
    std::vsnprintf(record->message, sizeof(record->message) - 1, format, args);
    va_end(args);
    // vsnprintf was given one byte less than the field, so it never reaches this last byte.
    record->message[sizeof(record->message) - 1] = '\0';
}
