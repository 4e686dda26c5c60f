#pragma once

#include <cstdint>

// Told by the server's receiver manager whenever a receiver's input chain was configured, with
// the receiver's new output sample rate. Called with the manager's receiver table lock held: an
// implementation must not call back into the manager's receiver operations.
class ICoreRadioServerReceiverManagerReconfigureListener {
public:
    virtual void OnReceiverReconfigured(uint64_t receiverId, double outputSampleRate) = 0;
    virtual ~ICoreRadioServerReceiverManagerReconfigureListener() = default;
};
