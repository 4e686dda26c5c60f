/*
 * Packs the prescale settings into 20 bytes. The 64-bit offset starts at byte 4, right after the
 * id, so it is assembled from bytes and needs no alignment.
 */
#include "NetworkServerSetReceiverDisplayPrescaleCommand.h"

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerSetReceiverDisplayPrescaleCommand::parse() {
    if (!HasLength(20)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    receiverId = GetU32(p);
    offset = GetI64(p + 4);
    value = GetQ24_8(p + 12);
    enabled = GetBool(p + 16, BoolRule::Any);
    return Accept(true);
}

bool NetworkServerSetReceiverDisplayPrescaleCommand::make() {
    uint8_t* p = Grow(20);
    PutU32(p, receiverId);
    PutI64(p + 4, offset);
    // Rounded to steps of 1/256: 1.5 travels as 384.
    PutQ24_8(p + 12, value);
    PutBool(p + 16, enabled);
    return true;
}
