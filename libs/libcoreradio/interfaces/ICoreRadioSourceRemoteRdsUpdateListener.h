#pragma once

#include <cstdint>
#include "rds/CoreRadioRdsGroupDecoderUpdate.h"

// Receives a remote receiver's RDS updates. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteRdsUpdateListener {
public:
    virtual ~ICoreRadioSourceRemoteRdsUpdateListener() = default;
    virtual void OnRemoteRdsUpdateReady(uint64_t receiverId,
                                        const CoreRadioRdsGroupDecoderUpdate& update) = 0;
};
