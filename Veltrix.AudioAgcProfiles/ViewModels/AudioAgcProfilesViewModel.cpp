/*
 * Serves the profile times straight from the shared records and turns controller events into
 * property announcements. SetModuleController governs the subscriptions: it drops the old ones,
 * keeps the new host and looks the controllers up again. A write changes the record and hands it
 * back to the profiles controller, whose event returns through ControllerOnProfileChanged and
 * raises all three names of that profile. Before the first host is set, times read as zero and
 * writes are ignored.
 */
#include "Veltrix.AudioAgcProfiles/ViewModels/AudioAgcProfilesViewModel.h"

#include <charconv>

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Models/AudioAgcProfilesControllerSingleton.h"

namespace {

// Names announced for a profile, in the order the pane has always raised them.
const char* const ProfileNames[3][3] = {
    {"SlowAttack", "SlowRelease", "SlowHold"},
    {"MediumAttack", "MediumRelease", "MediumHold"},
    {"FastAttack", "FastRelease", "FastHold"},
};

}  // namespace

AudioAgcProfilesViewModel::AudioAgcProfilesViewModel(IAudioAgcProfilesController* profiles, QObject* parent)
    : ObservableObject(parent), givenProfiles_(profiles) {}

AudioAgcProfilesViewModel::~AudioAgcProfilesViewModel() {
    Unsubscribe();
}

// A zero token marks a subscription that does not exist, so a call before any hookup, or a second
// call in a row, does nothing.
void AudioAgcProfilesViewModel::Unsubscribe() {
    if (profiles_ && profileToken_ != 0) {
        profiles_->OnProfileChanged().Unsubscribe(profileToken_);
    }
    profileToken_ = 0;
    // The controller may have gone before this pane; the host still lists it while it lives.
    if (controller_ && controllerToken_ != 0 && moduleController_ &&
        (*moduleController_)[PrimarySourceName] == controller_) {
        controller_->PropertyChanged().Unsubscribe(controllerToken_);
    }
    // Cleared even when the controller is no longer listed, so the old token cannot be used on a
    // controller found later.
    controllerToken_ = 0;
}

bool AudioAgcProfilesViewModel::Started() const {
    return controller_ && controller_->Started();
}

float AudioAgcProfilesViewModel::Value(int type, Field field) const {
    if (!profiles_) {
        return 0.0f;
    }
    // The record is fetched anew on each call; a type without a record reads as zero.
    const auto profile = profiles_->Item(static_cast<AudioAgcProfileType>(type));
    if (!profile) {
        return 0.0f;
    }
    switch (field) {
        case Field::Attack:
            return profile->Attack();
        case Field::Hold:
            return profile->Hold();
        case Field::Release:
            return profile->Release();
    }
    return 0.0f;
}

void AudioAgcProfilesViewModel::SetValue(int type, Field field, float value) {
    if (!profiles_) {
        return;
    }
    const auto profileType = static_cast<AudioAgcProfileType>(type);
    const auto profile = profiles_->Item(profileType);
    if (!profile) {
        return;
    }
    // NaN compares unequal, so it is stored like any other value.
    if (Value(type, field) == value) {
        return;
    }
    switch (field) {
        case Field::Attack:
            profile->SetAttack(value);
            break;
        case Field::Hold:
            profile->SetHold(value);
            break;
        case Field::Release:
            profile->SetRelease(value);
            break;
    }
    // Writing the same record back is what announces it: the receivers on this profile apply it
    // at once, then this pane refreshes the profile's three rows.
    profiles_->SetItem(profileType, profile);
}

QString AudioAgcProfilesViewModel::ValueText(float value, const QLocale& locale) {
    // The shortest text of a float is far shorter than 64 characters, so the conversion cannot run
    // out of room.
    char buffer[64];
    // Without a format or precision, to_chars picks the fewest digits that read back the same,
    // with a dot whatever the locale. 10.1 gives "10.1", which the next steps turn into "10,1" for
    // German; no group separators are added, so 4000 stays "4000".
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    // Only a leading minus takes the locale's sign; the one in an exponent, as in "1e-05", stays
    // as it is.
    if (text.startsWith(QLatin1Char('-'))) {
        text.replace(0, 1, locale.negativeSign());
    }
    return text;
}

void AudioAgcProfilesViewModel::ControllerOnProfileChanged(int type) {
    // The type indexes ProfileNames, so a number outside 0 to 2 has to be turned away first.
    if (type < 0 || type > 2) {
        return;
    }
    for (const char* name : ProfileNames[type]) {
        RaisePropertyChanged(name);
    }
}

void AudioAgcProfilesViewModel::RadioDeviceController_PropertyChanged(const std::string& name) {
    if (name == "Started") {
        RaisePropertyChanged("Started");
    }
}

void AudioAgcProfilesViewModel::SetModuleController(IModuleController* value) {
    if (value == moduleController_) {
        return;
    }
    // Has to run before the host is replaced, because it asks the old host whether the old
    // controller is still listed.
    Unsubscribe();
    moduleController_ = value;
    UpdateControllers();
}

void AudioAgcProfilesViewModel::UpdateControllers() {
    if (!moduleController_) {
        return;
    }
    profiles_ = givenProfiles_ ? givenProfiles_ : &AudioAgcProfilesControllerSingleton::Instance();
    profileToken_ = profiles_->OnProfileChanged().Subscribe(
        [this](AudioAgcProfileType type) { ControllerOnProfileChanged(static_cast<int>(type)); });
    // Looked up once per hookup. If the host lists nothing under this name, the profiles still
    // work and Started reads false.
    controller_ = (*moduleController_)[PrimarySourceName];
    if (controller_) {
        controllerToken_ = controller_->PropertyChanged().Subscribe(
            [this](IRadioDeviceController*, const std::string& name) {
                RadioDeviceController_PropertyChanged(name);
            });
    }
}
