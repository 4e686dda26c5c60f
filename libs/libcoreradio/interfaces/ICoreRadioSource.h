/*
 * Sets the contract between a device and whatever supplies its samples, so that local hardware, a
 * remote server and a recording can be driven through the same calls. Control goes down through
 * the virtual methods; samples, spectrum rows and status come back up through the public listener
 * lists. The base stores no settings, so its getters answer constants, and a source that accepts a
 * value has to override both the setter and the matching getter for that value to be read back.
 * Capability queries sit beside the setters without guarding them: nothing here checks one before
 * the other runs.
 */
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "interfaces/CoreRadioDeviceList.h"
#include "interfaces/CoreRadioListenerList.h"
#include "interfaces/CoreRadioSourceRemoteOptions.h"
#include "interfaces/ICoreRadioSourceDisconnectedListener.h"
#include "interfaces/ICoreRadioSourceGainCorrectionListener.h"
#include "interfaces/ICoreRadioSourceGainListener.h"
#include "interfaces/ICoreRadioSourceHdrModeListener.h"
#include "interfaces/ICoreRadioSourceIqListener.h"
#include "interfaces/ICoreRadioSourceNetworkStatisticsListener.h"
#include "interfaces/ICoreRadioSourceOverloadListener.h"
#include "interfaces/ICoreRadioSourceParamsChangeListener.h"
#include "interfaces/ICoreRadioSourcePlaybackStatsListener.h"
#include "interfaces/ICoreRadioSourceRemoteAudioListener.h"
#include "interfaces/ICoreRadioSourceRemoteChannelIqListener.h"
#include "interfaces/ICoreRadioSourceRemoteCompressedChannelIqListener.h"
#include "interfaces/ICoreRadioSourceRemoteDisplayListener.h"
#include "interfaces/ICoreRadioSourceRemoteInformationListener.h"
#include "interfaces/ICoreRadioSourceRemoteMainDisplayListener.h"
#include "interfaces/ICoreRadioSourceRemoteNoiseFloorListener.h"
#include "interfaces/ICoreRadioSourceRemotePowerMeasurementListener.h"
#include "interfaces/ICoreRadioSourceRemoteRawAudioListener.h"
#include "interfaces/ICoreRadioSourceRemoteRdsUpdateListener.h"
#include "interfaces/ICoreRadioSourceRemoteWfmStereoListener.h"

// The signal source under every device: opens one device of its kind, controls the tuner and
// delivers what the device produces through the listener lists below.
//
// Operations without a default are pure. Setters answer "accepted"; their defaults do nothing and
// answer false. The listener lists are notified on the source's own threads (see
// CoreRadioListenerList for the protocol); a device registers on them at construction and must be
// off every list before its memory goes.
class ICoreRadioSource {
public:
    using ParamsChangedType = ICoreRadioSourceParamsChangeListener::ParamsChangedType;

    // Has to be spelled out, because declaring the copy constructor below, even as deleted,
    // suppresses the implicit default constructor.
    ICoreRadioSource() = default;
    // Releases the list nodes; neither calls nor deletes the listeners.
    virtual ~ICoreRadioSource();

    // A copy would carry the same registrations as the original, so listeners would hear from two
    // sources. Deleting the copy operations also leaves no implicit move, so a source keeps its
    // address for life and is held by pointer or reference.
    ICoreRadioSource(const ICoreRadioSource&) = delete;
    ICoreRadioSource& operator=(const ICoreRadioSource&) = delete;

    // Sources that keep this default all share one id, so code that looks a source up by id needs
    // the override.
    virtual std::string GetSourceId() { return "UNDEFINED"; }
    // Appends one entry per device this source can open; never removes entries.
    virtual bool Enumerate(CoreRadioDeviceList& devices, bool discover) = 0;
    // The defaults of these three describe a source that delivers full I/Q and has nothing
    // computed remotely. A local device can leave them alone; a remote one has to override those
    // that differ.
    virtual bool SupportsFullIq() const { return true; }
    virtual bool SupportsRemoteDisplayFft() const { return false; }
    virtual bool SupportsRemoteAudio() const { return false; }
    // 0 on success, else a code from 1 to 10 (2: already open).
    virtual uint32_t Open(const std::string& id, uint32_t option) = 0;
    // The base destructor calls neither Stop nor Close, and by then an override could not be
    // reached. A derived class has to end its threads in its own destructor, since the listener
    // lists they notify belong to this base and are destroyed right afterwards.
    virtual bool Close() = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool SetUseRemoteDisplay(bool enable) { return false; }
    virtual bool SetUseRemoteIqCompression(bool enable) { return false; }
    // Held in 64 bits, as a 32-bit count of Hz would end at about 4.29 GHz.
    virtual uint64_t GetDeviceCenterFrequency() = 0;
    virtual bool SetCenterFrequency(uint64_t hz) = 0;
    virtual bool SetSampleRate(double rate) = 0;
    // Parts per million, so the shift in Hz grows with frequency: 2 ppm is 200 Hz at 100 MHz and
    // 2000 Hz at 1 GHz.
    virtual bool SetPpmCorrection(double ppm) = 0;

