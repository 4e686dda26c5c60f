/*
 * Maps the antenna choice, the switches and the LNA limit of the TolvanD onto the service's
 * parameter block. The clock output lives in the device part, the rest in a tuner's part, and a
 * method whose part is null returns false before it writes anything. The Update methods follow
 * their writes with CommitUpdate; InitialiseDevice only writes, since Start runs it before
 * quensa_api_Init.
 */
#include "tolvan/CoreRadioTolvanDSource.h"

namespace {

// Antenna-select values of ports A and B.
constexpr uint32_t kPortA = 5;
constexpr uint32_t kPortB = 6;

}  // namespace

// Index 2 is the HiZ port, limited to state 4 up to 60 MHz. Otherwise 420 MHz to 2 GHz, ends
// included, gives 5 and the rest 8, so 400 MHz gives 8.
uint32_t CoreRadioTolvanDSource::GetLnaStateMax(uint64_t frequency) {
    if (GetAntenna() == 2 && frequency <= 60000000) {
        return 4;
    }
    return frequency >= 420000000 && frequency <= 2000000000 ? 5 : 8;
}

bool CoreRadioTolvanDSource::UpdateAntenna() {
    if (!HasParameterBlock()) {
        return false;
    }
    quensa_api_RxChannelParamsT* part = SelectedTunerPart();
    if (part == nullptr) {
        return false;
    }
    bool accepted = true;
    if (Antenna() <= 1) {
        // Port and AM port are two separate updates. For index 1 antennaSel becomes 6, then
        // amPortSel goes back to 0, or the HiZ port would stay selected.
        part->tolvanD.antennaSel = Antenna() == 0 ? kPortA : kPortB;
        accepted = CommitUpdate(quensa_api_Reason_TolvanD_Antenna, 0);
        part->tolvanD.amPortSel = 0;
    } else {
        // antennaSel keeps its last port here; InitialiseDevice treats the HiZ port the same way.
        part->tolvanD.amPortSel = 1;
    }
    // Both calls go out; the result holds only when every call sent was accepted.
    return CommitUpdate(quensa_api_Reason_TolvanD_AmPort, 0) && accepted;
}

bool CoreRadioTolvanDSource::UpdateRfNotch() {
    quensa_api_RxChannelParamsT* part = SelectedTunerPart();
    if (part == nullptr) {
        return false;
    }
    part->tolvanD.rfNotchEnable = RfNotchEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanD_RfNotch, 0);
}

bool CoreRadioTolvanDSource::UpdateDabNotch() {
    // No DAB notch on this model: the RF notch is applied again as it stands.
    return UpdateRfNotch();
}

bool CoreRadioTolvanDSource::UpdateBiasT() {
    quensa_api_RxChannelParamsT* part = SelectedTunerPart();
    if (part == nullptr) {
        return false;
    }
    part->tolvanD.biasTEnable = BiasTEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanD_BiasT, 0);
}

bool CoreRadioTolvanDSource::UpdateRefClkOutput() {
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;
    }
    device->tolvanD.extRefOutputEn = RefClkOutputEnabled() ? 1 : 0;
    return CommitUpdate(quensa_api_Reason_TolvanD_RefOut, 0);
}

bool CoreRadioTolvanDSource::InitialiseDevice() {
    quensa_api_DevParamsT* device = DeviceParams();
    quensa_api_RxChannelParamsT* active = ActiveTunerPart();
    if (device == nullptr || active == nullptr) {
        return false;
    }
    device->tolvanD.extRefOutputEn = RefClkOutputEnabled() ? 1 : 0;
    if (Antenna() <= 1) {
        active->tolvanD.antennaSel = Antenna() == 0 ? kPortA : kPortB;
        active->tolvanD.amPortSel = 0;
    } else {
        active->tolvanD.amPortSel = 1;
    }
    active->tolvanD.biasTEnable = BiasTEnabled() ? 1 : 0;
    active->tolvanD.rfNotchEnable = RfNotchEnabled() ? 1 : 0;
    return true;
}
