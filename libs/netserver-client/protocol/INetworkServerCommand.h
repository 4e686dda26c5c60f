#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The base of every message class: the payload bytes (a frame's payload without header and
// padding) and whether the last parse succeeded. Receivers construct from a frame and parse;
// senders set the fields and make.
class INetworkServerCommand {
public:
    INetworkServerCommand() = default;
    INetworkServerCommand(const uint8_t* data, uint32_t length);
    virtual ~INetworkServerCommand() = default;

    // Checks the payload's length and decodes the fields; sets the validity flag on success.
    virtual bool parse() { return false; }
    // Encodes the fields into the payload, growing it to the encoded size (never shrinking it).
    virtual bool make() { return false; }

    const std::vector<uint8_t>& get() const { return payload_; }
    bool getIsValid() const { return valid_; }

protected:
    // Whether the payload length suits a minimum (or, with exact, exactly that) length.
    bool HasLength(size_t length, bool exact = false) const {
        return exact ? payload_.size() == length : payload_.size() >= length;
    }
    // The payload, grown to at least `size` bytes, for make.
    uint8_t* Grow(size_t size);
    bool Accept(bool ok) {
        valid_ = ok;
        return ok;
    }

    std::vector<uint8_t> payload_;

private:
    bool valid_ = false;
};