    // Remote control (remote-server source only).
    virtual bool SetRemoteDisplayFftCenterOffset(uint64_t offset, uint32_t zoom) { return false; }
    virtual bool SetRemoteDisplayFftOutputWidth(uint32_t width) { return false; }
    virtual bool SetRemoteIqDecimation(uint32_t decimation) { return false; }
    virtual bool SetRemoteIqEnable(bool enable) { return false; }
    // Signed, so the offset can lie on either side of zero.
    virtual bool SetRemoteNcoOffset(int offset) { return false; }
    virtual bool SetRemoteUseResampler(bool enable) { return false; }
    virtual bool SetRemoteResamplerRate(uint32_t rate) { return false; }
    virtual bool SetRemoteDisplayTopLevel(int level) { return false; }
    virtual bool SetRemoteDisplayBottomLevel(int level) { return false; }
    virtual bool SetRemoteDisplayFftBins(uint32_t bins) { return false; }
    virtual bool SetRemoteDisplayFftRate(uint32_t rate) { return false; }
    // The caller supplies the id and gets only a bool back, so it has to keep the id to address
    // this receiver in the calls that follow.
    virtual bool AddRemoteReceiver(uint32_t receiverId) { return false; }
    virtual bool AddRemoteRawReceiver(uint32_t receiverId) { return false; }
    virtual bool RemoveRemoteReceiver(uint32_t receiverId) { return false; }
    virtual bool StartRemoteReceiver(uint32_t receiverId) { return false; }
    virtual bool StopRemoteReceiver(uint32_t receiverId) { return false; }
    virtual bool SetRemoteReceiverMainDisplayWidth(uint32_t receiverId, uint32_t width) { return false; }
    virtual bool SetRemoteReceiverTunedOffset(uint32_t receiverId, int64_t offset) { return false; }
    virtual bool SetRemoteReceiverBandwidth(uint32_t receiverId, uint32_t bandwidth) { return false; }
    virtual bool SetRemoteReceiverDemodulator(uint32_t receiverId, uint32_t demodulator) { return false; }
    // Unsigned here, while the zoom call below takes a signed offset. A negative value passed to
    // this one wraps: -1 arrives as 18446744073709551615.
    virtual bool SetRemoteReceiverDisplayOffset(uint32_t receiverId, uint64_t offset) { return false; }
    virtual bool SetRemoteReceiverDisplayZoom(uint32_t receiverId, int64_t offset, uint32_t zoom) {
        return false;
    }
    virtual bool SetRemoteReceiverDisplayTopLevel(uint32_t receiverId, int level) { return false; }
    virtual bool SetRemoteReceiverDisplayBottomLevel(uint32_t receiverId, int level) { return false; }
    virtual bool SetRemoteReceiverAudioGainPercent(uint32_t receiverId, uint32_t percent) { return false; }
    virtual bool SetRemoteReceiverAudioFilterEnable(uint32_t receiverId, bool enable) { return false; }
    virtual bool SetRemoteReceiverAudioLimitersEnable(uint32_t receiverId, bool enable) { return false; }
    virtual bool SetRemoteReceiverAudioAmLowCut(uint32_t receiverId, uint32_t hz) { return false; }
    // Each mode has its own low-cut call, so a value meant for several modes has to be sent once
    // for each.
    virtual bool SetRemoteReceiverAudioSsbLowCut(uint32_t receiverId, uint32_t hz) { return false; }
    virtual bool SetRemoteReceiverAudioNfmLowCut(uint32_t receiverId, uint32_t hz) { return false; }
    virtual bool SetRemoteReceiverAudioWfmStereoEnable(uint32_t receiverId, bool enable) { return false; }
    // An index that selects a de-emphasis setting, not a time constant in microseconds.
    virtual bool SetRemoteReceiverAudioWfmDeemphasisIndex(uint32_t receiverId, uint32_t index) {
        return false;
    }
    virtual bool SetRemoteReceiverAudioWfmLowCut(uint32_t receiverId, uint32_t hz) { return false; }
    virtual bool SetRemoteReceiverAudioWfmHighCut(uint32_t receiverId, uint32_t hz) { return false; }
    virtual bool SetRemoteReceiverAgcEnable(uint32_t receiverId, bool enable) { return false; }
    virtual bool SetRemoteReceiverAgcThreshold(uint32_t receiverId, uint32_t threshold) { return false; }
    virtual bool SetRemoteReceiverAgcAttack(uint32_t receiverId, float value) { return false; }
    virtual bool SetRemoteReceiverAgcRelease(uint32_t receiverId, float value) { return false; }
    virtual bool SetRemoteReceiverAgcHold(uint32_t receiverId, float value) { return false; }
    virtual bool SetRemoteReceiverSquelchEnable(uint32_t receiverId, bool enable) { return false; }
    // Signed, unlike the AGC threshold above. A negative level is passed intact here, but -100
    // given to the AGC call would arrive as 4294967196.
    virtual bool SetRemoteReceiverSquelchThreshold(uint32_t receiverId, int threshold) { return false; }
    virtual bool SetRemoteReceiverPowerMeasurementMode(uint32_t receiverId, uint32_t mode) { return false; }
    // Enabling carries the band with it, and no other call here changes that band, so moving it
    // means calling this again with the new offset and bandwidth.
    virtual bool SetRemoteReceiverDisplayPrescaleEnable(uint32_t receiverId, int64_t offset,
                                                        double bandwidth) {
        return false;
    }
    virtual bool SetRemoteReceiverDisplayPrescaleDisable(uint32_t receiverId) { return false; }
    // Receiver ids are 64 bits wide from here on, against 32 bits in the calls above. An override
    // has to repeat the exact width: one written with uint32_t would be a separate function that
    // hides this one, and a call through the base would still reach the default and answer false.
    // Marking overrides with the override keyword turns such a mismatch into a compile error.
    virtual bool SetRemoteReceiverDecimation(uint64_t receiverId, uint32_t decimation) { return false; }
    virtual bool SetRemoteReceiverResamplerRate(uint64_t receiverId, double rate) { return false; }
    virtual bool RemoteReceiverResetRds(uint64_t receiverId) { return false; }
    virtual bool SetRemoteReceiverRdsDecoderEnable(uint64_t receiverId, bool enable) { return false; }
    virtual bool SetRemoteReceiverCwShiftFrequencyOffset(uint64_t receiverId, int hz) { return false; }
    virtual bool SetRemoteIqStreamEnable(bool enable) { return false; }
    // Returned by value, so the caller holds a snapshot that does not follow later changes. The
    // default is a value-initialised set and gives no sign that the source lacks remote options.
    virtual CoreRadioSourceRemoteOptions GetRemoteOptions() { return CoreRadioSourceRemoteOptions{}; }

