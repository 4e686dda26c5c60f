#pragma once

#include <cstdint>

// Receives a remote receiver's WFM stereo state. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteWfmStereoListener {
public:
    virtual ~ICoreRadioSourceRemoteWfmStereoListener() = default;
    virtual void OnRemoteWfmStereoChanged(uint64_t receiverId, bool stereo) = 0;
};
