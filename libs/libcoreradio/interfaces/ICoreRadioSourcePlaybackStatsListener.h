#pragma once

#include <cstdint>

// Receives playback statistics of a recording. Registered on a source's list of this kind.
class ICoreRadioSourcePlaybackStatsListener {
public:
    virtual ~ICoreRadioSourcePlaybackStatsListener() = default;
    virtual void OnPlaybackStatsReady(uint64_t value1, uint64_t value2, bool flag) = 0;
};
