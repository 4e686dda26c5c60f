/*
 * Loads a whole file into memory, replaces it through a temporary file, or renames it out of the
 * way. The three operations share only the path and the size limit, and no descriptor stays open
 * between calls, so each one starts from what the disk holds at that moment. System failures come
 * back as values rather than exceptions, worded from errno, which therefore has to be read before
 * another call can change it.
 */
#include "Veltrix.Shared/JsonFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Owns one descriptor and closes it on every way out of a function. Copying is deleted because two
// owners would close the same number twice, and by then it may belong to another file.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Closes now, reporting the error a delayed write can surface only here.
    int Close() {
        const int rc = ::close(fd_);
        // Cleared even when close fails, so the destructor cannot close a number that may already
        // have been reused.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Uses the largest unit that divides evenly, so nothing is rounded: 16777216 gives "16 MiB",
// 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string SizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) {
        return std::to_string(bytes / kMiB) + " MiB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return std::to_string(bytes / 1024) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

// Moves `from` to `to` unless `to` exists, in one step where the file system allows it, so that
// a name taken between the check and the move is never overwritten.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Only these two errors, a file system or a kernel without the flag, lead to the fallback
    // below. Others, EEXIST included, go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
#endif
    std::error_code ec;
    // Looks at the name itself without following it, so a dangling link also counts as taken.
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

}  // namespace

// The result does not carry the limit it was checked against, so a store built with its own limit
// must have that limit passed in here.
std::string JsonFileStore::ReadResult::Reason(std::uint64_t maxBytes) const {
    switch (problem) {
        case Problem::None:
            return {};
        case Problem::NotAFile:
            return "it is not a regular file";
        case Problem::TooLarge:
            return "it is larger than " + SizeText(maxBytes);
        case Problem::CannotOpen:
            return "it could not be opened: " + systemError;
        case Problem::CannotRead:
            return "it could not be read: " + systemError;
    }
    return {};
}

JsonFileStore::JsonFileStore(std::string path, std::uint64_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {}

JsonFileStore::ReadResult JsonFileStore::Read() const {
    ReadResult result;
    // Non-blocking, so that a FIFO put in the file's place cannot hang the program at its start.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return result;
    }
    // Set ahead of the checks so that each early return below already carries it; only a complete
    // read changes it.
    result.status = ReadStatus::Unreadable;
    if (fd < 0) {
        result.problem = Problem::CannotOpen;
        result.systemError = ErrnoText(errno);
        return result;
    }
    Fd file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.problem = Problem::NotAFile;
        return result;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes_) {
        result.problem = Problem::TooLarge;
        result.size = static_cast<std::uint64_t>(st.st_size);
        return result;
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.problem = Problem::CannotRead;
            result.systemError = ErrnoText(errno);
            return result;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
        // Checked after every chunk, because the size taken from fstat may be out of date by now.
        if (bytes.size() > maxBytes_) {
            result.problem = Problem::TooLarge;
            return result;
        }
    }
    result.status = ReadStatus::Read;
    result.bytes = std::move(bytes);
    return result;
}

std::string JsonFileStore::Write(std::string_view text, const WriteCall& write) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string target = path_;
    if (fs::is_symlink(fs::symlink_status(path_, ec))) {
        const auto resolved = fs::weakly_canonical(path_, ec);
        if (ec) {
            return "the link " + path_ + " cannot be followed: " + ec.message();
        }
        target = resolved.string();
    }
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // mkostemp fills in the X's in place, so afterwards `temp` holds the real name.
    std::string temp = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return "cannot create a file beside " + target + ": " + ErrnoText(errno);
    }
    Fd file(fd);
    // The message is built before this runs, so unlink cannot disturb the errno it quotes.
    auto fail = [&](const std::string& what) {
        ::unlink(temp.c_str());
        return what;
    };
    struct stat st {};
    // mkostemp creates the file as 0600, so the mode is set explicitly: an existing 0640 stays
    // 0640, and a new file gets 0644.
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
    size_t done = 0;
    // A write may take only part of the data: if 60 of 100 bytes go out, the next call offers the
    // remaining 40. Empty text skips the loop and yields an empty file.
    while (done < text.size()) {
        const ssize_t n = write ? write(fd, text.data() + done, text.size() - done)
                                : ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("cannot write " + target + ": " + ErrnoText(errno));
        }
        if (n == 0) {
            return fail("cannot write " + target + ": nothing was written");
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    if (::fsync(fd) != 0) {
        return fail("cannot write " + target + ": " + ErrnoText(errno));
    }
    if (file.Close() != 0) {
        return fail("cannot write " + target + ": " + ErrnoText(errno));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return fail("cannot replace " + target + ": " + ErrnoText(errno));
    }
    // The rename itself lasts only once the folder is flushed too.
    const std::string folder = fs::path(target).parent_path().string();
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

// For path "a.json" and 0 seconds this gives "a.json.unreadable-19700101-000000".
std::string JsonFileStore::AsideName(const std::string& path, std::int64_t unixSeconds) {
    const std::time_t when = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    ::gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return path + ".unreadable-" + stamp;
}

// Works on the path itself: if that is a link, the link is renamed and the file it points to stays
// where it is.
std::optional<std::string> JsonFileStore::SetAside(std::string& error) const {
    const std::string base = AsideName(path_, static_cast<std::int64_t>(std::time(nullptr)));
    std::string target = base;
    // Bounded: a thousand files set aside in one second means something else is wrong.
    for (int n = 2; n <= 1000; ++n) {
        if (RenameNoReplace(path_, target) == 0) {
            return target;
        }
        if (errno != EEXIST) {
            error = ErrnoText(errno);
            return std::nullopt;
        }
        target = base + "-" + std::to_string(n);
    }
    error = "every name for a copy set aside this second is taken";
    return std::nullopt;
}
