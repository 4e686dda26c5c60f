/*
 * Packs a receiver's zoom level and signed offset into 16 bytes, without a range check on either.
 * The offset goes low word first: -1000 is sent as FFFFFC18, then FFFFFFFF.
 */
#include "NetworkServerSetReceiverDisplayZoomCommand.h"

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerSetReceiverDisplayZoomCommand::parse() {
    if (!HasLength(16)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    receiverId = GetU32(p);
    zoomLevel = GetU32(p + 4);
    offset = GetI64(p + 8);
    return Accept(true);
}

bool NetworkServerSetReceiverDisplayZoomCommand::make() {
    uint8_t* p = Grow(16);
    PutU32(p, receiverId);
    PutU32(p + 4, zoomLevel);
    PutI64(p + 8, offset);
    return true;
}
