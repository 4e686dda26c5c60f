/*
 * Carries a changed receiver setting to the engine, the model and the listeners, in that order.
 * Macros generate the setters that follow this pattern unchanged; the handwritten ones deal with
 * settings that affect others. Changes of demodulator, CW shift and bandwidth all end in
 * BandwidthChanged, which works out the selection filter edges from the model, so the model must
 * be written first. Notch calls differ: they need a running receiver, and the table follows the
 * engine's answer.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Veltrix.Shared/ICoreRadioBackend.h"
#include "Veltrix.Shared/SaturatingCast.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"
#include "Veltrix/Controllers/RadioDeviceControllerProperties.h"
#include "Veltrix/Models/IAudioAgcProfilesController.h"
#include "Veltrix/Models/RadioDeviceModel.h"

// What the receiver-level settings need of the controller that owns the receiver: the engine
// objects to address, whether the receiver runs, and how a change is announced.
class ReceiverSettingsHost {
public:
    virtual ~ReceiverSettingsHost() = default;
    // Both handles are asked for again at each engine call, so the settings object need not be
    // rebuilt when the host's handles change.
    virtual uint64_t SettingsDeviceHandle() const = 0;
    virtual uint64_t SettingsReceiverHandle() const = 0;
    // Decides whether a value also goes to the engine. For the notch calls a false answer means
    // refusal.
    virtual bool SettingsStarted() const = 0;
    // The name is that of the model property, without its Set prefix.
    virtual void SettingsNotify(const char* propertyName) = 0;
    // Stores the cursor and announces it when it changed.
    virtual void SettingsCursorType(FilterCursorType cursor) = 0;
    // Stored without notice.
    virtual void SettingsSelectionFilterOffset(int32_t offset) = 0;
};

// The settings of one receiver of the engine, shared by a device path's main receiver and its
// virtual receivers: each Update sends its value while the receiver runs, stores it in the
// receiver's model and announces it, also when the value is unchanged (the property setters
// compare). The filter and selection-filter rules and the notch table live here too. Model is
// the receiver's model (the device path's or a virtual receiver's); both name their members
// alike. Members a model lacks are simply never instantiated for it.
template <typename Model>
class ReceiverSettings {
public:
    using Backend = veltrix::ICoreRadioBackend;

    // Nothing is copied or owned: whatever is passed in must outlive this object. The profiles
    // pointer may be null; the references let the host replace model values and notches elsewhere
    // with the same storage seen here.
    ReceiverSettings(Backend& backend, Model& model, ReceiverSettingsHost& host,
                     IAudioAgcProfilesController* profiles, ReceiverNotchMap& notches)
        : backend_(backend), model_(model), host_(host), profiles_(profiles), notches_(notches) {}

// A value that fails Accepts leaves no trace: no engine call, no store, no notice. Property is
// used twice, as the tail of the model's setter and as the announced name, so the two cannot drift
// apart. Accepts and Send are expressions that may use the parameter under the name `value`.
#define RECEIVER_UPDATE_WHEN(Operation, Type, Property, Accepts, Send) \
    void Operation(Type value) {                                       \
        if (!(Accepts)) {                                              \
            return;                                                    \
        }                                                              \
        if (host_.SettingsStarted()) {                                 \
            Send;                                                      \
        }                                                              \
        model_.Set##Property(value);                                   \
        host_.SettingsNotify(#Property);                               \
    }
// For engine calls that want another type than the model. Only the engine gets the converted
// Argument; the model keeps the value as given. An audio device index of 3,000,000,000, for
// instance, is sent as 2,147,483,647 but stored unchanged.
#define RECEIVER_UPDATE_AS(Operation, Type, Property, Call, Argument) \
    RECEIVER_UPDATE_WHEN(Operation, Type, Property, true, backend_.Call(Device(), Receiver(), Argument))
// The common case, where engine and model take the same value.
#define RECEIVER_UPDATE(Operation, Type, Property, Call) \
    RECEIVER_UPDATE_AS(Operation, Type, Property, Call, value)
// Levels out of range are dropped rather than clamped; the limits themselves are accepted. The
// limits come from RadioDeviceModel for every Model, so a virtual receiver's model need not define
// its own.
#define RECEIVER_LEVEL_UPDATE(Operation, Property, Call)                                      \
    RECEIVER_UPDATE_WHEN(                                                                     \
        Operation, int32_t, Property,                                                         \
        value >= RadioDeviceModel::Property##Min && value <= RadioDeviceModel::Property##Max, \
        backend_.Call(Device(), Receiver(), value))

    // An expansion needs a backend call, a model setter and a Min and Max pair that all fit the
    // names given; a mismatch shows only when the member is instantiated for a model.
    RECEIVER_LEVEL_UPDATE(UpdateDisplayTopLevel, DisplayTopLevel, SetReceiverDisplayTopLevel)
    RECEIVER_LEVEL_UPDATE(UpdateDisplayBottomLevel, DisplayBottomLevel, SetReceiverDisplayBottomLevel)
    RECEIVER_LEVEL_UPDATE(UpdateAuxDisplayTopLevel, AuxDisplayTopLevel, SetReceiverAuxDisplayTopLevel)
    RECEIVER_LEVEL_UPDATE(UpdateAuxDisplayBottomLevel, AuxDisplayBottomLevel,
                          SetReceiverAuxDisplayBottomLevel)
    // The averaging belongs to the display controls; the engine does not take part.
    RECEIVER_UPDATE_WHEN(UpdateDisplaySpectrumAveraging, uint32_t, DisplaySpectrumAveraging, true, (void)0)
    RECEIVER_UPDATE_WHEN(UpdateDisplayWaterfallAveraging, uint32_t, DisplayWaterfallAveraging, true, (void)0)
    RECEIVER_UPDATE(UpdateAuxDisplayFftSize, uint32_t, AuxDisplayFftSize, SetReceiverAuxDisplayFftSize)
    RECEIVER_UPDATE(UpdateAuxDisplayFftRate, uint32_t, AuxDisplayFftRate, SetReceiverAuxDisplayFftRate)
    RECEIVER_UPDATE_AS(UpdateAuxDisplayFftWindow, ::FftWindowType, AuxDisplayFftWindow,
                       SetReceiverAuxDisplayFftWindow, static_cast<Backend::FftWindowType>(value))
    RECEIVER_UPDATE(UpdateAuxDisplayPrefilterEnable, bool, AuxDisplayPrefilterEnable,
                    SetReceiverAuxDisplayPrefilterEnable)
    RECEIVER_UPDATE_WHEN(UpdateAuxDisplayViewZoom, uint32_t, AuxDisplayViewZoom, true,
                         backend_.SetReceiverAuxDisplayCenterOffset(Device(), Receiver(), 0, value))
    RECEIVER_UPDATE_AS(UpdatePowerMeasurementMode, ::PowerMeasurementMode, PowerMeasurementMode,
                       SetReceiverPowerMeasurementMode, static_cast<Backend::PowerMeasurementMode>(value))
    RECEIVER_UPDATE(UpdateAgcAttack, float, AgcAttack, SetReceiverAgcAttack)
    RECEIVER_UPDATE(UpdateAgcRelease, float, AgcRelease, SetReceiverAgcRelease)
    RECEIVER_UPDATE(UpdateAgcHold, float, AgcHold, SetReceiverAgcHold)
    RECEIVER_UPDATE(UpdateAgcMaxGain, float, AgcMaxGain, SetReceiverAgcMaxGain)
    RECEIVER_UPDATE_AS(UpdateAgcRefLevel, float, AgcRefLevel, SetReceiverAgcRefLevel,
                       TruncateSaturating<uint32_t>(value))
    RECEIVER_UPDATE(UpdateAgcEnabled, bool, AgcEnabled, SetReceiverAgcEnable)
    RECEIVER_UPDATE(UpdateAudioFiltersEnabled, bool, AudioFilterEnabled, SetReceiverAudioFilterEnable)
    RECEIVER_UPDATE(UpdateAudioLimitersEnabled, bool, AudioLimitersEnabled, SetReceiverAudioLimitersEnable)
    RECEIVER_UPDATE(UpdateRdsDecoderEnable, bool, RdsDecoderEnable, SetReceiverRdsDecoderEnable)
    RECEIVER_UPDATE(UpdateWfmStereoEnable, bool, WfmStereoEnable, SetReceiverWfmStereoEnable)
    RECEIVER_UPDATE(UpdateWfmLowCutFrequency, uint32_t, WfmLowCutFrequency, SetReceiverAudioWfmLowCut)
    RECEIVER_UPDATE(UpdateWfmHighCutFrequency, uint32_t, WfmHighCutFrequency, SetReceiverAudioWfmHighCut)
    RECEIVER_UPDATE_AS(UpdateWfmDeemphasisMode, WfmDeemphasisTimeConstant, WfmDeemphasisMode,
                       SetReceiverAudioWfmDeemphasisIndex,
                       static_cast<Backend::WfmDeemphasisTimeConstant>(value))
    RECEIVER_UPDATE(UpdateAmLowCutFrequency, uint32_t, AmLowCutFrequency, SetReceiverAudioAmLowCut)
    RECEIVER_UPDATE(UpdateNfmLowCutFrequency, uint32_t, NfmLowCutFrequency, SetReceiverAudioNfmLowCut)
    RECEIVER_UPDATE(UpdateSsbLowCutFrequency, uint32_t, SsbLowCutFrequency, SetReceiverAudioSsbLowCut)
    RECEIVER_UPDATE_AS(UpdateAudioRoutingMode, AudioRoutingMode, SelectedAudioRoutingMode,
                       SetReceiverAudioRouting, static_cast<Backend::AudioRoutingMode>(value))
    RECEIVER_UPDATE_AS(UpdateAudioOutputDevice, uint32_t, AudioDeviceIndex, SetReceiverAudioOutputDevice,
                       static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX)))
    RECEIVER_UPDATE(UpdateAudioVolumePercent, uint32_t, AudioVolumePercent, SetReceiverAudioVolume)
    RECEIVER_UPDATE(UpdateAudioMute, bool, AudioMuteEnabled, SetReceiverAudioMute)
    RECEIVER_UPDATE(UpdateSquelchEnabled, bool, SquelchEnabled, SetReceiverSquelchEnable)
    RECEIVER_UPDATE(UpdateSquelchThreshold, float, SquelchThreshold, SetReceiverSquelchThreshold)
    RECEIVER_UPDATE(UpdateNarrowbandNoiseBlankerEnable, bool, NarrowbandNoiseBlankerEnable,
                    SetReceiverNarrowbandNoiseBlankerEnable)
    RECEIVER_UPDATE(UpdateNarrowbandNoiseBlankerThreshold, uint32_t, NarrowbandNoiseBlankerThreshold,
                    SetReceiverNarrowbandNoiseBlankerThreshold)
    RECEIVER_UPDATE(UpdateNoiseReductionEnable, bool, NoiseReductionEnable, SetReceiverNoiseReductionEnable)

#undef RECEIVER_LEVEL_UPDATE
#undef RECEIVER_UPDATE
#undef RECEIVER_UPDATE_AS
#undef RECEIVER_UPDATE_WHEN

    void UpdateCwShiftFrequencyOffset(int32_t value) {
        if (host_.SettingsStarted()) {
            backend_.SetReceiverCwShiftFrequencyOffset(Device(), Receiver(), value);
        }
        model_.SetCwShiftFrequencyOffset(value);
        host_.SettingsNotify("CwShiftFrequencyOffset");
        // In CW the selection filter is centred on this shift, so its edges move too. The call has
        // to follow the store above because it reads the shift from the model.
        BandwidthChanged();
    }

    // The model records the chosen type in any case, but the times reach the engine only when the
    // receiver runs and the profile list has an entry for that type.
    void UpdateAudioAgcProfile(AudioAgcProfileType type) {
        if (host_.SettingsStarted() && profiles_) {
            if (const auto profile = profiles_->Item(type)) {
                // These three go straight to the engine. The model's own AgcAttack, AgcRelease and
                // AgcHold are neither changed nor announced by choosing a profile.
                backend_.SetReceiverAgcAttack(Device(), Receiver(), profile->Attack());
                backend_.SetReceiverAgcRelease(Device(), Receiver(), profile->Release());
                backend_.SetReceiverAgcHold(Device(), Receiver(), profile->Hold());
            }
        }
        model_.SetAudioAgcProfile(type);
        host_.SettingsNotify("AudioAgcProfile");
    }

    void UpdateTunedFrequency(uint64_t frequency) {
        if (host_.SettingsStarted()) {
            // Although the call speaks of an offset, it is given the full tuned frequency, limited
            // to the signed range.
            backend_.SetReceiverTuneOffset(Device(), Receiver(), AsSigned(frequency));
        }
        model_.SetDeviceTunedFrequency(frequency);
        host_.SettingsNotify("DeviceTunedFrequency");
    }

    // The new mode must reach the engine before its widest bandwidth is asked for, and the model
    // before BandwidthChanged runs. The running state is read once, so both engine parts of this
    // method act on the same answer.
    void UpdateDemodulator(::Demodulator demodulator) {
        const bool started = host_.SettingsStarted();
        if (started) {
            backend_.SetReceiverDemodulator(Device(), Receiver(),
                                            static_cast<Backend::Demodulator>(demodulator));
            // Sends the stored frequency again after the mode change, so the engine's tuning
            // agrees with the model in the new mode.
            backend_.SetReceiverTuneOffset(Device(), Receiver(), AsSigned(model_.DeviceTunedFrequency()));
        }
        // Only the two sidebands get a one-sided cursor; CW is shown with the double-sided one,
        // like the remaining modes.
        host_.SettingsCursorType(demodulator == ::Demodulator::USB   ? FilterCursorType::USB
                                 : demodulator == ::Demodulator::LSB ? FilterCursorType::LSB
                                                                     : FilterCursorType::DSB);
        model_.SetDemodulator(demodulator);
        host_.SettingsNotify("Demodulator");
        if (started) {
            const double widest = backend_.GetReceiverMaxDemodBandwidth(Device(), Receiver());
            // The stored rate also limits how far notches may lie from the tuned frequency, so it
            // has to follow the mode. It is announced only when it differs.
            if (widest != model_.DemodSampleRate()) {
                model_.SetDemodSampleRate(widest);
                host_.SettingsNotify("DemodSampleRate");
            }
        }
        // Also needed while stopped: the same bandwidth has other edges in another mode.
        BandwidthChanged();
    }

    // Running, the engine's widest demodulation bandwidth bounds the filter (half of it for a
    // single sideband); stopped, only a sane range is kept until the engine can say.
    void UpdateFilterBandwidth(uint32_t bandwidth) {
        constexpr uint32_t kNarrowest = 100;
        constexpr uint32_t kWidestWhileStopped = 10000;
        uint32_t value = 0;
        if (host_.SettingsStarted()) {
            const auto widest =
                TruncateSaturating<uint32_t>(backend_.GetReceiverMaxDemodBandwidth(Device(), Receiver()));
            // The engine's current mode decides the limit here, whereas BandwidthChanged goes by
            // the mode in the model.
            const auto demodulator = backend_.GetReceiverDemodulator(Device(), Receiver());
            const bool singleSided = demodulator == Backend::Demodulator::USB ||
                                     demodulator == Backend::Demodulator::LSB ||
                                     demodulator == Backend::Demodulator::CW;
            // CW is halved like the sidebands. If the engine reports 48,000, a request for 30,000
            // becomes 24,000 in USB but stays 30,000 in AM.
            const uint32_t limit = singleSided ? widest / 2 : widest;
            // The engine's limit is applied last and wins even below kNarrowest: a reported 150
            // gives USB a limit of 75. std::clamp would be undefined with such crossed bounds.
            value = std::min(std::max(bandwidth, kNarrowest), limit);
            backend_.SetReceiverBandwidth(Device(), Receiver(), value);
        } else {
            // While stopped, 50 becomes 100 and 15,000 becomes 10,000, whatever the mode.
            value = std::clamp(bandwidth, kNarrowest, kWidestWhileStopped);
        }
        model_.SetFilterBandwidth(value);
        host_.SettingsNotify("FilterBandwidth");
        // The edges are derived from the limited value just stored, not from the request.
        BandwidthChanged();
    }

    // Derives both selection filter edges, relative to the tuned frequency, from the stored
    // bandwidth and mode. A width of 2,700 gives 0 to 2,700 in USB and -2,700 to 0 in LSB; 10,000
    // in AM gives -5,000 to 5,000.
    void BandwidthChanged() {
        // The cap keeps the conversion to a signed value in range, and with it the negation for
        // LSB.
        const auto bw = static_cast<int32_t>(std::min<uint32_t>(model_.FilterBandwidth(), INT32_MAX));
        // Integer division drops the odd hertz: 2,701 gives 1,350 on either side.
        const int32_t half = bw / 2;
        int32_t lower = -half;
        int32_t upper = half;
        int32_t offset = 0;
        switch (model_.Demodulator()) {
            case ::Demodulator::USB:
                lower = 0;
                upper = bw;
                break;
            case ::Demodulator::LSB:
                lower = -bw;
                upper = 0;
                break;
            case ::Demodulator::CW:
                // The passband sits around the shift: a shift of 700 with a width of 500 gives 450
                // to 950.
                offset = model_.CwShiftFrequencyOffset();
                lower = offset - half;
                upper = offset + half;
                break;
            default:
                break;
        }
        // The edge is compared with the model, so an unchanged one is neither sent to the engine
        // again nor announced.
        if (lower != model_.SelectionFilterLower()) {
            UpdateSelectionFilterLower(lower);
        }
        if (upper != model_.SelectionFilterUpper()) {
            UpdateSelectionFilterUpper(upper);
        }
        // Passed on in every mode, so leaving CW puts the offset back to 0.
        host_.SettingsSelectionFilterOffset(offset);
    }

    // Takes the edge as given, without comparing it with the upper one or changing the stored
    // bandwidth. A later BandwidthChanged replaces an edge set directly with the derived one.
    void UpdateSelectionFilterLower(int32_t lower) {
        if (host_.SettingsStarted()) {
            backend_.SetReceiverSelectionFilterLower(Device(), Receiver(), lower);
        }
        model_.SetSelectionFilterLower(lower);
        host_.SettingsNotify("SelectionFilterLower");
    }

    void UpdateSelectionFilterUpper(int32_t upper) {
        if (host_.SettingsStarted()) {
            backend_.SetReceiverSelectionFilterUpper(Device(), Receiver(), upper);
        }
        model_.SetSelectionFilterUpper(upper);
        host_.SettingsNotify("SelectionFilterUpper");
    }

    // The table changes only with the engine's consent, so a refused notch is never drawn.
    bool InsertReceiverNotch(int64_t offset, uint32_t bandwidth, uint32_t& notchId) {
        // Cleared first, so a call turned down before it reaches the engine leaves 0 and not the
        // caller's old number.
        notchId = 0;
        if (!host_.SettingsStarted() || !NotchOffsetInRange(offset)) {
            return false;
        }
        const bool added =
            backend_.AddReceiverNotch(Device(), Receiver(), notchId, bandwidth, EngineOffset(offset));
        if (added) {
            // The engine's id is the key. The table keeps the full 64-bit offset, while the engine
            // was given the one limited to 32 bits.
            notches_[notchId] = {offset, bandwidth};
        }
        return added;
    }

    // Does not look the id up first: the engine decides, and erasing an id that is not in the
    // table has no effect.
    bool RemoveReceiverNotch(uint32_t notchId) {
        if (!host_.SettingsStarted()) {
            return false;
        }
        const bool removed = backend_.RemoveReceiverNotch(Device(), Receiver(), notchId);
        if (removed) {
            notches_.erase(notchId);
        }
        return removed;
    }

    // An id the table does not hold is refused without asking the engine, and so is an offset
    // beyond the demodulated band. The old offset stays when the engine declines.
    bool SetReceiverNotchOffset(uint32_t notchId, int64_t offset) {
        const auto entry = notches_.find(notchId);
        if (!host_.SettingsStarted() || entry == notches_.end() || !NotchOffsetInRange(offset)) {
            return false;
        }
        const bool moved =
            backend_.SetReceiverNotchOffset(Device(), Receiver(), notchId, EngineOffset(offset));
        if (moved) {
            // The entry was looked up before the engine call, so nothing in that call may remove
            // it from the table.
            entry->second.first = offset;
        }
        return moved;
    }

    // Unlike the offset, the bandwidth is not checked here; the engine's answer alone decides
    // whether it is stored.
    bool SetReceiverNotchBandwidth(uint32_t notchId, uint32_t bandwidth) {
        const auto entry = notches_.find(notchId);
        if (!host_.SettingsStarted() || entry == notches_.end()) {
            return false;
        }
        const bool changed = backend_.SetReceiverNotchBandwidth(Device(), Receiver(), notchId, bandwidth);
        if (changed) {
            entry->second.second = bandwidth;
        }
        return changed;
    }

    // Empties the table without telling the engine, so it does not remove notches from a running
    // receiver; RemoveReceiverNotch does that.
    void ClearNotches() {
        notches_.clear();
    }

    // A frequency above the signed maximum is held at that maximum, since the engine takes a
    // signed value.
    static int64_t AsSigned(uint64_t value) {
        return static_cast<int64_t>(std::min<uint64_t>(value, std::numeric_limits<int64_t>::max()));
    }

private:
    uint64_t Device() const {
        return host_.SettingsDeviceHandle();
    }
    uint64_t Receiver() const {
        return host_.SettingsReceiverHandle();
    }

    // Notches sit inside the demodulated band: half the demodulation rate either side.
    bool NotchOffsetInRange(int64_t offset) const {
        // A rate of 48,000 reaches 24,000 either way: -24,000 is accepted and 24,001 refused. With
        // a rate of 0 only an offset of 0 passes.
        const auto reach = TruncateSaturating<int64_t>(model_.DemodSampleRate() * 0.5);
        return -reach <= offset && offset <= reach;
    }
    // The engine takes 32 bits. The range check alone does not guarantee that fit, because its
    // reach depends on the stored rate.
    static int32_t EngineOffset(int64_t offset) {
        return static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
    }

    Backend& backend_;
    Model& model_;
    ReceiverSettingsHost& host_;
    // May be null; then choosing a profile only stores and announces its type.
    IAudioAgcProfilesController* profiles_;
    // Maps the engine's notch id to a pair of offset and bandwidth, in that order. The table
    // belongs to whoever created this object.
    ReceiverNotchMap& notches_;
};
