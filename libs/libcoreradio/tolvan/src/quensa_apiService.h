#pragma once

// The device service's worker thread: it creates the service's named objects (command block, API
// mutex, command and response semaphores) and the device control, then answers the client's
// service commands one at a time until its stop event is signalled.

#include <cstdint>

#include "tolvan/quensa_api/src/quensa_api_types.h"

struct quensa_event_t;

// What the worker thread reports of itself to the client that started it.
enum quensa_apiService_StateT : int {
    quensa_apiService_Starting = 0,
    quensa_apiService_Ready = 1,
    quensa_apiService_Ended = 2,
};

constexpr float quensa_apiService_Version = 1.02f;

// Starts with the stop event the client made; the argument is the event.
void* quensa_apiServiceWorkerThread(void* stopEvent);
// The state the latest worker thread reported.
quensa_apiService_StateT quensa_apiService_State();
// Marks a worker that is about to start (before its thread runs).
void quensa_apiService_MarkStarting();
// The service's own last-error record.
quensa_api_TimedErrorInfoT* quensa_apiService_LastError();

// Tests only: while held, the worker leaves posted commands unanswered (a service that hangs).
void quensa_apiService_HoldCommands(bool hold);
