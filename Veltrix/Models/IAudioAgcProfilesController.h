#pragma once

#include <memory>

#include "Veltrix.Shared/AudioAgcProfileModel.h"
#include "Veltrix.Shared/Event.h"
#include "Veltrix.Shared/ModelEnumerations.h"

// The three audio AGC profiles by type, and word of a replaced one.
class IAudioAgcProfilesController {
public:
    using AudioAgcProfileChangedDelegate = Event<AudioAgcProfileType>;

    virtual ~IAudioAgcProfilesController() = default;
    // Medium and Fast pick their profiles; any other value picks Slow.
    virtual std::shared_ptr<AudioAgcProfileModel> Item(AudioAgcProfileType index) const = 0;
    virtual void SetItem(AudioAgcProfileType index, std::shared_ptr<AudioAgcProfileModel> value) = 0;
    virtual AudioAgcProfileChangedDelegate& OnProfileChanged() = 0;
};
