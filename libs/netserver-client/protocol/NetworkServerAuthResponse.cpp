/*
 * Converts the response between its fields and a payload of 8 time bytes followed by the
 * signature, which takes whatever is left and may be empty.
 */
#include "NetworkServerAuthResponse.h"

#include <cstring>

#include "NetworkServerPayload.h"

bool NetworkServerAuthResponse::parse() {
    if (!HasLength(8)) {
        return Accept(false);
    }
    time = NetworkServerPayload::GetU64(payload_.data());
    signature.assign(payload_.begin() + 8, payload_.end());
    return Accept(true);
}

bool NetworkServerAuthResponse::make() {
    uint8_t* p = Grow(8 + signature.size());
    NetworkServerPayload::PutU64(p, time);
    if (!signature.empty()) {
        std::memcpy(p + 8, signature.data(), signature.size());
    }
    return true;
}
