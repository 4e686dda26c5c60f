#include "threading/CoreRadioWorkerThread.h"

#include <system_error>
#include <utility>

namespace {
// The worker object whose loop runs on the calling thread, if any; in the static TLS block (see
// interfaces/CoreRadioCallbackInvoke.h).
[[gnu::tls_model("initial-exec")]] thread_local const CoreRadioWorkerThread* tCurrentWorker = nullptr;
}  // namespace

CoreRadioWorkerThread::CoreRadioWorkerThread(std::string name) : _name(std::move(name)) {}

CoreRadioWorkerThread::~CoreRadioWorkerThread() {
    _running = false;
    if (_thread && _thread->joinable()) {
        if (IsCurrentWorkerThread()) {
            _thread->detach();
        } else {
            _thread->join();
        }
    }
}

const std::string& CoreRadioWorkerThread::GetWorkerThreadName() const {
    return _name;
}

bool CoreRadioWorkerThread::IsWorkerThreadRunning() const {
    return _running;
}

void CoreRadioWorkerThread::SignalWorkerThread() {}

bool CoreRadioWorkerThread::IsCurrentWorkerThread() const {
    return tCurrentWorker == this;
}

void CoreRadioWorkerThread::JoinFinishedThread() {
    // A thread left over from a stop on the worker's own thread.
    if (_thread && !IsCurrentWorkerThread()) {
        if (_thread->joinable()) {
            _thread->join();
        }
        _thread.reset();
    }
}

bool CoreRadioWorkerThread::StartWorkerThread() {
    if (_running) {
        return true;
    }
    JoinFinishedThread();
    if (_thread) {
        // Restarted from inside the worker that is still finishing: cannot replace it here.
        return false;
    }
    _running = true;
    try {
        _thread = std::make_unique<std::thread>([this] {
            tCurrentWorker = this;
            WorkerThreadLoop();
            tCurrentWorker = nullptr;
        });
    } catch (const std::system_error&) {
        _running = false;
        return false;
    } catch (...) {
        _running = false;
        throw;
    }
    return true;
}

bool CoreRadioWorkerThread::StopWorkerThread() {
    if (!_running) {
        JoinFinishedThread();
        return true;
    }
    _running = false;
    SignalWorkerThread();
    JoinFinishedThread();
    return true;
}
