#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Veltrix.Shared/JsonFileStore.h"
#include "Veltrix.StoredFrequencies/Models/JsonFrequencyModel.h"

// Reading and writing frequencies.json through the program's one file store (JsonFileStore): a
// file that cannot be read is moved aside before anything is written in its place, and a write
// replaces the file in one step. What is this file's own is the background writer below.
namespace frequency_file {

// Larger files are not read: a stored list of channels is a few hundred kilobytes at most.
inline constexpr int64_t MaxFileBytes = static_cast<int64_t>(JsonFileStore::DefaultMaxBytes);

struct LoadResult {
    enum class Outcome {
        // No file yet: the defaults stand and the first save creates it.
        Missing,
        Loaded,
        // The file could not be used; it now lies at `setAsidePath`.
        SetAside,
        // The file could not be used nor moved: saving must stay off so it is not overwritten.
        Blocked,
    };
    Outcome outcome = Outcome::Missing;
    // Set when loaded; nothing when the file held the literal null.
    std::optional<JsonFrequencyModel> document;
    std::string setAsidePath;
    // What went wrong, for the message.
    std::string reason;
};

// A file that cannot be used is set aside as JsonFileStore::SetAside names it, byte for byte.
LoadResult Load(const std::string& path);

using WriteCall = JsonFileStore::WriteCall;

// Replaces the file at `path` with `text` in one step. Returns an empty text on success, else
// what failed.
std::string WriteAtomically(const std::string& path, const std::string& text, const WriteCall& write);

// One thread that writes the newest text it has been given. Saves that come faster than the disk
// collapse into the latest one, so the file always ends as the last snapshot; every finished
// attempt is reported through `done` (on the writer's thread) with its error text, empty on
// success. The destructor writes what is still pending before it returns.
class Writer {
public:
    using Done = std::function<void(uint64_t generation, const std::string& error)>;

    Writer(std::string path, Done done, WriteCall write = {});
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Returns the generation of this save.
    uint64_t Save(std::string text);
    const std::string& Path() const { return path_; }

private:
    void Run();

    const std::string path_;
    const Done done_;
    const WriteCall write_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> pending_;
    uint64_t generation_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace frequency_file
