/*
 * Translates the device state to and from a fixed 60-byte payload: a 64-bit frequency, then 13
 * words. Parse and make must keep the same offsets, since nothing on the wire names a field.
 */
#include "NetworkServerUpdateMessage.h"

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerUpdateMessage::parse() {
    if (!HasLength(kSize)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    centerFrequency = GetU64(p);
    sampleRate = GetWhole(p + 8);
    // Only the low byte decides: a word of 0x100 reads as false.
    agcEnabled = GetBool(p + 12, BoolRule::LowByte);
    // Masked to 0-255 in both directions, as are the next two: 0x1FF becomes 0xFF.
    gainReduction = GetByteValue(p + 16);
    lnaState = GetByteValue(p + 20);
    antenna = GetByteValue(p + 24);
    stateFlags = GetU32(p + 28);
    displayFftRate = GetU32(p + 32);
    displayFftSize = GetU32(p + 36);
    setPoint = GetI32(p + 40);
    ifAgcAttack = GetU32(p + 44);
    ifAgcDecay = GetU32(p + 48);
    ifAgcDecayDelay = GetU32(p + 52);
    ifAgcDecayThreshold = GetU32(p + 56);
    return Accept(true);
}

bool NetworkServerUpdateMessage::make() {
    uint8_t* p = Grow(kSize);
    PutU64(p, centerFrequency);
    // Drops the fraction and holds the range of an unsigned word: 2400000.7 goes as 2400000, a
    // negative rate as 0.
    PutWhole(p + 8, sampleRate);
    PutBool(p + 12, agcEnabled);
    PutByteValue(p + 16, gainReduction);
    PutByteValue(p + 20, lnaState);
    PutByteValue(p + 24, antenna);
    PutU32(p + 28, stateFlags);
    PutU32(p + 32, displayFftRate);
    PutU32(p + 36, displayFftSize);
    PutI32(p + 40, setPoint);
    PutU32(p + 44, ifAgcAttack);
    PutU32(p + 48, ifAgcDecay);
    PutU32(p + 52, ifAgcDecayDelay);
    PutU32(p + 56, ifAgcDecayThreshold);
    return true;
}
