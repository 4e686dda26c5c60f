/*
 * Maps four consecutive 32-bit words, 16 bytes in all, to the record's fields and back; the last
 * word is signed, so both directions use the signed accessors for it.
 */
#include "NetworkServerInformationMessage.h"

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerInformationMessage::parse() {
    if (!HasLength(16)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    connectedClients = GetU32(p);
    queuePosition = GetU32(p + 4);
    secondField = GetU32(p + 8);
    thirdField = GetI32(p + 12);
    return Accept(true);
}

bool NetworkServerInformationMessage::make() {
    uint8_t* p = Grow(16);
    PutU32(p, connectedClients);
    PutU32(p + 4, queuePosition);
    PutU32(p + 8, secondField);
    PutI32(p + 12, thirdField);
    return true;
}
