// The device's settings: per receiver, its audio output, the main display, the wideband blanker
// and the front end, with what the device reports it can do. The lifecycle, the receiver table and
// the sample path are in CoreRadioIqDeviceBase.cpp.

#include "device/CoreRadioIqDeviceBase.h"

// ---- receiver settings ------------------------------------------------------------------------------

bool CoreRadioIqDeviceBase::SetReceiverBandwidth(receiverid_t receiverId, uint32_t hz) {
    // WithReceiver runs the lambda on the receiver with this id; an id that the table does not
    // hold gives false and nothing is set. The lambda returns nothing, so true says that the
    // receiver was found, not that it took the value as given. Capturing by reference relies on
    // the lambda having finished when WithReceiver returns. The receiver setters below follow the
    // same pattern.
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetBandwidth(hz); });
}

bool CoreRadioIqDeviceBase::SetReceiverAudioFilterEnable(receiverid_t receiverId, bool enable) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetAudioFilteringEnabled(enable); });
}

bool CoreRadioIqDeviceBase::SetReceiverAudioLimitersEnable(receiverid_t receiverId, bool enable) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetAudioLimitersEnabled(enable); });
}

// The AM, SSB, WFM and NFM low cuts have separate setters, and none of them looks at the
// receiver's present demodulator. A caller can therefore set the cut of a mode before switching to
// it.
bool CoreRadioIqDeviceBase::SetReceiverAudioAmLowCut(receiverid_t receiverId, uint32_t hz) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetAmLowCutFrequency(hz); });
}

bool CoreRadioIqDeviceBase::SetReceiverAudioSsbLowCut(receiverid_t receiverId, uint32_t hz) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetSsbLowCutFrequency(hz); });
}

bool CoreRadioIqDeviceBase::SetReceiverAudioWfmStereoEnable(receiverid_t receiverId, bool enable) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetWfmStereoEnabled(enable); });
}

// Despite its name, index is not a position in a list: the number itself becomes the enum value,
// so 50 us is asked for with 50, not with 1.
bool CoreRadioIqDeviceBase::SetReceiverAudioWfmDeemphasisIndex(receiverid_t receiverId, uint32_t index) {
    // The time constants are 0, 50 and 75 (us); a value outside what the type can hold is refused.
    if (index > 127) {
        // The refusal comes before the receiver is looked up, so 128 gives false for a known
        // receiver too, and its present de-emphasis stays.
        return false;
    }
    // The cast changes only the type. The check above bounds the range, it does not compare with
    // the listed constants, so a number such as 60 also gets this far.
    const auto timeConstant = static_cast<CoreRadioWfmDemphasisFilter::TimeConstant>(index);
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetWFmDeemphasisMode(timeConstant); });
}

bool CoreRadioIqDeviceBase::SetReceiverAudioWfmLowCut(receiverid_t receiverId, uint32_t hz) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetWfmLowCutFrequency(hz); });
}

bool CoreRadioIqDeviceBase::SetReceiverAudioWfmHighCut(receiverid_t receiverId, uint32_t hz) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetWfmHighCutFrequency(hz); });
}

bool CoreRadioIqDeviceBase::SetReceiverAudioNfmLowCut(receiverid_t receiverId, uint32_t hz) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetNfmLowCutFrequency(hz); });
}

bool CoreRadioIqDeviceBase::SetReceiverAgcEnable(receiverid_t receiverId, bool enable) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetAgcEnable(enable); });
}

bool CoreRadioIqDeviceBase::SetReceiverAgcThreshold(receiverid_t receiverId, uint32_t threshold) {
    // What callers know as the AGC threshold is the receiver's reference level. The number is
    // handed over without scaling.
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetAgcRefLevel(threshold); });
}

bool CoreRadioIqDeviceBase::SetReceiverAgcAttack(receiverid_t receiverId, float value) {
    // Attack, release and hold are passed on as they come, with no range check or change of unit
    // at this level.
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetAgcAttack(value); });
}

bool CoreRadioIqDeviceBase::SetReceiverAgcRelease(receiverid_t receiverId, float value) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetAgcRelease(value); });
}

bool CoreRadioIqDeviceBase::SetReceiverAgcHold(receiverid_t receiverId, float value) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetAgcHold(value); });
}

bool CoreRadioIqDeviceBase::SetReceiverPowerMeasurementMode(receiverid_t receiverId,
                                                            ICoreRadioReceiver::PowerMeasurementMode mode) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetPowerMeasurementMode(mode); });
}

