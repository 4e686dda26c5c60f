/*
 * Maps the audio properties to 13 consecutive words, 52 bytes, at the same offsets in both
 * directions. Neither method checks the selector or lets it decide what is transferred, so acting
 * on it is left to the caller.
 */
#include "NetworkServerSetReceiverAudioPropertyCommand.h"

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerSetReceiverAudioPropertyCommand::parse() {
    if (!HasLength(kSize)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    receiverId = GetU32(p);
    selector = GetU32(p + 4);
    // A nonzero word reads as true, here and for the other flags; make sends just 1 or 0.
    filterEnabled = GetBool(p + 8, BoolRule::Any);
    limitersEnabled = GetBool(p + 12, BoolRule::Any);
    amLowCut = GetU32(p + 16);
    ssbLowCut = GetU32(p + 20);
    wfmStereoEnabled = GetBool(p + 24, BoolRule::Any);
    wfmDeemphasisIndex = GetU32(p + 28);
    wfmLowCut = GetU32(p + 32);
    wfmHighCut = GetU32(p + 36);
    rdsDecoderEnabled = GetBool(p + 40, BoolRule::Any);
    cwShiftOffset = GetI32(p + 44);
    nfmLowCut = GetU32(p + 48);
    return Accept(true);
}

bool NetworkServerSetReceiverAudioPropertyCommand::make() {
    uint8_t* p = Grow(kSize);
    PutU32(p, receiverId);
    PutU32(p + 4, selector);
    PutBool(p + 8, filterEnabled);
    PutBool(p + 12, limitersEnabled);
    PutU32(p + 16, amLowCut);
    PutU32(p + 20, ssbLowCut);
    PutBool(p + 24, wfmStereoEnabled);
    PutU32(p + 28, wfmDeemphasisIndex);
    PutU32(p + 32, wfmLowCut);
    PutU32(p + 36, wfmHighCut);
    PutBool(p + 40, rdsDecoderEnabled);
    // Signed, in two's complement on the wire: -600 goes as 0xFFFFFDA8.
    PutI32(p + 44, cwShiftOffset);
    PutU32(p + 48, nfmLowCut);
    return true;
}
