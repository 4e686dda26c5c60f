#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Veltrix.Shared/CoreRadioListeners.h"
#include "Veltrix.Shared/Event.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"

// The properties the router mirrors from its selected source.
// X(Type, Name, Write, Default)
//   Write   Read: getter only; Differing: handed to the source when it differs from the source's
//           value; Always: handed to the source unconditionally; Rate: Differing, and only for
//           1..60 rows per second
//   Default what the getter gives while nothing is selected
// clang-format off
#define DISPLAY_ROUTER_SOURCE_PROPERTIES(X) \
    X(ReceiverNotchMap, ActiveNotches, Read, ReceiverNotchMap{}) \
    X(bool, Started, Read, false) \
    X(uint32_t, AuxDisplayViewZoom, Differing, 0) \
    X(uint32_t, AuxDisplayFftSize, Differing, 0) \
    X(::FftWindowType, AuxDisplayFftWindow, Differing, ::FftWindowType::Sin3) \
    X(uint32_t, AuxDisplayFftRate, Rate, 0) \
    X(int32_t, AuxDisplayTopLevel, Differing, 0) \
    X(int32_t, AuxDisplayBottomLevel, Differing, 0) \
    X(uint32_t, AuxDisplaySpectrumAveraging, Differing, 0) \
    X(uint32_t, AuxDisplayWaterfallAveraging, Differing, 0) \
    X(uint32_t, AuxDisplayWaterfallGain, Differing, 0) \
    X(uint32_t, AuxDisplayWaterfallContrast, Differing, 0) \
    X(double, AuxDisplayWidth, Differing, 0.0) \
    X(bool, AuxDisplayPrefilterEnable, Differing, false) \
    X(bool, SupportsAuxDisplayFft, Read, false) \
    X(bool, SupportsAudioFft, Read, false) \
    X(bool, SupportsMpxFft, Read, false) \
    X(bool, RdsDecoderEnable, Read, false) \
    X(::Demodulator, Demodulator, Read, ::Demodulator::AM) \
    X(double, AuxDisplaySpectrumViewHeight, Differing, 200.0) \
    X(bool, FillSpectrum, Read, true) \
    X(bool, FrequencyTicks, Read, false) \
    X(int32_t, SelectionFilterOffset, Always, 0) \
    X(int32_t, SelectionFilterLower, Differing, 0) \
    X(int32_t, SelectionFilterUpper, Differing, 0) \
    X(uint32_t, FilterBandwidth, Differing, 0) \
    X(double, DemodSampleRate, Read, 0.0) \
    X(double, AudioDisplayWidth, Always, 0.0) \
    X(double, MpxDisplayWidth, Always, 0.0) \
    X(FilterCursorType, CursorType, Read, FilterCursorType::DSB) \
    X(settings_json::Text, WaterfallPaletteKey, Read, settings_json::Text("Radidavu")) \
    X(settings_json::Text, SpectrumGradientKey, Read, settings_json::Text("Default")) \
    X(bool, NarrowbandNoiseBlankerEnable, Differing, false) \
    X(uint32_t, NarrowbandNoiseBlankerThreshold, Differing, 0)
// clang-format on

// Picks the one receiver that feeds the shared auxiliary, audio, multiplex and RDS displays and
// mirrors its display settings, so the panels bind to one object whatever the selection.
class IDisplayRouterController {
public:
    using PropertyChangedEvent = Event<IDisplayRouterController*, const std::string&>;
    using SelectedSourceChangedDelegate = Event<>;
    using DemodSampleRateChangedDelegate = Event<>;
    using AuxFftAvailableDelegate = Event<std::span<const uint8_t>>;
    using AudioFftAvailableDelegate = Event<std::span<const uint8_t>>;
    using MpxFftAvailableDelegate = Event<std::span<const uint8_t>>;
    using RdsConstellationAvailableDelegate = Event<std::span<const float>>;
    using RdsUpdateAvailableDelegate = Event<veltrix::RdsUpdateType, uint16_t, const std::string&,
                                             const std::string&, const std::string&, bool>;

