#pragma once

#include <list>
#include <mutex>

// A source's list of listeners of one kind, with its own mutex. The source does not own the
// listeners.
//
// Register appends (a listener registered twice is called twice); Unregister removes every entry
// equal to the pointer; Notify calls each non-null entry in list order while holding the list's
// mutex, on the notifying thread. A listener therefore must not register or unregister on the same
// list from inside its operation.
template <typename Listener>
class CoreRadioListenerList {
public:
    void Register(Listener* listener) {
        std::lock_guard<std::mutex> lock(_mutex);
        _listeners.push_back(listener);
    }

    void Unregister(Listener* listener) {
        std::lock_guard<std::mutex> lock(_mutex);
        _listeners.remove(listener);
    }

    // Calls (listener->*operation)(args...) on every registered listener.
    template <typename Operation, typename... Args>
    void Notify(Operation operation, const Args&... args) {
        std::lock_guard<std::mutex> lock(_mutex);
        for (Listener* listener : _listeners) {
            if (listener != nullptr) {
                (listener->*operation)(args...);
            }
        }
    }

    size_t GetCount() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _listeners.size();
    }

private:
    std::list<Listener*> _listeners;
    mutable std::mutex _mutex;
};
