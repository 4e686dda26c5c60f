#pragma once

#include <dirent.h>

#include <thread>

namespace veltrix::testing {

// The threads this process has now. Under ThreadSanitizer the first thread a process starts also
// starts the sanitizer's own background thread, which then stays: the first call starts and joins
// one thread, so that counts taken before and after a test compare.
inline int ThreadCount() {
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)started;
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            n += e->d_name[0] != '.';
        }
        closedir(d);
    }
    return n;
}

}  // namespace veltrix::testing
