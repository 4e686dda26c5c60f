// Flat entries of a receiver (engine-owned; the host gets it from its device) and of the audio
// sink interface. Each forwards to the receiver operation of the same name.

#include <cstdint>

#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneDeviceEntries.h"
#include "interfaces/ICoreRadioReceiver.h"

using namespace kestrune::flat;

namespace {

// Receiver entries other than delete go through this helper before touching the engine, so a null
// handle meets the same check and the same message text everywhere. It returns a reference to the
// caller's own object, not a copy, which lets an entry chain the engine call directly onto it.
// Self serves the object an entry acts on; pointers that stand for reference arguments go through
// Ref instead, with their own text.
ICoreRadioReceiver& Receiver(ICoreRadioReceiver* receiver) {
    return Self(receiver, "ICoreRadioReceiver * is null");
}

}  // namespace

// The pointer goes straight to delete and not through Receiver(), so a null receiver is not
// reported here: deleting null does nothing in C++. After a call with a real receiver, each
// remaining copy of the pointer dangles and must not reach another entry, because Receiver() can
// only tell null from non-null.
KESTRUNE_ENTRY void delete_ICoreRadioReceiver(ICoreRadioReceiver* receiver) {
    KESTRUNE_CALL({ delete receiver; });
}

KESTRUNE_ENTRY unsigned int ICoreRadioReceiver_Start(ICoreRadioReceiver* receiver) {
    // Two returns are at work: the inner one leaves the block with the value, the outer one hands
    // on what KESTRUNE_CALL makes of it. Flag turns the engine's answer into the unsigned int of
    // the signature, so the host never has to agree with C++ on the size of a bool. What comes
    // back after a report is up to KESTRUNE_CALL, not to this entry.
    return KESTRUNE_CALL({ return Flag(Receiver(receiver).Start()); });
}

KESTRUNE_ENTRY unsigned int ICoreRadioReceiver_Stop(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Flag(Receiver(receiver).Stop()); });
}

// Asks the receiver at the time of the call; no started state is kept on this side, so the answer
// follows whatever Start and Stop have done to the receiver by then.
KESTRUNE_ENTRY unsigned int ICoreRadioReceiver_IsStarted(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Flag(Receiver(receiver).IsStarted()); });
}

// The first three arguments are all doubles, in the order device, input, audio. Swapping two of
// them still compiles, so the order here has to match both the host's declaration and the engine's
// Configure.
KESTRUNE_ENTRY void ICoreRadioReceiver_Configure(ICoreRadioReceiver* receiver, double deviceSampleRate,
                                                 double inputSampleRate, double audioSampleRate,
                                                 uint32_t bufferMs, uint32_t extraStages,
                                                 unsigned int blockingInput) {
    // blockingInput arrives as an integer and is compared with 0 as a whole, so 1, 2 and 256 all
    // mean true. The same conversion is used for the other on/off arguments below.
    KESTRUNE_CALL({
        Receiver(receiver).Configure(deviceSampleRate, inputSampleRate, audioSampleRate, bufferMs,
                                     extraStages, blockingInput != 0);
    });
}

// The numbered suffixes keep the three OnIqReady overloads apart, since flat entries cannot share
// one name the way C++ methods can. The number is part of the name the host binds to, so
// reordering or renumbering the overloads would connect the host to an entry with different
// arguments.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnIqReady__SWIG_0(ICoreRadioReceiver* receiver,
                                                         CoreRadioBuffer<complex_t>* samples) {
    // The receiver is bound to r in a statement of its own before Ref looks at samples. That fixes
    // the order of the checks: with both pointers null, the receiver is the one reported. Folding
    // the two lines into one expression would leave this order to the evaluation rules of the
    // language version in use.
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.OnIqReady(Ref(samples, "CoreRadioBuffer< complex_t > & is null"));
    });
}

// This overload takes a bare pointer and a count, and hands both on as they are. Nothing here
// reports a null samples pointer, unlike the two buffer overloads, where the C++ parameter is a
// reference and therefore needs an object. The caller must keep the pointer and the count
// consistent.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnIqReady__SWIG_1(ICoreRadioReceiver* receiver, complex_t* samples,
                                                         uint32_t count) {
    KESTRUNE_CALL({ Receiver(receiver).OnIqReady(samples, count); });
}

