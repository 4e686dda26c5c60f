/*
 * Turns one list of properties into whatever a caller needs: the list macro takes the name of
 * another macro and applies it once to each row, with the six columns as arguments. Here it is
 * applied once, to build a constexpr array that describes the rows as text and enumerators for
 * code that looks a property up at run time. The enumerators must be spelled like the words in the
 * Kind, Access and Holder columns, because those words are placed behind the enum names. An
 * argument ends at a comma, so a type such as a map needs a comma-free alias before it can stand
 * in a row.
 */
#pragma once

// The one table of the receiver-controller properties. The surface, both controllers and the
// view models expand it, so a property is added or retyped here and nowhere else.
//
// X(Type, Name, Kind, Access, Holder, Operation)
//   Kind      how the class's setter behaves:
//               Notify  compare, store, raise PropertyChanged with the name
//               Forward compare with the model, then call Operation (which talks to the engine,
//                       stores and notifies)
//               Plain   store without comparing or notifying
//               Special its own rule (see the controller)
//               Read    no setter
//   Access    RW: getter and setter on the surface; RO: only the getter is on the surface (the
//             class may keep a setter for itself); CLASS: the class's own, not on the surface
//   Holder    Model: kept in the path's RadioDeviceModel; Controller: kept by the controller
//   Operation the forwarding operation, or "" where there is none
//
// Types are written qualified where a property shares its type's name.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Veltrix.Shared/AvailableDeviceModel.h"
#include "Veltrix.Shared/ModelEnumerations.h"
#include "Veltrix.Shared/SettingsJson.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"
#include "Veltrix/Models/CustomFilterBandwidths.h"

using ControllerTextList = std::vector<std::string>;
using AvailableDeviceList = std::vector<AvailableDeviceModel>;
// Notch id -> (offset from the tune frequency in Hz, bandwidth in Hz).
using ReceiverNotchMap = std::map<uint32_t, std::pair<int64_t, uint32_t>>;

