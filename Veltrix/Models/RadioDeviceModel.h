/*
 * Describes the state as two tables of rows and lets macros turn each row into a member with its
 * default. Construction and comparison cover both tables, while ToJson and FromJson expand the
 * first alone. A new model takes the table defaults and then a few values worked out from them;
 * FromJson begins with such a model and overwrites what the text holds. The limit constants near
 * the end are for callers to apply, since reading a section does not compare a value with them.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Veltrix.Shared/ModelEnumerations.h"
#include "Veltrix.Shared/SettingsJson.h"
#include "Veltrix/Models/CustomFilterBandwidths.h"

using TextList = std::optional<std::vector<std::string>>;

// The whole state of one device path: front end, main receiver, displays and pane layout. The
// device controller owns it and announces changes; the model only stores what it is given.
// The first table is the "application_state" section; the second is run-time state that is
// never written nor read back. The tuned frequency, the zoom, the display rate and the last
// device and recording close the first table, so that a start comes back where the last one
// left (readers that do not know them skip them).
class RadioDeviceModel {
public:
    // FromJson relies on this: it builds a default model first, so a section holding only ViewZoom
    // still yields a DisplayFftRate of 25. InitDefaults resets both tables before it derives the
    // filter edges and VirtualSampleRate, because a later reset would put the table's own numbers
    // back. With FilterBandwidth at 192000 the edges become -96000 and 96000; a default of 10001
    // would give -5000 and 5000, as the halving drops the remainder. The edges follow the default
    // width, not a stored one, since FromJson does not derive them again after reading.
    RadioDeviceModel() { InitDefaults(); }

// Each row gives type, name and default, and row order is also the order in the saved text.
// Renaming a row makes older sections lose that value: the old name is skipped as unknown and the
// default stays. The leading :: on types such as ::Demodulator is needed because the property of
// the same name hides the type inside the class. Every row but the last must end in a backslash,
// and a // comment inside the table would swallow the rows after it, since lines are joined before
// comments are removed.
#define RADIO_DEVICE_MODEL_STORED_PROPERTIES(X)                                                  \
    X(bool, TouchControlsEnabled, false)                                                         \
    X(bool, NoiseReductionEnable, false)                                                         \
    X(uint32_t, WidebandNoiseBlankerThreshold, 190)                                              \
    X(uint32_t, NarrowbandNoiseBlankerThreshold, 190)                                            \
    X(double, DevicePpmCorrection, 0.0)                                                          \
    X(AudioAgcProfileType, AudioAgcProfile, AudioAgcProfileType::Medium)                         \
    X(int32_t, SelectedBandGroupIndex, 0)                                                        \
    X(bool, FrequencyExpanderOpen, false)                                                        \
    X(bool, ControlExpanderOpen, true)                                                           \
    X(bool, AgcExpanderOpen, false)                                                              \
    X(bool, AudioExpanderOpen, false)                                                            \
    X(bool, BandsExpanderOpen, false)                                                            \
    X(bool, OptionsExpanderOpen, false)                                                          \
    X(bool, DeviceExpanderOpen, true)                                                            \
    X(bool, SidebarIsVisible, true)                                                              \
    X(bool, StatsEnabled, true)                                                                  \
    X(bool, DigitsSwapped, false)                                                                \
    X(bool, FillSpectrum, true)                                                                  \
    X(bool, FrequencyTicks, false)                                                               \
    X(bool, PeakDetectionEnable, false)                                                          \
    X(uint32_t, PeakDetectionThreshold, 40)                                                      \
    X(uint32_t, MeasurementDisplayIndex, 0)                                                      \
    X(bool, WfmStereoEnable, true)                                                               \
    X(bool, RdsDecoderEnable, true)                                                              \
    X(WfmDeemphasisTimeConstant, WfmDeemphasisMode, WfmDeemphasisTimeConstant::TimeConstant50us) \
    X(uint32_t, NfmLowCutFrequency, 200)                                                         \
    X(uint32_t, AmLowCutFrequency, 50)                                                           \
    X(uint32_t, SsbLowCutFrequency, 200)                                                         \
    X(uint32_t, WfmLowCutFrequency, 30)                                                          \
    X(uint32_t, WfmHighCutFrequency, 15000)                                                      \
    X(int32_t, CwShiftFrequencyOffset, 600)                                                      \
    X(bool, AudioFilterEnabled, true)                                                            \
    X(bool, AudioLimitersEnabled, true)                                                          \
    X(AudioRoutingMode, SelectedAudioRoutingMode, AudioRoutingMode::Both)                        \
    X(uint32_t, AudioDeviceIndex, 0)                                                             \
    X(float, DiversityPhase, 0.0f)                                                               \
    X(float, DiversityAmplitude, 0.0f)                                                           \
    X(float, DiversityPhaseStep, 0.00001f)                                                       \
    X(float, DiversityAmplitudeStep, 0.00001f)                                                   \
    X(double, TuningStep, 50000.0)                                                               \
    X(bool, TuningStepEnabled, true)                                                             \
    X(bool, TuningStepSnapEnabled, true)                                                         \
    X(float, AgcAttack, 0.0f)                                                                    \
    X(float, AgcRelease, 0.0f)                                                                   \
    X(float, AgcHold, 0.0f)                                                                      \
    X(float, AgcMaxGain, 0.0f)                                                                   \
    X(float, AgcRefLevel, 100.0f)                                                                \
    X(bool, AgcEnabled, true)                                                                    \
    X(bool, SquelchEnabled, false)                                                               \
    X(float, SquelchThreshold, -100.0f)                                                          \
    X(uint32_t, DisplayFftSize, 32768)                                                           \
    X(FftWindowType, DisplayFftWindow, FftWindowType::Sin3)                                      \
    X(int32_t, DisplayTopLevel, -20)                                                             \
    X(int32_t, DisplayBottomLevel, -145)                                                         \
    X(uint32_t, DisplaySpectrumAveraging, 40)                                                    \
    X(uint32_t, DisplayWaterfallAveraging, 0)                                                    \
    X(uint32_t, DisplayWaterfallGain, 50)                                                        \
    X(uint32_t, DisplayWaterfallContrast, 50)                                                    \
    X(uint32_t, AuxDisplayFftSize, 1024)                                                         \
    X(uint32_t, AuxDisplayFftRate, 20)                                                           \
    X(int32_t, AuxDisplayTopLevel, -70)                                                          \
    X(int32_t, AuxDisplayBottomLevel, -150)                                                      \
    X(uint32_t, AuxDisplaySpectrumAveraging, 40)                                                 \
    X(uint32_t, AuxDisplayWaterfallAveraging, 0)                                                 \
    X(uint32_t, AuxDisplayWaterfallGain, 50)                                                     \
    X(uint32_t, AuxDisplayWaterfallContrast, 50)                                                 \
    X(bool, AuxDisplayPrefilterEnable, false)                                                    \
    X(int32_t, AudioDisplayTopLevel, 0)                                                          \
    X(int32_t, AudioDisplayBottomLevel, 0)                                                       \
    X(FftWindowType, AuxDisplayFftWindow, FftWindowType::Sin3)                                   \
    X(::Demodulator, Demodulator, ::Demodulator::WFM)                                            \
    X(::PowerMeasurementMode, PowerMeasurementMode, ::PowerMeasurementMode::RMS)                 \
    X(WaterfallPaletteType, WaterfallPalette, WaterfallPaletteType::Radidavu)                    \
    X(settings_json::Text, WaterfallPaletteKey, "RiroRud")                                       \
    X(settings_json::Text, SpectrumGradientKey, "Default")                                       \
    X(double, DisplaySpectrumViewHeight, 0.0)                                                    \
    X(double, AuxDisplaySpectrumViewHeight, 0.0)                                                 \
    X(uint32_t, AudioVolumePercent, 25)                                                          \
    X(bool, AudioMuteEnabled, false)                                                             \
    X(uint32_t, FilterBandwidth, 192000)                                                         \
    X(::CustomFilterBandwidths, CustomFilterBandwidths, CustomFilterBandwidthMap{})              \
    X(uint64_t, DeviceTunedFrequency, 0)                                                         \
    X(uint32_t, ViewZoom, 0)                                                                     \
    X(uint32_t, DisplayFftRate, 25)                                                              \
    X(settings_json::Text, LastDeviceName, std::nullopt)                                         \
    X(settings_json::Text, LastIqFilename, std::nullopt)

// Moving a row from here to the table above is all it takes to have it saved and read back.
// Several rows, such as IfGr and IfAgcAttack, also exist in HardwareSettingsModel, which has its
// own section and other defaults: IfGr starts at 59 here and at 0 there, IfAgcAttack at 500 here
// and at 0 there. DisplayFftRateMin and DisplayFftRateMax stand here while DisplayFftRate is
// stored, so a rate read back is not checked against them; its default of 25 lies within 1 to 60.
// The numbers given for both filter edges and VirtualSampleRate are replaced during construction
// by the derived ones.
#define RADIO_DEVICE_MODEL_RUNTIME_PROPERTIES(X)   \
    X(bool, WidebandNoiseBlankerEnable, false)     \
    X(bool, NarrowbandNoiseBlankerEnable, false)   \
    X(bool, SupportsPpmCorrection, false)          \
    X(bool, SupportsWidebandNoiseBlanker, false)   \
    X(bool, SupportsZeroIfMode, false)             \
    X(bool, CanSetDisplayFftSize, false)           \
    X(uint32_t, SelectedAntenna, 0)                \
    X(bool, DeviceAgcEnable, true)                 \
    X(uint32_t, IfGr, 59)                          \
    X(uint32_t, IfAgcAttack, 500)                  \
    X(uint32_t, IfAgcDecay, 500)                   \
    X(uint32_t, IfAgcDecayDelay, 200)              \
    X(uint32_t, IfAgcDecayThreshold, 5)            \
    X(uint32_t, LnaState, 0)                       \
    X(int32_t, SetPoint, -30)                      \
    X(bool, BiasTEnabled, false)                   \
    X(bool, RepeatEnabled, false)                  \
    X(bool, DabNotchEnabled, false)                \
    X(bool, RfNotchEnabled, false)                 \
    X(bool, RefClkOutputEnabled, false)            \
    X(TextList, AvailableAntennas, std::nullopt)   \
    X(TextList, AvailableTunerModes, std::nullopt) \
    X(bool, SupportsMultipleVrx, false)            \
    X(bool, HasMultipleAntennas, false)            \
    X(bool, HasBiasT, false)                       \
    X(bool, SupportsStreamSeeking, false)          \
    X(bool, HasRfNotch, false)                     \
    X(bool, HasDabNotch, false)                    \
    X(bool, SupportsFullIQ, false)                 \
    X(bool, HasRefClkOutput, false)                \
    X(bool, SupportsDiversity, false)              \
    X(bool, DiversityEnabled, false)               \
    X(bool, IsInOverload, false)                   \
    X(bool, IsInHdrMode, false)                    \
    X(bool, SupportsHdrMode, false)                \
    X(uint32_t, DisplayFftRateMin, 1)              \
    X(uint32_t, DisplayFftRateMax, 60)             \
    X(uint32_t, AuxDisplayViewZoom, 0)             \
    X(float, PowerMeasurementValue, 0.0f)          \
    X(uint64_t, TotalTimeSeconds, 0)               \
    X(uint64_t, CurrentTimeSeconds, 0)             \
    X(bool, HdrModeActive, false)                  \
    X(bool, OverloadActive, false)                 \
    X(float, SMeterValue, 0.0f)                    \
    X(float, SNR, 0.0f)                            \
    X(float, Gain, 0.0f)                           \
    X(int32_t, SelectionFilterLower, -96000)       \
    X(int32_t, SelectionFilterUpper, 96000)        \
    X(uint64_t, VirtualCenterFrequency, 0)         \
    X(uint64_t, DeviceCenterFrequency, 0)          \
    X(uint64_t, OverrideCenterFrequency, 0)        \
    X(double, DeviceSampleRate, 2000000.0)         \
    X(double, VirtualSampleRate, 2000000.0)        \
    X(int64_t, ViewOffset, 0)                      \
    X(float, ViewScale, 1.0f)                      \
    X(double, DemodSampleRate, 250000.0)

    // Both tables expand into the same class, so a name may stand in only one of them; a second
    // row with that name would declare the member twice and not compile. The access label that
    // follows keeps the constants and functions below public whatever access the expansion ends
    // with.
    RADIO_DEVICE_MODEL_STORED_PROPERTIES(VELTRIX_PROPERTY_DECLARE)
    RADIO_DEVICE_MODEL_RUNTIME_PROPERTIES(VELTRIX_PROPERTY_DECLARE)

public:
    // Limits the pane's controls and the device controller apply; the model's setters do not.
    static constexpr uint32_t IfGainReductionMin = 20;
    // Equals the 59 that IfGr starts with in the run-time table. The 0 that HardwareSettingsModel
    // starts with lies under the minimum of 20, so a value from there fits the range only once the
    // limit has been applied.
    static constexpr uint32_t IfGainReductionMax = 59;
    static constexpr uint32_t IfAgcAttackMin = 0;
    // These limits are unsigned, so check before subtracting: stepping 0 down by 1 gives
    // 4294967295, which a clamp then turns into 1000 instead of 0.
    static constexpr uint32_t IfAgcAttackMax = 1000;
    static constexpr uint32_t IfAgcDecayMin = 0;
    static constexpr uint32_t IfAgcDecayMax = 1000;
    static constexpr uint32_t IfAgcDecayDelayMin = 0;
    static constexpr uint32_t IfAgcDecayDelayMax = 1000;
    static constexpr uint32_t IfAgcDecayThresholdMin = 0;
    // A much shorter range than its neighbours: the default of 5 fits, but a value such as 200,
    // fine for the delay, does not.
    static constexpr uint32_t IfAgcDecayThresholdMax = 20;
    // The default AgcRefLevel of 100 lies inside 20 to 120.
    static constexpr float AgcRefLevelMax = 120.0f;
    static constexpr float AgcRefLevelMin = 20.0f;
    static constexpr int32_t DisplayTopLevelMin = -80;
    static constexpr int32_t DisplayTopLevelMax = 0;
    static constexpr int32_t DisplayBottomLevelMin = -160;
    // Meets DisplayTopLevelMin at -80, so a bottom level within its limits cannot lie above a top
    // level within its own. Both may be -80, which leaves a span of 0, so code that divides by the
    // span must allow for that. The defaults, -20 and -145, span 125.
    static constexpr int32_t DisplayBottomLevelMax = -80;
    static constexpr int32_t AuxDisplayBottomLevelMin = -160;
    // The auxiliary display's ranges meet at -100 instead, so the main display's limits do not fit
    // it: a bottom level of -90 is allowed there and too high here. Its defaults, -70 and -150,
    // span 80.
    static constexpr int32_t AuxDisplayBottomLevelMax = -100;
    static constexpr int32_t AuxDisplayTopLevelMin = -100;
    static constexpr int32_t AuxDisplayTopLevelMax = 0;

    // Sets every default; part of construction only, not a reset of a model in use.
    void InitDefaults();

    // The "application_state" text: the stored properties only, in table order.
    static std::string ToJson(const RadioDeviceModel& model);
    // Nothing for the literal null; throws SettingsJsonError for text that breaks the reading
    // rules. Members named like run-time properties are skipped like unknown ones.
    static std::optional<RadioDeviceModel> FromJson(std::string_view text);

    // Compares run-time state too, so two models that save to the same text can still differ. A
    // model with an SMeterValue of -50 comes back from ToJson and FromJson with 0 and is unequal
    // to the one saved. A new row joins the comparison by itself, provided its type has an
    // equality operator. A NaN in a floating-point member makes a model unequal even to its own
    // copy.
    bool operator==(const RadioDeviceModel&) const = default;
};
