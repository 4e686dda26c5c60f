// The warnings the process gives while one of these lives, kept for the test to read (every
// message passes on to the handler that was there before, as without it).
#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <algorithm>
#include <vector>

namespace veltrix::testing {

class WarningsKept {
public:
    WarningsKept() {
        kept_ = this;
        previous_ = qInstallMessageHandler(&Keep);
    }
    ~WarningsKept() {
        qInstallMessageHandler(previous_);
        kept_ = nullptr;
    }
    WarningsKept(const WarningsKept&) = delete;
    WarningsKept& operator=(const WarningsKept&) = delete;

    bool Contains(const QString& text) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const QString& line) { return line.contains(text); });
    }

private:
    static void Keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!kept_) {
            return;
        }
        if (type == QtWarningMsg) {
            kept_->lines_.push_back(message);
        }
        if (kept_->previous_) {
            kept_->previous_(type, context, message);
        }
    }
    static inline WarningsKept* kept_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    std::vector<QString> lines_;
};

}  // namespace veltrix::testing
