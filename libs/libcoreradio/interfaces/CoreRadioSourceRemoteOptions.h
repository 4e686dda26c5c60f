#pragma once

#include <cstdint>

// What a remote server allows this session, as announced when it greets. A source that is not a
// remote server answers the all-zero record: no remote mode allowed.
struct CoreRadioSourceRemoteOptions {
    bool allowWfm = false;
    bool allowWfmStereo = false;
    bool allowRds = false;
    bool allowFullIq = false;
    bool allowChannelIq = false;
    bool allowAudio = false;
    uint32_t sessionLimit = 0;      // minutes; 0 when the server has none
    uint32_t idleSessionLimit = 0;  // minutes; 0 when the server has none
    bool allowVirtualReceivers = false;
    uint32_t reserved = 0;
    bool loginRequired = false;
};
