/*
 * Lays out the login as two fixed-width text fields, the user name at offset 0 and the hash at
 * offset 16, 80 bytes in all.
 */
#include "NetworkServerLoginCommand.h"

#include "NetworkServerPayload.h"

bool NetworkServerLoginCommand::parse() {
    if (!HasLength(kSize)) {
        return Accept(false);
    }
    userName = NetworkServerPayload::GetText(payload_.data(), kUserNameSize);
    hash = NetworkServerPayload::GetText(payload_.data() + kUserNameSize, kHashSize);
    return Accept(true);
}

bool NetworkServerLoginCommand::make() {
    uint8_t* p = Grow(kSize);
    NetworkServerPayload::PutText(p, kUserNameSize, userName);
    NetworkServerPayload::PutText(p + kUserNameSize, kHashSize, hash);
    return true;
}
