/*
 * Runs a small state machine over the incoming bytes: four header bytes are collected and decoded,
 * the payload is gathered in a reused buffer, the frame is delivered and the next header begins.
 * The key and the mask each sit behind their own lock, so another thread or the callback can
 * replace them. The framing fields have no lock, so processBuffer and resetState must not run at
 * the same time on different threads.
 */
#include "NetworkServerDeframer.h"

#include <algorithm>
#include <cstring>

#include "CoreRadioCryptoXTea.h"
#include "NetworkServerCommand.h"

NetworkServerDeframer::NetworkServerDeframer() = default;
NetworkServerDeframer::~NetworkServerDeframer() = default;

void NetworkServerDeframer::setCipherKey(const std::vector<uint32_t>& key) {
    std::lock_guard<std::mutex> lock(keyLock_);
    // hasKey_ alone decides whether key_ is used: a short key leaves the old words in place but
    // disabled, and words past the fourth are ignored.
    hasKey_ = key.size() >= 4;
    if (hasKey_) {
        std::copy_n(key.begin(), 4, key_.begin());
    }
}

void NetworkServerDeframer::setHeaderMask(uint32_t mask) {
    std::lock_guard<std::mutex> lock(maskLock_);
    mask_ = mask;
}

void NetworkServerDeframer::resetState() {
    state_ = State::Header;
    type_ = 0;
    paddedLength_ = 0;
    padCount_ = 0;
    headerReceived_ = 0;
    payloadReceived_ = 0;
    {
        std::lock_guard<std::mutex> lock(keyLock_);
        hasKey_ = false;
        key_ = {};
    }
    setHeaderMask(0);
}

bool NetworkServerDeframer::DecodeHeader() {
    uint32_t word = static_cast<uint32_t>(header_[0]) << 24 | static_cast<uint32_t>(header_[1]) << 16 |
                    static_cast<uint32_t>(header_[2]) << 8 | static_cast<uint32_t>(header_[3]);
    {
        std::lock_guard<std::mutex> lock(maskLock_);
        word ^= mask_;
    }
    // Type in bits 24-31, padded length in bits 4-23, pad count in bits 0-3. Unmasked 0xC9000B04
    // gives type 201, padded length 176 and pad 4, so 172 bytes are delivered.
    type_ = word >> 24;
    paddedLength_ = (word >> 4) & 0xFFFFFu;
    padCount_ = word & 0xFu;
    if (paddedLength_ % 16 != 0) {
        return false;
    }
    // Only possible with padded length 0: the delivered length would wrap to about 4 GiB.
    if (padCount_ > paddedLength_) {
        return false;
    }
    if (decipher_ && NetworkServerIsCipheredType(type_)) {
        std::lock_guard<std::mutex> lock(keyLock_);
        if (!hasKey_) {
            return false;
        }
    }
    return true;
}

void NetworkServerDeframer::DeliverFrame() {
    if (decipher_ && NetworkServerIsCipheredType(type_) && paddedLength_ > 0) {
        std::lock_guard<std::mutex> lock(keyLock_);
        // The key may have been taken away since the header was read; a frame is then delivered
        // as it arrived rather than deciphered with no key.
        if (hasKey_) {
            CoreRadioCryptoXTea::Decipher(payload_.data(), paddedLength_ / 16, key_.data());
        }
    }
    // keyLock_ is already released here, so the callback can call setCipherKey without
    // deadlocking.
    if (callback_) {
        callback_(type_, paddedLength_ - padCount_, payload_.data());
    }
}

bool NetworkServerDeframer::processBuffer(const uint8_t* data, uint64_t length) {
    while (length > 0) {
        if (state_ == State::BadHeader) {
            return false;
        }
        if (state_ == State::Header) {
            const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(4 - headerReceived_, length));
            std::memcpy(header_.data() + headerReceived_, data, take);
            headerReceived_ += take;
            data += take;
            length -= take;
            if (headerReceived_ < 4) {
                continue;
            }
            if (!DecodeHeader()) {
                state_ = State::BadHeader;
                return false;
            }
            state_ = State::Payload;
            payloadReceived_ = 0;
            // The buffer only grows, so past this frame's bytes it may still hold those of an
            // earlier, longer one.
            if (payload_.size() < paddedLength_) {
                payload_.resize(paddedLength_);
            }
        }
        // A separate if, not an else: a frame with padded length 0 is delivered in the same pass
        // as its header, even when no input is left.
        if (state_ == State::Payload) {
            const uint32_t take =
                static_cast<uint32_t>(std::min<uint64_t>(paddedLength_ - payloadReceived_, length));
            if (take > 0) {
                std::memcpy(payload_.data() + payloadReceived_, data, take);
            }
            payloadReceived_ += take;
            data += take;
            length -= take;
            if (payloadReceived_ == paddedLength_) {
                DeliverFrame();
                state_ = State::Header;
                headerReceived_ = 0;
            }
        }
    }
    // Also gives false for an empty call after a bad header, when the loop body never runs.
    return state_ != State::BadHeader;
}
