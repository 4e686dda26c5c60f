#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A multicast event: handlers subscribe from any thread and are called synchronously, in
// subscription order, on the thread that raises. Raising works on a snapshot of the handler list
// (copy on write), so a handler may subscribe or unsubscribe while it runs. Unsubscribing waits
// until calls of that handler running on other threads have returned, so the owner of a handler
// may be destroyed right after; a handler unsubscribing itself does not wait for its own call.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Token Subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->handler = std::move(handler);
        std::lock_guard lock(listMutex_);
        entry->token = ++lastToken_;
        auto next = std::make_shared<List>(list_ ? *list_ : List{});
        next->push_back(entry);
        list_ = std::move(next);
        return entry->token;
    }

    // False when the token is not subscribed (any more).
    bool Unsubscribe(Token token) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(listMutex_);
            if (!list_) {
                return false;
            }
            auto it =
                std::find_if(list_->begin(), list_->end(), [&](const auto& e) { return e->token == token; });
            if (it == list_->end()) {
                return false;
            }
            entry = *it;
            auto next = std::make_shared<List>(*list_);
            next->erase(next->begin() + (it - list_->begin()));
            list_ = std::move(next);
        }
        std::unique_lock lock(entry->mutex);
        entry->active = false;
        const auto self = std::this_thread::get_id();
        entry->idle.wait(lock, [&] {
            return std::all_of(entry->runners.begin(), entry->runners.end(),
                               [&](auto id) { return id == self; });
        });
        return true;
    }

    bool HasSubscribers() const {
        std::lock_guard lock(listMutex_);
        return list_ && !list_->empty();
    }

    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(listMutex_);
            snapshot = list_;
        }
        if (!snapshot) {
            return;
        }
        const auto self = std::this_thread::get_id();
        for (const auto& entry : *snapshot) {
            {
                std::lock_guard lock(entry->mutex);
                if (!entry->active) {
                    continue;
                }
                entry->runners.push_back(self);
            }
            struct Leave {
                Entry& e;
                std::thread::id id;
                ~Leave() {
                    std::lock_guard lock(e.mutex);
                    e.runners.erase(std::find(e.runners.begin(), e.runners.end(), id));
                    e.idle.notify_all();
                }
            } leave{*entry, self};
            entry->handler(args...);
        }
    }

private:
    struct Entry {
        Token token = 0;
        Handler handler;
        std::mutex mutex;
        std::condition_variable idle;
        std::vector<std::thread::id> runners;  // threads inside this handler now
        bool active = true;
    };
    using List = std::vector<std::shared_ptr<Entry>>;

    mutable std::mutex listMutex_;
    std::shared_ptr<const List> list_;
    Token lastToken_ = 0;
};
