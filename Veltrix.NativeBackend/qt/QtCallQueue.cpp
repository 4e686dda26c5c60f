#include "QtCallQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

namespace veltrix::native {

QtCallQueue::QtCallQueue(QObject* parent) : QObject(parent) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        throw std::runtime_error("no eventfd for the call queue");
    }
    // A child: it moves with this object to another thread and is watched there.
    notifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { RunPending(); });
}

QtCallQueue::~QtCallQueue() {
    delete notifier_;
    close(wakeFd_);
}

void QtCallQueue::Push(std::function<void()> call) {
    {
        std::lock_guard lock(guard_);
        calls_.push_back(std::move(call));
    }
    const uint64_t one = 1;
    // The counter only saturates after 2^64 - 2 unread wake-ups; a failed write leaves the call
    // for the next wake-up.
    while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void QtCallQueue::RunPending() {
    uint64_t count = 0;
    while (read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    // Only the calls waiting now: calls pushed while these run wake the queue again, so that a
    // source faster than this thread never keeps it from its event loop.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(guard_);
        batch.swap(calls_);
    }
    // A call may end this queue's owner, and with it this queue; the rest of the batch then goes
    // with this function.
    const QPointer<QtCallQueue> alive(this);
    for (std::function<void()>& call : batch) {
        // Nothing may leave a posted call into Qt's event loop.
        try {
            call();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "veltrix: a posted call failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "veltrix: a posted call failed\n");
        }
        call = nullptr;
        if (alive.isNull()) {
            return;
        }
    }
}

}  // namespace veltrix::native
