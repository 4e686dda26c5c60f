/*
 * Gives a message its payload bytes, either copied from received data or grown with zero bytes for
 * encoding.
 */
#include "INetworkServerCommand.h"

INetworkServerCommand::INetworkServerCommand(const uint8_t* data, uint32_t length) {
    if (data != nullptr && length > 0) {
        payload_.assign(data, data + length);
    }
}

uint8_t* INetworkServerCommand::Grow(size_t size) {
    if (payload_.size() < size) {
        payload_.resize(size);
    }
    return payload_.data();
}