    // Front-end settings.
    virtual bool SetAgcEnable(bool enable) { return false; }
    // Answers true although the default setter refuses, so a source with manual gain only has to
    // override this to be shown as such.
    virtual bool GetAgcEnable() { return true; }
    // The notch calls are pure even for hardware without a notch: such a source still has to
    // refuse the setter and answer the getter, and GetHasDabNotch or GetHasRfNotch tells the
    // caller beforehand.
    virtual bool SetDabNotchEnable(bool enable) = 0;
    virtual bool GetDabNotchEnable() = 0;
    virtual bool SetRfNotchEnable(bool enable) = 0;
    virtual bool GetRfNotchEnable() = 0;
    virtual bool SetAntenna(uint32_t antenna) { return false; }
    virtual uint32_t GetAntenna() { return 0; }
    // The limit is asked for a given frequency, so a result kept from before a retune may no
    // longer apply.
    virtual uint32_t GetAntennaMax(uint64_t frequency) = 0;
    virtual bool SetBiasTEnable(bool enable) { return false; }
    virtual bool GetBiasTEnable() { return false; }
    virtual bool SetRepeatEnable(bool enable) { return false; }
    virtual bool GetRepeatEnable() { return false; }
    // SupportsStreamSeeking tells whether a source can move within its stream; the false answered
    // here alone does not separate "cannot seek" from "position refused".
    virtual bool SetSeek(uint32_t position) { return false; }
    virtual bool SetLnaState(uint32_t state) { return false; }
    virtual uint32_t GetLnaState() { return 0; }
    // Depends on frequency like the antenna limit: a state that fits one band may exceed the
    // maximum in another, so check the current state again after tuning.
    virtual uint32_t GetLnaStateMax(uint64_t frequency) = 0;
    virtual bool SetSetPoint(int dbfs) { return false; }
    // In dB relative to full scale: -30 is an amplitude of about 0.032 of the maximum.
    virtual int GetSetPoint() { return -30; }
    // The lower limit depends on the sample rate and the upper one does not, so a rate change can
    // leave a stored set point below the new minimum.
    virtual int GetSetPointMin(double sampleRate) = 0;
    virtual int GetSetPointMax() = 0;
    // A reduction, not a gain: a larger number means a weaker signal, and 20 dB cuts the amplitude
    // to a tenth.
    virtual bool SetIfGainReduction(uint32_t db) { return false; }
    virtual uint32_t GetIfGainReduction() { return 0; }
    // For this and the next three getters, 0 is also what a source without these settings answers,
    // so it does not prove that the value was set to 0.
    virtual uint32_t GetIfAgcAttack() { return 0; }
    virtual uint32_t GetIfAgcDecay() { return 0; }
    virtual uint32_t GetIfAgcDecayDelay() { return 0; }
    virtual uint32_t GetIfAgcDecayThreshold() { return 0; }
    virtual bool SetLowIfEnable(bool enable) { return false; }
    virtual bool GetLowIfEnable() { return false; }
    virtual bool SetDiversityEnable(bool enable) { return false; }
    virtual bool GetDiversityEnable() { return false; }
    // Amplitude, phase and the automatic settings below have no getters, so a caller that wants to
    // show or restore them has to keep its own copy.
    virtual bool SetDiversityAmplitude(float amplitude) { return false; }
    virtual bool SetDiversityPhase(float phase) { return false; }
    virtual bool SetDiversityAutoEnable(bool enable) { return false; }
    virtual bool SetDiversityAutoBandwidth(uint32_t bandwidth) { return false; }
    virtual bool SetDiversityAutoVfoFrequency(int64_t frequency) { return false; }
    virtual bool SetIfAgcAttack(uint32_t value) { return false; }
    virtual bool SetIfAgcDecay(uint32_t value) { return false; }
    virtual bool SetIfAgcDecayDelay(uint32_t value) { return false; }
    virtual bool SetIfAgcDecayThreshold(uint32_t value) { return false; }
    // Pure although the getter below has a default, so each concrete source has to decide how it
    // answers a request for HDR, even if only by refusing.
    virtual bool SetHdrEnable(bool enable) = 0;
    virtual bool GetHdrEnable() { return false; }
    virtual bool SetHdrBandwidth(uint32_t bandwidth) { return false; }
    virtual uint32_t GetHdrBandwidth() { return 0; }
    virtual bool SetRefClkOutputEnable(bool enable) = 0;
    virtual bool GetRefClkOutputEnable() = 0;
    // 0 stands for no remote display, so test the rate before dividing by it to get the time
    // between rows.
    virtual uint32_t GetRemoteDisplayFftRate() { return 0; }
    virtual uint32_t GetRemoteDisplayFftSize() { return 0; }

