/*
 * Sets up one half of a shared TolvanE, so the methods ask which tuner this client holds before
 * they choose a field. Tuner 1 owns the HiZ port, its AM notch and the clock output; tuner 2 owns
 * the bias-T. Settings go into channel A or B of the parameter block and then to the service,
 * while InitialiseDevice fills them in before the stream starts.
 */
#include "tolvan/CoreRadioTolvanEDualSource.h"

#include "tolvan/CoreRadioTolvanBSource.h"

// The HiZ port stops at state 4 up to 60 MHz; other cases use the TolvanB table, so antenna 0 at
// 30 MHz gives 6.
uint32_t CoreRadioTolvanEDualSource::GetLnaStateMax(uint64_t frequency) {
    if (GetAntenna() != 0 && frequency <= 60000000) {
        return 4;
    }
    return CoreRadioTolvanBSource::LnaStateMax(frequency);
}

bool CoreRadioTolvanEDualSource::UpdateRefClkOutput() {
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;  // the second client has no device part
    }
    device->tolvanE.extRefOutputEn = RefClkOutputEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanE_RefOut, 0);
}

bool CoreRadioTolvanEDualSource::UpdateBiasT() {
    if (!HasParameterBlock()) {
        return false;
    }
    // Without tuner 2 there is no bias-T to switch, so nothing is sent and the call counts as
    // done.
    if (SelectedTuner() != quensa_api_Tuner_Second) {
        return true;
    }
    quensa_api_RxChannelParamsT* b = ChannelB();
    if (b == nullptr) {
        return false;
    }
    b->tolvanE.biasTEnable = BiasTEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanE_BiasT, 0);
}

bool CoreRadioTolvanEDualSource::UpdateRfNotch() {
    const uint8_t notch = RfNotchEnabled() ? 1 : 0;
    if (SelectedTuner() != quensa_api_Tuner_First) {
        quensa_api_RxChannelParamsT* b = ChannelB();
        if (b == nullptr) {
            return false;
        }
        b->tolvanE.rfNotchEnable = notch;
        return CommitUpdate(quensa_api_Reason_TolvanE_RfNotch, 0);
    }
    quensa_api_RxChannelParamsT* a = ChannelA();
    if (a == nullptr) {
        return false;
    }
    // On the HiZ port the RF notch switch drives the AM notch, a separate field with its own
    // reason; rfNotchEnable keeps its value.
    if (Antenna() != 0) {
        a->tolvanE.tuner1AmNotchEnable = notch;
        return CommitUpdate(quensa_api_Reason_TolvanE_AmNotch, 0);
    }
    a->tolvanE.rfNotchEnable = notch;
    return CommitUpdate(quensa_api_Reason_TolvanE_RfNotch, 0);
}

bool CoreRadioTolvanEDualSource::UpdateDabNotch() {
    quensa_api_RxChannelParamsT* part = SelectedTuner() == quensa_api_Tuner_First ? ChannelA() : ChannelB();
    if (part == nullptr) {
        return false;
    }
    part->tolvanE.rfDabNotchEnable = DabNotchEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanE_DabNotch, 0);
}

bool CoreRadioTolvanEDualSource::UpdateAntenna() {
    quensa_api_RxChannelParamsT* a = ChannelA();
    if (SelectedTuner() != quensa_api_Tuner_First || a == nullptr) {
        return false;
    }
    a->tolvanE.tuner1AmPortSel = Antenna() != 0 ? 1 : 0;
    if (!IsStreaming()) {
        return false;
    }
    return SendUpdate(quensa_api_Reason_TolvanE_AmPort, 0);
}

bool CoreRadioTolvanEDualSource::InitialiseDevice() {
    quensa_api_RxChannelParamsT* active = ActiveTunerPart();
    if (!HasParameterBlock() || active == nullptr) {
        return false;
    }
    // Optional, unlike in the single-tuner source: the second client has no device part and must
    // still set up its own tuner.
    if (quensa_api_DevParamsT* device = DeviceParams(); device != nullptr) {
        device->tolvanE.extRefOutputEn = RefClkOutputEnabled() ? 1 : 0;
    }
    if (SelectedTuner() == quensa_api_Tuner_Second) {
        active->tolvanE.biasTEnable = BiasTEnabled() ? 1 : 0;
    }
    active->tolvanE.rfDabNotchEnable = DabNotchEnabled() ? 1 : 0;
    active->tolvanE.rfNotchEnable = RfNotchEnabled() ? 1 : 0;
    if (SelectedTuner() == quensa_api_Tuner_First) {
        // The AM notch is written only when the HiZ port is chosen, while rfNotchEnable above is
        // set in both cases.
        if (Antenna() != 0) {
            active->tolvanE.tuner1AmNotchEnable = RfNotchEnabled() ? 1 : 0;
        }
        active->tolvanE.tuner1AmPortSel = Antenna() != 0 ? 1 : 0;
    }
    return true;
}
