#pragma once

#include <cstdint>
#include "interfaces/CoreRadioSourceNetworkStatistics.h"

// Receives the network link statistics. Registered on a source's list of this kind.
class ICoreRadioSourceNetworkStatisticsListener {
public:
    virtual ~ICoreRadioSourceNetworkStatisticsListener() = default;
    virtual void OnNetworkStatisticsReady(const CoreRadioSourceNetworkStatistics& statistics) = 0;
};