bool CoreRadioIqDeviceBase::SetReceiverSquelchEnable(receiverid_t receiverId, bool enable) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetSquelchEnable(enable); });
}

bool CoreRadioIqDeviceBase::SetReceiverSquelchThreshold(receiverid_t receiverId, float threshold) {
    // The squelch threshold is a signed float, unlike the unsigned AGC threshold, because levels
    // below zero such as -100 are ordinary here.
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetSquelchThreshold(threshold); });
}

bool CoreRadioIqDeviceBase::SetReceiverRdsDecoderEnable(receiverid_t receiverId, bool enable) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetRdsDecoderEnable(enable); });
}

// Adds a notch and hands its id back through notchId; that id is what the remove, bandwidth and
// offset calls below need. When the receiver is unknown the caller's variable keeps its old value,
// which the device test checks with 77.
bool CoreRadioIqDeviceBase::AddReceiverNotch(receiverid_t receiverId, uint32_t* notchId, uint32_t bandwidth,
                                             int offset) {
    // This is checked before the receiver is touched. Otherwise a notch could be added whose id
    // the caller never learns and so could not remove.
    if (notchId == nullptr) {
        return false;
    }
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) {
        // AddNotch fills a local variable, and the caller's is written only after it has returned.
        // The first notch of a receiver gets id 1 in the device test.
        uint32_t id = 0;
        r.AddNotch(id, bandwidth, offset);
        *notchId = id;
    });
}

bool CoreRadioIqDeviceBase::RemoveReceiverNotch(receiverid_t receiverId, uint32_t notchId) {
    // The notch id counts within its receiver, so both ids are needed to name a notch. The result
    // tells whether the receiver exists; it says nothing about whether it held a notch with this
    // id.
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.RemoveNotch(notchId); });
}

bool CoreRadioIqDeviceBase::SetReceiverNotchBandwidth(receiverid_t receiverId, uint32_t notchId,
                                                      uint32_t bandwidth) {
    // Bandwidth and offset are changed by separate calls under the same id, so moving a notch does
    // not need its width again, and the id the caller holds remains in use.
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetNotchBandwidth(notchId, bandwidth); });
}

bool CoreRadioIqDeviceBase::SetReceiverNotchOffset(receiverid_t receiverId, uint32_t notchId, int offset) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetNotchOffset(notchId, offset); });
}

bool CoreRadioIqDeviceBase::ResetReceiverRdsDecoder(receiverid_t receiverId) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.ResetRdsDecoder(); });
}

bool CoreRadioIqDeviceBase::SetReceiverIsRbdsStandard(receiverid_t receiverId, bool isRbds) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetIsRdsbStandard(isRbds); });
}

bool CoreRadioIqDeviceBase::SetReceiverCwShiftFrequency(receiverid_t receiverId, int hz) {
    // The shift is signed, so it can lie on either side; the other frequency settings of this
    // group are unsigned.
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetCwShiftFrequencyOffset(hz); });
}

bool CoreRadioIqDeviceBase::SetReceiverNarrowbandNoiseBlankerEnable(receiverid_t receiverId, bool enable) {
    // This blanker belongs to one receiver and is set through it. The wideband blanker further
    // down is a single one for the whole device and acts on the full-rate samples, so the two are
    // switched independently.
    return WithReceiver(receiverId,
                        [&](CoreRadioIqReceiver& r) { r.SetNarrowbandNoiseBlankerEnable(enable); });
}

bool CoreRadioIqDeviceBase::SetReceiverNarrowbandNoiseBlankerThreshold(receiverid_t receiverId,
                                                                       uint32_t threshold) {
    return WithReceiver(receiverId,
                        [&](CoreRadioIqReceiver& r) { r.SetNarrowbandNoiseBlankerThreshold(threshold); });
}

bool CoreRadioIqDeviceBase::SetReceiverNoiseReductionEnable(receiverid_t receiverId, bool enable) {
    return WithReceiver(receiverId, [&](CoreRadioIqReceiver& r) { r.SetNoiseReductionEnable(enable); });
}

// ---- receiver audio output ------------------------------------------------------------------------

bool CoreRadioIqDeviceBase::SetReceiverAudioVolume(receiverid_t receiverId, uint32_t percent) {
    // Volume, mute, routing and output device are not settings of the receiver object.
    // CallAudioFunction passes the value to the installed callback together with the receiver's
    // audio input id, not its receiver id. An unknown receiver or a callback that was not
    // installed gives false.
    return CallAudioFunction(receiverId, _audioInputVolume, percent);
}