    // Rates and capabilities.
    virtual double GetDeviceSampleRate() = 0;
    // Assumes 10 million samples per second at most; a faster device has to override it.
    virtual double GetDeviceMaxSampleRate() { return 10000000.0; }
    // 2 GHz. A source that tunes higher has to override this, or callers that limit input by it
    // will stop short of its range.
    virtual uint64_t GetDeviceMaxCenterFrequency() { return 2000000000ULL; }
    virtual double GetDevicePpmCorrection() { return 0.0; }
    virtual std::vector<double> GetSupportedRates() = 0;
    virtual double GetDefaultRate() = 0;
    // Answered separately from the setter, so a caller can disable its tuning control without
    // first trying a frequency.
    virtual bool GetCanSetCenterFrequency() = 0;
    virtual bool GetHasMultipleAntennas() = 0;
    virtual bool GetHasBiasT() = 0;
    virtual bool GetHasRefClkOutput() = 0;
    virtual bool GetHasDabNotch() = 0;
    virtual bool GetHasRfNotch() = 0;
    virtual bool GetSupportsHdr() = 0;
    virtual bool GetSupportsDiversity() = 0;
    virtual bool GetSupportsPpmCorrection() = 0;
    virtual bool GetHaveExclusiveControl() = 0;
    virtual bool GetSupportsSecondaryDevice() { return false; }
    virtual bool SupportsStreamSeeking() = 0;
    virtual std::list<std::string> GetAvailableAntennas() = 0;
    // The model has the same 8-bit type that GetHardwareModelNumber returns. The default list is
    // empty, so callers have to cope with having no names to offer.
    virtual std::list<std::string> GetAntennaSetList(uint8_t model) { return {}; }
    virtual uint8_t GetHardwareModelNumber() = 0;
    virtual bool GetSupportsZeroIfMode() { return true; }
    // True by default, so a source with a fixed rate has to override it, as SetSampleRate is pure
    // and exists in every source.
    virtual bool GetCanSetSampleRate() { return true; }
    // True for a source that must not lose samples (recording playback): every producer on the
    // device's path then waits for room instead of dropping.
    virtual bool GetUseBlockingInput() { return false; }

