#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// Base of every engine thread. A derived class names its worker, implements WorkerThreadLoop
// (which runs while IsWorkerThreadRunning() is true and whose every wait also ends when the class
// deactivates its queue), overrides SignalWorkerThread to deactivate that queue or wake its
// condition, and builds its own Start and Stop on StartWorkerThread and StopWorkerThread:
//
//   Start: if already running, nothing (success). Otherwise prepare the class's queues, then
//          StartWorkerThread (sets the running flag and creates the thread).
//   Stop:  StopWorkerThread: if not running, nothing (success). Otherwise clear the running flag,
//          SignalWorkerThread, join the thread and delete it.
//
// The name is the class's own label; it is not given to the operating-system thread.
class CoreRadioWorkerThread {
public:
    explicit CoreRadioWorkerThread(std::string name);

    // A derived class stops its worker in its own destructor; by the time this runs the derived
    // loop can no longer be signalled, so a thread still running here is only told to stop and
    // joined.
    virtual ~CoreRadioWorkerThread();

    CoreRadioWorkerThread(const CoreRadioWorkerThread&) = delete;
    CoreRadioWorkerThread& operator=(const CoreRadioWorkerThread&) = delete;

    virtual const std::string& GetWorkerThreadName() const;
    virtual bool IsWorkerThreadRunning() const;
    virtual void WorkerThreadLoop() = 0;
    // Wakes the worker so that it sees the cleared running flag. The default does nothing.
    virtual void SignalWorkerThread();

protected:
    // Sets the running flag and starts a thread that runs WorkerThreadLoop. Does nothing when the
    // flag is already set. Returns false (flag cleared again) when no thread can be created.
    bool StartWorkerThread();

    // Clears the running flag, signals the worker and joins it. Does nothing when the flag is
    // clear. Must not be called from the worker itself: if it is, the flag is cleared and the
    // worker signalled, and the thread is joined by the next start or stop from another thread.
    bool StopWorkerThread();

    // True when called on this object's worker thread.
    bool IsCurrentWorkerThread() const;

    std::unique_ptr<std::thread> _thread;
    std::atomic<bool> _running{false};
    std::string _name;

private:
    void JoinFinishedThread();
};
