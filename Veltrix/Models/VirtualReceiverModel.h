/*
 * Describes the state of a virtual receiver as a single list of type, name and default, from which
 * a macro generates the properties of the class. The list covers expanders and display settings,
 * tuning and demodulation, audio processing, and measured values such as signal level and
 * overload. It states no ranges and no links between values, so a limit, or a pair such as a lower
 * and an upper filter edge that must agree, is up to the code that sets them. Unlike
 * WindowConfigModel, the class declares no ToJson or FromJson, so a new row brings no stored form
 * with it.
 */
#pragma once

#include <cstdint>

#include "Veltrix.Shared/ModelEnumerations.h"
#include "Veltrix.Shared/SettingsJson.h"
#include "Veltrix/Models/CustomFilterBandwidths.h"

// The state of one virtual receiver. Never stored: its controller fills it from the parent's
// receiver model each time a virtual receiver is added. A new model is all zero, false or
// absent.
class VirtualReceiverModel {
public:
// Each row passes X a type, a name and a start value, so a macro used as X must take three
// arguments. A leading :: as in ::Demodulator is needed where a property is named like its type:
// inside the class the plain name could find the member instead. The preprocessor splits arguments
// at commas outside parentheses, so a type like std::map<int, int> needs an alias first. Every row
// but the last ends in a backslash, and a // comment on such a row would swallow the rows below
// it, because lines are joined before comments are removed.
#define VIRTUAL_RECEIVER_MODEL_PROPERTIES(X)                                          \
    X(bool, FrequencyExpanderOpen, false)                                             \
    X(bool, ControlExpanderOpen, false)                                               \
    X(bool, AgcExpanderOpen, false)                                                   \
    X(bool, AudioExpanderOpen, false)                                                 \
    X(bool, BandsExpanderOpen, false)                                                 \
    X(bool, OptionsExpanderOpen, false)                                               \
    X(bool, SidebarIsVisible, false)                                                  \
    X(bool, StatsEnabled, false)                                                      \
    X(bool, DigitsSwapped, false)                                                     \
    X(bool, FillSpectrum, false)                                                      \
    X(bool, FrequencyTicks, false)                                                    \
    X(bool, PeakDetectionEnable, false)                                               \
    X(uint32_t, PeakDetectionThreshold, 0)                                            \
    X(uint32_t, MeasurementDisplayIndex, 0)                                           \
    X(int32_t, DisplayTopLevel, 0)                                                    \
    X(int32_t, DisplayBottomLevel, 0)                                                 \
    X(uint32_t, DisplaySpectrumAveraging, 0)                                          \
    X(uint32_t, DisplayWaterfallAveraging, 0)                                         \
    X(uint32_t, DisplayWaterfallGain, 0)                                              \
    X(uint32_t, DisplayWaterfallContrast, 0)                                          \
    X(int64_t, ViewOffset, 0)                                                         \
    X(uint32_t, ViewZoom, 0)                                                          \
    X(float, ViewScale, 0.0f)                                                         \
    X(uint32_t, AuxDisplayFftSize, 0)                                                 \
    X(FftWindowType, AuxDisplayFftWindow, FftWindowType::Sin3)                        \
    X(uint32_t, AuxDisplayFftRate, 0)                                                 \
    X(int32_t, AuxDisplayTopLevel, 0)                                                 \
    X(int32_t, AuxDisplayBottomLevel, 0)                                              \
    X(uint32_t, AuxDisplaySpectrumAveraging, 0)                                       \
    X(uint32_t, AuxDisplayWaterfallAveraging, 0)                                      \
    X(uint32_t, AuxDisplayWaterfallGain, 0)                                           \
    X(uint32_t, AuxDisplayWaterfallContrast, 0)                                       \
    X(bool, AuxDisplayPrefilterEnable, false)                                         \
    X(uint32_t, AuxDisplayViewZoom, 0)                                                \
    X(uint64_t, DeviceTunedFrequency, 0)                                              \
    X(::Demodulator, Demodulator, static_cast<::Demodulator>(0))                      \
    X(uint32_t, FilterBandwidth, 0)                                                   \
    X(int32_t, SelectionFilterLower, 0)                                               \
    X(int32_t, SelectionFilterUpper, 0)                                               \
    X(::CustomFilterBandwidths, CustomFilterBandwidths, std::nullopt)                 \
    X(double, DemodSampleRate, 0.0)                                                   \
    X(double, TuningStep, 0.0)                                                        \
    X(bool, TuningStepEnabled, false)                                                 \
    X(bool, TuningStepSnapEnabled, false)                                             \
    X(bool, WfmStereoEnable, false)                                                   \
    X(bool, RdsDecoderEnable, false)                                                  \
    X(WfmDeemphasisTimeConstant, WfmDeemphasisMode, WfmDeemphasisTimeConstant{})      \
    X(int32_t, CwShiftFrequencyOffset, 0)                                             \
    X(uint32_t, NfmLowCutFrequency, 0)                                                \
    X(uint32_t, AmLowCutFrequency, 0)                                                 \
    X(uint32_t, SsbLowCutFrequency, 0)                                                \
    X(uint32_t, WfmLowCutFrequency, 0)                                                \
    X(uint32_t, WfmHighCutFrequency, 0)                                               \
    X(bool, AudioFilterEnabled, false)                                                \
    X(bool, AudioLimitersEnabled, false)                                              \
    X(bool, NoiseReductionEnable, false)                                              \
    X(bool, NarrowbandNoiseBlankerEnable, false)                                      \
    X(uint32_t, NarrowbandNoiseBlankerThreshold, 0)                                   \
    X(AudioRoutingMode, SelectedAudioRoutingMode, AudioRoutingMode::Both)             \
    X(uint32_t, AudioDeviceIndex, 0)                                                  \
    X(uint32_t, AudioVolumePercent, 0)                                                \
    X(bool, AudioMuteEnabled, false)                                                  \
    X(AudioAgcProfileType, AudioAgcProfile, AudioAgcProfileType::Slow)                \
    X(bool, AgcEnabled, false)                                                        \
    X(float, AgcRefLevel, 0.0f)                                                       \
    X(bool, SquelchEnabled, false)                                                    \
    X(float, SquelchThreshold, 0.0f)                                                  \
    X(::PowerMeasurementMode, PowerMeasurementMode, ::PowerMeasurementMode::Disabled) \
    X(float, PowerMeasurementValue, 0.0f)                                             \
    X(float, SMeterValue, 0.0f)                                                       \
    X(float, SNR, 0.0f)                                                               \
    X(float, Gain, 0.0f)                                                              \
    X(uint32_t, IfGr, 0)                                                              \
    X(bool, HdrModeEnabled, false)                                                    \
    X(bool, OverloadActive, false)
    // Expands the list into class members: the row for ViewZoom becomes
    // VELTRIX_PROPERTY_DECLARE(uint32_t, ViewZoom, 0). WindowConfigModel uses the same macro, and
    // the code around it shows the shape to expect: for a row named Width there is a getter
    // Width(), a setter SetWidth() and a field Width_. Renaming a row therefore renames the calls
    // wherever the model is used. Fields are initialised in the order of their declaration, so a
    // default must not depend on a row further down. The list macro stays defined after the class,
    // so its name must not be reused by a file that includes this one.
    VIRTUAL_RECEIVER_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)
};
