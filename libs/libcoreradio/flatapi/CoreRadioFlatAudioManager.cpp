// Flat entries of the audio manager. Unknown input ids give false (or nothing); they are not
// argument errors.

#include "audio/CoreRadioAudioManager.h"
#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneEntries.h"

using namespace kestrune::flat;

namespace {

// Shared null check of the entries that work on a manager. It reports by throwing
// ArgumentNullReport, so it may be called only inside a KESTRUNE_CALL body, where Call() turns the
// throw into a host report and a zero result.
CoreRadioAudioManager& Manager(CoreRadioAudioManager* manager) {
    return Self(manager, "CoreRadioAudioManager * is null");
}

}  // namespace

// Ownership passes to the host, which ends it with delete_CoreRadioAudioManager. If the
// construction throws, the failure is reported and the host gets null.
KESTRUNE_ENTRY CoreRadioAudioManager* new_CoreRadioAudioManager() {
    return KESTRUNE_CALL({ return new CoreRadioAudioManager(); });
}

KESTRUNE_ENTRY void delete_CoreRadioAudioManager(CoreRadioAudioManager* manager) {
    // Deleting null does nothing, so a null manager is accepted here without a report.
    KESTRUNE_CALL({ delete manager; });
}

KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_CreateInput(CoreRadioAudioManager* manager,
                                                              audioinput_t* id, unsigned int blocking) {
    // The manager is checked before the id, so with both null the report names the manager. The id
    // goes on by reference, which lets the manager write to the host's own variable.
    return KESTRUNE_CALL({
        auto& audio = Manager(manager);
        auto& input = Ref(id, "audioinput_t & is null");
        return Flag(audio.CreateInput(input, blocking != 0));
    });
}

KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_RemoveInput(CoreRadioAudioManager* manager,
                                                              audioinput_t id) {
    return KESTRUNE_CALL({ return Flag(Manager(manager).RemoveInput(id)); });
}

KESTRUNE_ENTRY void CoreRadioAudioManager_WriteAudio(CoreRadioAudioManager* manager, audioinput_t id,
                                                     float* samples, unsigned int count) {
    KESTRUNE_CALL({
        auto& audio = Manager(manager);
        if (count == 0) {
            // Zero samples end here, after the manager check but before the samples check: a null
            // buffer with count 0 is accepted, while a null buffer with count 1 is reported.
            return;
        }
        audio.WriteAudio(id, &Ref(samples, "float * is null"), count);
    });
}

KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputVolume(CoreRadioAudioManager* manager,
                                                                 audioinput_t id, unsigned int volume) {
    return KESTRUNE_CALL({ return Flag(Manager(manager).SetInputVolume(id, volume)); });
}

KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputMute(CoreRadioAudioManager* manager,
                                                               audioinput_t id, unsigned int mute) {
    // Any nonzero value mutes: 1 and 2 both arrive as true.
    return KESTRUNE_CALL({ return Flag(Manager(manager).SetInputMute(id, mute != 0)); });
}

KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputAudioRouting(CoreRadioAudioManager* manager,
                                                                       audioinput_t id, int mode) {
    // The mode passes through uint32_t before the enum, so -1 becomes 4294967295 on the way; its
    // range is not checked here.
    return KESTRUNE_CALL({
        const auto routing =
            static_cast<CoreRadioAudioRoutingProcessor::RoutingMode>(static_cast<uint32_t>(mode));
        return Flag(Manager(manager).SetInputAudioRouting(id, routing));
    });
}

KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputOutputDevice(CoreRadioAudioManager* manager,
                                                                       audioinput_t id, int deviceIndex) {
    return KESTRUNE_CALL({ return Flag(Manager(manager).SetInputOutputDevice(id, deviceIndex)); });
}

KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_SetInputOutputGainEnabled(CoreRadioAudioManager* manager,
                                                                            audioinput_t id,
                                                                            unsigned int enabled) {
    return KESTRUNE_CALL({ return Flag(Manager(manager).SetInputOutputGainEnabled(id, enabled != 0)); });
}

KESTRUNE_ENTRY void CoreRadioAudioManager_SetMasterOutputGain(CoreRadioAudioManager* manager,
                                                              unsigned int gain) {
    KESTRUNE_CALL({ Manager(manager).SetMasterOutputGain(gain); });
}

KESTRUNE_ENTRY void CoreRadioAudioManager_SetMasterMute(CoreRadioAudioManager* manager, unsigned int mute) {
    KESTRUNE_CALL({ Manager(manager).SetMasterMute(mute != 0); });
}

KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_GetMasterMute(CoreRadioAudioManager* manager) {
    // A null manager gives 0 too, the same value as not muted; the argument-null report is what
    // tells them apart.
    return KESTRUNE_CALL({ return Flag(Manager(manager).GetMasterMute()); });
}

KESTRUNE_ENTRY unsigned int CoreRadioAudioManager_GetBufferMs(CoreRadioAudioManager* manager) {
    return KESTRUNE_CALL({ return Manager(manager).GetBufferMs(); });
}

KESTRUNE_ENTRY StringList* CoreRadioAudioManager_GetDeviceList(CoreRadioAudioManager* manager) {
    // The names are copied into a new list that is handed to the host as a raw pointer; nothing
    // here keeps or frees it. A failure gives null, which differs from an empty list.
    return KESTRUNE_CALL({
        const auto names = Manager(manager).GetDeviceList();
        return new StringList(names.begin(), names.end());
    });
}
