#pragma once

#include "Veltrix/Models/IAudioAgcProfilesController.h"
#include "Veltrix/Models/IGlobalSettingsProvider.h"

// Reads and writes the profiles held by the global settings; it holds none of its own.
class AudioAgcProfilesController : public IAudioAgcProfilesController {
public:
    explicit AudioAgcProfilesController(IGlobalSettingsProvider& provider) : provider_(provider) {}

    std::shared_ptr<AudioAgcProfileModel> Item(AudioAgcProfileType index) const override;
    // Stores through the provider's setter of the slot (which announces there), then raises
    // OnProfileChanged with the index exactly as given.
    void SetItem(AudioAgcProfileType index, std::shared_ptr<AudioAgcProfileModel> value) override;
    AudioAgcProfileChangedDelegate& OnProfileChanged() override { return onProfileChanged_; }

private:
    IGlobalSettingsProvider& provider_;
    AudioAgcProfileChangedDelegate onProfileChanged_;
};
