/*
 * Converts the challenge message between its fields and a payload of exactly 264 bytes: the time
 * in the first 8, the challenge in the 256 after it.
 */
#include "NetworkServerAuthMessage.h"

#include <cstring>

#include "NetworkServerPayload.h"

bool NetworkServerAuthMessage::parse() {
    if (!HasLength(kSize, true)) {
        return Accept(false);
    }
    time = NetworkServerPayload::GetU64(payload_.data());
    challenge.assign(payload_.begin() + 8, payload_.end());
    return Accept(true);
}

bool NetworkServerAuthMessage::make() {
    if (challenge.size() != kChallengeSize) {
        return false;
    }
    uint8_t* p = Grow(kSize);
    NetworkServerPayload::PutU64(p, time);
    std::memcpy(p + 8, challenge.data(), kChallengeSize);
    return true;
}
