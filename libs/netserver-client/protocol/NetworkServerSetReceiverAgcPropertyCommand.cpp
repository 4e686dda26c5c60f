/*
 * Carries the whole AGC and squelch property set in a fixed block of ten words. The selector is
 * passed through unchecked, and the fields are transferred whatever it names.
 */
#include "NetworkServerSetReceiverAgcPropertyCommand.h"

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerSetReceiverAgcPropertyCommand::parse() {
    if (!HasLength(kSize)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    receiverId = GetU32(p);
    selector = GetU32(p + 4);
    agcEnabled = GetBool(p + 8, BoolRule::Any);
    agcThreshold = GetU32(p + 12);
    // Skips the word at offset 16, which make fills with 0.
    holdTime = GetWhole(p + 20);
    attackTime = GetQ24_8(p + 24);
    releaseTime = GetWhole(p + 28);
    squelchEnabled = GetBool(p + 32, BoolRule::Any);
    squelchThreshold = GetI32(p + 36);
    return Accept(true);
}

bool NetworkServerSetReceiverAgcPropertyCommand::make() {
    uint8_t* p = Grow(kSize);
    PutU32(p, receiverId);
    PutU32(p + 4, selector);
    PutBool(p + 8, agcEnabled);
    PutU32(p + 12, agcThreshold);
    PutU32(p + 16, 0);
    PutWhole(p + 20, holdTime);
    // Keeps fractions in steps of 1/256, unlike the two times beside it: 0.5 travels as 128.
    PutQ24_8(p + 24, attackTime);
    PutWhole(p + 28, releaseTime);
    PutBool(p + 32, squelchEnabled);
    PutI32(p + 36, squelchThreshold);
    return true;
}
