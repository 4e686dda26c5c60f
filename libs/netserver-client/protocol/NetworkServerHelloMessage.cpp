/*
 * Converts the fixed 172-byte session opening between wire layout and fields. The offsets are
 * written out by hand in both parse and make, so a change to one needs the same change in the
 * other. Both of parse's checks come before the first assignment, so a rejected payload leaves the
 * fields as they were.
 */
#include "NetworkServerHelloMessage.h"

#include <cstring>

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerHelloMessage::parse() {
    if (!HasLength(kSize)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0) {
        return Accept(false);
    }
    reserved4 = GetU32(p + 4);
    centerFrequency = GetU64(p + 8);
    sampleRate = GetWhole(p + 16);
    agcEnabled = GetBool(p + 20, BoolRule::LowByte);
    gainReduction = GetByteValue(p + 24);
    lnaState = GetByteValue(p + 28);
    antenna = GetByteValue(p + 32);
    stateFlags = GetU32(p + 36);
    capabilities = GetU32(p + 40);
    displayFftRate = GetU32(p + 44);
    displayFftSize = GetU32(p + 48);
    setPoint = GetI32(p + 52);
    ifAgcAttack = GetU32(p + 56);
    ifAgcDecay = GetU32(p + 60);
    ifAgcDecayDelay = GetU32(p + 64);
    ifAgcDecayThreshold = GetU32(p + 68);
    // Makes the vector exactly four words whatever it held before, so the indexed writes below
    // stay in range.
    sessionKey.resize(4);
    for (size_t i = 0; i < 4; ++i) {
        sessionKey[i] = GetU32(p + 72 + 4 * i);
    }
    sessionMask = GetU32(p + 88);
    permissions = GetU32(p + 92);
    sessionLimitMinutes = GetU32(p + 96);
    idleLimitMinutes = GetU32(p + 100);
    reserved104 = GetU32(p + 104);
    // The nonce fills the rest of the payload: 108 + 64 = 172, which is kSize.
    nonce = GetText(p + 108, kNonceSize);
    return Accept(true);
}

bool NetworkServerHelloMessage::make() {
    uint8_t* p = Grow(kSize);
    std::memcpy(p, kMagic, sizeof kMagic);
    PutU32(p + 4, reserved4);
    PutU64(p + 8, centerFrequency);
    PutWhole(p + 16, sampleRate);
    PutBool(p + 20, agcEnabled);
    PutByteValue(p + 24, gainReduction);
    PutByteValue(p + 28, lnaState);
    PutByteValue(p + 32, antenna);
    PutU32(p + 36, stateFlags);
    PutU32(p + 40, capabilities);
    PutU32(p + 44, displayFftRate);
    PutU32(p + 48, displayFftSize);
    PutI32(p + 52, setPoint);
    PutU32(p + 56, ifAgcAttack);
    PutU32(p + 60, ifAgcDecay);
    PutU32(p + 64, ifAgcDecayDelay);
    PutU32(p + 68, ifAgcDecayThreshold);
    for (size_t i = 0; i < 4; ++i) {
        // A session key shorter than four words is filled up with zeros and a longer one is cut,
        // so the mask stays at offset 88.
        PutU32(p + 72 + 4 * i, i < sessionKey.size() ? sessionKey[i] : 0u);
    }
    PutU32(p + 88, sessionMask);
    PutU32(p + 92, permissions);
    PutU32(p + 96, sessionLimitMinutes);
    PutU32(p + 100, idleLimitMinutes);
    PutU32(p + 104, reserved104);
    PutText(p + 108, kNonceSize, nonce);
    return true;
}
