#pragma once

// The device service's platform layer: in-process named objects (memory blocks, mutexes and
// semaphores found by a text name, as if client and service were separate processes) and the
// plain primitives the service is built on. Every operation is a free function that returns a
// status and never throws.
//
// Status values: 0 success, 1 failure, 2 time-out (waits and locks only), -1 from the Shared
// wrappers of wait, release, lock and unlock when the entry holds no object.
//
// Every time-out and sleep handed to this layer is multiplied by one process-wide time scale
// (1 unless a test shortens the service's long waits with quensa_SetTimeScale).

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "tolvan/quensa_api/src/quensa_api_types.h"

constexpr int quensa_MaxSharedResources = 1024;
constexpr size_t quensa_SharedNameSize = 256;

// One registry entry. Live: object set, name set, open count at least 1 (the creator's share and
// one per open). Destroyed while others still hold it open: object set, name empty, open count the
// holders left; the last close disposes of the object. Cleared: all empty.
struct shared_resource_t {
    void* object;
    char* name;
    int openCount;
    // How the object is disposed of when its entry goes; null leaves the object to the caller.
    void (*dispose)(void*);
};

struct quensa_mutex_t;
struct quensa_semaphore_t;
struct quensa_event_t;
struct quensa_thread_t;

using quensa_thread_fn = void* (*)(void*);

// ---- Time scale (tests only) ----
void quensa_SetTimeScale(double factor);
double quensa_GetTimeScale();
// A time-out or sleep of this layer after scaling.
std::chrono::microseconds quensa_ScaledMs(uint32_t ms);

// ---- Registry ----
// The new entry, or null (with a message on standard error) when 1024 objects are live. With a
// dispose function the registry disposes of the object itself: at the destroy, or at the last
// close when others still hold the entry open then.
shared_resource_t* quensa_SharedResourceCreate(void* object, const char* name,
                                               void (*dispose)(void*) = nullptr);
shared_resource_t* quensa_SharedResourceOpen(const char* name);
int quensa_SharedResourceClose(shared_resource_t* entry);
// The name goes at once (no further open finds it); the object stays until its last holder closes.
int quensa_SharedResourceDestroy(shared_resource_t* entry);
// Number of entries that still hold an object (for diagnostics and tests).
int quensa_SharedResourceLiveCount();

// ---- Named objects: the creator destroys, every other user opens and closes ----
int quensa_SharedMemoryCreate(shared_resource_t** entry, const char* name, size_t size, void** block);
int quensa_SharedMemoryOpen(shared_resource_t** entry, const char* name, size_t size, void** block);
int quensa_SharedMemoryClose(shared_resource_t* entry, void** block);
int quensa_SharedMemoryDestroy(shared_resource_t* entry, void** block);

int quensa_SharedMutexCreate(shared_resource_t** entry, const char* name);
int quensa_SharedMutexOpen(shared_resource_t** entry, const char* name);
int quensa_SharedMutexClose(shared_resource_t* entry);
int quensa_SharedMutexDestroy(shared_resource_t* entry);
int quensa_SharedMutexLock(shared_resource_t* entry, uint32_t timeoutMs);
int quensa_SharedMutexUnlock(shared_resource_t* entry);

int quensa_SharedSemaphoreCreate(shared_resource_t** entry, const char* name, int64_t initial,
                                 int64_t maximum);
int quensa_SharedSemaphoreOpen(shared_resource_t** entry, const char* name);
int quensa_SharedSemaphoreClose(shared_resource_t* entry);
int quensa_SharedSemaphoreDestroy(shared_resource_t* entry);
int quensa_SharedSemaphoreWait(shared_resource_t* entry, uint32_t timeoutMs);
int quensa_SharedSemaphoreRelease(shared_resource_t* entry, int64_t count, int64_t* previous);

// ---- Plain primitives ----
// Recursive: the owner may lock again and must unlock as often. Unlock by a thread that does
// not own the mutex fails with 1.
int quensa_MutexCreate(quensa_mutex_t** mutex);
int quensa_MutexDestroy(quensa_mutex_t* mutex);
int quensa_MutexLock(quensa_mutex_t* mutex, uint32_t timeoutMs);
int quensa_MutexUnlock(quensa_mutex_t* mutex);

// Counting semaphore with a maximum; a release that would pass the maximum changes nothing.
int quensa_SemaphoreCreate(quensa_semaphore_t** semaphore, int64_t initial, int64_t maximum);
int quensa_SemaphoreDestroy(quensa_semaphore_t* semaphore);
int quensa_SemaphoreWait(quensa_semaphore_t* semaphore, uint32_t timeoutMs);
int quensa_SemaphoreRelease(quensa_semaphore_t* semaphore, int64_t count, int64_t* previous);

// Manual-reset event: a wait never clears it. A wait with time-out 0 on a clear event still
// waits one 10 ms slice.
int quensa_EventCreate(quensa_event_t** event);
int quensa_EventDestroy(quensa_event_t* event);
int quensa_EventWait(quensa_event_t* event, uint32_t timeoutMs);
int quensa_EventSignal(quensa_event_t* event);
int quensa_EventReset(quensa_event_t* event);

int quensa_ThreadCreate(quensa_thread_t** handle, quensa_thread_fn entry, void* argument);
// Waits for the thread however long it takes (the time-out is not used) and frees the handle;
// a null handle counts as joined. 1 when the join cannot be done (a thread joining itself).
int quensa_ThreadJoin(quensa_thread_t* handle, uint32_t timeoutMs);
// Frees the handle; a thread still running is let go.
int quensa_ThreadDestroy(quensa_thread_t* handle);

void quensa_Sleep(uint32_t ms);
// The calling thread's system id, as the log lines show it.
int quensa_ThreadId();

// Wall-clock time in microseconds.
uint64_t quensa_api_GetTimeInMicroSecs();
void quensa_api_SetLastError(quensa_api_TimedErrorInfoT* record, const char* file, const char* function,
                             int line, const char* format, ...) __attribute__((format(printf, 5, 6)));