// Same shape as the CoreRadioBuffer overload, but for the shared buffer type. The pointer must
// address a CoreRadioSharedBuffer object itself and not its sample data; both are plain addresses
// to the host, so only the choice of entry tells them apart.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnIqReady__SWIG_2(ICoreRadioReceiver* receiver,
                                                         CoreRadioSharedBuffer<complex_t>* samples) {
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.OnIqReady(Ref(samples, "CoreRadioSharedBuffer< complex_t > & is null"));
    });
}

// The packet pointer and its length travel as a pair without being inspected, also when the length
// is 0. The entry makes no copy, so the memory has to stay valid at least until the call returns.
// The other pointer and length entries of this group work the same way.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnCompressedAudioReady(ICoreRadioReceiver* receiver, uint8_t* packet,
                                                              uint32_t length) {
    KESTRUNE_CALL({ Receiver(receiver).OnCompressedAudioReady(packet, length); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnRawAudioReady(ICoreRadioReceiver* receiver, float* samples,
                                                       uint32_t count) {
    KESTRUNE_CALL({ Receiver(receiver).OnRawAudioReady(samples, count); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnCompressedMainDisplayReady(ICoreRadioReceiver* receiver,
                                                                    uint8_t* data, uint32_t length) {
    KESTRUNE_CALL({ Receiver(receiver).OnCompressedMainDisplayReady(data, length); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnCompressedChannelIqReady(ICoreRadioReceiver* receiver, uint8_t* data,
                                                                  uint32_t length) {
    KESTRUNE_CALL({ Receiver(receiver).OnCompressedChannelIqReady(data, length); });
}

// Three floats with neutral names follow each other, so their position is the only thing that
// gives them meaning. They are passed in the order received; a change of order on either side
// would go unnoticed by the compiler.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnRemotePowerMeasurementReady(ICoreRadioReceiver* receiver,
                                                                     float value1, float value2,
                                                                     float value3) {
    KESTRUNE_CALL({ Receiver(receiver).OnRemotePowerMeasurementReady(value1, value2, value3); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnRemoteWfmStereoStatusReady(ICoreRadioReceiver* receiver,
                                                                    unsigned int stereo) {
    KESTRUNE_CALL({ Receiver(receiver).OnRemoteWfmStereoStatusReady(stereo != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnRemoteRdsUpdateReady(ICoreRadioReceiver* receiver,
                                                              const CoreRadioRdsGroupDecoderUpdate* update) {
    // The update is reached through a pointer but handed on as a const reference, so it needs the
    // Ref check, made after the receiver check. The entry does not take the record over: freeing
    // it remains the caller's matter.
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.OnRemoteRdsUpdateReady(Ref(update, "CoreRadioRdsGroupDecoderUpdate const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceGainCorrectionReady(ICoreRadioReceiver* receiver, float db) {
    KESTRUNE_CALL({ Receiver(receiver).OnDeviceGainCorrectionReady(db); });
}

// Gain and gain reduction have different types, float and uint32_t, and arrive in one call, so the
// receiver gets both values together and not in two steps that could be seen half done.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceGainReady(ICoreRadioReceiver* receiver, float gain,
                                                         uint32_t gainReduction) {
    KESTRUNE_CALL({ Receiver(receiver).OnDeviceGainReady(gain, gainReduction); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceOverloadReady(ICoreRadioReceiver* receiver,
                                                             unsigned int overload) {
    KESTRUNE_CALL({ Receiver(receiver).OnDeviceOverloadReady(overload != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceHdrModeReady(ICoreRadioReceiver* receiver,
                                                            unsigned int enabled) {
    KESTRUNE_CALL({ Receiver(receiver).OnDeviceHdrModeReady(enabled != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceDisplayFftReady(ICoreRadioReceiver* receiver, uint8_t* line,
                                                               uint32_t count) {
    KESTRUNE_CALL({ Receiver(receiver).OnDeviceDisplayFftReady(line, count); });
}

// Takes one level and a width, not a line of bins: this call carries no pointer, while
// OnDeviceDisplayFftReady above carries the line and its count. The two are separate calls, and
// nothing here ties one to the other.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceDisplayFftNoiseFloorReady(ICoreRadioReceiver* receiver,
                                                                         float floor, uint32_t width) {
    KESTRUNE_CALL({ Receiver(receiver).OnDeviceDisplayFftNoiseFloorReady(floor, width); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_OnDevicePlaybackStatsReady(ICoreRadioReceiver* receiver,
                                                                  uint32_t lengthSeconds,
                                                                  uint32_t positionSeconds,
                                                                  unsigned int ended) {
    // Length comes before position, and both are uint32_t seconds, so a swap would compile. For a
    // recording of 120 seconds played up to 30, the arguments are 120, 30, 0; at the end, any
    // nonzero last argument becomes true.
    KESTRUNE_CALL(
        { Receiver(receiver).OnDevicePlaybackStatsReady(lengthSeconds, positionSeconds, ended != 0); });
}

KESTRUNE_ENTRY double ICoreRadioReceiver_GetMaxDisplayBandwidth(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetMaxDisplayBandwidth(); });
}

KESTRUNE_ENTRY double ICoreRadioReceiver_GetMaxDemodBandwidth(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetMaxDemodBandwidth(); });
}

KESTRUNE_ENTRY double ICoreRadioReceiver_GetInputSampleRate(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetInputSampleRate(); });
}

KESTRUNE_ENTRY double ICoreRadioReceiver_GetOutputSampleRate(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetOutputSampleRate(); });
}

// The integer flag picks between including and leaving out the extra stages: 0 reaches the engine
// as false, any other value as true.
KESTRUNE_ENTRY double ICoreRadioReceiver_GetDesiredInputBandwidth__SWIG_0(ICoreRadioReceiver* receiver,
                                                                          unsigned int includeExtraStages) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetDesiredInputBandwidth(includeExtraStages != 0); });
}

// The form without the flag. It passes true explicitly, so it gives the same result as the entry
// above called with a nonzero flag. The value is fixed here and does not follow a later change to
// a default argument in the engine's declaration.
KESTRUNE_ENTRY double ICoreRadioReceiver_GetDesiredInputBandwidth__SWIG_1(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetDesiredInputBandwidth(true); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetDesiredExtraStageCount(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetDesiredExtraStageCount(); });
}

// Changes one rate by itself, whereas Configure hands over three rates together with the buffering
// arguments. The value is forwarded as given, with no test for zero or negative rates on this
// side.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSourceSampleRate(ICoreRadioReceiver* receiver, double rate) {
    KESTRUNE_CALL({ Receiver(receiver).SetSourceSampleRate(rate); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioSampleRate(ICoreRadioReceiver* receiver, double rate) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioSampleRate(rate); });
}

// The callback setters from here to SetSamOffsetCallback forward the pointer without a Ref check,
// because the engine operation takes a pointer and not a reference. A null callback is therefore
// not reported here but reaches the receiver. The entry neither copies nor frees the callback
// object, so its lifetime has to be managed outside this call.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetDisplayFftCallback(ICoreRadioReceiver* receiver,
                                                             ICoreRadioReceiverFftCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetDisplayFftCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetMainDisplayFftCallback(
    ICoreRadioReceiver* receiver, ICoreRadioReceiverMainDisplayFftCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetMainDisplayFftCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftCallback(ICoreRadioReceiver* receiver,
                                                           ICoreRadioReceiverAudioFftCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioFftCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftCallback(ICoreRadioReceiver* receiver,
                                                         ICoreRadioReceiverMpxFftCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetMpxFftCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioCallback(ICoreRadioReceiver* receiver,
                                                        ICoreRadioReceiverAudioCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetPowerMeasurementCallback(
    ICoreRadioReceiver* receiver, ICoreRadioReceiverPowerMeasurementCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetPowerMeasurementCallback(callback); });
}

// Each callback setter has its own interface type, and a flat pointer carries no type information
// across the boundary. Passing, say, an overload callback here would not be noticed by the null
// checks, so the host has to pair each entry with the matching callback class.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetGainCallback(ICoreRadioReceiver* receiver,
                                                       ICoreRadioReceiverGainCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetGainCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetOverloadCallback(ICoreRadioReceiver* receiver,
                                                           ICoreRadioReceiverOverloadCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetOverloadCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetHdrModeCallback(ICoreRadioReceiver* receiver,
                                                          ICoreRadioReceiverHdrModeCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetHdrModeCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetWfmStereoCallback(ICoreRadioReceiver* receiver,
                                                            ICoreRadioReceiverWfmStereoCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetWfmStereoCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetPlaybackStatsCallback(
    ICoreRadioReceiver* receiver, ICoreRadioReceiverPlaybackStatsCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetPlaybackStatsCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetRdsConstellationCallback(
    ICoreRadioReceiver* receiver, ICoreRadioReceiverRdsConstellationCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetRdsConstellationCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetRdsUpdateCallback(ICoreRadioReceiver* receiver,
                                                            ICoreRadioReceiverRdsUpdateCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetRdsUpdateCallback(callback); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetSamOffsetCallback(ICoreRadioReceiver* receiver,
                                                            ICoreRadioReceiverSamOffsetCallback* callback) {
    KESTRUNE_CALL({ Receiver(receiver).SetSamOffsetCallback(callback); });
}

// Only switches the feature; the width, levels, rate, size and window each have a separate entry
// below. No entry here enforces an order between switching it on and setting those values.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftEnabled(ICoreRadioReceiver* receiver,
                                                               unsigned int enabled) {
    KESTRUNE_CALL({ Receiver(receiver).SetAuxDisplayFftEnabled(enabled != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftEnabled(ICoreRadioReceiver* receiver,
                                                          unsigned int enabled) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioFftEnabled(enabled != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftEnabled(ICoreRadioReceiver* receiver, unsigned int enabled) {
    KESTRUNE_CALL({ Receiver(receiver).SetMpxFftEnabled(enabled != 0); });
}

// Reads the size from the receiver on each call. The operation behind it does not carry the Aux of
// SetAuxDisplayFftSize, and nothing at this level links the two, so do not assume that the one
// returns what the other has set.
KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetDisplayFftSize(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetDisplayFftSize(); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftOutputWidth(ICoreRadioReceiver* receiver,
                                                                   uint32_t width) {
    KESTRUNE_CALL({ Receiver(receiver).SetAuxDisplayFftOutputWidth(width); });
}

// Top and bottom level are set by separate calls, and neither entry sees the other's value. A top
// of -50 with a bottom of -20 would be forwarded just like a top of 0 with a bottom of -100. The
// type is signed because levels in dB are commonly below zero.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftTopLevel(ICoreRadioReceiver* receiver, int32_t db) {
    KESTRUNE_CALL({ Receiver(receiver).SetAuxDisplayFftTopLevel(db); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftBottomLevel(ICoreRadioReceiver* receiver, int32_t db) {
    KESTRUNE_CALL({ Receiver(receiver).SetAuxDisplayFftBottomLevel(db); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftPerSecond(ICoreRadioReceiver* receiver,
                                                                 uint32_t rate) {
    KESTRUNE_CALL({ Receiver(receiver).SetAuxDisplayFftPerSecond(rate); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftSize(ICoreRadioReceiver* receiver, uint32_t bins) {
    KESTRUNE_CALL({ Receiver(receiver).SetAuxDisplayFftSize(bins); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftWindow(ICoreRadioReceiver* receiver, int32_t window) {
    // The integer goes through uint32_t before it becomes the enum, so a negative number turns
    // into a large one first: -1 becomes 4294967295. Small non-negative values are unchanged. No
    // comparison with the enumerators takes place here, so the host's numbering has to match
    // WindowType.
    KESTRUNE_CALL({
        Receiver(receiver).SetAuxDisplayFftWindow(
            static_cast<CoreRadioFftWindow::WindowType>(static_cast<uint32_t>(window)));
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayPreFilterEnable(ICoreRadioReceiver* receiver,
                                                                    unsigned int enable) {
    KESTRUNE_CALL({ Receiver(receiver).SetAuxDisplayPreFilterEnable(enable != 0); });
}

// The offset is a signed 64-bit value, so it can lie on either side of zero and go past the 32-bit
// range: 3000000000 would not fit an int32_t but arrives intact. Offset and zoom step share one
// call, so the receiver gets them as a matching pair.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayCenterOffset(ICoreRadioReceiver* receiver, int64_t offset,
                                                                 uint32_t zoomStep) {
    KESTRUNE_CALL({ Receiver(receiver).SetAuxDisplayCenterOffset(offset, zoomStep); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftOutputWidth(ICoreRadioReceiver* receiver, uint32_t width) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioFftOutputWidth(width); });
}

// Here and in the Mpx entries below, the level setters repeat the scheme of the auxiliary display
// for another spectrum. The entries differ only in the operation they name, so take care when
// copying one: a wrong name would still compile and move the scale of a different display.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftTopLevel(ICoreRadioReceiver* receiver, int32_t db) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioFftTopLevel(db); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftBottomLevel(ICoreRadioReceiver* receiver, int32_t db) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioFftBottomLevel(db); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftOutputWidth(ICoreRadioReceiver* receiver, uint32_t width) {
    KESTRUNE_CALL({ Receiver(receiver).SetMpxFftOutputWidth(width); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftTopLevel(ICoreRadioReceiver* receiver, int32_t db) {
    KESTRUNE_CALL({ Receiver(receiver).SetMpxFftTopLevel(db); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftBottomLevel(ICoreRadioReceiver* receiver, int32_t db) {
    KESTRUNE_CALL({ Receiver(receiver).SetMpxFftBottomLevel(db); });
}

// Signed and 64 bits wide, like the display centre offset above, but forwarded on its own. Tuning
// does not move the display centre at this level; a host that wants both to change makes both
// calls.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetTuneOffset(ICoreRadioReceiver* receiver, int64_t offsetHz) {
    KESTRUNE_CALL({ Receiver(receiver).SetTuneOffset(offsetHz); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetBandwidth(ICoreRadioReceiver* receiver, uint32_t hz) {
    KESTRUNE_CALL({ Receiver(receiver).SetBandwidth(hz); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetDemodulator(ICoreRadioReceiver* receiver, int32_t demodulator) {
    // The same two-step conversion as for the FFT window. Inserting or reordering a Demodulator
    // enumerator changes the meaning of the numbers a host already sends, since only the number
    // crosses the boundary.
    KESTRUNE_CALL({
        Receiver(receiver).SetDemodulator(
            static_cast<ICoreRadioReceiver::Demodulator>(static_cast<uint32_t>(demodulator)));
    });
}

// The reverse of the conversion in SetDemodulator: the enumerator's number is returned, so a value
// obtained here can be passed back to the setter and selects the same enumerator.
KESTRUNE_ENTRY int32_t ICoreRadioReceiver_GetDemodulator(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return static_cast<int32_t>(Receiver(receiver).GetDemodulator()); });
}

// The volume is passed as a signed integer without clamping, so any limit has to come from the
// host or from the receiver itself.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioVolume(ICoreRadioReceiver* receiver, int32_t volume) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioVolume(volume); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFilteringEnabled(ICoreRadioReceiver* receiver,
                                                                unsigned int enabled) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioFilteringEnabled(enabled != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioLimitersEnabled(ICoreRadioReceiver* receiver,
                                                               unsigned int enabled) {
    KESTRUNE_CALL({ Receiver(receiver).SetAudioLimitersEnabled(enabled != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetNarrowbandNoiseBlankerEnable(ICoreRadioReceiver* receiver,
                                                                       unsigned int enable) {
    KESTRUNE_CALL({ Receiver(receiver).SetNarrowbandNoiseBlankerEnable(enable != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetNarrowbandNoiseBlankerThreshold(ICoreRadioReceiver* receiver,
                                                                          uint32_t threshold) {
    KESTRUNE_CALL({ Receiver(receiver).SetNarrowbandNoiseBlankerThreshold(threshold); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_AddNotch(ICoreRadioReceiver* receiver, uint32_t* notchId,
                                                uint32_t bandwidth, int32_t offset) {
    // AddNotch gets a reference to the caller's own variable and not a copy, which lets the engine
    // change it; hence notchId must point to a writable uint32_t that lives through the call. The
    // remaining notch entries take the id by value. If receiver and notchId are both null, the
    // receiver is reported.
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.AddNotch(Ref(notchId, "receivernotch_t & is null"), bandwidth, offset);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_RemoveNotch(ICoreRadioReceiver* receiver, uint32_t notchId) {
    KESTRUNE_CALL({ Receiver(receiver).RemoveNotch(notchId); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetNotchBandwidth(ICoreRadioReceiver* receiver, uint32_t notchId,
                                                         uint32_t bandwidth) {
    KESTRUNE_CALL({ Receiver(receiver).SetNotchBandwidth(notchId, bandwidth); });
}

// The notch offset is a signed 32-bit value, narrower than the 64-bit tune offset. A host that
// computes it from 64-bit frequencies has to bring it into this range before the call.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetNotchOffset(ICoreRadioReceiver* receiver, uint32_t notchId,
                                                      int32_t offset) {
    KESTRUNE_CALL({ Receiver(receiver).SetNotchOffset(notchId, offset); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcEnable(ICoreRadioReceiver* receiver, unsigned int enable) {
    KESTRUNE_CALL({ Receiver(receiver).SetAgcEnable(enable != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcAttack(ICoreRadioReceiver* receiver, float value) {
    KESTRUNE_CALL({ Receiver(receiver).SetAgcAttack(value); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcRelease(ICoreRadioReceiver* receiver, float value) {
    KESTRUNE_CALL({ Receiver(receiver).SetAgcRelease(value); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcHold(ICoreRadioReceiver* receiver, float value) {
    KESTRUNE_CALL({ Receiver(receiver).SetAgcHold(value); });
}

// The reference level is a whole unsigned number, while attack, release, hold and maximum gain are
// floats. A host that treats the AGC values alike must not declare this one as float, because the
// bits would then be read as a different number.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcRefLevel(ICoreRadioReceiver* receiver, uint32_t level) {
    KESTRUNE_CALL({ Receiver(receiver).SetAgcRefLevel(level); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcMaxGain(ICoreRadioReceiver* receiver, float gain) {
    KESTRUNE_CALL({ Receiver(receiver).SetAgcMaxGain(gain); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetSquelchEnable(ICoreRadioReceiver* receiver, unsigned int enable) {
    KESTRUNE_CALL({ Receiver(receiver).SetSquelchEnable(enable != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetSquelchThreshold(ICoreRadioReceiver* receiver, float threshold) {
    KESTRUNE_CALL({ Receiver(receiver).SetSquelchThreshold(threshold); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetWfmStereoEnabled(ICoreRadioReceiver* receiver,
                                                           unsigned int enabled) {
    KESTRUNE_CALL({ Receiver(receiver).SetWfmStereoEnabled(enabled != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetWfmLowCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz) {
    KESTRUNE_CALL({ Receiver(receiver).SetWfmLowCutFrequency(hz); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetWfmHighCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz) {
    KESTRUNE_CALL({ Receiver(receiver).SetWfmHighCutFrequency(hz); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetWFmDeemphasisMode(ICoreRadioReceiver* receiver,
                                                            int32_t timeConstant) {
    // This enum is reached by a single cast from int32_t, without the step through uint32_t that
    // the window, demodulator and power mode entries take. For non-negative values both ways give
    // the same number. The value is not compared with the enumerators.
    KESTRUNE_CALL({
        Receiver(receiver).SetWFmDeemphasisMode(
            static_cast<CoreRadioWfmDemphasisFilter::TimeConstant>(timeConstant));
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetAmLowCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz) {
    KESTRUNE_CALL({ Receiver(receiver).SetAmLowCutFrequency(hz); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetSsbLowCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz) {
    KESTRUNE_CALL({ Receiver(receiver).SetSsbLowCutFrequency(hz); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetNfmLowCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz) {
    KESTRUNE_CALL({ Receiver(receiver).SetNfmLowCutFrequency(hz); });
}

// The shift is signed in the setter and in the getter below, so a negative shift such as -600
// keeps its sign in both directions.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetCwShiftFrequencyOffset(ICoreRadioReceiver* receiver, int32_t hz) {
    KESTRUNE_CALL({ Receiver(receiver).SetCwShiftFrequencyOffset(hz); });
}

KESTRUNE_ENTRY int32_t ICoreRadioReceiver_GetCwShiftFrequencyOffset(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetCwShiftFrequencyOffset(); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetPowerMeasurementMode(ICoreRadioReceiver* receiver, int32_t mode) {
    // Converted as in SetDemodulator, through uint32_t and then to the enum; the getter that
    // follows returns the enumerator's number as int32_t again.
    KESTRUNE_CALL({
        Receiver(receiver).SetPowerMeasurementMode(
            static_cast<ICoreRadioReceiver::PowerMeasurementMode>(static_cast<uint32_t>(mode)));
    });
}

KESTRUNE_ENTRY int32_t ICoreRadioReceiver_GetPowerMeasurementMode(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return static_cast<int32_t>(Receiver(receiver).GetPowerMeasurementMode()); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetSelectionFilterEnable(ICoreRadioReceiver* receiver,
                                                                unsigned int enable) {
    KESTRUNE_CALL({ Receiver(receiver).SetSelectionFilterEnable(enable != 0); });
}

// The lower and upper edges arrive in separate calls and may be negative. Neither entry compares
// them, so a host that moves the whole range passes through a moment where one edge is new and the
// other is still old.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSelectionFilterLower(ICoreRadioReceiver* receiver, int32_t hz) {
    KESTRUNE_CALL({ Receiver(receiver).SetSelectionFilterLower(hz); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetSelectionFilterUpper(ICoreRadioReceiver* receiver, int32_t hz) {
    KESTRUNE_CALL({ Receiver(receiver).SetSelectionFilterUpper(hz); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetRawDecimation(ICoreRadioReceiver* receiver, uint32_t decimation) {
    KESTRUNE_CALL({ Receiver(receiver).SetRawDecimation(decimation); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetRawResamplerRate(ICoreRadioReceiver* receiver, double rate) {
    KESTRUNE_CALL({ Receiver(receiver).SetRawResamplerRate(rate); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetRawDecimation(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetRawDecimation(); });
}

KESTRUNE_ENTRY double ICoreRadioReceiver_GetRawResamplerRate(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetRawResamplerRate(); });
}

// Takes no argument besides the receiver and is separate from the enable switch below: the entry
// does not turn the decoder on or off, and the switch does not call this reset.
KESTRUNE_ENTRY void ICoreRadioReceiver_ResetRdsDecoder(ICoreRadioReceiver* receiver) {
    KESTRUNE_CALL({ Receiver(receiver).ResetRdsDecoder(); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetRdsDecoderEnable(ICoreRadioReceiver* receiver,
                                                           unsigned int enable) {
    KESTRUNE_CALL({ Receiver(receiver).SetRdsDecoderEnable(enable != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetIsRdsbStandard(ICoreRadioReceiver* receiver, unsigned int enable) {
    KESTRUNE_CALL({ Receiver(receiver).SetIsRdsbStandard(enable != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetSamReportOffsetEnable(ICoreRadioReceiver* receiver,
                                                                unsigned int enable) {
    KESTRUNE_CALL({ Receiver(receiver).SetSamReportOffsetEnable(enable != 0); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetNoiseReductionEnable(ICoreRadioReceiver* receiver,
                                                               unsigned int enable) {
    KESTRUNE_CALL({ Receiver(receiver).SetNoiseReductionEnable(enable != 0); });
}

// The receiver id is 64 bits wide, unlike the 32-bit audio input and context ids below. Storing it
// in a 32-bit variable on the host side would lose the upper half.
KESTRUNE_ENTRY uint64_t ICoreRadioReceiver_GetReceiverId(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetReceiverId(); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetAudioInputId(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetAudioInputId(); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetContextId(ICoreRadioReceiver* receiver, uint32_t contextId) {
    KESTRUNE_CALL({ Receiver(receiver).SetContextId(contextId); });
}

KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetContextId(ICoreRadioReceiver* receiver) {
    return KESTRUNE_CALL({ return Receiver(receiver).GetContextId(); });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalAudioCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalAudioFunction* function) {
    // The function pointer must address a std::function object of exactly the type in the message,
    // not a plain function. Ref looks at the address only: an empty std::function has a valid
    // address and gets past this check. The receiver is bound first so that its null report takes
    // precedence.
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.SetInternalAudioCallback(
            Ref(function, "std::function< void (receiverid_t,float const *,uint32_t) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalMainDisplayFftCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalMainDisplayFunction* function) {
    // Unlike the audio function, this one receives its data as a reference to a vector of bytes,
    // as the message spells out. The text repeats the parameter type by hand, so a change to
    // InternalMainDisplayFunction has to be carried over to it.
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.SetInternalMainDisplayFftCallback(
            Ref(function, "std::function< void (receiverid_t,std::vector< uint8_t > &) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalPowerMeasurementCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalPowerMeasurementFunction* function) {
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.SetInternalPowerMeasurementCallback(
            Ref(function,
                "std::function< void (receiverid_t,receivercontext_t,float,float,float) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalWfmStereoCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalWfmStereoFunction* function) {
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.SetInternalWfmStereoCallback(
            Ref(function, "std::function< void (receiverid_t,receivercontext_t,bool) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalRawIqCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalRawIqFunction* function) {
    // The raw IQ function gets a non-const complex_t pointer, whereas the audio function gets
    // const samples; mixing up the two types would not be caught by the null check.
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.SetInternalRawIqCallback(
            Ref(function, "std::function< void (receiverid_t,complex_t *,uint32_t) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalNoiseFloorCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalNoiseFloorFunction* function) {
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.SetInternalNoiseFloorCallback(
            Ref(function,
                "std::function< void (receiverid_t,receivercontext_t,float,uint32_t) > const & is null"));
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalRdsUpdateCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalRdsUpdateFunction* function) {
    // The two adjacent literals are joined into one string at compile time, so the message stays a
    // single line for the reader of the report. The space before the closing quote of the first
    // part belongs to the text.
    KESTRUNE_CALL({
        auto& r = Receiver(receiver);
        r.SetInternalRdsUpdateCallback(
            Ref(function,
                "std::function< void (receiverid_t,receivercontext_t,CoreRadioRdsGroupDecoderUpdate const &) "
                "> const & is null"));
    });
}

// ICoreRadioReceiverAudioSink

KESTRUNE_ENTRY void ICoreRadioReceiverAudioSink_OnAudioReady(ICoreRadioReceiverAudioSink* sink,
                                                             uint32_t inputId, float* samples,
                                                             uint32_t count) {
    // Self is called directly with the sink's own message, because Receiver() accepts receivers
    // only. The samples pointer and count are forwarded unchecked, with the input id ahead of
    // them.
    KESTRUNE_CALL(
        { Self(sink, "ICoreRadioReceiverAudioSink * is null").OnAudioReady(inputId, samples, count); });
}

// The entry exists so that a host which releases its sink wrappers has something to call. As the
// pointer is never followed, null or a repeated call has no effect either. The cast to void only
// marks the parameter as used.
KESTRUNE_ENTRY void delete_ICoreRadioReceiverAudioSink(ICoreRadioReceiverAudioSink* sink) {
    // The only audio sinks are devices, which the engine owns and which are never freed through
    // their sink; no entry hands a sink to the host. Freeing one here would free memory the engine
    // still uses, so nothing happens.
    static_cast<void>(sink);
}
