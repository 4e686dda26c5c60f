// Preloaded into a server under test (LD_PRELOAD), it tells how much of the heap is in use each
// time the server hands what it freed back to the system: the server calls malloc_trim then, and
// the probe appends the bytes in use, one decimal line, to the file named by VELTRIX_HEAP_PROBE.
//
// The process's resident size cannot tell this: the C library keeps freed pages in its per-thread
// arenas and the sanitizers' allocators keep them in pools of their own, so the resident figure
// after a session is the allocator's choice more than the program's. Under a sanitizer the figure
// is the sanitizer's own count of bytes allocated; otherwise it is the C library's.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" int malloc_trim(size_t pad) {
    using Trim = int (*)(size_t);
    using Count = size_t (*)();
    static const Trim next = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
    static const Count sanitizerCount =
        reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "__sanitizer_get_current_allocated_bytes"));
    const int trimmed = next != nullptr ? next(pad) : 0;

    size_t inUse = 0;
    if (sanitizerCount != nullptr) {
        inUse = sanitizerCount();
    } else {
        const struct mallinfo2 info = mallinfo2();
        inUse = info.uordblks + info.hblkhd;
    }
    const char* path = getenv("VELTRIX_HEAP_PROBE");
    if (path != nullptr) {
        const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[32];
            const int length = snprintf(line, sizeof line, "%zu\n", inUse);
            if (length > 0 && write(fd, line, size_t(length)) < 0) {
                // Nothing to be done: the test reads what arrived.
            }
            close(fd);
        }
    }
    return trimmed;
}
