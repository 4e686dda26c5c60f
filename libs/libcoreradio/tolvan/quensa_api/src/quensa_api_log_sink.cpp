/*
 * Carries finished log lines to whichever sink is installed, the system log by default.
 * quensa_LogLine builds the text and maps the level to a priority, and quensa_LogWrite hands it to
 * the current sink. A guard protects the choice of sink, not the writing, so a sink must cope with
 * calls from several threads.
 */
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"

#include <syslog.h>

#include "tolvan/quensa_api/src/quensa_api_comms.h"

namespace {

class SyslogSink : public quensa_LogSink {
public:
    // The fixed format keeps percent signs in a line from being read as conversions.
    void write(int priority, const std::string& line) override { syslog(priority, "%s", line.c_str()); }
};

std::mutex gSinkGuard;

// Created on first use, so early lines already find a sink. Callers must hold gSinkGuard.
std::shared_ptr<quensa_LogSink>& InstalledSink() {
    static std::shared_ptr<quensa_LogSink> sink = std::make_shared<SyslogSink>();
    return sink;
}

}  // namespace

void quensa_SetLogSink(std::shared_ptr<quensa_LogSink> sink) {
    std::lock_guard lock(gSinkGuard);
    InstalledSink() = sink ? std::move(sink) : std::make_shared<SyslogSink>();
}

void quensa_LogWrite(int priority, const std::string& line) {
    std::shared_ptr<quensa_LogSink> sink;
    {
        std::lock_guard lock(gSinkGuard);
        // The shared pointer keeps a sink alive through this write even if another thread replaces
        // it meanwhile.
        sink = InstalledSink();
    }
    sink->write(priority, line);
}

void quensa_LogLine(const std::string& origin, int level, const char* function, const char* message) {
    const char* marker = nullptr;
    int priority = LOG_INFO;
    switch (level) {
        case 1:
            marker = "";
            break;
        case 2:
            marker = "WARNING: ";
            priority = LOG_WARNING;
            break;
        case 3:
            marker = "ERROR: ";
            priority = LOG_ERR;
            break;
        case 4:
            marker = "MSG: ";
            break;
        default:
            return;
    }
    std::string line = "[" + std::to_string(quensa_ThreadId()) + "]: " + origin + ": ";
    line += function != nullptr ? function : "";
    line += ": ";
    line += marker;
    line += message != nullptr ? message : "";
    quensa_LogWrite(priority, line);
}

void quensa_MemoryLogSink::write(int priority, const std::string& line) {
    std::lock_guard lock(_guard);
    _lines.push_back({priority, line});
}

std::vector<quensa_MemoryLogSink::Line> quensa_MemoryLogSink::lines() const {
    std::lock_guard lock(_guard);
    return _lines;
}

size_t quensa_MemoryLogSink::count(const std::string& text) const {
    std::lock_guard lock(_guard);
    size_t n = 0;
    for (const auto& line : _lines) {
        // Counts a line once, however often the text occurs in it.
        n += line.text.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

void quensa_MemoryLogSink::clear() {
    std::lock_guard lock(_guard);
    _lines.clear();
}
