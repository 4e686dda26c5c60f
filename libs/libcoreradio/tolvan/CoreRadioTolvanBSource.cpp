/*
 * Writes the TolvanB's switches into the service's parameter block. Each Update method looks its
 * part up, returns false when there is none, stores 1 or 0 and hands the matching reason to
 * CommitUpdate. InitialiseDevice stores the same three switches without an update, because Start
 * calls it before quensa_api_Init.
 */
#include "tolvan/CoreRadioTolvanBSource.h"

uint32_t CoreRadioTolvanBSource::LnaStateMax(uint64_t frequency, uint64_t lowBandEdge) {
    if (frequency < lowBandEdge) {
        return 6;
    }
    // Both ends of this range count: 1 GHz and 2 GHz give 8, while 999999999 Hz and 2000000001 Hz
    // give 9.
    if (frequency >= 1000000000 && frequency <= 2000000000) {
        return 8;
    }
    return 9;
}

bool CoreRadioTolvanBSource::UpdateBiasT() {
    quensa_api_RxChannelParamsT* part = SelectedTunerPart();
    if (part == nullptr) {
        return false;
    }
    part->tolvanB.biasTEnable = BiasTEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanB_BiasT, 0);
}

bool CoreRadioTolvanBSource::UpdateRfNotch() {
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;
    }
    device->tolvanB.rfNotchEnable = RfNotchEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanB_RfNotch, 0);
}

bool CoreRadioTolvanBSource::UpdateDabNotch() {
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;
    }
    device->tolvanB.rfDabNotchEnable = DabNotchEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanB_DabNotch, 0);
}

bool CoreRadioTolvanBSource::InitialiseDevice() {
    quensa_api_DevParamsT* device = DeviceParams();
    quensa_api_RxChannelParamsT* active = ActiveTunerPart();
    if (device == nullptr || active == nullptr) {
        return false;
    }
    device->tolvanB.rfDabNotchEnable = DabNotchEnabled() ? 1 : 0;
    device->tolvanB.rfNotchEnable = RfNotchEnabled() ? 1 : 0;
    active->tolvanB.biasTEnable = BiasTEnabled() ? 1 : 0;
    return true;
}
