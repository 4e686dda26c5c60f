#pragma once

// Runs calls handed over from any thread on the thread this object lives in, in arrival order.
// The calls wait in a queue of the object's own under a std::mutex, and the other thread's only
// part in the wake-up is a write to an eventfd that a QSocketNotifier watches: no Qt state is
// touched from the posting thread. (Qt's own event queue is locked inside Qt, which is not built
// with the thread sanitizer, so a posted event hands its data over where the sanitizer cannot see
// it; a mutex and a file descriptor are both handovers it models.) Calls not yet run when the
// queue goes are dropped with it.

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

namespace veltrix::native {

class QtCallQueue final : public QObject {
public:
    explicit QtCallQueue(QObject* parent = nullptr);
    ~QtCallQueue() override;
    QtCallQueue(const QtCallQueue&) = delete;
    QtCallQueue& operator=(const QtCallQueue&) = delete;

    // From any thread.
    void Push(std::function<void()> call);

private:
    void RunPending();

    int wakeFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::mutex guard_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace veltrix::native
