/*
 * Drives a TolvanE whose one stream can run from either tuner. The antenna index decides which:
 * UpdateAntenna either changes the port of tuner 1 or asks the service to swap tuners. The notch
 * methods write to the channel of the tuner in use, which is channel A when the pair is selected,
 * and bias-T goes to channel B.
 */
#include "tolvan/CoreRadioTolvanESingleSource.h"

#include "tolvan/CoreRadioTolvanBSource.h"

namespace {

constexpr uint32_t kTuner2 = 1;  // antenna index of "Tuner 2 50 ohm"
constexpr uint32_t kHiZ = 2;     // antenna index of the "HiZ Port"

}  // namespace

// Only index 2 is the HiZ port here; index 1 is tuner 2 and follows the TolvanB table, so 30 MHz
// gives 6 there and 4 on the HiZ port.
uint32_t CoreRadioTolvanESingleSource::GetLnaStateMax(uint64_t frequency) {
    if (GetAntenna() == kHiZ && frequency <= 60000000) {
        return 4;
    }
    return CoreRadioTolvanBSource::LnaStateMax(frequency);
}

bool CoreRadioTolvanESingleSource::UpdateRefClkOutput() {
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;
    }
    device->tolvanE.extRefOutputEn = RefClkOutputEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanE_RefOut, 0);
}

bool CoreRadioTolvanESingleSource::UpdateBiasT() {
    if (!HasParameterBlock()) {
        return false;
    }
    // Nothing to send on tuner 1. Both Second and Pair go on to channel B, so bias-T is also
    // written in diversity.
    if (SelectedTuner() == quensa_api_Tuner_First) {
        return true;
    }
    quensa_api_RxChannelParamsT* b = ChannelB();
    if (b == nullptr) {
        return false;
    }
    b->tolvanE.biasTEnable = BiasTEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanE_BiasT, 0);
}

bool CoreRadioTolvanESingleSource::UpdateRfNotch() {
    const uint8_t notch = RfNotchEnabled() ? 1 : 0;
    // The AM notch belongs to the HiZ port of tuner 1, so both conditions must hold; with the pair
    // selected the ordinary notch of channel A is used.
    if (SelectedTuner() == quensa_api_Tuner_First && Antenna() == kHiZ) {
        quensa_api_RxChannelParamsT* a = ChannelA();
        if (a == nullptr) {
            return false;
        }
        a->tolvanE.tuner1AmNotchEnable = notch;
        return CommitUpdate(quensa_api_Reason_TolvanE_AmNotch, 0);
    }
    const bool tunerA = SelectedTuner() == quensa_api_Tuner_First || SelectedTuner() == quensa_api_Tuner_Pair;
    quensa_api_RxChannelParamsT* part = tunerA ? ChannelA() : ChannelB();
    if (part == nullptr) {
        return false;
    }
    part->tolvanE.rfNotchEnable = notch;
    return CommitUpdate(quensa_api_Reason_TolvanE_RfNotch, 0);
}

bool CoreRadioTolvanESingleSource::UpdateDabNotch() {
    quensa_api_RxChannelParamsT* part = SelectedTunerPart();
    if (part == nullptr) {
        return false;
    }
    part->tolvanE.rfDabNotchEnable = DabNotchEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanE_DabNotch, 0);
}

bool CoreRadioTolvanESingleSource::UpdateAntenna() {
    if (!HasParameterBlock()) {
        return false;
    }
    // sent tells a refused call from no call at all: with nothing to send the result is true.
    bool sent = false;
    bool accepted = true;
    const uint32_t antenna = Antenna();
    if (SelectedTuner() == quensa_api_Tuner_First) {
        if (antenna == kTuner2) {
            // Not streaming: the next Open picks tuner 2 from the antenna index.
            if (IsStreaming()) {
                sent = true;
                accepted = SwapActiveTuner(quensa_api_TolvanE_AmPort_Normal);
            }
        } else if (antenna == 0 || antenna == kHiZ) {
            quensa_api_RxChannelParamsT* a = ChannelA();
            if (a == nullptr) {
                return false;
            }
            // Indexes 0 and 2 share tuner 1, so its port changes and no swap is needed. The field
            // is set even without a stream.
            a->tolvanE.tuner1AmPortSel = antenna == kHiZ ? 1 : 0;
            if (IsStreaming()) {
                sent = true;
                accepted = SendUpdate(quensa_api_Reason_TolvanE_AmPort, 0);
            }
        }
    } else if (SelectedTuner() == quensa_api_Tuner_Second && IsStreaming() &&
               (antenna == 0 || antenna == kHiZ)) {
        // Going back to tuner 1 names the port in the swap itself, so no separate AM port update
        // follows.
        sent = true;
        accepted = SwapActiveTuner(antenna == kHiZ ? quensa_api_TolvanE_AmPort_HighZ
                                                   : quensa_api_TolvanE_AmPort_Normal);
    }
    // Bias-T lives on tuner 2 only: it follows every tuner change.
    UpdateBiasT();
    return !sent || accepted;
}

bool CoreRadioTolvanESingleSource::InitialiseDevice() {
    quensa_api_DevParamsT* device = DeviceParams();
    quensa_api_RxChannelParamsT* active = ActiveTunerPart();
    if (device == nullptr || active == nullptr) {
        return false;
    }
    device->tolvanE.extRefOutputEn = RefClkOutputEnabled() ? 1 : 0;
    const bool tunerA = SelectedTuner() == quensa_api_Tuner_First;
    if (!tunerA) {
        // A tuner other than the first gets its bias-T through channel B; a missing channel B does
        // not fail the set-up.
        if (quensa_api_RxChannelParamsT* b = ChannelB(); b != nullptr) {
            b->tolvanE.biasTEnable = BiasTEnabled() ? 1 : 0;
        }
    }
    active->tolvanE.rfDabNotchEnable = DabNotchEnabled() ? 1 : 0;
    active->tolvanE.rfNotchEnable = RfNotchEnabled() ? 1 : 0;
    if (tunerA) {
        if (Antenna() == kHiZ) {
            active->tolvanE.tuner1AmNotchEnable = RfNotchEnabled() ? 1 : 0;
        }
        active->tolvanE.tuner1AmPortSel = Antenna() > 1 ? 1 : 0;
    }
    return true;
}
