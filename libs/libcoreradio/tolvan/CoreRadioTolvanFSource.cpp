/*
 * Writes the TolvanF's settings, which sit in the device part except for the HDR bandwidth in a
 * tuner's part. The updates here use the extension word, so their reason is the second argument of
 * CommitUpdate and the first is 0. InitialiseDevice fills the fields without sending, before Start
 * calls quensa_api_Init.
 */
#include "tolvan/CoreRadioTolvanFSource.h"

uint32_t CoreRadioTolvanFSource::GetLnaStateMax(uint64_t frequency) {
    // HDR mode has one limit whatever the frequency, so it is tested before the bands.
    if (GetHdrEnable()) {
        return 21;
    }
    struct Band {
        uint64_t below;
        uint32_t states;
    };
    // The first row whose bound lies above the frequency wins, so the rows must ascend. 12 MHz is
    // not below the first bound and gives 19; the last bound is 2000000001 so that 2 GHz itself
    // still gives 18.
    static constexpr Band kBands[] = {{12000000, 18},  {50000000, 19},   {60000000, 24},  {250000000, 26},
                                      {420000000, 27}, {1000000000, 20}, {2000000001, 18}};
    for (const Band& band : kBands) {
        if (frequency < band.below) {
            return band.states;
        }
    }
    return 27;
}

bool CoreRadioTolvanFSource::UpdateBiasT() {
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;
    }
    device->tolvanF.biasTEnable = BiasTEnabled() ? 1 : 0;
    return CommitUpdate(0, quensa_api_ReasonExt_TolvanF_BiasT);
}

bool CoreRadioTolvanFSource::UpdateAntenna() {
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;
    }
    // The antenna index is stored as it is, with no translation table as on the TolvanD.
    device->tolvanF.antennaSel = Antenna();
    return CommitUpdate(0, quensa_api_ReasonExt_TolvanF_Antenna);
}

bool CoreRadioTolvanFSource::UpdateRfNotch() {
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;
    }
    device->tolvanF.rfNotchEnable = RfNotchEnabled() ? 1 : 0;
    return CommitUpdate(0, quensa_api_ReasonExt_TolvanF_RfNotch);
}

bool CoreRadioTolvanFSource::UpdateDabNotch() {
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;
    }
    device->tolvanF.rfDabNotchEnable = DabNotchEnabled() ? 1 : 0;
    return CommitUpdate(0, quensa_api_ReasonExt_TolvanF_DabNotch);
}

bool CoreRadioTolvanFSource::UpdateHdrBandwidth() {
    quensa_api_RxChannelParamsT* part = SelectedTunerPart();
    if (part == nullptr) {
        return false;
    }
    // An index into the base class's bandwidth table, not kHz: 500 kHz is 1.
    part->tolvanF.hdrBw = HdrBandwidthIndex();
    return CommitUpdate(0, quensa_api_ReasonExt_TolvanF_HdrBandwidth);
}

bool CoreRadioTolvanFSource::InitialiseDevice() {
    quensa_api_DevParamsT* device = DeviceParams();
    quensa_api_RxChannelParamsT* active = ActiveTunerPart();
    if (device == nullptr || active == nullptr) {
        return false;
    }
    device->tolvanF.antennaSel = Antenna();
    device->tolvanF.biasTEnable = BiasTEnabled() ? 1 : 0;
    device->tolvanF.rfNotchEnable = RfNotchEnabled() ? 1 : 0;
    device->tolvanF.rfDabNotchEnable = DabNotchEnabled() ? 1 : 0;
    if (HdrEnabled()) {
        active->tolvanF.hdrBw = HdrBandwidthIndex();
    }
    return true;
}
