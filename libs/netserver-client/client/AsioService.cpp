/*
 * Runs an asio context on one background thread that can be started again after a stop. Start
 * holds a work guard, so the thread waits even with nothing queued. Run goes back into the context
 * after a handler throws, once onError has been told, and returns when Stop ends the context.
 */
#include "AsioService.h"

#include <iostream>
#include <system_error>

AsioService::AsioService() = default;

AsioService::~AsioService() {
    Stop();
}

void AsioService::Start() {
    if (thread_.joinable()) {
        return;
    }
    // A stopped context would return from run at once without this.
    context_.restart();
    work_.emplace(context_.get_executor());
    thread_ = std::thread([this] { Run(); });
}

void AsioService::Stop() {
    work_.reset();
    context_.stop();
    if (thread_.joinable() && !IsServiceThread()) {
        thread_.join();
    }
}

void AsioService::Run() {
    for (;;) {
        try {
            context_.run();
            return;
        } catch (const std::system_error& error) {
            onError(error.code().value(), error.code().category().name(), error.what());
        } catch (const std::exception& error) {
            onError(-1, "exception", error.what());
        } catch (...) {
            onError(-1, "exception", "unknown");
        }
    }
}

void AsioService::onError(int code, const std::string& category, const std::string& message) {
    std::cout << "Asio service caught an error with code " << code << " and category '" << category
              << "': " << message << std::endl;
}