// clang-format off
#define RADIO_DEVICE_CONTROLLER_PROPERTIES(X) \
    X(bool, TouchControlsEnabled, Notify, RW, Model, "") \
    X(bool, FrequencyExpanderOpen, Notify, RW, Model, "") \
    X(bool, ControlExpanderOpen, Notify, RW, Model, "") \
    X(bool, AgcExpanderOpen, Notify, RW, Model, "") \
    X(bool, AudioExpanderOpen, Notify, RW, Model, "") \
    X(bool, BandsExpanderOpen, Notify, RW, Model, "") \
    X(bool, OptionsExpanderOpen, Notify, RW, Model, "") \
    X(bool, DeviceExpanderOpen, Notify, RW, Model, "") \
    X(bool, SidebarIsVisible, Notify, RW, Model, "") \
    X(bool, StatsEnabled, Notify, RW, Model, "") \
    X(bool, PeakDetectionEnable, Notify, RW, Model, "") \
    X(bool, FrequencyTicks, Notify, RW, Model, "") \
    X(bool, FillSpectrum, Notify, RW, Model, "") \
    X(bool, DigitsSwapped, Notify, RW, Model, "") \
    X(bool, HdrModeActive, Notify, RW, Model, "") \
    X(bool, SupportsWidebandNoiseBlanker, Notify, RW, Model, "") \
    X(bool, SupportsPpmCorrection, Notify, RO, Model, "") \
    X(bool, SupportsFullIQ, Notify, RW, Model, "") \
    X(bool, SupportsDiversity, Notify, RW, Model, "") \
    X(bool, SupportsHdrMode, Notify, RW, Model, "") \
    X(bool, SupportsMultipleVrx, Notify, RO, Model, "") \
    X(bool, CanSetDisplayFftSize, Notify, RW, Model, "") \
    X(bool, HasBiasT, Notify, RW, Model, "") \
    X(bool, SupportsStreamSeeking, Notify, RO, Model, "") \
    X(bool, HasRfNotch, Notify, RW, Model, "") \
    X(bool, HasDabNotch, Notify, RW, Model, "") \
    X(bool, HasMultipleAntennas, Notify, RW, Model, "") \
    X(bool, HasRefClkOutput, Notify, RW, Model, "") \
    X(bool, IsInOverload, Notify, CLASS, Model, "") \
    X(bool, IsInHdrMode, Notify, CLASS, Model, "") \
    X(bool, TuningStepEnabled, Notify, RW, Model, "") \
    X(bool, TuningStepSnapEnabled, Notify, RW, Model, "") \
    X(bool, SupportsZeroIfMode, Notify, RW, Model, "") \
    X(int32_t, SelectedBandGroupIndex, Notify, RW, Model, "") \
    X(uint32_t, PeakDetectionThreshold, Notify, RW, Model, "") \
    X(uint32_t, MeasurementDisplayIndex, Notify, RW, Model, "") \
    X(uint32_t, AuxDisplaySpectrumAveraging, Notify, RW, Model, "") \
    X(uint32_t, AuxDisplayWaterfallAveraging, Notify, RW, Model, "") \
    X(uint32_t, AuxDisplayWaterfallGain, Notify, RW, Model, "") \
    X(uint32_t, AuxDisplayWaterfallContrast, Notify, RW, Model, "") \
    X(uint32_t, DisplayFftRateMin, Notify, RW, Model, "") \
    X(uint32_t, DisplayFftRateMax, Notify, RW, Model, "") \
    X(uint32_t, DisplaySpectrumAveraging, Notify, RW, Model, "") \
    X(uint32_t, DisplayWaterfallAveraging, Notify, RW, Model, "") \
    X(uint32_t, DisplayWaterfallGain, Notify, RW, Model, "") \
    X(uint32_t, DisplayWaterfallContrast, Notify, RW, Model, "") \
    X(float, DiversityAmplitudeStep, Notify, RW, Model, "") \
    X(float, DiversityPhaseStep, Notify, RW, Model, "") \
    X(float, ViewScale, Notify, RW, Model, "") \
    X(double, DisplaySpectrumViewHeight, Notify, RW, Model, "") \
    X(double, AuxDisplaySpectrumViewHeight, Notify, RW, Model, "") \
    X(double, VirtualSampleRate, Notify, RW, Model, "") \
    X(double, DemodSampleRate, Notify, RW, Model, "") \
    X(double, TuningStep, Notify, RW, Model, "") \
    X(uint64_t, VirtualCenterFrequency, Notify, RW, Model, "") \
    X(uint64_t, TotalTimeSeconds, Notify, RW, Model, "") \
    X(uint64_t, CurrentTimeSeconds, Notify, RW, Model, "") \
    X(settings_json::Text, WaterfallPaletteKey, Notify, RW, Model, "") \
    X(settings_json::Text, SpectrumGradientKey, Notify, RW, Model, "") \
    X(::CustomFilterBandwidths, CustomFilterBandwidths, Notify, RW, Model, "") \
    X(int64_t, ViewOffset, Special, RW, Model, "") \
    X(uint32_t, ViewZoom, Special, RW, Model, "") \
    X(AudioAgcProfileType, AudioAgcProfile, Forward, RW, Model, "UpdateAudioAgcProfile") \
    X(bool, DiversityEnabled, Forward, RW, Model, "UpdateDiversityEnabled") \
    X(float, DiversityPhase, Forward, RW, Model, "UpdateDiversityPhase") \
    X(float, DiversityAmplitude, Forward, RW, Model, "UpdateDiversityAmplitude") \
    X(bool, SquelchEnabled, Forward, RW, Model, "UpdateSquelchEnabled") \
    X(float, SquelchThreshold, Forward, RW, Model, "UpdateSquelchThreshold") \
    X(uint32_t, AudioVolumePercent, Forward, RW, Model, "UpdateAudioVolumePercent") \
    X(bool, AudioMuteEnabled, Forward, RW, Model, "UpdateAudioMute") \
    X(bool, AuxDisplayPrefilterEnable, Forward, RW, Model, "UpdateAuxDisplayPrefilterEnable") \
    X(uint32_t, AuxDisplayViewZoom, Forward, RW, Model, "UpdateAuxDisplayViewZoom") \
    X(uint32_t, AuxDisplayFftSize, Forward, RW, Model, "UpdateAuxDisplayFftSize") \
    X(::FftWindowType, AuxDisplayFftWindow, Forward, RW, Model, "UpdateAuxDisplayFftWindow") \
    X(uint32_t, AuxDisplayFftRate, Forward, RW, Model, "UpdateAuxDisplayFftRate") \
    X(int32_t, AuxDisplayTopLevel, Forward, RW, Model, "UpdateAuxDisplayTopLevel") \
    X(int32_t, AuxDisplayBottomLevel, Forward, RW, Model, "UpdateAuxDisplayBottomLevel") \
    X(uint32_t, WfmLowCutFrequency, Forward, RW, Model, "UpdateWfmLowCutFrequency") \
    X(uint32_t, WfmHighCutFrequency, Forward, RW, Model, "UpdateWfmHighCutFrequency") \
    X(uint32_t, AmLowCutFrequency, Forward, RW, Model, "UpdateAmLowCutFrequency") \
    X(uint32_t, NfmLowCutFrequency, Forward, RW, Model, "UpdateNfmLowCutFrequency") \
    X(uint32_t, SsbLowCutFrequency, Forward, RW, Model, "UpdateSsbLowCutFrequency") \
    X(int32_t, CwShiftFrequencyOffset, Forward, RW, Model, "UpdateCwShiftFrequencyOffset") \
    X(bool, WfmStereoEnable, Forward, RW, Model, "UpdateWfmStereoEnable") \
    X(bool, RdsDecoderEnable, Forward, RW, Model, "UpdateRdsDecoderEnable") \
    X(WfmDeemphasisTimeConstant, WfmDeemphasisMode, Forward, RW, Model, "UpdateWfmDeemphasisMode") \
    X(uint32_t, AudioDeviceIndex, Forward, RW, Model, "UpdateAudioOutputDevice") \
    X(AudioRoutingMode, SelectedAudioRoutingMode, Forward, RW, Model, "UpdateAudioRoutingMode") \
    X(bool, AudioFilterEnabled, Forward, RW, Model, "UpdateAudioFiltersEnabled") \
    X(bool, AudioLimitersEnabled, Forward, RW, Model, "UpdateAudioLimitersEnabled") \
    X(::Demodulator, Demodulator, Forward, RW, Model, "UpdateDemodulator") \
    X(uint32_t, SelectedAntenna, Forward, RW, Model, "UpdateAntennaInput") \
    X(uint32_t, DisplayFftSize, Forward, RW, Model, "UpdateDisplayFftSize") \
    X(uint32_t, DisplayFftRate, Forward, RW, Model, "UpdateDisplayFftRate") \
    X(::FftWindowType, DisplayFftWindow, Forward, RW, Model, "UpdateDisplayFftWindow") \
    X(int32_t, DisplayTopLevel, Forward, RW, Model, "UpdateDisplayTopLevel") \
    X(int32_t, DisplayBottomLevel, Forward, RW, Model, "UpdateDisplayBottomLevel") \
    X(bool, DeviceAgcEnable, Forward, RW, Model, "UpdateDeviceAgcEnable") \
    X(uint32_t, IfGr, Forward, RW, Model, "UpdateIfGr") \
    X(uint32_t, IfAgcAttack, Forward, RW, Model, "UpdateIfAgcAttack") \
    X(uint32_t, IfAgcDecay, Forward, RW, Model, "UpdateIfAgcDecay") \
    X(uint32_t, IfAgcDecayDelay, Forward, RW, Model, "UpdateIfAgcDecayDelay") \
    X(uint32_t, IfAgcDecayThreshold, Forward, RW, Model, "UpdateIfAgcDecayThreshold") \
    X(uint32_t, LnaState, Forward, RW, Model, "UpdateLnaState") \
    X(int32_t, SetPoint, Forward, RW, Model, "UpdateSetPoint") \
    X(bool, BiasTEnabled, Forward, RW, Model, "UpdateBiasT") \
    X(bool, RepeatEnabled, Forward, RW, Model, "UpdateRepeat") \
    X(bool, DabNotchEnabled, Forward, RW, Model, "UpdateDabNotch") \
    X(bool, RfNotchEnabled, Forward, RW, Model, "UpdateRfNotch") \
    X(bool, RefClkOutputEnabled, Forward, RW, Model, "UpdateRefClkOutput") \
    X(::PowerMeasurementMode, PowerMeasurementMode, Forward, RW, Model, "UpdatePowerMeasurementMode") \
    X(double, DeviceSampleRate, Forward, RW, Model, "UpdateSampleRate") \
    X(uint64_t, DeviceCenterFrequency, Forward, RW, Model, "UpdateCenterFrequency") \
    X(uint64_t, DeviceTunedFrequency, Forward, RW, Model, "SetTunedFrequency") \
    X(int32_t, SelectionFilterLower, Forward, RW, Model, "SetSelectionFilterLower") \
    X(int32_t, SelectionFilterUpper, Forward, RW, Model, "SetSelectionFilterUpper") \
    X(uint32_t, FilterBandwidth, Forward, RW, Model, "SetFilterBandwidth") \
    X(float, AgcMaxGain, Forward, RW, Model, "UpdateAgcMaxGain") \
    X(float, AgcAttack, Forward, RW, Model, "UpdateAgcAttack") \
    X(float, AgcRelease, Forward, RW, Model, "UpdateAgcRelease") \
    X(float, AgcHold, Forward, RW, Model, "UpdateAgcHold") \
    X(float, AgcRefLevel, Forward, RW, Model, "UpdateAgcRefLevel") \
    X(bool, AgcEnabled, Forward, RW, Model, "UpdateAgcEnabled") \
    X(bool, NarrowbandNoiseBlankerEnable, Forward, RW, Model, "UpdateNarrowbandNoiseBlankerEnable") \
    X(bool, NoiseReductionEnable, Forward, RW, Model, "UpdateNoiseReductionEnable") \
    X(bool, WidebandNoiseBlankerEnable, Forward, RW, Model, "UpdateWidebandNoiseBlankerEnable") \
    X(uint32_t, NarrowbandNoiseBlankerThreshold, Forward, RW, Model, "UpdateNarrowbandNoiseBlankerThreshold") \
    X(uint32_t, WidebandNoiseBlankerThreshold, Forward, RW, Model, "UpdateWidebandNoiseBlankerThreshold") \
    X(double, DevicePpmCorrection, Special, RW, Model, "UpdateDevicePpmCorrection") \
    X(uint64_t, OverrideCenterFrequency, Special, RW, Model, "SetOverrideCenterFrequency") \
    X(float, PowerMeasurementValue, Read, RO, Model, "") \
    X(float, SMeterValue, Read, RO, Model, "") \
    X(float, SNR, Read, RO, Model, "") \
    X(float, Gain, Read, RO, Model, "") \
    X(bool, OverloadActive, Read, RO, Model, "") \
    X(bool, SupportsSettingsMenu, Notify, RW, Controller, "") \
    X(bool, SupportsAuxSpectrum, Notify, RW, Controller, "") \
    X(bool, SupportsDeviceSelection, Notify, RW, Controller, "") \
    X(bool, SupportsNetworkStatistics, Notify, RO, Controller, "") \
    X(bool, SupportsRemoteInformation, Notify, RO, Controller, "") \
    X(bool, DisplayBandFrameEnabled, Notify, RW, Controller, "") \
    X(bool, HaveExclusiveControl, Notify, RO, Controller, "") \
    X(bool, CanSetSampleRate, Notify, RO, Controller, "") \
    X(bool, CanSetAntennaInput, Notify, RO, Controller, "") \
    X(bool, SupportsAuxDisplayFft, Notify, RO, Controller, "") \
    X(bool, SupportsAudioFft, Notify, RO, Controller, "") \
    X(bool, SupportsMpxFft, Notify, RO, Controller, "") \
    X(bool, Started, Notify, RW, Controller, "") \
    X(bool, Opened, Notify, RW, Controller, "") \
    X(bool, RefreshDevicesComplete, Notify, RW, Controller, "") \
    X(bool, ShowFileControls, Notify, RW, Controller, "") \
    X(uint64_t, DisplayBandFrameStart, Notify, RW, Controller, "") \
    X(uint64_t, DisplayBandFrameEnd, Notify, RW, Controller, "") \
    X(uint64_t, DeviceMaxCenterFrequency, Notify, RO, Controller, "") \
    X(double, DeviceMaxSampleRate, Notify, RO, Controller, "") \
    X(uint32_t, LnaStateMin, Notify, RW, Controller, "") \
    X(uint32_t, LnaStateMax, Notify, RW, Controller, "") \
    X(int32_t, SetPointMin, Notify, RW, Controller, "") \
    X(int32_t, SetPointMax, Notify, RW, Controller, "") \
    X(FilterCursorType, CursorType, Notify, RO, Controller, "") \
    X(settings_json::Text, DisplayBandFrameLabel, Notify, RW, Controller, "") \
    X(std::string, IQFilename, Notify, RW, Controller, "") \
    X(double, MainDisplayWidth, Special, RW, Controller, "") \
    X(double, AuxDisplayWidth, Special, RW, Controller, "") \
    X(double, AudioDisplayWidth, Special, RW, Controller, "") \
    X(double, MpxDisplayWidth, Special, RW, Controller, "") \
    X(uint32_t, AntennaMax, Special, CLASS, Controller, "") \
    X(bool, ReportSamOffsetEnable, Special, RW, Controller, "") \
    X(int32_t, IqCallbackReferences, Special, RW, Controller, "") \
    X(bool, IsActiveAudioDisplaySource, Special, RW, Controller, "") \
    X(std::string, UserName, Special, RW, Controller, "") \
    X(std::string, Password, Special, RW, Controller, "") \
    X(int32_t, AudioCallbackReferences, Plain, RW, Controller, "") \
    X(int32_t, SelectedDeviceIndex, Plain, RW, Controller, "") \
    X(int32_t, SelectionFilterOffset, Plain, RW, Controller, "") \
    X(bool, SelectionFilterEnabled, Plain, RW, Controller, "") \
    X(ControllerTextList, AudioDevices, Plain, RO, Controller, "") \
    X(AvailableDeviceList, Devices, Plain, RO, Controller, "") \
    X(uint32_t, RemoteUsersCount, Read, RO, Controller, "") \
    X(uint32_t, RemoteUserQueuePosition, Read, RO, Controller, "") \
    X(uint32_t, RemoteEthernetLinkSpeed, Read, RO, Controller, "") \
    X(int32_t, RemoteWifiRssi, Read, RO, Controller, "") \
    X(uint64_t, NetworkBitrate, Read, RO, Controller, "") \
    X(uint32_t, NetworkRtt, Read, RO, Controller, "") \
    X(ReceiverNotchMap, ActiveNotches, Read, RO, Controller, "") \
    X(::VrxIdentifier, VrxId, Read, RO, Controller, "") \
    X(::DeviceIdentifier, DeviceId, Read, RO, Controller, "") \
    X(std::string, DisplayName, Read, RO, Controller, "") \
    X(ControllerTextList, AvailableDemodulators, Read, RO, Controller, "") \
    X(ControllerTextList, AvailableAntennas, Read, RO, Controller, "") \
    X(bool, WfmStereoStatus, Read, RO, Controller, "") \
    X(std::string, StationIdentifier, Read, RO, Controller, "") \
    X(uint64_t, DeviceHandle, Read, RO, Controller, "") \
    X(uint32_t, IfGainReductionMin, Read, RO, Controller, "") \
    X(uint32_t, IfGainReductionMax, Read, RO, Controller, "") \
    X(float, AgcRefLevelMin, Read, RO, Controller, "") \
    X(float, AgcRefLevelMax, Read, RO, Controller, "") \
    X(bool, IsMainReceiver, Read, RO, Controller, "") \
    X(bool, IsSecondaryDevice, Read, RO, Controller, "")
