/*
 * Routes each profile read or write to the global settings provider's slot for its type, so the
 * two switches must agree on which slot a type means.
 */
#include "Veltrix/Models/AudioAgcProfilesController.h"

std::shared_ptr<AudioAgcProfileModel> AudioAgcProfilesController::Item(AudioAgcProfileType index) const {
    switch (index) {
        case AudioAgcProfileType::Medium:
            return provider_.AudioAgcMediumProfile();
        case AudioAgcProfileType::Fast:
            return provider_.AudioAgcFastProfile();
        default:
            return provider_.AudioAgcSlowProfile();
    }
}

void AudioAgcProfilesController::SetItem(AudioAgcProfileType index,
                                         std::shared_ptr<AudioAgcProfileModel> value) {
    switch (index) {
        case AudioAgcProfileType::Medium:
            provider_.SetAudioAgcMediumProfile(std::move(value));
            break;
        case AudioAgcProfileType::Fast:
            provider_.SetAudioAgcFastProfile(std::move(value));
            break;
        // An index other than Medium or Fast, even one outside the enumeration, writes the slow
        // slot, the same one Item reads for it.
        default:
            provider_.SetAudioAgcSlowProfile(std::move(value));
            break;
    }
    onProfileChanged_.Raise(index);
}
