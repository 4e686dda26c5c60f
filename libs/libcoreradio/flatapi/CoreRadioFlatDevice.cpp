// Flat entries of an open device (engine-owned; the host gets it from the engine root). Each
// forwards to the device operation of the same name.

#include <cstdint>
#include <string>

#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneDeviceEntries.h"
#include "interfaces/ICoreRadioDevice.h"

using namespace kestrune::flat;

namespace {

// What ICoreRadioDevice_Open gives for a null id: the device's own code for a failed open.
constexpr int32_t kDeviceOpenFailed = 1;

// Turns the host's pointer into a reference, or throws ArgumentNullReport, which Call() reports
// with this message. Use it only inside a KESTRUNE_CALL body, where the throw is caught; the
// device operation that follows it is then not reached.
ICoreRadioDevice& Device(ICoreRadioDevice* device) {
    return Self(device, "ICoreRadioDevice * is null");
}

}  // namespace

// Null is let through silently here: this entry does not go through Device() as the others do, so
// releasing a null pointer raises no host report.
KESTRUNE_ENTRY void delete_ICoreRadioDevice(ICoreRadioDevice* device) {
    KESTRUNE_CALL({
        if (device != nullptr) {
            // Shutdown comes first, while the object is still whole; after the delete it could no
            // longer be called. It is the reason for the null test around it, since delete accepts
            // null by itself.
            device->Shutdown();
        }
        delete device;
    });
}

KESTRUNE_ENTRY ICoreRadioSource* ICoreRadioDevice_GetSource(ICoreRadioDevice* device) {
    // The pointer is passed on as the device gives it, without a copy or a check. Null can
    // therefore be the device's own answer or the result of a null device that was reported.
    return KESTRUNE_CALL({ return Device(device).GetSource(); });
}

KESTRUNE_ENTRY uint64_t ICoreRadioDevice_GetDeviceCenterFrequency(ICoreRadioDevice* device) {
    // Frequencies travel as 64 bits because 32 would end at 4294967295 Hz; 5000000000 Hz passes
    // unchanged. A null device gives 0 after the report.
    return KESTRUNE_CALL({ return Device(device).GetDeviceCenterFrequency(); });
}