// clang-format on

// What the table says about one property, for code that works by name (the view models'
// notifications, the router's relay, the tests).
enum class ControllerSetterKind { Notify, Forward, Plain, Special, Read };
// The enumerators repeat the words of the Access column letter for letter, so a row with a word
// that is missing here does not compile. Access is independent of the setter kind:
// SupportsPpmCorrection is Notify and yet RO, so the class can change and announce it while users
// of the surface can only read it. A CLASS property can still be announced by name, as
// ClampAntenna does with AntennaMax, so a listener may receive a name for which the surface has no
// getter.
enum class ControllerPropertyAccess { RW, RO, CLASS };
// Tells where the current value lives, which the setter kind alone does not settle: ViewOffset and
// MainDisplayWidth are both Special, but the first is held by the model and the second by the
// controller. Forward rows are all Model rows, since their operations store into the path's model.
// When a row moves to the other holder, the code that reads and stores the value has to move with
// it.
enum class ControllerPropertyHolder { Model, Controller };

// One row of the table as plain data. It is an aggregate filled by position, so the field order
// must stay the same as the order in VELTRIX_CONTROLLER_PROPERTY_INFO. Swapping two of the enum
// fields on one side only stops the compile, because scoped enums do not convert into each other,
// but swapping two of the text fields would compile and give wrong answers. The pointers refer to
// string literals, which live as long as the program, so copies of an entry are cheap and nobody
// frees anything.
struct ControllerPropertyInfo {
    // The Name column as text, in the same spelling that the controllers pass to Notify:
    // UpdateLnaState announces "LnaState", and the row LnaState yields the same characters.
    // Compare it by content, for instance through std::string_view; comparing the pointers with ==
    // compares addresses, and equal literals from different places need not share one.
    const char* name;
    // The Type column exactly as it is written in the row, with qualification and alias names
    // kept: DisplayFftWindow gives "::FftWindowType" and AudioDevices gives "ControllerTextList",
    // not the vector behind it. Comparing two of these texts therefore compares spellings and not
    // C++ types, and changing how a type is written in the table changes this value.
    const char* type;
    // Describes the setter the class has, not whether a user of the surface may call it; that
    // takes a look at access as well. For example, Started is Notify and RW, while
    // HaveExclusiveControl is Notify and RO. Rows of kind Read are all RO, and rows of kind
    // Forward are all RW.
    ControllerSetterKind kind;
    // Decides what the surface offers for the property. Code that sets properties by name has to
    // require RW here before it looks at kind, because Notify appears together with all three
    // access values: RW for StatsEnabled, RO for SupportsMultipleVrx and CLASS for IsInOverload.
    ControllerPropertyAccess access;
    // Separates the path's stored values from those the controller keeps for itself. The gain
    // state shows the split: LnaState is a Model row and is stored through the model, while its
    // limit LnaStateMax is a Controller row that ClampLnaState keeps in a field of the controller.
    ControllerPropertyHolder holder;
    // Already a string literal in the table, so it is copied and not made from a token. The
    // compiler does not tie it to a method: renaming an operation leaves the old text here without
    // an error. The name cannot be derived from the property either, since AudioMuteEnabled goes
    // with UpdateAudioMute and DeviceTunedFrequency with SetTunedFrequency. It is not limited to
    // Forward rows: DevicePpmCorrection is Special and names UpdateDevicePpmCorrection.
    const char* operation;
};

