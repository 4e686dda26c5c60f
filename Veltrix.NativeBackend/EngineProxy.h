#pragma once

// What every proxy over an engine object shares: the object's address, whether this proxy owns
// (and so deletes) it, and disposal that deletes at most once, whichever of an explicit Dispose,
// a release or the destructor comes first. Proxies are move-only; a moved-from proxy holds
// nothing.
//
// A proxy whose address is null (disposed, moved from, or wrapping a null answer of the engine)
// refuses every call with NullReferenceError: the engine applies an operation to its object
// without a test, so a null address must never reach it.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "EngineErrors.h"

namespace veltrix::native {

// A text argument on its way into the engine: NUL-terminated UTF-8 or null. It borrows the
// caller's storage, which outlives the call.
class Text {
public:
    Text(const char* text) : text_(text) {}
    Text(const std::string& text) : text_(text.c_str()) {}
    Text(const std::optional<std::string>& text) : text_(text ? text->c_str() : nullptr) {}
    Text(std::nullopt_t) : text_(nullptr) {}
    Text(std::nullptr_t) : text_(nullptr) {}

    const char* c_str() const { return text_; }

private:
    const char* text_;
};

template <typename Derived>
class EngineProxy {
public:
    EngineProxy(const EngineProxy&) = delete;
    EngineProxy& operator=(const EngineProxy&) = delete;

    EngineProxy(EngineProxy&& other) noexcept {
        std::lock_guard lock(other.mutex_);
        swigCPtr_ = std::exchange(other.swigCPtr_, nullptr);
        swigCMemOwn_ = std::exchange(other.swigCMemOwn_, false);
    }
    EngineProxy& operator=(EngineProxy&& other) noexcept {
        if (this != &other) {
            DisposeQuietly();
            std::scoped_lock lock(mutex_, other.mutex_);
            swigCPtr_ = std::exchange(other.swigCPtr_, nullptr);
            swigCMemOwn_ = std::exchange(other.swigCMemOwn_, false);
        }
        return *this;
    }
    ~EngineProxy() { DisposeQuietly(); }

    // The engine address, or null for an absent proxy: how a proxy is passed as an argument.
    static void* getCPtr(const Derived* proxy) { return proxy ? proxy->swigCPtr_ : nullptr; }

    // Hands the engine object over to the caller, who must delete it.
    static void* swigRelease(Derived* proxy) {
        if (proxy == nullptr) {
            return nullptr;
        }
        std::lock_guard lock(proxy->mutex_);
        if (!proxy->swigCMemOwn_) {
            throw ApplicationError("Cannot release ownership as memory is not owned");
        }
        proxy->swigCMemOwn_ = false;
        return std::exchange(proxy->swigCPtr_, nullptr);
    }

    // Deletes the engine object if this proxy owns it, and forgets the address either way.
    void Dispose() {
        void* owned = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (swigCPtr_ != nullptr && swigCMemOwn_) {
                owned = swigCPtr_;
            }
            swigCMemOwn_ = false;
            swigCPtr_ = nullptr;
        }
        if (owned != nullptr) {
            Derived::DeleteEngineObject(owned);
        }
    }

    bool OwnsEngineObject() const { return swigCMemOwn_; }
    bool IsNull() const { return swigCPtr_ == nullptr; }
    // The address for an entry call; never null.
    void* Address() const {
        if (swigCPtr_ == nullptr) {
            throw NullReferenceError(std::string("The ") + Derived::kClassName +
                                     " proxy holds no engine object");
        }
        return swigCPtr_;
    }

protected:
    EngineProxy(void* address, bool owns) : swigCPtr_(address), swigCMemOwn_(owns && address != nullptr) {}

private:
    void DisposeQuietly() noexcept {
        try {
            Dispose();
        } catch (...) {
            // A destructor cannot report a failed delete entry; the object is forgotten either way.
        }
    }

    mutable std::mutex mutex_;
    void* swigCPtr_ = nullptr;
    bool swigCMemOwn_ = false;
};

}  // namespace veltrix::native