    virtual ~IDisplayRouterController() = default;

    virtual PropertyChangedEvent& PropertyChanged() = 0;
    virtual SelectedSourceChangedDelegate& SelectedSourceChanged() = 0;
    virtual DemodSampleRateChangedDelegate& DemodSampleRateChanged() = 0;
    virtual AuxFftAvailableDelegate& OnAuxFftAvailable() = 0;
    virtual AudioFftAvailableDelegate& OnAudioFftAvailable() = 0;
    virtual MpxFftAvailableDelegate& OnMpxFftAvailable() = 0;
    virtual RdsConstellationAvailableDelegate& OnRdsConstellationAvailable() = 0;
    virtual RdsUpdateAvailableDelegate& OnRdsUpdateAvailable() = 0;

    // Without a selection: false and notch id 0.
    virtual bool InsertNotch(int64_t offset, uint32_t bandwidth, uint32_t& notchId) = 0;
    virtual bool RemoveNotch(uint32_t notchId) = 0;
    virtual void SetNotchOffset(uint32_t notchId, int64_t offset) = 0;
    virtual void SetNotchBandwidth(uint32_t notchId, uint32_t bandwidth) = 0;
    // Throws std::invalid_argument for a name already registered.
    virtual void RegisterSource(const std::string& displayName, IRadioDeviceController* controller) = 0;
    virtual void UnregisterSource(const std::string& displayName) = 0;
    virtual bool IsActiveSource(const IRadioDeviceController* controller) const = 0;
    virtual void SelectSource(const std::string& displayName) = 0;

    // Rows and updates of any receiver; only the selected source's are passed on. The three row
    // calls come on engine threads.
    virtual void AuxSpectrumBinsReady(const IRadioDeviceController* sender,
                                      std::span<const uint8_t> bins) = 0;
    virtual void AudioSpectrumBinsReady(const IRadioDeviceController* sender,
                                        std::span<const uint8_t> bins) = 0;
    virtual void MpxSpectrumBinsReady(const IRadioDeviceController* sender,
                                      std::span<const uint8_t> bins) = 0;
    virtual void RdsConstellationPointsReady(const IRadioDeviceController* sender,
                                             std::span<const float> points) = 0;
    virtual void RdsUpdateReady(const IRadioDeviceController* sender, veltrix::RdsUpdateType updateType,
                                uint16_t piCode, const std::string& ps, const std::string& radioText,
                                const std::string& pty, bool isAText) = 0;

    // The registered names in the router's enumeration order.
    virtual std::vector<std::string> AvailableSources() const = 0;
    virtual uint32_t DisplayFftRateMin() const = 0;
    virtual uint32_t DisplayFftRateMax() const = 0;
    // Nothing before the first selection and after the last source has gone.
    virtual std::optional<std::string> SelectedSourceName() const = 0;

#define VELTRIX_ROUTER_PROPERTY_Read(Type, Name) virtual Type Name() const = 0;
#define VELTRIX_ROUTER_PROPERTY_Differing(Type, Name) \
    virtual Type Name() const = 0;                    \
    virtual void Set##Name(Type value) = 0;
#define VELTRIX_ROUTER_PROPERTY_Always(Type, Name) VELTRIX_ROUTER_PROPERTY_Differing(Type, Name)
#define VELTRIX_ROUTER_PROPERTY_Rate(Type, Name) VELTRIX_ROUTER_PROPERTY_Differing(Type, Name)
#define VELTRIX_ROUTER_PROPERTY(Type, Name, Write, Default) VELTRIX_ROUTER_PROPERTY_##Write(Type, Name)

    DISPLAY_ROUTER_SOURCE_PROPERTIES(VELTRIX_ROUTER_PROPERTY)

#undef VELTRIX_ROUTER_PROPERTY
#undef VELTRIX_ROUTER_PROPERTY_Rate
#undef VELTRIX_ROUTER_PROPERTY_Always
#undef VELTRIX_ROUTER_PROPERTY_Differing
#undef VELTRIX_ROUTER_PROPERTY_Read
};
