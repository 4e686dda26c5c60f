/*
 * Maps the 12-byte gain payload to its three fields and back; parse and make must agree on each
 * offset and encoding, with the Q24.8 gain at 4.
 */
#include "NetworkServerGainMessage.h"

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerGainMessage::parse() {
    if (!HasLength(12)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    reserved = GetU32(p);
    gain = GetQ24_8(p + 4);
    companion = GetWhole(p + 8);
    return Accept(true);
}

bool NetworkServerGainMessage::make() {
    uint8_t* p = Grow(12);
    PutU32(p, reserved);
    PutQ24_8(p + 4, gain);
    PutWhole(p + 8, companion);
    return true;
}