bool CoreRadioIqDeviceBase::SetReceiverAudioMute(receiverid_t receiverId, bool mute) {
    return CallAudioFunction(receiverId, _audioInputMute, mute);
}

bool CoreRadioIqDeviceBase::SetReceiverAudioRouting(receiverid_t receiverId,
                                                    CoreRadioAudioRoutingProcessor::RoutingMode mode) {
    // The routing mode takes the same path as volume, so a device whose owner installed no routing
    // callback refuses it even for a known receiver.
    return CallAudioFunction(receiverId, _audioRouting, mode);
}

bool CoreRadioIqDeviceBase::SetReceiverAudioOutputDevice(receiverid_t receiverId, int device) {
    return CallAudioFunction(receiverId, _audioOutputDevice, device);
}

// ---- main display -------------------------------------------------------------------------------------

void CoreRadioIqDeviceBase::SetMainDisplayFftSize(uint32_t size) {
    // Transform size, rate and window take no client id: the main display has one transform for
    // its viewers, and a change made for one of them shows for the others too.
    _mainDisplayFft.SetFftSize(size);
}

void CoreRadioIqDeviceBase::SetMainDisplayFftPerSecond(uint32_t rate) {
    // The rate is not limited here. The range the device reports for callers is 1 to 60 per
    // second, with 25 as the default.
    _mainDisplayFft.SetFftPerSecond(rate);
}

void CoreRadioIqDeviceBase::SetMainDisplayFftWindow(CoreRadioFftWindow::WindowType window) {
    _mainDisplayFft.SetWindowType(window);
}

void CoreRadioIqDeviceBase::SetMainDisplayTopLevel(uint64_t client, int db) {
    // From here on the display settings carry a client id, because viewers of the same transform
    // may each show another level range, width and part of the spectrum.
    _mainDisplayFft.SetClientTopLevel(client, db);
}

void CoreRadioIqDeviceBase::SetMainDisplayBottomLevel(uint64_t client, int db) {
    _mainDisplayFft.SetClientBottomLevel(client, db);
}

void CoreRadioIqDeviceBase::SetMainDisplayOutputWidth(uint64_t client, uint32_t pixels) {
    _mainDisplayFft.SetClientOutputWidth(client, pixels);
}

// Moves the client's view and sets its zoom in one call; SetMainDisplayOffset moves the view and
// leaves the scale as it was.
void CoreRadioIqDeviceBase::SetMainDisplayCenterOffset(uint64_t client, int64_t hz, uint32_t zoom) {
    _mainDisplayFft.SetClientOffset(client, static_cast<long>(hz));
    // The zoom steps are logarithmic: each multiplies the scale by 10^0.15, about 1.41, so two
    // steps nearly double it. Zoom 0 gives 1, zoom 2 about 2, zoom 10 about 31.6 and zoom 20 gives
    // 1000.
    _mainDisplayFft.SetClientScale(client, std::pow(10.0f, 0.15f * static_cast<float>(zoom)));
}

void CoreRadioIqDeviceBase::SetMainDisplayOffset(uint64_t client, int64_t hz) {
    _mainDisplayFft.SetClientOffset(client, static_cast<long>(hz));
}

double CoreRadioIqDeviceBase::SetMainDisplayPrescaleEnable(uint64_t client, int64_t offsetHz,
                                                           double bandwidthHz) {
    // The double returned is the display's own answer for this client, passed through unchanged;
    // SetMainDisplayPrescaleDisable takes the client out of this mode again.
    return _mainDisplayFft.SetClientPreScaleEnable(client, static_cast<long>(offsetHz), bandwidthHz);
}

void CoreRadioIqDeviceBase::SetMainDisplayPrescaleDisable(uint64_t client) {
    _mainDisplayFft.SetClientPreScaleDisable(client);
}

// ---- wideband noise blanker ------------------------------------------------------------------------

void CoreRadioIqDeviceBase::SetWidebandNoiseBlankEnable(bool enable) {
    // The flag is atomic, so it can be switched while samples are flowing without a lock. The
    // release order makes what this thread wrote before visible to a thread that sees the new
    // value through an acquire load.
    _widebandBlankerEnabled.store(enable, std::memory_order_release);
}

void CoreRadioIqDeviceBase::SetWidebandNoiseBlankThreshold(uint32_t threshold) {
    // The threshold is kept by the blanker itself and does not depend on the enable flag, so it
    // can be set while blanking is off.
    _widebandBlanker.SetThresholdSetting(threshold);
}

// ---- front end -------------------------------------------------------------------------------------------

