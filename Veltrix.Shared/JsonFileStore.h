#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One file the desktop program keeps for itself (profiles.json, frequencies.json, events.json) or
// reads from the user (palettes, gradients). Each of these is the user's only copy, so every one
// goes through the same three rules: a read is bounded and refuses an oversized file before it
// is read into memory; a write replaces the file in one step (a temporary file beside it, flushed
// to the disk, then renamed over it), so a full disk or a crash leaves the earlier file whole; and
// a file that cannot be used is moved aside under one dated name instead of being written over.
// Nothing here parses, shows or logs: callers turn the bytes into their documents and word the
// messages.
class JsonFileStore {
public:
    // Far beyond any file the program writes (a few hundred kilobytes at most).
    static constexpr std::uint64_t DefaultMaxBytes = 16 * 1024 * 1024;

    // Writes to `fd` like write(2): the bytes written, or -1 with errno set. Tests put a failing
    // one in place to stand for a full disk.
    using WriteCall = std::function<ssize_t(int fd, const char* data, size_t size)>;

    enum class ReadStatus {
        // No file yet.
        Missing,
        Read,
        // There is something under the name, but it cannot be used; `problem` says why.
        Unreadable,
    };
    enum class Problem { None, NotAFile, TooLarge, CannotOpen, CannotRead };

    struct ReadResult {
        ReadStatus status = ReadStatus::Missing;
        // The stored bytes as they are, any byte-order mark included.
        std::string bytes;
        Problem problem = Problem::None;
        // For TooLarge: the size the file had, or 0 when it grew past the limit while being read.
        std::uint64_t size = 0;
        // For CannotOpen and CannotRead: the system's words.
        std::string systemError;

        // Why the file was refused, as a clause for a message ("it is larger than 16 MiB").
        std::string Reason(std::uint64_t maxBytes = DefaultMaxBytes) const;
    };

    explicit JsonFileStore(std::string path, std::uint64_t maxBytes = DefaultMaxBytes);

    const std::string& Path() const { return path_; }
    std::uint64_t MaxBytes() const { return maxBytes_; }

    // The whole file, read no further than MaxBytes + 1 whatever its size said (it may grow
    // meanwhile).
    ReadResult Read() const;

    // Replaces the file with `text` in one step; a link to the user's own file is written through,
    // not replaced by a plain file, and the file's permissions are kept. Returns an empty text on
    // success, else what failed; the earlier file is then untouched and no temporary file is left.
    std::string Write(std::string_view text, const WriteCall& write = {}) const;

    // Renames the file to AsideName (with "-2", "-3", ... when that name is taken), keeping it
    // byte for byte, and returns the new path; none with the reason in `error`.
    std::optional<std::string> SetAside(std::string& error) const;

    // "<path>.unreadable-<yyyyMMdd-HHmmss>", the time in UTC.
    static std::string AsideName(const std::string& path, std::int64_t unixSeconds);

private:
    std::string path_;
    std::uint64_t maxBytes_;
};