// Makes one array element from one row. The # operator turns the name and the type into text as
// they are written, and the three middle columns become enumerators. The row X(bool,
// SquelchEnabled, Forward, RW, Model, "UpdateSquelchEnabled") becomes {"SquelchEnabled", "bool",
// Forward, RW, Model, "UpdateSquelchEnabled"}, each enumerator with its enum name in front. The
// comma at the end belongs to the macro because the list puts nothing between its rows; the one
// left after the last element is allowed in a braced list.
#define VELTRIX_CONTROLLER_PROPERTY_INFO(Type, Name, Kind, Access, Holder, Operation) \
    ControllerPropertyInfo{#Name,                                                     \
                           #Type,                                                     \
                           ControllerSetterKind::Kind,                                \
                           ControllerPropertyAccess::Access,                          \
                           ControllerPropertyHolder::Holder,                          \
                           Operation},

// The table as data, one element per row in row order, from TouchControlsEnabled to
// IsSecondaryDevice. The size is taken from the rows, so a new row needs no count changed. Being
// inline, the array is one object for the whole program although many sources include the header.
// It is not sorted by name, so a lookup has to walk through it, and an index must not be stored,
// because a row inserted further up moves every later element by one. Nothing here rejects a name
// that is listed twice.
inline constexpr ControllerPropertyInfo kRadioDeviceControllerProperties[] = {
    RADIO_DEVICE_CONTROLLER_PROPERTIES(VELTRIX_CONTROLLER_PROPERTY_INFO)};

#undef VELTRIX_CONTROLLER_PROPERTY_INFO
