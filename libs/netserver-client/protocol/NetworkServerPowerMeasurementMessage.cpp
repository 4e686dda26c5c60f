/*
 * Moves a receiver id and three readings between fields and a 16-byte payload.
 */
#include "NetworkServerPowerMeasurementMessage.h"

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerPowerMeasurementMessage::parse() {
    if (!HasLength(16)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    receiverId = GetU32(p);
    for (size_t i = 0; i < values.size(); ++i) {
        // The id takes bytes 0 to 3, so the values sit at offsets 4, 8 and 12.
        values[i] = GetQ24_8(p + 4 + 4 * i);
    }
    return Accept(true);
}

bool NetworkServerPowerMeasurementMessage::make() {
    uint8_t* p = Grow(16);
    PutU32(p, receiverId);
    for (size_t i = 0; i < values.size(); ++i) {
        // Rounded to the nearest 1/256: -73.5 travels as -18816.
        PutQ24_8(p + 4 + 4 * i, values[i]);
    }
    return true;
}
