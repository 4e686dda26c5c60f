/*
 * Converts a receiver's noise-floor report to and from a 16-byte payload: two plain words, then
 * the value as an integer part and thousandths, so -93.25 travels as -93 and -250.
 */
#include "NetworkServerNoiseFloorUpdateMessage.h"

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerNoiseFloorUpdateMessage::parse() {
    if (!HasLength(16)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    receiverId = GetU32(p);
    companion = GetU32(p + 4);
    noiseFloor = GetThousandths(p + 8);
    return Accept(true);
}

bool NetworkServerNoiseFloorUpdateMessage::make() {
    uint8_t* p = Grow(16);
    PutU32(p, receiverId);
    PutU32(p + 4, companion);
    PutThousandths(p + 8, noiseFloor);
    return true;
}
