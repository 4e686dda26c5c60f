#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Where a recording file's bytes go. Positional writes keep the header rewrites apart from the
// sample stream, so no seek position is shared between them.
class IByteSink {
public:
    virtual ~IByteSink() = default;
    // Writes at the offset; `written` tells how many bytes landed, also when it fails part-way.
    virtual bool WriteAt(uint64_t offset, std::span<const std::byte> bytes, size_t& written) = 0;
    // Cuts the file (or extends it with zeros) to the length.
    virtual bool Resize(uint64_t length) = 0;
    virtual bool Close() = 0;
    // The cause of the last failure, for the user.
    virtual std::string Error() const = 0;
};

// A file on disk, created new: an existing file of that name is never opened or replaced.
class FileByteSink : public IByteSink {
public:
    // Null with the cause in `error` when the file cannot be made; `exists` tells that the name
    // was taken.
    static std::unique_ptr<FileByteSink> CreateNew(const std::string& path, std::string& error, bool& exists);
    ~FileByteSink() override;
    FileByteSink(const FileByteSink&) = delete;
    FileByteSink& operator=(const FileByteSink&) = delete;

    bool WriteAt(uint64_t offset, std::span<const std::byte> bytes, size_t& written) override;
    bool Resize(uint64_t length) override;
    bool Close() override;
    std::string Error() const override { return error_; }

protected:
    explicit FileByteSink(int fd) : fd_(fd) {}
    bool Fail(int errorNumber);
    int fd_;
    std::string error_;
};