bool CoreRadioIqDeviceBase::SetDeviceCenterFrequency(uint64_t hz) {
    // The front-end setters forward to the source, and their result is the source's own answer. No
    // copy is kept here, so the device's settings cannot drift from the source's. This call does
    // not itself retune any receiver.
    return _source.SetCenterFrequency(hz);
}
bool CoreRadioIqDeviceBase::SetDeviceAntennaInput(uint32_t antenna) {
    return _source.SetAntenna(antenna);
}
bool CoreRadioIqDeviceBase::SetDeviceLnaState(uint32_t state) {
    return _source.SetLnaState(state);
}
bool CoreRadioIqDeviceBase::SetDeviceSetPoint(int dbfs) {
    return _source.SetSetPoint(dbfs);
}
bool CoreRadioIqDeviceBase::SetDeviceIfAgcAttack(uint32_t value) {
    return _source.SetIfAgcAttack(value);
}
bool CoreRadioIqDeviceBase::SetDeviceIfAgcDecay(uint32_t value) {
    return _source.SetIfAgcDecay(value);
}
bool CoreRadioIqDeviceBase::SetDeviceIfAgcDecayDelay(uint32_t value) {
    return _source.SetIfAgcDecayDelay(value);
}
bool CoreRadioIqDeviceBase::SetDeviceIfAgcDecayThreshold(uint32_t value) {
    return _source.SetIfAgcDecayThreshold(value);
}
bool CoreRadioIqDeviceBase::SetDeviceIfGainReduction(uint32_t db) {
    return _source.SetIfGainReduction(db);
}
bool CoreRadioIqDeviceBase::SetDeviceAgcEnable(bool enable) {
    return _source.SetAgcEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceDabNotch(bool enable) {
    return _source.SetDabNotchEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceRfNotch(bool enable) {
    return _source.SetRfNotchEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceLowIfEnable(bool enable) {
    return _source.SetLowIfEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceBiasTEnable(bool enable) {
    return _source.SetBiasTEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceRefClkOutput(bool enable) {
    return _source.SetRefClkOutputEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceHdrEnable(bool enable) {
    return _source.SetHdrEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceDiversityEnable(bool enable) {
    return _source.SetDiversityEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceDiversityAmplitude(float amplitude) {
    // Amplitude and phase form the manual diversity weight and are set one after the other, so
    // between the two calls the source holds one new and one old value. Limits are left to the
    // source.
    return _source.SetDiversityAmplitude(amplitude);
}
bool CoreRadioIqDeviceBase::SetDeviceDiversityPhase(float phase) {
    return _source.SetDiversityPhase(phase);
}
bool CoreRadioIqDeviceBase::SetDeviceDiversityAutoEnable(bool enable) {
    return _source.SetDiversityAutoEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceDiversityAutoBandwidth(uint32_t bandwidth) {
    return _source.SetDiversityAutoBandwidth(bandwidth);
}
bool CoreRadioIqDeviceBase::SetDeviceDiversityAutoVfoFrequency(int64_t frequency) {
    return _source.SetDiversityAutoVfoFrequency(frequency);
}
bool CoreRadioIqDeviceBase::SetDeviceRepeatEnable(bool enable) {
    return _source.SetRepeatEnable(enable);
}
bool CoreRadioIqDeviceBase::SetDeviceSeek(uint32_t position) {
    // Callers can ask SupportsStreamSeeking first; the position is passed on without a check
    // against that capability.
    return _source.SetSeek(position);
}
bool CoreRadioIqDeviceBase::SetDevicePpmCorrection(double ppm) {
    return _source.SetPpmCorrection(ppm);
}

double CoreRadioIqDeviceBase::GetDevicePpmCorrection() {
    // The getters ask the source each time instead of returning what was last requested, so a
    // caller sees the value the source reports now.
    return _source.GetDevicePpmCorrection();
}
uint32_t CoreRadioIqDeviceBase::GetDeviceAntennaInput() {
    return _source.GetAntenna();
}
uint32_t CoreRadioIqDeviceBase::GetDeviceAntennaMax(uint64_t frequency) {
    // The limit is asked for a given frequency, not for the one now tuned, so a caller can learn
    // it before retuning. The LNA state limit below works the same way.
    return _source.GetAntennaMax(frequency);
}
uint32_t CoreRadioIqDeviceBase::GetDeviceLnaState() {
    return _source.GetLnaState();
}
uint32_t CoreRadioIqDeviceBase::GetDeviceLnaStateMax(uint64_t frequency) {
    return _source.GetLnaStateMax(frequency);
}
int CoreRadioIqDeviceBase::GetDeviceSetPoint() {
    return _source.GetSetPoint();
}
int CoreRadioIqDeviceBase::GetDeviceSetPointMin(double sampleRate) {
    // The lowest set point depends on the sample rate and the highest does not, so the lower limit
    // has to be read again after a rate change.
    return _source.GetSetPointMin(sampleRate);
}
int CoreRadioIqDeviceBase::GetDeviceSetPointMax() {
    return _source.GetSetPointMax();
}
uint32_t CoreRadioIqDeviceBase::GetDeviceIfAgcAttack() {
    return _source.GetIfAgcAttack();
}
uint32_t CoreRadioIqDeviceBase::GetDeviceIfAgcDecay() {
    return _source.GetIfAgcDecay();
}
uint32_t CoreRadioIqDeviceBase::GetDeviceIfAgcDecayDelay() {
    return _source.GetIfAgcDecayDelay();
}
uint32_t CoreRadioIqDeviceBase::GetDeviceIfAgcDecayThreshold() {
    return _source.GetIfAgcDecayThreshold();
}
uint32_t CoreRadioIqDeviceBase::GetDeviceIfGainReduction() {
    return _source.GetIfGainReduction();
}
bool CoreRadioIqDeviceBase::GetDeviceAgcEnable() {
    return _source.GetAgcEnable();
}
bool CoreRadioIqDeviceBase::GetDeviceRfNotchEnabled() {
    return _source.GetRfNotchEnable();
}
bool CoreRadioIqDeviceBase::GetDeviceDabNotchEnabled() {
    return _source.GetDabNotchEnable();
}
bool CoreRadioIqDeviceBase::GetDeviceLowIfEnabled() {
    return _source.GetLowIfEnable();
}
bool CoreRadioIqDeviceBase::GetDeviceBiasTEnabled() {
    return _source.GetBiasTEnable();
}
bool CoreRadioIqDeviceBase::GetDeviceHdrModeEnabled() {
    return _source.GetHdrEnable();
}
bool CoreRadioIqDeviceBase::GetDeviceRefClkOutputEnabled() {
    return _source.GetRefClkOutputEnable();
}
bool CoreRadioIqDeviceBase::GetDeviceRepeatEnabled() {
    return _source.GetRepeatEnable();
}

// ---- capabilities ------------------------------------------------------------------------------------

bool CoreRadioIqDeviceBase::GetCanSetSampleRate() {
    // The capabilities come from the source as well. The setters above do not consult them, so it
    // is up to the caller to ask before offering a control.
    return _source.GetCanSetSampleRate();
}
bool CoreRadioIqDeviceBase::GetSupportsZeroIfMode() {
    return _source.GetSupportsZeroIfMode();
}
bool CoreRadioIqDeviceBase::GetSupportsHdr() {
    return _source.GetSupportsHdr();
}
bool CoreRadioIqDeviceBase::GetSupportsDiversity() {
    return _source.GetSupportsDiversity();
}
double CoreRadioIqDeviceBase::GetDeviceMaxSampleRate() {
    return _source.GetDeviceMaxSampleRate();
}
uint64_t CoreRadioIqDeviceBase::GetDeviceMaxCenterFrequency() {
    return _source.GetDeviceMaxCenterFrequency();
}
bool CoreRadioIqDeviceBase::GetHaveExclusiveControl() {
    return _source.GetHaveExclusiveControl();
}
bool CoreRadioIqDeviceBase::GetHasMultipleAntennas() {
    return _source.GetHasMultipleAntennas();
}
bool CoreRadioIqDeviceBase::GetHasBiasT() {
    return _source.GetHasBiasT();
}
bool CoreRadioIqDeviceBase::GetHasRfNotch() {
    return _source.GetHasRfNotch();
}
bool CoreRadioIqDeviceBase::GetHasDabNotch() {
    return _source.GetHasDabNotch();
}
bool CoreRadioIqDeviceBase::GetHasRefClkOutput() {
    return _source.GetHasRefClkOutput();
}
std::list<std::string> CoreRadioIqDeviceBase::GetAvailableAntennas() {
    // The list is returned by value, so the caller may keep or change it without affecting the
    // device.
    return _source.GetAvailableAntennas();
}
bool CoreRadioIqDeviceBase::GetSupportsPpmCorrection() {
    return _source.GetSupportsPpmCorrection();
}
bool CoreRadioIqDeviceBase::SupportsStreamSeeking() {
    return _source.SupportsStreamSeeking();
}
