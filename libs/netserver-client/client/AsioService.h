#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <optional>
#include <string>
#include <thread>

// One asio io_context run by one thread of its own: every event of a protocol client's connection
// is handled there, in order. Errors thrown by a handler are reported with onError and the thread
// goes on; no exception leaves it.
class AsioService {
public:
    AsioService();
    virtual ~AsioService();
    AsioService(const AsioService&) = delete;
    AsioService& operator=(const AsioService&) = delete;

    void Start();
    // Ends the thread; handlers still pending are never run. Not to be called on the service
    // thread itself.
    void Stop();
    bool IsServiceThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    asio::io_context& Context() { return context_; }

    virtual void onError(int code, const std::string& category, const std::string& message);

private:
    void Run();

    asio::io_context context_{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread thread_;
};
