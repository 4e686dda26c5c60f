#include "Veltrix.StoredFrequencies/Models/FrequencyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace frequency_file {

namespace {

std::string ErrnoText(int error) {
    return std::strerror(error);
}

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
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

std::string FreeAsideName(const std::string& path) {
    const std::string base =
        path + ".unreadable-" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    std::string name = base;
    std::error_code ec;
    for (int i = 2; std::filesystem::exists(std::filesystem::symlink_status(name, ec)); ++i) {
        name = base + "-" + std::to_string(i);
    }
    return name;
}

// The parser's own words are long and name its internals; where it gives a position, that is
// what the user needs.
std::string ShortReason(const std::string& what) {
    const auto at = what.find("at line ");
    if (at == std::string::npos) {
        return what;
    }
    const auto end = what.find(':', at);
    return "it is not valid JSON " + what.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Reads at most `limit` + 1 bytes, so that an oversized file is recognised without reading it all.
std::optional<QByteArray> ReadAll(int fd, int64_t limit, std::string& reason) {
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = "it could not be read: " + ErrnoText(errno);
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(buffer, n);
        if (bytes.size() > limit) {
            reason = "it is larger than 16 MiB";
            return std::nullopt;
        }
    }
}

}  // namespace

LoadResult Load(const std::string& path) {
    LoadResult result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return result;
    }
    std::string reason;
    if (fd < 0) {
        reason = "it could not be opened: " + ErrnoText(errno);
    } else {
        Fd file(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            reason = "it is not a regular file";
        } else if (st.st_size > MaxFileBytes) {
            reason = "it is larger than 16 MiB";
        } else if (auto bytes = ReadAll(fd, MaxFileBytes, reason)) {
            try {
                result.document = JsonFrequencyModel::FromJson(DecodeStoredText(*bytes));
                result.outcome = LoadResult::Outcome::Loaded;
                return result;
            } catch (const SettingsJsonError& e) {
                reason = ShortReason(e.what());
            }
        }
    }
    result.reason = reason;
    const std::string aside = FreeAsideName(path);
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        result.outcome = LoadResult::Outcome::SetAside;
        result.setAsidePath = aside;
    } else {
        result.outcome = LoadResult::Outcome::Blocked;
        result.reason += "; it could not be moved aside: " + ErrnoText(errno);
    }
    return result;
}

std::string WriteAtomically(const std::string& path, const std::string& text, const WriteCall& write) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A link to the user's own file is written through, not replaced by a plain file.
    std::string target = path;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const auto resolved = fs::weakly_canonical(path, ec);
        if (ec) {
            return "the link " + path + " cannot be followed: " + ec.message();
        }
        target = resolved.string();
    }
    std::string temp = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return "cannot create a file beside " + target + ": " + ErrnoText(errno);
    }
    Fd file(fd);
    auto fail = [&](const std::string& what) {
        ::unlink(temp.c_str());
        return what;
    };
    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
    size_t done = 0;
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

Writer::Writer(std::string path, Done done, WriteCall write)
    : path_(std::move(path)), done_(std::move(done)), write_(std::move(write)), thread_([this] { Run(); }) {}

Writer::~Writer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

uint64_t Writer::Save(std::string text) {
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(text);
        generation = ++generation_;
    }
    wake_.notify_all();
    return generation;
}

void Writer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) {
            return;
        }
        std::string text = std::move(*pending_);
        pending_.reset();
        const uint64_t generation = generation_;
        lock.unlock();
        const std::string error = WriteAtomically(path_, text, write_);
        if (done_) {
            done_(generation, error);
        }
        lock.lock();
    }
}

}  // namespace frequency_file