    // Tells every parameters-changed listener which parameter changed.
    void NotifyParamChangedListeners(ParamsChangedType type);

    // The listener lists, in this order.
    CoreRadioListenerList<ICoreRadioSourceIqListener> iqListeners;
    // Each kind of event has its own list, so a listener receives only what it registered for, and
    // one that joined several lists has to be removed from each of them.
    CoreRadioListenerList<ICoreRadioSourceRemoteDisplayListener> remoteDisplayListeners;
    CoreRadioListenerList<ICoreRadioSourceRemoteAudioListener> remoteAudioListeners;
    CoreRadioListenerList<ICoreRadioSourceRemoteRawAudioListener> remoteRawAudioListeners;
    CoreRadioListenerList<ICoreRadioSourceRemoteChannelIqListener> remoteChannelIqListeners;
    // Compressed channel I/Q is kept apart from the plain list above, so the interface a block
    // arrives through already tells its form.
    CoreRadioListenerList<ICoreRadioSourceRemoteCompressedChannelIqListener>
        remoteCompressedChannelIqListeners;
    CoreRadioListenerList<ICoreRadioSourceRemoteMainDisplayListener> remoteMainDisplayListeners;
    CoreRadioListenerList<ICoreRadioSourceRemotePowerMeasurementListener> remotePowerMeasurementListeners;
    CoreRadioListenerList<ICoreRadioSourceRemoteInformationListener> remoteInformationListeners;
    CoreRadioListenerList<ICoreRadioSourceNetworkStatisticsListener> networkStatisticsListeners;
    CoreRadioListenerList<ICoreRadioSourceGainCorrectionListener> gainCorrectionListeners;
    CoreRadioListenerList<ICoreRadioSourceGainListener> gainListeners;
    CoreRadioListenerList<ICoreRadioSourceOverloadListener> overloadListeners;
    CoreRadioListenerList<ICoreRadioSourceHdrModeListener> hdrModeListeners;
    CoreRadioListenerList<ICoreRadioSourcePlaybackStatsListener> playbackStatsListeners;
    // Listeners here receive only the type of the change, not the new value, and have to read that
    // back through a getter. A source should therefore store the value before it notifies, or they
    // will read the old one.
    CoreRadioListenerList<ICoreRadioSourceParamsChangeListener> paramsChangeListeners;
    CoreRadioListenerList<ICoreRadioSourceRemoteWfmStereoListener> remoteWfmStereoListeners;
    CoreRadioListenerList<ICoreRadioSourceRemoteNoiseFloorListener> remoteNoiseFloorListeners;
    CoreRadioListenerList<ICoreRadioSourceDisconnectedListener> disconnectedListeners;
    CoreRadioListenerList<ICoreRadioSourceRemoteRdsUpdateListener> remoteRdsUpdateListeners;
};
