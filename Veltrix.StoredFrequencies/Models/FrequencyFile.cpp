/*
 * Loads the stored frequencies into a document, or gives the reason why it could not, and writes
 * new text back from a background thread. Load reads, decodes and parses; when one of these fails
 * it tries to move the file aside. In Writer, Save passes text to Run through pending_ and
 * generation_, which mutex_ guards, and Run writes it with the lock released.
 */
#include "Veltrix.StoredFrequencies/Models/FrequencyFile.h"

#include <QByteArray>
#include <utility>

#include "Veltrix.Shared/JsonFileStore.h"

namespace frequency_file {

namespace {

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

}  // namespace

LoadResult Load(const std::string& path) {
    LoadResult result;
    const JsonFileStore store(path);
    const auto read = store.Read();
    if (read.status == JsonFileStore::ReadStatus::Missing) {
        return result;
    }
    std::string reason;
    if (read.status == JsonFileStore::ReadStatus::Unreadable) {
        reason = read.Reason();
    } else {
        try {
            result.document = JsonFrequencyModel::FromJson(
                DecodeStoredText(QByteArray(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()))));
            result.outcome = LoadResult::Outcome::Loaded;
            return result;
        } catch (const SettingsJsonError& e) {
            reason = ShortReason(e.what());
        }
    }
    result.reason = reason;
    std::string asideError;
    if (const auto aside = store.SetAside(asideError)) {
        result.outcome = LoadResult::Outcome::SetAside;
        result.setAsidePath = *aside;
    } else {
        result.outcome = LoadResult::Outcome::Blocked;
        result.reason += "; it could not be moved aside: " + asideError;
    }
    return result;
}

std::string WriteAtomically(const std::string& path, const std::string& text, const WriteCall& write) {
    return JsonFileStore(path).Write(text, write);
}

// thread_ is the last member declared, so everything Run uses is constructed before the thread
// starts.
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
        // Pending text is looked at before stopping_, so a Save just before destruction is still
        // written.
        if (!pending_) {
            return;
        }
        std::string text = std::move(*pending_);
        pending_.reset();
        // Read under the same lock as the text, so the number belongs to it: if saves 4 and 5 both
        // arrive before the thread wakes, only 5 is written and reported.
        const uint64_t generation = generation_;
        // Released for the write and the report, so Save does not wait for the disk and done_ may
        // itself call Save.
        lock.unlock();
        const std::string error = WriteAtomically(path_, text, write_);
        if (done_) {
            done_(generation, error);
        }
        lock.lock();
    }
}

}  // namespace frequency_file
