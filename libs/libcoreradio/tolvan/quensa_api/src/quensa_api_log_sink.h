#pragma once

// Where every device-service log line ends up. By default the system log, with the priority the
// line's level maps to; tests install a memory sink to look at the lines. Level filtering is the
// loggers' business: a sink writes whatever it is given.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class quensa_LogSink {
public:
    virtual ~quensa_LogSink() = default;
    // priority: a syslog priority (LOG_INFO, LOG_WARNING, LOG_ERR).
    virtual void write(int priority, const std::string& line) = 0;
};

// Installs the sink for every later line; null puts the system log back.
void quensa_SetLogSink(std::shared_ptr<quensa_LogSink> sink);
void quensa_LogWrite(int priority, const std::string& line);

// Writes one logger line "[tid]: <origin>: <function>: <marker><message>" with the marker and
// priority of the level (1 verbose, 2 warning, 3 error, 4 message); other levels are dropped.
void quensa_LogLine(const std::string& origin, int level, const char* function, const char* message);

// Keeps every line, for tests.
class quensa_MemoryLogSink : public quensa_LogSink {
public:
    struct Line {
        int priority;
        std::string text;
    };

    void write(int priority, const std::string& line) override;
    std::vector<Line> lines() const;
    // Lines that contain the text.
    size_t count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }
    void clear();

private:
    mutable std::mutex _guard;
    std::vector<Line> _lines;
};
