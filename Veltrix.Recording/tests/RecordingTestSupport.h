/*
 * Lets the recorder's tests read finished WAV files back and stall the writing at will. ReadWav
 * loads a whole file into a WavFile, whose accessors rely on the 80-byte header that comes before
 * the samples. GatedWriters gives a Recording a factory that wraps the real file in a GateSink;
 * the test keeps the shared Gate and shuts it to hold the writing thread. A thread held there
 * stays until the gate opens, so open it before waiting for a recording to end.
 */
#pragma once

// Reading back what the recorder wrote, and a writer that can be held still.
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Veltrix.Recording/ByteSink.h"
#include "Veltrix.Recording/Recording.h"

namespace recording_test {

struct WavFile {
    std::vector<char> bytes;
    // Copied bytewise because `at` need not be aligned; at + 4 must lie within the file.
    uint32_t U32(size_t at) const {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    std::string Id(size_t at) const { return std::string(bytes.data() + at, 4); }
    std::vector<int16_t> Samples() const {
        // Needs a complete header: 84 bytes give (84 - 80) / 2 = 2 samples.
        std::vector<int16_t> s((bytes.size() - 80) / 2);
        std::memcpy(s.data(), bytes.data() + 80, s.size() * 2);
        return s;
    }
};

// A file that cannot be opened gives empty bytes, so check the size before using the accessors.
inline WavFile ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return WavFile{std::vector<char>(std::istreambuf_iterator<char>(in), {})};
}

// A sink whose sample writes wait while the gate is shut (header writes go through).
class GateSink : public IByteSink {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        void Set(bool value) {
            {
                std::lock_guard lock(mutex);
                open = value;
            }
            // Notified after the lock is released, so the woken writer can take it at once.
            changed.notify_all();
        }
    };
    GateSink(std::unique_ptr<IByteSink> inner, std::shared_ptr<Gate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    bool WriteAt(uint64_t offset, std::span<const std::byte> bytes, size_t& written) override {
        if (offset >= 80) {
            std::unique_lock lock(gate_->mutex);
            gate_->changed.wait(lock, [&] { return gate_->open; });
        }
        // The lock is already released here, so Set never waits for the disk.
        return inner_->WriteAt(offset, bytes, written);
    }
    bool Resize(uint64_t length) override { return inner_->Resize(length); }
    bool Close() override { return inner_->Close(); }
    std::string Error() const override { return inner_->Error(); }

private:
    std::unique_ptr<IByteSink> inner_;
    std::shared_ptr<Gate> gate_;
};

inline Recording::WriterFactory GatedWriters(const std::shared_ptr<GateSink::Gate>& gate) {
    return [gate](const std::string& path, uint16_t channels, uint32_t rate) {
        std::string error;
        bool exists = false;
        auto file = FileByteSink::CreateNew(path, error, exists);
        // If the file could not be created, the writer gets a null sink instead of a gated one.
        return std::make_unique<RiffWave>(file ? std::make_unique<GateSink>(std::move(file), gate) : nullptr,
                                          path, channels, rate);
    };
}

}  // namespace recording_test
