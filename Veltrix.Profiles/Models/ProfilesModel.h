#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Veltrix.Shared/ModelEnumerations.h"
#include "Veltrix.Shared/SettingsJson.h"

// The kind of device-list entry a profile was made with; 0 in a new record (no type).
enum class DeviceType : int32_t {
    IqDevice = 1,
    NetworkIqDevice = 2,
    NetworkAudioDevice = 3,
    NetworkChannelIqDevice = 4,
};

// The member name ("IqDevice"), or nothing for a number that names no member.
std::optional<std::string_view> DeviceTypeName(DeviceType type);

// One named snapshot of a source's set-up. The order of the table is the order of the keys in
// profiles.json, which readers of the file (and the golden tests) rely on.
// clang-format off
#define PROFILES_MODEL_PROPERTIES(X) \
    X(settings_json::Text, Name, std::string()) \
    X(settings_json::Text, DisplayName, std::string()) \
    X(settings_json::Text, Id, std::string()) \
    X(::DeviceType, Type, ::DeviceType{}) \
    X(settings_json::Text, Source, std::string("Primary SP")) \
    X(uint64_t, LOFrequency, 0) \
    X(uint64_t, VFOFrequency, 0) \
    X(double, SampleRate, 0.0) \
    X(bool, SupportsZeroIFMode, false) \
    X(bool, MultipleAntennaSupport, false) \
    X(uint32_t, Antenna, 0) \
    X(settings_json::Text, AntennaName, std::string()) \
    X(bool, IFAGC, false) \
    X(int32_t, IfAgcSetPoint, 0) \
    X(uint32_t, IfAgcAttack, 0) \
    X(uint32_t, IfAgcDecay, 0) \
    X(uint32_t, IfAgcDecayDelay, 0) \
    X(uint32_t, IfAgcDecayThreshold, 0) \
    X(uint32_t, IfGr, 0) \
    X(uint32_t, LnaState, 0) \
    X(bool, BiasT, false) \
    X(bool, DabNotch, false) \
    X(bool, RfNotch, false) \
    X(bool, RefClkOut, false) \
    X(bool, Diversity, false) \
    X(bool, Band, false) \
    X(settings_json::Text, BandLabel, std::string()) \
    X(::Demodulator, Demodulator, ::Demodulator{}) \
    X(uint32_t, FilterBandwidth, 0) \
    X(bool, AgcEnabled, false) \
    X(float, AgcRefLevel, 0.0f) \
    X(bool, SquelchEnabled, false) \
    X(float, SquelchThreshold, 0.0f) \
    X(uint32_t, AmLowCutFrequency, 0) \
    X(uint32_t, SsbLowCutFrequency, 0) \
    X(bool, WfmStereoEnable, false) \
    X(::WfmDeemphasisTimeConstant, WfmDeemphasisMode, ::WfmDeemphasisTimeConstant{}) \
    X(uint32_t, WfmLowCutFrequency, 0) \
    X(uint32_t, WfmHighCutFrequency, 0) \
    X(double, TuningStep, 0.0) \
    X(bool, TuningStepEnabled, false) \
    X(bool, TuningStepSnapEnabled, false)
// clang-format on

class ProfilesModel {
public:
    PROFILES_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)

public:
    bool operator==(const ProfilesModel& other) const = default;

    static void Write(settings_json::Writer& w, const ProfilesModel& model);
    // Throws SettingsJsonError; keys that name no property are skipped, missing ones keep the
    // defaults of a new record.
    static ProfilesModel Read(const settings_json::Json& j);
};

using ProfileList = std::vector<std::shared_ptr<ProfilesModel>>;

// The whole of profiles.json: the version of the file last read (kept, not interpreted) and the
// profiles in list order.
struct JsonProfileModel {
    int32_t Version = 0;
    ProfileList StoredProfiles;

    static std::string ToJson(const JsonProfileModel& document);
    // None for the text `null`; throws SettingsJsonError for anything the reading rules refuse,
    // so that no partly read list is ever used.
    static std::optional<JsonProfileModel> FromJson(std::string_view text);
};
