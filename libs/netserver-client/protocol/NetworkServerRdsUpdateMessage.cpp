/*
 * Translates one RDS update between its fields and a payload whose layout depends on the type word
 * at offset 4. After the common 8-byte head, parse and make each switch on that type, and the two
 * switches must agree on offsets and lengths. Parse accepts bytes beyond the layout, while make
 * writes the exact size.
 */
#include "NetworkServerRdsUpdateMessage.h"

#include <algorithm>
#include <cstring>

#include "NetworkServerPayload.h"

using namespace NetworkServerPayload;

bool NetworkServerRdsUpdateMessage::parse() {
    if (!HasLength(8)) {
        return Accept(false);
    }
    const uint8_t* p = payload_.data();
    const size_t size = payload_.size();
    receiverId = GetU32(p);
    updateType = GetU32(p + 4);
    // Resets the type-dependent fields first, so a reused object keeps no value from an earlier
    // parse, even when a later check rejects the payload.
    piCode = 0;
    programService.clear();
    radioText.clear();
    isAText = false;
    programType.clear();
    switch (updateType) {
        case Reset:
            return Accept(true);
        case PiCode:
            if (size < 12) {
                return Accept(false);
            }
            piCode = GetU32(p + 8);
            return Accept(true);
        case ProgramService:
            // 8 + 8 + 1 = 17 bytes: room for the terminator is required, though its value is not
            // looked at.
            if (size < 8 + kProgramServiceLength + 1) {
                return Accept(false);
            }
            programService = GetText(p + 8, kProgramServiceLength);
            return Accept(true);
        case RadioText:
            if (size < 12 + kRadioTextLength + 1) {
                return Accept(false);
            }
            isAText = GetBool(p + 8, BoolRule::Any);
            radioText = GetText(p + 12, kRadioTextLength);
            return Accept(true);
        case ProgramType: {
            if (size < 12) {
                return Accept(false);
            }
            // The length word counts the terminator: "Rock" arrives as 5. The limit is therefore
            // 65, and 0 gives an empty text.
            const uint32_t lengthWord = GetU32(p + 8);
            if (lengthWord > kProgramTypeMaxLength + 1) {
                return Accept(false);
            }
            // The length word and the payload's end both bound the text.
            const size_t available = std::min<size_t>(size - 12, kProgramTypeMaxLength);
            // For a full 64 characters the word says 65, and the cap of 64 leaves the terminator
            // out.
            programType = GetText(p + 12, std::min<size_t>(lengthWord, available));
            return Accept(true);
        }
        default:
            return Accept(false);
    }
}

// The text size checks come before Grow, so a refused text leaves the payload untouched.
bool NetworkServerRdsUpdateMessage::make() {
    switch (updateType) {
        case Reset: {
            uint8_t* p = Grow(8);
            PutU32(p, receiverId);
            PutU32(p + 4, updateType);
            return true;
        }
        case PiCode: {
            uint8_t* p = Grow(12);
            PutU32(p, receiverId);
            PutU32(p + 4, updateType);
            PutU32(p + 8, piCode);
            return true;
        }
        case ProgramService: {
            // Parse cuts a text at its first NUL, so a shorter name that was received is refused
            // here when sent on.
            if (programService.size() != kProgramServiceLength) {
                return false;
            }
            uint8_t* p = Grow(8 + kProgramServiceLength + 1);
            PutU32(p, receiverId);
            PutU32(p + 4, updateType);
            PutText(p + 8, kProgramServiceLength + 1, programService);
            return true;
        }
        case RadioText: {
            if (radioText.size() != kRadioTextLength) {
                return false;
            }
            uint8_t* p = Grow(12 + kRadioTextLength + 1);
            PutU32(p, receiverId);
            PutU32(p + 4, updateType);
            PutBool(p + 8, isAText);
            PutText(p + 12, kRadioTextLength + 1, radioText);
            return true;
        }
        case ProgramType: {
            if (programType.size() > kProgramTypeMaxLength) {
                return false;
            }
            // The extra byte is the terminator: "Rock" makes 12 + 5 = 17 bytes, with a length word
            // of 5.
            uint8_t* p = Grow(12 + programType.size() + 1);
            PutU32(p, receiverId);
            PutU32(p + 4, updateType);
            PutU32(p + 8, static_cast<uint32_t>(programType.size() + 1));
            PutText(p + 12, programType.size() + 1, programType);
            return true;
        }
        default:
            return false;
    }
}
