/*
 * Routes a log line without ever calling an empty std::function, which would throw.
 */
#include "Veltrix/Models/SectionLoader.h"

#include <iostream>

void WriteSettingsLog(const SettingsLog& log, const std::string& line) {
    if (log) {
        log(line);
    } else {
        std::cerr << line << '\n';
    }
}
