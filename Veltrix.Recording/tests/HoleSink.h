#pragma once

// A sink over a real file that turns blocks of zeros into holes, so a test can pass the 4 GiB
// marks without writing gigabytes.
#include <algorithm>
#include <cstring>
#include <memory>

#include "Veltrix.Recording/ByteSink.h"

namespace recording_test {

class HoleSink : public IByteSink {
public:
    explicit HoleSink(std::unique_ptr<IByteSink> inner) : inner_(std::move(inner)) {}
    bool WriteAt(uint64_t offset, std::span<const std::byte> bytes, size_t& written) override {
        if (AllZero(bytes)) {
            written = 0;
            if (offset + bytes.size() > length_ && !inner_->Resize(offset + bytes.size())) {
                return false;
            }
            length_ = std::max(length_, offset + bytes.size());
            written = bytes.size();
            return true;
        }
        const bool ok = inner_->WriteAt(offset, bytes, written);
        length_ = std::max(length_, offset + written);
        return ok;
    }
    bool Resize(uint64_t length) override {
        length_ = length;
        return inner_->Resize(length);
    }
    bool Close() override { return inner_->Close(); }
    std::string Error() const override { return inner_->Error(); }

private:
    // Each byte equal to the one before it, the first zero: one memcmp over the block (a byte
    // loop took a third of the time of writing the 4 GiB files).
    static bool AllZero(std::span<const std::byte> bytes) {
        return bytes.empty() || (bytes[0] == std::byte{0} &&
                                 std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
    }

    std::unique_ptr<IByteSink> inner_;
    uint64_t length_ = 0;
};

inline std::unique_ptr<IByteSink> NewHoleFile(const std::string& path) {
    std::string error;
    bool exists = false;
    auto file = FileByteSink::CreateNew(path, error, exists);
    return file ? std::make_unique<HoleSink>(std::move(file)) : nullptr;
}

}  // namespace recording_test
