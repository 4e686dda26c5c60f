/*
 * Creates a new file and writes it at given offsets through POSIX calls, keeping the text of the
 * last failure; once Close has given up the descriptor, WriteAt and Resize fail with EBADF and a
 * further Close succeeds.
 */
#include "Veltrix.Recording/ByteSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::unique_ptr<FileByteSink> FileByteSink::CreateNew(const std::string& path, std::string& error,
                                                      bool& exists) {
    exists = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        exists = errno == EEXIST;
        error = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<FileByteSink>(new FileByteSink(fd));
}

FileByteSink::~FileByteSink() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool FileByteSink::Fail(int errorNumber) {
    error_ = std::strerror(errorNumber);
    return false;
}

bool FileByteSink::WriteAt(uint64_t offset, std::span<const std::byte> bytes, size_t& written) {
    written = 0;
    if (fd_ < 0) {
        return Fail(EBADF);
    }
    while (written < bytes.size()) {
        // pwrite may take only part of the bytes, so each round goes on from what has landed.
        const ssize_t n = ::pwrite(fd_, bytes.data() + written, bytes.size() - written,
                                   static_cast<off_t>(offset + written));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(errno);
        }
        // Without progress the loop would not end, so a zero count is reported as a full disk.
        if (n == 0) {
            return Fail(ENOSPC);
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

bool FileByteSink::Resize(uint64_t length) {
    if (fd_ < 0) {
        return Fail(EBADF);
    }
    return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 || Fail(errno);
}

bool FileByteSink::Close() {
    if (fd_ < 0) {
        return true;
    }
    const int fd = fd_;
    // Cleared before the close, so that neither a second Close nor the destructor closes a number
    // the system may have reused.
    fd_ = -1;
    return ::close(fd) == 0 || Fail(errno);
}