KESTRUNE_ENTRY double ICoreRadioDevice_GetDeviceSampleRate(ICoreRadioDevice* device) {
    // A null device reads as a rate of 0.0, so a host that divides by the rate has to look at the
    // value first.
    return KESTRUNE_CALL({ return Device(device).GetDeviceSampleRate(); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_Start(ICoreRadioDevice* device) {
    // A 0 covers both a device that answers false and a failure caught by Call(). An exception
    // from the device also reaches the host as the text "unexpected engine failure in
    // ICoreRadioDevice_Start", because the macro takes __func__ in the entry and not in the
    // lambda.
    return KESTRUNE_CALL({ return Flag(Device(device).Start()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_Stop(ICoreRadioDevice* device) {
    // Nothing here ties Stop to Close or checks that the device was started. The call goes
    // straight on and the device's answer comes back as 1 or 0.
    return KESTRUNE_CALL({ return Flag(Device(device).Stop()); });
}

// The result is a code and not a flag as in Start or Close: 0 means success and 1 a failed open,
// so the host must not test it the way it tests those. The option is passed on without being read.
KESTRUNE_ENTRY int32_t ICoreRadioDevice_Open(ICoreRadioDevice* device, const char* id, uint32_t option) {
    return KESTRUNE_CALL({
        auto& d = Device(device);
        if (id == nullptr) {
            // 0 is the success code: a null id must not look like an open device.
            ReportArgumentNull("null string");
            // Returned directly instead of thrown, as Text() would do: a throw would end in
            // Call()'s default value, an int32_t of 0, which reads as success here. The other
            // return is cast to int32_t because both returns of the lambda must have the same
            // type.
            return kDeviceOpenFailed;
        }
        return static_cast<int32_t>(d.Open(std::string(id), option));
    });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_Close(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).Close()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_AddReceiver(ICoreRadioDevice* device, uint64_t* receiverId) {
    // The device is resolved before the id pointer, so when both are null the report names the
    // device. Ref() only checks the pointer and the & turns the reference back into it: the device
    // gets the host's own address for the id. A null address stops the body before AddReceiver is
    // called.
    return KESTRUNE_CALL({
        auto& d = Device(device);
        return Flag(d.AddReceiver(&Ref(receiverId, "receiverid_t * is null")));
    });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_RemoveReceiver(ICoreRadioDevice* device, uint64_t receiverId) {
    // The id is not checked here; judging an unknown one is left to the device, whose answer
    // becomes the flag.
    return KESTRUNE_CALL({ return Flag(Device(device).RemoveReceiver(receiverId)); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_StartReceiver(ICoreRadioDevice* device, uint64_t receiverId) {
    // Starting and stopping a receiver return nothing, unlike Start and Stop of the device.
    // Through these two entries the host learns of a failure only if a null device or an exception
    // leads to a report.
    KESTRUNE_CALL({ Device(device).StartReceiver(receiverId); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_StopReceiver(ICoreRadioDevice* device, uint64_t receiverId) {
    KESTRUNE_CALL({ Device(device).StopReceiver(receiverId); });
}

KESTRUNE_ENTRY ICoreRadioReceiver* ICoreRadioDevice_GetReceiver(ICoreRadioDevice* device,
                                                                uint64_t receiverId) {
    // Gives the device's own pointer for this id, without a copy. Do not take null as proof of an
    // unknown id, since a null device and an exception give null as well.
    return KESTRUNE_CALL({ return Device(device).GetReceiver(receiverId); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverTuneOffset(ICoreRadioDevice* device,
                                                                   uint64_t receiverId, int64_t frequencyHz) {
    // The offset is signed and 64 bits wide, so -12500 reaches the device as -12500. With the
    // unsigned type used for centre frequencies it would turn into a huge positive number.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverTuneOffset(receiverId, frequencyHz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverBandwidth(ICoreRadioDevice* device,
                                                                  uint64_t receiverId, uint32_t hz) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverBandwidth(receiverId, hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverDemodulator(ICoreRadioDevice* device,
                                                                    uint64_t receiverId,
                                                                    int32_t demodulator) {
    // The host's signed number is made unsigned first and then cast to the enum: 2 stays 2, while
    // -1 becomes 4294967295 on the way. A number that matches no enumerator is not filtered out
    // here.
    return KESTRUNE_CALL({
        return Flag(Device(device).SetReceiverDemodulator(
            receiverId, static_cast<ICoreRadioReceiver::Demodulator>(static_cast<uint32_t>(demodulator))));
    });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioVolume(ICoreRadioDevice* device,
                                                                    uint64_t receiverId, uint32_t volume) {
    // The volume is neither scaled nor clamped here: 150 is passed on as 150.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAudioVolume(receiverId, volume)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioMute(ICoreRadioDevice* device,
                                                                  uint64_t receiverId, unsigned int mute) {
    // The host sends an unsigned int, and the comparison with 0 makes a proper bool of it: 0
    // clears the mute, while 1 and 255 both set it. The on/off entries below convert their flag in
    // the same way.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAudioMute(receiverId, mute != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioRouting(ICoreRadioDevice* device,
                                                                     uint64_t receiverId, int32_t mode) {
    // The same two-step cast as for the demodulator. The target is the routing type that
    // CoreRadioAudioManager_SetInputAudioRouting also uses, so one number means the same mode in
    // both entries.
    return KESTRUNE_CALL({
        return Flag(Device(device).SetReceiverAudioRouting(
            receiverId,
            static_cast<CoreRadioAudioRoutingProcessor::RoutingMode>(static_cast<uint32_t>(mode))));
    });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioOutputDevice(ICoreRadioDevice* device,
                                                                          uint64_t receiverId,
                                                                          int32_t outputDevice) {
    // The device number keeps its sign, as it does in CoreRadioAudioManager_SetInputOutputDevice,
    // so a negative number is forwarded as such and does not become a large index.
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverAudioOutputDevice(receiverId, outputDevice)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioFilterEnable(ICoreRadioDevice* device,
                                                                          uint64_t receiverId,
                                                                          unsigned int enable) {
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverAudioFilterEnable(receiverId, enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioLimitersEnable(ICoreRadioDevice* device,
                                                                            uint64_t receiverId,
                                                                            unsigned int enable) {
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverAudioLimitersEnable(receiverId, enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioAmLowCut(ICoreRadioDevice* device,
                                                                      uint64_t receiverId, uint32_t hz) {
    // AM, SSB, WFM and NFM have a low-cut entry each, and setting one sends nothing for the
    // others. A host that wants the same cut in all four has to make four calls.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAudioAmLowCut(receiverId, hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioSsbLowCut(ICoreRadioDevice* device,
                                                                       uint64_t receiverId, uint32_t hz) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAudioSsbLowCut(receiverId, hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioWfmStereoEnable(ICoreRadioDevice* device,
                                                                             uint64_t receiverId,
                                                                             unsigned int enable) {
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverAudioWfmStereoEnable(receiverId, enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioWfmDeemphasisIndex(ICoreRadioDevice* device,
                                                                                uint64_t receiverId,
                                                                                uint32_t index) {
    // An index goes to the device, not a time constant: 1 is passed as 1. No table is looked up
    // here and no upper bound is checked.
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverAudioWfmDeemphasisIndex(receiverId, index)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioWfmLowCut(ICoreRadioDevice* device,
                                                                       uint64_t receiverId, uint32_t hz) {
    // Low and high cut travel in separate calls and are not compared with each other here: a low
    // cut of 300 followed by a high cut of 200 would be forwarded as given.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAudioWfmLowCut(receiverId, hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioWfmHighCut(ICoreRadioDevice* device,
                                                                        uint64_t receiverId, uint32_t hz) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAudioWfmHighCut(receiverId, hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioNfmLowCut(ICoreRadioDevice* device,
                                                                       uint64_t receiverId, uint32_t hz) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAudioNfmLowCut(receiverId, hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcEnable(ICoreRadioDevice* device,
                                                                  uint64_t receiverId, unsigned int enable) {
    // Switching the AGC on sends no threshold, attack, release or hold. Those go through their own
    // entries, and no order among the calls is enforced here.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAgcEnable(receiverId, enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcThreshold(ICoreRadioDevice* device,
                                                                     uint64_t receiverId,
                                                                     uint32_t threshold) {
    // This threshold is an unsigned integer, while the squelch threshold further down is a float.
    // The host's declarations must keep the two apart, because nothing converts between them at
    // this boundary.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAgcThreshold(receiverId, threshold)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcAttack(ICoreRadioDevice* device,
                                                                  uint64_t receiverId, float value) {
    // The value is forwarded as a bare float with no unit attached and no check, so a NaN or a
    // negative number gets through this layer. The release and hold entries work the same way.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAgcAttack(receiverId, value)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcRelease(ICoreRadioDevice* device,
                                                                   uint64_t receiverId, float value) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAgcRelease(receiverId, value)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcHold(ICoreRadioDevice* device, uint64_t receiverId,
                                                                float value) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverAgcHold(receiverId, value)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverPowerMeasurementMode(ICoreRadioDevice* device,
                                                                             uint64_t receiverId,
                                                                             int32_t mode) {
    // Cast like the demodulator, here to the receiver's PowerMeasurementMode. The host sends bare
    // numbers, so renumbering that enum would change what they mean without any compile error at
    // this place.
    return KESTRUNE_CALL({
        return Flag(Device(device).SetReceiverPowerMeasurementMode(
            receiverId, static_cast<ICoreRadioReceiver::PowerMeasurementMode>(static_cast<uint32_t>(mode))));
    });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverSquelchEnable(ICoreRadioDevice* device,
                                                                      uint64_t receiverId,
                                                                      unsigned int enable) {
    // Sends the switch alone. The threshold has its own entry below, so enabling the squelch works
    // with whatever threshold the device holds at that time.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverSquelchEnable(receiverId, enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverSquelchThreshold(ICoreRadioDevice* device,
                                                                         uint64_t receiverId,
                                                                         float threshold) {
    // As a float the threshold keeps its sign and fraction: -87.5 arrives as -87.5, without
    // rounding.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverSquelchThreshold(receiverId, threshold)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverRdsDecoderEnable(ICoreRadioDevice* device,
                                                                         uint64_t receiverId,
                                                                         unsigned int enable) {
    // Only the switch is sent. Resetting the decoder and choosing between RDS and RBDS are
    // separate entries further down.
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverRdsDecoderEnable(receiverId, enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_AddReceiverNotch(ICoreRadioDevice* device, uint64_t receiverId,
                                                              uint32_t* notchId, uint32_t bandwidth,
                                                              int32_t offset) {
    // Two ids with different roles: receiverId says where the notch goes, notchId is the address
    // handed to the device for the new notch's id. The device is checked in its own statement
    // first, which settles the report when both pointers are null. A null notchId stops the body
    // before a notch is added.
    return KESTRUNE_CALL({
        auto& d = Device(device);
        return Flag(
            d.AddReceiverNotch(receiverId, &Ref(notchId, "receivernotch_t * is null"), bandwidth, offset));
    });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_RemoveReceiverNotch(ICoreRadioDevice* device,
                                                                 uint64_t receiverId, uint32_t notchId) {
    // A notch is named by receiver id and notch id together, here and in the two entries below.
    // Keep their order when editing: swapped arguments would still compile, as the two integer
    // types convert silently.
    return KESTRUNE_CALL({ return Flag(Device(device).RemoveReceiverNotch(receiverId, notchId)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNotchBandwidth(ICoreRadioDevice* device,
                                                                       uint64_t receiverId, uint32_t notchId,
                                                                       uint32_t bandwidth) {
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverNotchBandwidth(receiverId, notchId, bandwidth)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNotchOffset(ICoreRadioDevice* device,
                                                                    uint64_t receiverId, uint32_t notchId,
                                                                    int32_t offset) {
    // The offset is signed like the one given to AddReceiverNotch, so -1500 stays -1500, while the
    // width is unsigned. An existing notch is moved through its id, without removing it and adding
    // a new one.
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverNotchOffset(receiverId, notchId, offset)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_ResetReceiverRdsDecoder(ICoreRadioDevice* device,
                                                                     uint64_t receiverId) {
    // Sends only the reset; the enable flag and the RBDS choice are not part of this call.
    return KESTRUNE_CALL({ return Flag(Device(device).ResetReceiverRdsDecoder(receiverId)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverIsRbdsStandard(ICoreRadioDevice* device,
                                                                       uint64_t receiverId,
                                                                       unsigned int isRbds) {
    // 0 means not RBDS, any other number means RBDS. The two standards share one flag, so there is
    // no value for an undecided state.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverIsRbdsStandard(receiverId, isRbds != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverCwShiftFrequency(ICoreRadioDevice* device,
                                                                         uint64_t receiverId, int32_t hz) {
    // Signed, in contrast to the bandwidth and the cut frequencies: a shift of -700 arrives as
    // -700.
    return KESTRUNE_CALL({ return Flag(Device(device).SetReceiverCwShiftFrequency(receiverId, hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNarrowbandNoiseBlankerEnable(ICoreRadioDevice* device,
                                                                                     uint64_t receiverId,
                                                                                     unsigned int enable) {
    // This blanker is switched for one receiver, named by its id. The wideband blanker further
    // down takes no id and returns no flag, so the two are not interchangeable.
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverNarrowbandNoiseBlankerEnable(receiverId, enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNarrowbandNoiseBlankerThreshold(
    ICoreRadioDevice* device, uint64_t receiverId, uint32_t threshold) {
    // The threshold is not checked against the enable flag: it is forwarded even while the blanker
    // is off, so the host may set it before or after switching on.
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverNarrowbandNoiseBlankerThreshold(receiverId, threshold)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNoiseReductionEnable(ICoreRadioDevice* device,
                                                                             uint64_t receiverId,
                                                                             unsigned int enable) {
    return KESTRUNE_CALL(
        { return Flag(Device(device).SetReceiverNoiseReductionEnable(receiverId, enable != 0)); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayFftSize(ICoreRadioDevice* device, uint32_t bins) {
    // Size, rate and window are sent without a receiver id, so they address the device as a whole,
    // while the level, width and offset entries that follow name a receiver. None of these returns
    // a flag, so a value that the device turns down is not signalled by the entry's result.
    KESTRUNE_CALL({ Device(device).SetMainDisplayFftSize(bins); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayFftPerSecond(ICoreRadioDevice* device, uint32_t rate) {
    KESTRUNE_CALL({ Device(device).SetMainDisplayFftPerSecond(rate); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayFftWindow(ICoreRadioDevice* device, int32_t window) {
    // Converted in two steps as for the demodulator, here to CoreRadioFftWindow::WindowType. A
    // negative number raises no report; it only becomes a large unsigned one.
    KESTRUNE_CALL({
        Device(device).SetMainDisplayFftWindow(
            static_cast<CoreRadioFftWindow::WindowType>(static_cast<uint32_t>(window)));
    });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayTopLevel(ICoreRadioDevice* device, uint64_t receiverId,
                                                            int32_t db) {
    // Levels are signed, so a top of -20 and a bottom of -120 pass unchanged. The two go in
    // separate calls, and this layer does not check that the top lies above the bottom.
    KESTRUNE_CALL({ Device(device).SetMainDisplayTopLevel(receiverId, db); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayBottomLevel(ICoreRadioDevice* device, uint64_t receiverId,
                                                               int32_t db) {
    KESTRUNE_CALL({ Device(device).SetMainDisplayBottomLevel(receiverId, db); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayOutputWidth(ICoreRadioDevice* device, uint64_t receiverId,
                                                               uint32_t width) {
    // A width of 0 is not filtered out here.
    KESTRUNE_CALL({ Device(device).SetMainDisplayOutputWidth(receiverId, width); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayCenterOffset(ICoreRadioDevice* device, uint64_t receiverId,
                                                                int64_t offset, uint32_t zoomStep) {
    // Offset and zoom step reach the device in one call, so it can take both at once. Sent one
    // after the other, they would leave a moment with the new offset and the old zoom.
    // SetMainDisplayOffset below sends an offset alone.
    KESTRUNE_CALL({ Device(device).SetMainDisplayCenterOffset(receiverId, offset, zoomStep); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayOffset(ICoreRadioDevice* device, uint64_t receiverId,
                                                          int64_t offset) {
    KESTRUNE_CALL({ Device(device).SetMainDisplayOffset(receiverId, offset); });
}

KESTRUNE_ENTRY double ICoreRadioDevice_SetMainDisplayPrescaleEnable(ICoreRadioDevice* device,
                                                                    uint64_t receiverId, int64_t offset,
                                                                    double bandwidth) {
    // The one SetMainDisplay entry that returns a value: the device's double comes back as it is,
    // without Flag(), so read it as a number and not as yes or no. 0.0 is also what a null device
    // or an exception gives.
    return KESTRUNE_CALL(
        { return Device(device).SetMainDisplayPrescaleEnable(receiverId, offset, bandwidth); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayPrescaleDisable(ICoreRadioDevice* device,
                                                                   uint64_t receiverId) {
    // Takes no offset or bandwidth. To prescale again, the host passes both to the enable entry
    // once more.
    KESTRUNE_CALL({ Device(device).SetMainDisplayPrescaleDisable(receiverId); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetWidebandNoiseBlankEnable(ICoreRadioDevice* device,
                                                                 unsigned int enable) {
    // No flag comes back, so a host that wants to know beforehand whether the device has this
    // blanker asks GetSupportsWidebandNoiseBlanker; this entry does not ask it.
    KESTRUNE_CALL({ Device(device).SetWidebandNoiseBlankEnable(enable != 0); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetWidebandNoiseBlankThreshold(ICoreRadioDevice* device,
                                                                    uint32_t threshold) {
    KESTRUNE_CALL({ Device(device).SetWidebandNoiseBlankThreshold(threshold); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceCenterFrequency(ICoreRadioDevice* device, uint64_t hz) {
    // The flag says only that the device answered true. The frequency in use is read with
    // GetDeviceCenterFrequency, as no value comes back from here.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceCenterFrequency(hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceSampleRate(ICoreRadioDevice* device, double rate) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceSampleRate(rate)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceAntennaInput(ICoreRadioDevice* device,
                                                                   uint32_t antenna) {
    // The number is not compared with GetDeviceAntennaMax, which gives the limit for a frequency.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceAntennaInput(antenna)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceLnaState(ICoreRadioDevice* device, uint32_t state) {
    // Not compared with GetDeviceLnaStateMax here. That limit is asked for a frequency, so a state
    // chosen at one frequency may need another look after retuning.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceLnaState(state)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceSetPoint(ICoreRadioDevice* device, int32_t dbfs) {
    // Signed, since levels relative to full scale are normally negative: -30 stays -30.
    // GetDeviceSetPointMin and GetDeviceSetPointMax give the bounds, but this entry does not apply
    // them.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceSetPoint(dbfs)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfAgcAttack(ICoreRadioDevice* device, uint32_t value) {
    // Attack, decay, decay delay and decay threshold go one by one in four calls. The device sees
    // each change alone, and a failure halfway leaves the earlier ones already sent.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceIfAgcAttack(value)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfAgcDecay(ICoreRadioDevice* device, uint32_t value) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceIfAgcDecay(value)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfAgcDecayDelay(ICoreRadioDevice* device,
                                                                      uint32_t value) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceIfAgcDecayDelay(value)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfAgcDecayThreshold(ICoreRadioDevice* device,
                                                                          uint32_t value) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceIfAgcDecayThreshold(value)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfGainReduction(ICoreRadioDevice* device, uint32_t db) {
    // The number is a reduction, so its direction is the reverse of a gain: 40 asks for more
    // attenuation than 20.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceIfGainReduction(db)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceAgcEnable(ICoreRadioDevice* device,
                                                                unsigned int enable) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceAgcEnable(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDabNotch(ICoreRadioDevice* device,
                                                               unsigned int enable) {
    // The matching getter has a different ending, GetDeviceDabNotchEnabled, and the RF notch pair
    // is named in the same way. GetHasDabNotch tells whether the device has this notch; it is not
    // consulted here.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceDabNotch(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceRfNotch(ICoreRadioDevice* device, unsigned int enable) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceRfNotch(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceLowIfEnable(ICoreRadioDevice* device,
                                                                  unsigned int enable) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceLowIfEnable(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceBiasTEnable(ICoreRadioDevice* device,
                                                                  unsigned int enable) {
    // A bias-T puts a DC supply on the antenna line, so this flag acts on hardware outside the
    // receiver. Any value but 0 asks for it, and GetHasBiasT is not consulted here.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceBiasTEnable(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceRefClkOutput(ICoreRadioDevice* device,
                                                                   unsigned int enable) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceRefClkOutput(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceHdrEnable(ICoreRadioDevice* device,
                                                                unsigned int enable) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceHdrEnable(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityEnable(ICoreRadioDevice* device,
                                                                      unsigned int enable) {
    // Diversity is set up through separate calls: this switch, the amplitude and phase, and the
    // automatic mode with its bandwidth and frequency. No order among them is enforced here.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceDiversityEnable(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityAmplitude(ICoreRadioDevice* device,
                                                                         float amplitude) {
    // Amplitude and phase travel in two calls, so between them the device can hold the new
    // amplitude together with the old phase.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceDiversityAmplitude(amplitude)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityPhase(ICoreRadioDevice* device, float phase) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceDiversityPhase(phase)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityAutoEnable(ICoreRadioDevice* device,
                                                                          unsigned int enable) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceDiversityAutoEnable(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityAutoBandwidth(ICoreRadioDevice* device,
                                                                             uint32_t hz) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceDiversityAutoBandwidth(hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityAutoVfoFrequency(ICoreRadioDevice* device,
                                                                                int64_t hz) {
    // Signed, whereas the centre frequency is unsigned. A value read from GetDeviceCenterFrequency
    // still converts unchanged, as the signed type reaches 9223372036854775807, far above any
    // radio frequency.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceDiversityAutoVfoFrequency(hz)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceRepeatEnable(ICoreRadioDevice* device,
                                                                   unsigned int enable) {
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceRepeatEnable(enable != 0)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceSeek(ICoreRadioDevice* device,
                                                           uint32_t positionSeconds) {
    // Whole seconds only: 90 is one and a half minutes, and a finer position cannot be asked for.
    // SupportsStreamSeeking is not consulted first.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDeviceSeek(positionSeconds)); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDevicePpmCorrection(ICoreRadioDevice* device, double ppm) {
    // Parts per million scale with frequency: 2.0 at 100000000 Hz amounts to 200 Hz. The double
    // keeps sign and fraction, so -0.5 arrives as -0.5.
    return KESTRUNE_CALL({ return Flag(Device(device).SetDevicePpmCorrection(ppm)); });
}

KESTRUNE_ENTRY double ICoreRadioDevice_GetDevicePpmCorrection(ICoreRadioDevice* device) {
    // 0.0 is a valid answer, no correction, and also the result for a null device or an exception.
    // Only the host's error callback tells them apart.
    return KESTRUNE_CALL({ return Device(device).GetDevicePpmCorrection(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceAntennaInput(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDeviceAntennaInput(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceAntennaMax(ICoreRadioDevice* device, uint64_t frequencyHz) {
    // The limit is asked for the frequency the host passes, which need not be the tuned one, so it
    // can be looked up before retuning. A null device gives 0, which is then not a real limit.
    return KESTRUNE_CALL({ return Device(device).GetDeviceAntennaMax(frequencyHz); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceLnaState(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDeviceLnaState(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceLnaStateMax(ICoreRadioDevice* device,
                                                              uint64_t frequencyHz) {
    // Also asked per frequency. An answer kept from one frequency should not be reused for
    // another.
    return KESTRUNE_CALL({ return Device(device).GetDeviceLnaStateMax(frequencyHz); });
}

KESTRUNE_ENTRY int32_t ICoreRadioDevice_GetDeviceSetPoint(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDeviceSetPoint(); });
}

KESTRUNE_ENTRY int32_t ICoreRadioDevice_GetDeviceSetPointMin(ICoreRadioDevice* device, double sampleRate) {
    // The lower bound depends on a sample rate given by the host, while the upper one takes no
    // argument. After a change of rate only the minimum has to be asked again with the new value.
    return KESTRUNE_CALL({ return Device(device).GetDeviceSetPointMin(sampleRate); });
}

KESTRUNE_ENTRY int32_t ICoreRadioDevice_GetDeviceSetPointMax(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDeviceSetPointMax(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfAgcAttack(ICoreRadioDevice* device) {
    // The four IF AGC readings are plain numbers returned without Flag(). A 0 may be the setting
    // itself or the result of a reported failure.
    return KESTRUNE_CALL({ return Device(device).GetDeviceIfAgcAttack(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfAgcDecay(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDeviceIfAgcDecay(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfAgcDecayDelay(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDeviceIfAgcDecayDelay(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfAgcDecayThreshold(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDeviceIfAgcDecayThreshold(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfGainReduction(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDeviceIfGainReduction(); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceAgcEnable(ICoreRadioDevice* device) {
    // A yes-or-no getter goes through Flag() and yields exactly 1 or 0. The host thus reads a full
    // unsigned int instead of a C++ bool, whose size the language leaves open.
    return KESTRUNE_CALL({ return Flag(Device(device).GetDeviceAgcEnable()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceRfNotchEnabled(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetDeviceRfNotchEnabled()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceDabNotchEnabled(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetDeviceDabNotchEnabled()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceLowIfEnabled(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetDeviceLowIfEnabled()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceBiasTEnabled(ICoreRadioDevice* device) {
    // Asks for the current state; whether the device has a bias-T at all is the separate question
    // GetHasBiasT. A 0 here does not answer that one.
    return KESTRUNE_CALL({ return Flag(Device(device).GetDeviceBiasTEnabled()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceHdrModeEnabled(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetDeviceHdrModeEnabled()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceRefClkOutputEnabled(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetDeviceRefClkOutputEnabled()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceRepeatEnabled(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetDeviceRepeatEnabled()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetCanSetCenterFrequency(ICoreRadioDevice* device) {
    // The queries from here on mostly ask what the device can do, not what is set. The setters
    // above forward without asking them, so a host that wants to avoid a refused call has to ask
    // first.
    return KESTRUNE_CALL({ return Flag(Device(device).GetCanSetCenterFrequency()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetCanSetSampleRate(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetCanSetSampleRate()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsZeroIfMode(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsZeroIfMode()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetCanSetDisplayFftSize(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetCanSetDisplayFftSize()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetCanSetDisplayFftRate(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetCanSetDisplayFftRate()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsMultipleVrx(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsMultipleVrx()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsHdr(ICoreRadioDevice* device) {
    // Ability and state are different questions: a device can answer 1 here and 0 in
    // GetDeviceHdrModeEnabled while the mode is switched off.
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsHdr()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsDiversity(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsDiversity()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsFullIQ(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsFullIQ()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsRemoteInformation(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsRemoteInformation()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsNetworkStatistics(ICoreRadioDevice* device) {
    // SetNetworkStatisticsCallback does not look at this answer and forwards a callback either
    // way. The remote information query and its callback setter stand in the same relation.
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsNetworkStatistics()); });
}

KESTRUNE_ENTRY double ICoreRadioDevice_GetDeviceMaxSampleRate(ICoreRadioDevice* device) {
    // A null device gives 0.0, and a range test against that limit would reject any positive rate.
    return KESTRUNE_CALL({ return Device(device).GetDeviceMaxSampleRate(); });
}

KESTRUNE_ENTRY uint64_t ICoreRadioDevice_GetDeviceMaxCenterFrequency(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDeviceMaxCenterFrequency(); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHaveExclusiveControl(ICoreRadioDevice* device) {
    // The device is asked anew on every call and nothing is cached here, so the host gets the
    // answer of the moment and should not rely on an old one.
    return KESTRUNE_CALL({ return Flag(Device(device).GetHaveExclusiveControl()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasMultipleAntennas(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetHasMultipleAntennas()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasBiasT(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetHasBiasT()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasRfNotch(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetHasRfNotch()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasDabNotch(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetHasDabNotch()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasRefClkOutput(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetHasRefClkOutput()); });
}

KESTRUNE_ENTRY kestrune::flat::StringList* ICoreRadioDevice_GetAvailableAntennas(ICoreRadioDevice* device) {
    // Builds a new list from the device's answer and hands it over as a raw pointer; nothing here
    // keeps or frees it. Null means a failure that was reported, while a device without antenna
    // names would give an empty list.
    return KESTRUNE_CALL({ return new StringList(Device(device).GetAvailableAntennas()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsPpmCorrection(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsPpmCorrection()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsWidebandNoiseBlanker(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsWidebandNoiseBlanker()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SupportsStreamSeeking(ICoreRadioDevice* device) {
    // The name lacks the Get of its neighbours. Exported entries are found by their exact name, so
    // making it uniform would break a host that calls it.
    return KESTRUNE_CALL({ return Flag(Device(device).SupportsStreamSeeking()); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDisplayFftRateMin(ICoreRadioDevice* device) {
    // Minimum, maximum and default come from three separate calls. SetMainDisplayFftPerSecond does
    // not compare its rate with them, so keeping within the limits is up to the caller or the
    // device.
    return KESTRUNE_CALL({ return Device(device).GetDisplayFftRateMin(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDisplayFftRateMax(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDisplayFftRateMax(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDisplayFftRateDefault(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Device(device).GetDisplayFftRateDefault(); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsAuxDisplayFft(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsAuxDisplayFft()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsAudioFft(ICoreRadioDevice* device) {
    // The auxiliary, audio and MPX spectra are asked about separately, and a yes to one says
    // nothing about the other two.
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsAudioFft()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsMpxFft(ICoreRadioDevice* device) {
    return KESTRUNE_CALL({ return Flag(Device(device).GetSupportsMpxFft()); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_OnReceiverBandwidthChanged(ICoreRadioDevice* device,
                                                                uint64_t receiverId) {
    // Only the receiver id goes along, not the new width, so the device cannot learn the width
    // from this call. SetReceiverBandwidth is the entry that carries it.
    KESTRUNE_CALL({ Device(device).OnReceiverBandwidthChanged(receiverId); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetNetworkStatisticsCallback(
    ICoreRadioDevice* device, ICoreRadioDeviceNetworkStatisticsCallback* callback) {
    // The pointer is forwarded without a check or a copy: null raises no report here, unlike in
    // the std::function setters further down, which go through Ref(). The same holds for the
    // callback-object setters that follow, down to SetParamsChangedCallback.
    KESTRUNE_CALL({ Device(device).SetNetworkStatisticsCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetRemoteInformationCallback(
    ICoreRadioDevice* device, ICoreRadioDeviceRemoteInformationCallback* callback) {
    KESTRUNE_CALL({ Device(device).SetRemoteInformationCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetDisplayFftCallback(ICoreRadioDevice* device,
                                                           ICoreRadioDeviceFftCallback* callback) {
    KESTRUNE_CALL({ Device(device).SetDisplayFftCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetIqCallback(ICoreRadioDevice* device,
                                                   ICoreRadioDeviceIqCallback* callback) {
    // Registering sends the callback alone. SetIqCallbackEnabled is a call of its own, and nothing
    // here links the two or requires an order.
    KESTRUNE_CALL({ Device(device).SetIqCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetIqCallbackEnabled(ICoreRadioDevice* device, unsigned int enabled) {
    KESTRUNE_CALL({ Device(device).SetIqCallbackEnabled(enabled != 0); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetDisconnectedCallback(ICoreRadioDevice* device,
                                                             ICoreRadioDeviceDisconnectedCallback* callback) {
    KESTRUNE_CALL({ Device(device).SetDisconnectedCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetParamsChangedCallback(
    ICoreRadioDevice* device, ICoreRadioDeviceParamsChangedCallback* callback) {
    // Last of the setters that pass a plain callback pointer. From the next entry on the host
    // hands over a pointer to a std::function, and null becomes an argument error.
    KESTRUNE_CALL({ Device(device).SetParamsChangedCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioCallback(ICoreRadioDevice* device,
                                                      const ICoreRadioDevice::AudioFunction* function) {
    // Ref() turns the pointer into the const reference that the setter takes, and a null one is
    // reported with the C++ signature as the message. Only the pointer is checked: a std::function
    // that exists but holds no target gets through.
    KESTRUNE_CALL({
        auto& d = Device(device);
        d.SetAudioCallback(
            Ref(function, "std::function< void (audioinput_t,float *,uint32_t) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetCreateAudioInputCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::CreateAudioInputFunction* function) {
    // The function takes the id by reference and a bool, the same shape as the arguments that
    // CoreRadioAudioManager_CreateInput passes on. Null is reported and leaves the device
    // untouched, so an earlier function is not cleared this way.
    KESTRUNE_CALL({
        auto& d = Device(device);
        d.SetCreateAudioInputCallback(
            Ref(function, "std::function< bool (audioinput_t &,bool) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetRemoveAudioInputCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::RemoveAudioInputFunction* function) {
    // The device is again resolved in its own statement, so its null report comes before the one
    // for the function.
    KESTRUNE_CALL({
        auto& d = Device(device);
        d.SetRemoveAudioInputCallback(Ref(function, "std::function< bool (audioinput_t) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioInputVolumeCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioInputVolumeFunction* function) {
    // The volume arrives in the function as an unsigned 32-bit number, matching the type in
    // SetReceiverAudioVolume and in the audio manager's SetInputVolume entry.
    KESTRUNE_CALL({
        auto& d = Device(device);
        d.SetAudioInputVolumeCallback(
            Ref(function, "std::function< bool (audioinput_t,uint32_t) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioInputMuteCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioInputMuteFunction* function) {
    KESTRUNE_CALL({
        auto& d = Device(device);
        d.SetAudioInputMuteCallback(
            Ref(function, "std::function< bool (audioinput_t,bool) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioRoutingCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioRoutingFunction* function) {
    // The message is split over two string literals only for line length. The compiler joins them,
    // so the host receives one text ending in "const & is null".
    KESTRUNE_CALL({
        auto& d = Device(device);
        d.SetAudioRoutingCallback(
            Ref(function,
                "std::function< bool (audioinput_t,CoreRadioAudioRoutingProcessor::RoutingMode) > const & is "
                "null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioInputOutputDeviceCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioOutputDeviceFunction* function) {
    // The function's second argument is a signed int, like the device index in the audio manager's
    // SetInputOutputDevice entry, so negative numbers survive on this path as well.
    KESTRUNE_CALL({
        auto& d = Device(device);
        d.SetAudioInputOutputDeviceCallback(
            Ref(function, "std::function< bool (audioinput_t,int) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioInputOutputGainEnabledCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioOutputGainEnabledFunction* function) {
    // This signature, an id and a bool, is the same as that of the mute function, so its null
    // message is word for word the same. The report carries no entry name, and the host cannot
    // tell the two setters apart by the text.
    KESTRUNE_CALL({
        auto& d = Device(device);
        d.SetAudioInputOutputGainEnabledCallback(
            Ref(function, "std::function< bool (audioinput_t,bool) > const & is null"));
    });
}
