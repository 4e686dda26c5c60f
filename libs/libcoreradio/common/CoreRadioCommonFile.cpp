/*
 * Wraps POSIX file calls so that failures come back as false. The functions keep no state between
 * calls. Most are thin wrappers with a null check; make_dirs builds a path folder by folder
 * through make_dir, and write_file_atomically prepares a temporary file before renaming it over
 * the target.
 */
#include "common/CoreRadioCommonFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool CoreRadioCommonFile::make_dir(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    if (mkdir(path, S_IRWXU) == 0) {
        return true;
    }
    // EEXIST also arises when a regular file has this name, so true does not prove that a folder
    // is there.
    return errno == EEXIST;
}

bool CoreRadioCommonFile::make_dirs(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // Create each prefix that ends just before a slash, then the whole path.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        if (path[pos - 1] == '/') {
            continue;  // "a//b": the empty component adds nothing
        }
        // For "/a/b/c" this makes "/a" and "/a/b"; searching from index 1 skips the root. Results
        // are ignored because the final stat decides.
        make_dir(path.substr(0, pos).c_str());
    }
    make_dir(path.c_str());
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CoreRadioCommonFile::write_file_atomically(const std::string& path, const std::string& text,
                                                unsigned mode) {
    if (path.empty()) {
        return false;
    }
    // Staying in the target's folder keeps both names on one file system, which rename requires.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
    size_t written = 0;
    while (ok && written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A short write continues from the new offset, while a result of 0 counts as failure so
        // the loop cannot spin forever.
        ok = n > 0;
        written += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && fsync(fd) == 0;
    // close comes first in the expression so the descriptor is released even after an earlier step
    // failed.
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    unlink(temporary.c_str());
    return false;
}

bool CoreRadioCommonFile::rename_file(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) {
        return false;
    }
    return std::rename(from, to) == 0;
}

bool CoreRadioCommonFile::remove_file(const char* path) {
    if (path == nullptr) {
        return false;
    }
    return std::remove(path) == 0;
}

bool CoreRadioCommonFile::remove_dir(const char* path) {
    if (path == nullptr) {
        return false;
    }
    return rmdir(path) == 0;
}

bool CoreRadioCommonFile::is_file(const char* path) {
    if (path == nullptr) {
        return false;
    }
    struct stat st {};
    if (stat(path, &st) != 0) {
        return false;
    }
    return S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode);
}
