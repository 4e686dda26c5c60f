#pragma once

#include <cstdint>

// A receiver was disconnected (no engine component calls it).
class ICoreRadioReceiverDisconnectedCallback {
public:
    virtual ~ICoreRadioReceiverDisconnectedCallback() = default;
    virtual void Execute(uint64_t receiverId) = 0;
};
