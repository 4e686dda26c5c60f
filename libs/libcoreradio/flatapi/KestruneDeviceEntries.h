/*
 * Declares the flat functions through which a host creates callback objects, operates receivers
 * and controls devices. A host creates a callback object, connects its own function to it and
 * hands the object to the setter whose parameter has that callback type. Receivers are reached
 * either directly by pointer or through their device by a 64-bit id. Counts and sizes are spelled
 * uint32_t here and yes/no values unsigned int, so a host must declare four bytes for a flag, not
 * a one-byte bool. Names and parameter lists are the binary contract with the host, and a rename
 * also has to reach the name list the build uses.
 */
#pragma once

// Declarations of the flat entry points of the callback interfaces, receivers and devices (the
// build lists their names in entries-devices.txt); the conventions are those of KestruneEntries.h.

#include <cstdint>

#include "flatapi/KestruneEntries.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceDisconnectedCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceIqCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceNetworkStatisticsCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceParamsChangedCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceRemoteInformationCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverAudioCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverAudioFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverDisconnectedCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverGainCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverHdrModeCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverMainDisplayFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverMpxFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverOverloadCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverPlaybackStatsCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverPowerMeasurementCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverRdsConstellationCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverRdsUpdateCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverSamOffsetCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverWfmStereoCallback.h"
#include "interfaces/ICoreRadioDevice.h"
#include "interfaces/ICoreRadioReceiver.h"

// Callback interfaces and their directors
KESTRUNE_ENTRY ICoreRadioReceiverFftCallback* new_ICoreRadioReceiverFftCallback();
// Pairs with new_ICoreRadioReceiverFftCallback. The pointer is dead after this call and must not
// be passed to another entry. The five entries of this group (new, delete, Execute, the
// SwigExplicit form and director_connect) repeat for each callback type below.
KESTRUNE_ENTRY void delete_ICoreRadioReceiverFftCallback(ICoreRadioReceiverFftCallback* object);
// receiverId lets one callback object tell several receivers apart. line is a void pointer, so the
// element type is an agreement between the two ends that the compiler cannot check.
KESTRUNE_ENTRY void ICoreRadioReceiverFftCallback_Execute(ICoreRadioReceiverFftCallback* object,
                                                          uint64_t receiverId, void* line, uint32_t count);
// By SWIG convention the SwigExplicit form calls the named class's own implementation instead of
// dispatching virtually. A host override can use it to reach the base behaviour without calling
// itself again.
KESTRUNE_ENTRY void ICoreRadioReceiverFftCallback_ExecuteSwigExplicitICoreRadioReceiverFftCallback(
    ICoreRadioReceiverFftCallback* object, uint64_t receiverId, void* line, uint32_t count);
// Connect after creating the object and before handing it to
// ICoreRadioReceiver_SetDisplayFftCallback, so that the host function is in place when the first
// line arrives. HostFunction is nested in the director class, which is why this header includes
// the director headers.
KESTRUNE_ENTRY void ICoreRadioReceiverFftCallback_director_connect(
    ICoreRadioReceiverFftCallback* object, SwigDirector_ICoreRadioReceiverFftCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetAudioFftCallback takes. In C++ the types of the
// callback groups are distinct, but a host that holds plain pointers gets no such check and must
// keep them apart itself.
KESTRUNE_ENTRY ICoreRadioReceiverAudioFftCallback* new_ICoreRadioReceiverAudioFftCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverAudioFftCallback(ICoreRadioReceiverAudioFftCallback* object);
// Takes the same parameters as the display FFT callback, so only the object type and the entry
// name tell the two kinds of line apart.
KESTRUNE_ENTRY void ICoreRadioReceiverAudioFftCallback_Execute(ICoreRadioReceiverAudioFftCallback* object,
                                                               uint64_t receiverId, void* line,
                                                               uint32_t count);
// The class name appears twice, first as the prefix and then as the class whose implementation is
// meant. Both parts belong to the exported name.
KESTRUNE_ENTRY void ICoreRadioReceiverAudioFftCallback_ExecuteSwigExplicitICoreRadioReceiverAudioFftCallback(
    ICoreRadioReceiverAudioFftCallback* object, uint64_t receiverId, void* line, uint32_t count);
// The host must keep its function alive for as long as the object can call it. In a
// garbage-collected host this means holding a reference to the delegate or closure behind the
// pointer.
KESTRUNE_ENTRY void ICoreRadioReceiverAudioFftCallback_director_connect(
    ICoreRadioReceiverAudioFftCallback* object,
    SwigDirector_ICoreRadioReceiverAudioFftCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetMpxFftCallback takes;
// ICoreRadioReceiver_SetMpxFftEnabled is a separate switch.
KESTRUNE_ENTRY ICoreRadioReceiverMpxFftCallback* new_ICoreRadioReceiverMpxFftCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverMpxFftCallback(ICoreRadioReceiverMpxFftCallback* object);
// count travels next to the untyped line pointer and is the sole size information, so a reader
// must not go past it.
KESTRUNE_ENTRY void ICoreRadioReceiverMpxFftCallback_Execute(ICoreRadioReceiverMpxFftCallback* object,
                                                             uint64_t receiverId, void* line, uint32_t count);
KESTRUNE_ENTRY void ICoreRadioReceiverMpxFftCallback_ExecuteSwigExplicitICoreRadioReceiverMpxFftCallback(
    ICoreRadioReceiverMpxFftCallback* object, uint64_t receiverId, void* line, uint32_t count);
// The function type comes from this callback's own director. Use that type even where another
// director's parameters look the same, so that a later change to one of them is caught by the
// compiler.
KESTRUNE_ENTRY void ICoreRadioReceiverMpxFftCallback_director_connect(
    ICoreRadioReceiverMpxFftCallback* object,
    SwigDirector_ICoreRadioReceiverMpxFftCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetAudioCallback takes. It is separate from the
// InternalAudioFunction object accepted by ICoreRadioReceiver_SetInternalAudioCallback.
KESTRUNE_ENTRY ICoreRadioReceiverAudioCallback* new_ICoreRadioReceiverAudioCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverAudioCallback(ICoreRadioReceiverAudioCallback* object);
// Adds a muted flag after the count. The samples pointer is untyped here, whereas
// ICoreRadioReceiver_OnRawAudioReady and the audio sink below spell out float.
KESTRUNE_ENTRY void ICoreRadioReceiverAudioCallback_Execute(ICoreRadioReceiverAudioCallback* object,
                                                            uint64_t receiverId, void* samples,
                                                            uint32_t count, unsigned int muted);
// Must carry the same parameters in the same order as Execute above, muted flag included; the two
// declarations have to change together.
KESTRUNE_ENTRY void ICoreRadioReceiverAudioCallback_ExecuteSwigExplicitICoreRadioReceiverAudioCallback(
    ICoreRadioReceiverAudioCallback* object, uint64_t receiverId, void* samples, uint32_t count,
    unsigned int muted);
// A host function for this callback has one parameter more than those for the FFT lines, so a
// function written for them does not fit.
KESTRUNE_ENTRY void ICoreRadioReceiverAudioCallback_director_connect(
    ICoreRadioReceiverAudioCallback* object,
    SwigDirector_ICoreRadioReceiverAudioCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetMainDisplayFftCallback takes, as opposed to the
// plain FFT callback type of ICoreRadioReceiver_SetDisplayFftCallback.
KESTRUNE_ENTRY ICoreRadioReceiverMainDisplayFftCallback* new_ICoreRadioReceiverMainDisplayFftCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverMainDisplayFftCallback(
    ICoreRadioReceiverMainDisplayFftCallback* object);
// Although it serves the main display, the call still names a receiver, in line with the device
// entries that set the main display levels, width and offset per receiver id.
KESTRUNE_ENTRY void ICoreRadioReceiverMainDisplayFftCallback_Execute(
    ICoreRadioReceiverMainDisplayFftCallback* object, uint64_t receiverId, void* line, uint32_t count);
KESTRUNE_ENTRY void
ICoreRadioReceiverMainDisplayFftCallback_ExecuteSwigExplicitICoreRadioReceiverMainDisplayFftCallback(
    ICoreRadioReceiverMainDisplayFftCallback* object, uint64_t receiverId, void* line, uint32_t count);
// Same order as for the other callbacks: create, connect, then set on the receiver.
KESTRUNE_ENTRY void ICoreRadioReceiverMainDisplayFftCallback_director_connect(
    ICoreRadioReceiverMainDisplayFftCallback* object,
    SwigDirector_ICoreRadioReceiverMainDisplayFftCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetPowerMeasurementCallback takes.
KESTRUNE_ENTRY ICoreRadioReceiverPowerMeasurementCallback* new_ICoreRadioReceiverPowerMeasurementCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverPowerMeasurementCallback(
    ICoreRadioReceiverPowerMeasurementCallback* object);
// Three floats follow the id, so swapping two of them still compiles. Keep the order S meter,
// power, distance above noise the same here, in the SwigExplicit form and in the host function.
KESTRUNE_ENTRY void ICoreRadioReceiverPowerMeasurementCallback_Execute(
    ICoreRadioReceiverPowerMeasurementCallback* object, uint64_t receiverId, float sMeter, float powerDbm,
    float aboveNoise);
KESTRUNE_ENTRY void
ICoreRadioReceiverPowerMeasurementCallback_ExecuteSwigExplicitICoreRadioReceiverPowerMeasurementCallback(
    ICoreRadioReceiverPowerMeasurementCallback* object, uint64_t receiverId, float sMeter, float powerDbm,
    float aboveNoise);
// The floats must be declared as 32-bit floats on the host side; declaring them as doubles would
// misread the arguments.
KESTRUNE_ENTRY void ICoreRadioReceiverPowerMeasurementCallback_director_connect(
    ICoreRadioReceiverPowerMeasurementCallback* object,
    SwigDirector_ICoreRadioReceiverPowerMeasurementCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetGainCallback takes.
KESTRUNE_ENTRY ICoreRadioReceiverGainCallback* new_ICoreRadioReceiverGainCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverGainCallback(ICoreRadioReceiverGainCallback* object);
// gain is a float and gainReduction an unsigned integer. ICoreRadioReceiver_OnDeviceGainReady
// takes the same pair in the same order, without the id.
KESTRUNE_ENTRY void ICoreRadioReceiverGainCallback_Execute(ICoreRadioReceiverGainCallback* object,
                                                           uint64_t receiverId, float gain,
                                                           uint32_t gainReduction);
KESTRUNE_ENTRY void ICoreRadioReceiverGainCallback_ExecuteSwigExplicitICoreRadioReceiverGainCallback(
    ICoreRadioReceiverGainCallback* object, uint64_t receiverId, float gain, uint32_t gainReduction);
// Because the two values differ in type, a host function with them swapped has a different
// signature, and on common ABIs floats and integers travel in different registers.
KESTRUNE_ENTRY void ICoreRadioReceiverGainCallback_director_connect(
    ICoreRadioReceiverGainCallback* object,
    SwigDirector_ICoreRadioReceiverGainCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetOverloadCallback takes.
KESTRUNE_ENTRY ICoreRadioReceiverOverloadCallback* new_ICoreRadioReceiverOverloadCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverOverloadCallback(ICoreRadioReceiverOverloadCallback* object);
// Reports a state, not a level: the flag can say that an overload has ended as well as that it has
// begun, so a host has to read it instead of treating each call as an alarm.
KESTRUNE_ENTRY void ICoreRadioReceiverOverloadCallback_Execute(ICoreRadioReceiverOverloadCallback* object,
                                                               uint64_t receiverId, unsigned int overloaded);
KESTRUNE_ENTRY void ICoreRadioReceiverOverloadCallback_ExecuteSwigExplicitICoreRadioReceiverOverloadCallback(
    ICoreRadioReceiverOverloadCallback* object, uint64_t receiverId, unsigned int overloaded);
// The flag reaches the host function in the form its HostFunction type declares, which need not be
// spelled as in Execute; take the parameter list from the director header.
KESTRUNE_ENTRY void ICoreRadioReceiverOverloadCallback_director_connect(
    ICoreRadioReceiverOverloadCallback* object,
    SwigDirector_ICoreRadioReceiverOverloadCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetHdrModeCallback takes.
KESTRUNE_ENTRY ICoreRadioReceiverHdrModeCallback* new_ICoreRadioReceiverHdrModeCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverHdrModeCallback(ICoreRadioReceiverHdrModeCallback* object);
// Has the same shape as the overload callback, an id and one flag, so a mix-up of the two goes
// unnoticed at a boundary that passes plain pointers.
KESTRUNE_ENTRY void ICoreRadioReceiverHdrModeCallback_Execute(ICoreRadioReceiverHdrModeCallback* object,
                                                              uint64_t receiverId, unsigned int hdr);
KESTRUNE_ENTRY void ICoreRadioReceiverHdrModeCallback_ExecuteSwigExplicitICoreRadioReceiverHdrModeCallback(
    ICoreRadioReceiverHdrModeCallback* object, uint64_t receiverId, unsigned int hdr);
KESTRUNE_ENTRY void ICoreRadioReceiverHdrModeCallback_director_connect(
    ICoreRadioReceiverHdrModeCallback* object,
    SwigDirector_ICoreRadioReceiverHdrModeCallback::HostFunction callback);
// Concerns one receiver. The device has its own type, ICoreRadioDeviceDisconnectedCallback, and
// the two are not interchangeable.
KESTRUNE_ENTRY ICoreRadioReceiverDisconnectedCallback* new_ICoreRadioReceiverDisconnectedCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverDisconnectedCallback(
    ICoreRadioReceiverDisconnectedCallback* object);
// Carries the id alone; the device counterpart passes a reason instead of an id.
KESTRUNE_ENTRY void ICoreRadioReceiverDisconnectedCallback_Execute(
    ICoreRadioReceiverDisconnectedCallback* object, uint64_t receiverId);
KESTRUNE_ENTRY void
ICoreRadioReceiverDisconnectedCallback_ExecuteSwigExplicitICoreRadioReceiverDisconnectedCallback(
    ICoreRadioReceiverDisconnectedCallback* object, uint64_t receiverId);
// With an id as the one value passed, the host function has to look up anything else it wants to
// know about that receiver.
KESTRUNE_ENTRY void ICoreRadioReceiverDisconnectedCallback_director_connect(
    ICoreRadioReceiverDisconnectedCallback* object,
    SwigDirector_ICoreRadioReceiverDisconnectedCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetPlaybackStatsCallback takes.
KESTRUNE_ENTRY ICoreRadioReceiverPlaybackStatsCallback* new_ICoreRadioReceiverPlaybackStatsCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverPlaybackStatsCallback(
    ICoreRadioReceiverPlaybackStatsCallback* object);
// Length comes before position, and both are unsigned seconds, so a swap compiles silently. At 30
// seconds into a recording of 120 the call carries 120, then 30.
KESTRUNE_ENTRY void ICoreRadioReceiverPlaybackStatsCallback_Execute(
    ICoreRadioReceiverPlaybackStatsCallback* object, uint64_t receiverId, uint32_t lengthSeconds,
    uint32_t positionSeconds, unsigned int ended);
KESTRUNE_ENTRY void
ICoreRadioReceiverPlaybackStatsCallback_ExecuteSwigExplicitICoreRadioReceiverPlaybackStatsCallback(
    ICoreRadioReceiverPlaybackStatsCallback* object, uint64_t receiverId, uint32_t lengthSeconds,
    uint32_t positionSeconds, unsigned int ended);
// Whole seconds are all that crosses, so a host that wants a smoother position display has to
// interpolate between calls.
KESTRUNE_ENTRY void ICoreRadioReceiverPlaybackStatsCallback_director_connect(
    ICoreRadioReceiverPlaybackStatsCallback* object,
    SwigDirector_ICoreRadioReceiverPlaybackStatsCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetWfmStereoCallback takes.
KESTRUNE_ENTRY ICoreRadioReceiverWfmStereoCallback* new_ICoreRadioReceiverWfmStereoCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverWfmStereoCallback(ICoreRadioReceiverWfmStereoCallback* object);
// The flag is a report to the host. The request in the other direction goes through
// ICoreRadioReceiver_SetWfmStereoEnabled.
KESTRUNE_ENTRY void ICoreRadioReceiverWfmStereoCallback_Execute(ICoreRadioReceiverWfmStereoCallback* object,
                                                                uint64_t receiverId, unsigned int stereo);
KESTRUNE_ENTRY void
ICoreRadioReceiverWfmStereoCallback_ExecuteSwigExplicitICoreRadioReceiverWfmStereoCallback(
    ICoreRadioReceiverWfmStereoCallback* object, uint64_t receiverId, unsigned int stereo);
KESTRUNE_ENTRY void ICoreRadioReceiverWfmStereoCallback_director_connect(
    ICoreRadioReceiverWfmStereoCallback* object,
    SwigDirector_ICoreRadioReceiverWfmStereoCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetRdsConstellationCallback takes.
KESTRUNE_ENTRY ICoreRadioReceiverRdsConstellationCallback* new_ICoreRadioReceiverRdsConstellationCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverRdsConstellationCallback(
    ICoreRadioReceiverRdsConstellationCallback* object);
// points is untyped like the FFT lines, yet the parameter name differs, so do not assume that both
// use the same element layout.
KESTRUNE_ENTRY void ICoreRadioReceiverRdsConstellationCallback_Execute(
    ICoreRadioReceiverRdsConstellationCallback* object, uint64_t receiverId, void* points, uint32_t count);
KESTRUNE_ENTRY void
ICoreRadioReceiverRdsConstellationCallback_ExecuteSwigExplicitICoreRadioReceiverRdsConstellationCallback(
    ICoreRadioReceiverRdsConstellationCallback* object, uint64_t receiverId, void* points, uint32_t count);
KESTRUNE_ENTRY void ICoreRadioReceiverRdsConstellationCallback_director_connect(
    ICoreRadioReceiverRdsConstellationCallback* object,
    SwigDirector_ICoreRadioReceiverRdsConstellationCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetRdsUpdateCallback takes.
KESTRUNE_ENTRY ICoreRadioReceiverRdsUpdateCallback* new_ICoreRadioReceiverRdsUpdateCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverRdsUpdateCallback(ICoreRadioReceiverRdsUpdateCallback* object);
// The three texts come without lengths and must therefore be null-terminated. pi is 16 bits wide
// between wider integers, and the host declaration has to keep that width.
KESTRUNE_ENTRY void ICoreRadioReceiverRdsUpdateCallback_Execute(
    ICoreRadioReceiverRdsUpdateCallback* object, uint64_t receiverId, int32_t type, uint16_t pi,
    const char* programService, const char* radioText, const char* programType, unsigned int isAText);
// With eight parameters, three of them const char pointers in a row, this is an easy place for a
// silent swap; compare it with Execute parameter by parameter after an edit.
KESTRUNE_ENTRY void
ICoreRadioReceiverRdsUpdateCallback_ExecuteSwigExplicitICoreRadioReceiverRdsUpdateCallback(
    ICoreRadioReceiverRdsUpdateCallback* object, uint64_t receiverId, int32_t type, uint16_t pi,
    const char* programService, const char* radioText, const char* programType, unsigned int isAText);
// The host function receives the update as separate values, while
// ICoreRadioReceiver_OnRemoteRdsUpdateReady takes a single CoreRadioRdsGroupDecoderUpdate pointer.
KESTRUNE_ENTRY void ICoreRadioReceiverRdsUpdateCallback_director_connect(
    ICoreRadioReceiverRdsUpdateCallback* object,
    SwigDirector_ICoreRadioReceiverRdsUpdateCallback::HostFunction callback);
// Creates the type that ICoreRadioReceiver_SetSamOffsetCallback takes;
// ICoreRadioReceiver_SetSamReportOffsetEnable is the separate switch for the report.
KESTRUNE_ENTRY ICoreRadioReceiverSamOffsetCallback* new_ICoreRadioReceiverSamOffsetCallback();
KESTRUNE_ENTRY void delete_ICoreRadioReceiverSamOffsetCallback(ICoreRadioReceiverSamOffsetCallback* object);
// The offset is a float in hertz and can be negative, so a host must not store it in an unsigned
// value.
KESTRUNE_ENTRY void ICoreRadioReceiverSamOffsetCallback_Execute(ICoreRadioReceiverSamOffsetCallback* object,
                                                                uint64_t receiverId, float offsetHz);
KESTRUNE_ENTRY void
ICoreRadioReceiverSamOffsetCallback_ExecuteSwigExplicitICoreRadioReceiverSamOffsetCallback(
    ICoreRadioReceiverSamOffsetCallback* object, uint64_t receiverId, float offsetHz);
KESTRUNE_ENTRY void ICoreRadioReceiverSamOffsetCallback_director_connect(
    ICoreRadioReceiverSamOffsetCallback* object,
    SwigDirector_ICoreRadioReceiverSamOffsetCallback::HostFunction callback);
// From here the callbacks belong to a device. Their Execute entries carry no receiverId, so an
// object shared by two devices could not tell them apart; one object per device avoids this.
KESTRUNE_ENTRY ICoreRadioDeviceFftCallback* new_ICoreRadioDeviceFftCallback();
KESTRUNE_ENTRY void delete_ICoreRadioDeviceFftCallback(ICoreRadioDeviceFftCallback* object);
// Same untyped line and count as the receiver FFT, but the missing id shifts the arguments: a host
// function written for the receiver form would take the line pointer for an id.
KESTRUNE_ENTRY void ICoreRadioDeviceFftCallback_Execute(ICoreRadioDeviceFftCallback* object, void* line,
                                                        uint32_t count);
KESTRUNE_ENTRY void ICoreRadioDeviceFftCallback_ExecuteSwigExplicitICoreRadioDeviceFftCallback(
    ICoreRadioDeviceFftCallback* object, void* line, uint32_t count);
// This device-level function type goes with ICoreRadioDevice_SetDisplayFftCallback, not with the
// receiver setter of almost the same name.
KESTRUNE_ENTRY void ICoreRadioDeviceFftCallback_director_connect(
    ICoreRadioDeviceFftCallback* object, SwigDirector_ICoreRadioDeviceFftCallback::HostFunction callback);
// Creates the type that ICoreRadioDevice_SetIqCallback takes. Delivery has its own switch,
// ICoreRadioDevice_SetIqCallbackEnabled.
KESTRUNE_ENTRY ICoreRadioDeviceIqCallback* new_ICoreRadioDeviceIqCallback();
KESTRUNE_ENTRY void delete_ICoreRadioDeviceIqCallback(ICoreRadioDeviceIqCallback* object);
// samples is untyped here, unlike the complex_t pointers that the ICoreRadioReceiver_OnIqReady
// entries take.
KESTRUNE_ENTRY void ICoreRadioDeviceIqCallback_Execute(ICoreRadioDeviceIqCallback* object, void* samples,
                                                       uint32_t count);
KESTRUNE_ENTRY void ICoreRadioDeviceIqCallback_ExecuteSwigExplicitICoreRadioDeviceIqCallback(
    ICoreRadioDeviceIqCallback* object, void* samples, uint32_t count);
KESTRUNE_ENTRY void ICoreRadioDeviceIqCallback_director_connect(
    ICoreRadioDeviceIqCallback* object, SwigDirector_ICoreRadioDeviceIqCallback::HostFunction callback);
// Creates the type that ICoreRadioDevice_SetDisconnectedCallback takes.
KESTRUNE_ENTRY ICoreRadioDeviceDisconnectedCallback* new_ICoreRadioDeviceDisconnectedCallback();
KESTRUNE_ENTRY void delete_ICoreRadioDeviceDisconnectedCallback(ICoreRadioDeviceDisconnectedCallback* object);
// reason is a bare number in the signature, so a host should cope with values it does not know.
KESTRUNE_ENTRY void ICoreRadioDeviceDisconnectedCallback_Execute(ICoreRadioDeviceDisconnectedCallback* object,
                                                                 uint32_t reason);
KESTRUNE_ENTRY void
ICoreRadioDeviceDisconnectedCallback_ExecuteSwigExplicitICoreRadioDeviceDisconnectedCallback(
    ICoreRadioDeviceDisconnectedCallback* object, uint32_t reason);
// Connect this before opening a device if an early disconnect must not be missed.
KESTRUNE_ENTRY void ICoreRadioDeviceDisconnectedCallback_director_connect(
    ICoreRadioDeviceDisconnectedCallback* object,
    SwigDirector_ICoreRadioDeviceDisconnectedCallback::HostFunction callback);
// Creates the type that ICoreRadioDevice_SetRemoteInformationCallback takes;
// ICoreRadioDevice_GetSupportsRemoteInformation asks whether a device offers such information.
KESTRUNE_ENTRY ICoreRadioDeviceRemoteInformationCallback* new_ICoreRadioDeviceRemoteInformationCallback();
KESTRUNE_ENTRY void delete_ICoreRadioDeviceRemoteInformationCallback(
    ICoreRadioDeviceRemoteInformationCallback* object);
// The last value is signed while the three before it are not: Wi-Fi signal strength is usually a
// negative dBm figure, and -60 read as unsigned would become 4294967236.
KESTRUNE_ENTRY void ICoreRadioDeviceRemoteInformationCallback_Execute(
    ICoreRadioDeviceRemoteInformationCallback* object, uint32_t usersCount, uint32_t queuePosition,
    uint32_t ethernetLinkSpeed, int32_t wifiRssi);
KESTRUNE_ENTRY void
ICoreRadioDeviceRemoteInformationCallback_ExecuteSwigExplicitICoreRadioDeviceRemoteInformationCallback(
    ICoreRadioDeviceRemoteInformationCallback* object, uint32_t usersCount, uint32_t queuePosition,
    uint32_t ethernetLinkSpeed, int32_t wifiRssi);
KESTRUNE_ENTRY void ICoreRadioDeviceRemoteInformationCallback_director_connect(
    ICoreRadioDeviceRemoteInformationCallback* object,
    SwigDirector_ICoreRadioDeviceRemoteInformationCallback::HostFunction callback);
// Creates the type that ICoreRadioDevice_SetNetworkStatisticsCallback takes;
// ICoreRadioDevice_GetSupportsNetworkStatistics is the matching query.
KESTRUNE_ENTRY ICoreRadioDeviceNetworkStatisticsCallback* new_ICoreRadioDeviceNetworkStatisticsCallback();
KESTRUNE_ENTRY void delete_ICoreRadioDeviceNetworkStatisticsCallback(
    ICoreRadioDeviceNetworkStatisticsCallback* object);
// The widths differ, 64 bits for the bitrate and 32 for the round trip time, so the host function
// must not declare both alike.
KESTRUNE_ENTRY void ICoreRadioDeviceNetworkStatisticsCallback_Execute(
    ICoreRadioDeviceNetworkStatisticsCallback* object, uint64_t bitrate, uint32_t roundTripTime);
KESTRUNE_ENTRY void
ICoreRadioDeviceNetworkStatisticsCallback_ExecuteSwigExplicitICoreRadioDeviceNetworkStatisticsCallback(
    ICoreRadioDeviceNetworkStatisticsCallback* object, uint64_t bitrate, uint32_t roundTripTime);
KESTRUNE_ENTRY void ICoreRadioDeviceNetworkStatisticsCallback_director_connect(
    ICoreRadioDeviceNetworkStatisticsCallback* object,
    SwigDirector_ICoreRadioDeviceNetworkStatisticsCallback::HostFunction callback);
// Creates the type that ICoreRadioDevice_SetParamsChangedCallback takes.
KESTRUNE_ENTRY ICoreRadioDeviceParamsChangedCallback* new_ICoreRadioDeviceParamsChangedCallback();
KESTRUNE_ENTRY void delete_ICoreRadioDeviceParamsChangedCallback(
    ICoreRadioDeviceParamsChangedCallback* object);
// Passes a number for what changed, not the new value; the host has to read that back through the
// getters below.
KESTRUNE_ENTRY void ICoreRadioDeviceParamsChangedCallback_Execute(
    ICoreRadioDeviceParamsChangedCallback* object, int32_t which);
KESTRUNE_ENTRY void
ICoreRadioDeviceParamsChangedCallback_ExecuteSwigExplicitICoreRadioDeviceParamsChangedCallback(
    ICoreRadioDeviceParamsChangedCallback* object, int32_t which);
// One connected function serves all the kinds of change, so it has to branch on the number it
// receives.
KESTRUNE_ENTRY void ICoreRadioDeviceParamsChangedCallback_director_connect(
    ICoreRadioDeviceParamsChangedCallback* object,
    SwigDirector_ICoreRadioDeviceParamsChangedCallback::HostFunction callback);

// ICoreRadioReceiver
KESTRUNE_ENTRY void delete_ICoreRadioReceiver(ICoreRadioReceiver* receiver);
// The result crosses as unsigned int, like the flags. A receiver can also be started by id through
// ICoreRadioDevice_StartReceiver, but that entry returns nothing.
KESTRUNE_ENTRY unsigned int ICoreRadioReceiver_Start(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY unsigned int ICoreRadioReceiver_Stop(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY unsigned int ICoreRadioReceiver_IsStarted(ICoreRadioReceiver* receiver);
// Three doubles in a row, device, input and audio rate, can be swapped without a compiler message,
// and so can bufferMs and extraStages. Check the order at each call.
KESTRUNE_ENTRY void ICoreRadioReceiver_Configure(ICoreRadioReceiver* receiver, double deviceSampleRate,
                                                 double inputSampleRate, double audioSampleRate,
                                                 uint32_t bufferMs, uint32_t extraStages,
                                                 unsigned int blockingInput);
// First of three forms of one method, told apart by suffix alone. Hosts bind to the number, so
// renumbering them would connect a host to a form with other arguments.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnIqReady__SWIG_0(ICoreRadioReceiver* receiver,
                                                         CoreRadioBuffer<complex_t>* samples);
// The form for raw memory: the caller passes the count itself, where the other two forms pass a
// buffer object.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnIqReady__SWIG_1(ICoreRadioReceiver* receiver, complex_t* samples,
                                                         uint32_t count);
// Takes a CoreRadioSharedBuffer, a type unrelated in this signature to the CoreRadioBuffer of form
// 0. A host holding plain pointers must pick the suffix that fits its object.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnIqReady__SWIG_2(ICoreRadioReceiver* receiver,
                                                         CoreRadioSharedBuffer<complex_t>* samples);
// Has the same parameter types as the two other OnCompressed entries below, so only the name says
// how the bytes are meant to be decoded.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnCompressedAudioReady(ICoreRadioReceiver* receiver, uint8_t* packet,
                                                              uint32_t length);
// The uncompressed counterpart of the entry above. The pointer is typed as float, so 16-bit
// samples have to be converted before the call.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnRawAudioReady(ICoreRadioReceiver* receiver, float* samples,
                                                       uint32_t count);
KESTRUNE_ENTRY void ICoreRadioReceiver_OnCompressedMainDisplayReady(ICoreRadioReceiver* receiver,
                                                                    uint8_t* data, uint32_t length);
// Channel IQ in compressed form. Uncompressed IQ goes through the OnIqReady entries, which take
// complex_t data instead of bytes.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnCompressedChannelIqReady(ICoreRadioReceiver* receiver, uint8_t* data,
                                                                  uint32_t length);
// The parameters are told apart by position alone, and all three are floats, so an exchange of two
// would not be noticed by the compiler.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnRemotePowerMeasurementReady(ICoreRadioReceiver* receiver,
                                                                     float value1, float value2,
                                                                     float value3);
// Brings in a stereo state from outside, while ICoreRadioReceiver_SetWfmStereoEnabled carries a
// setting.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnRemoteWfmStereoStatusReady(ICoreRadioReceiver* receiver,
                                                                    unsigned int stereo);
// The pointer is to const, so the receiver side gets read access to the update through it.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnRemoteRdsUpdateReady(ICoreRadioReceiver* receiver,
                                                              const CoreRadioRdsGroupDecoderUpdate* update);
// A signed float in decibels, so a correction can go either way.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceGainCorrectionReady(ICoreRadioReceiver* receiver, float db);
// Mirrors the value order of ICoreRadioReceiverGainCallback_Execute, gain first and reduction
// second; keep the two in line.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceGainReady(ICoreRadioReceiver* receiver, float gain,
                                                         uint32_t gainReduction);
KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceOverloadReady(ICoreRadioReceiver* receiver,
                                                             unsigned int overload);
KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceHdrModeReady(ICoreRadioReceiver* receiver,
                                                            unsigned int enabled);
// Lines come in as bytes here, while the callback entries hand them out as void pointers.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceDisplayFftReady(ICoreRadioReceiver* receiver, uint8_t* line,
                                                               uint32_t count);
// width belongs to the line the floor was measured on or for, and is an integer next to a float;
// the two cannot be passed in the other order without a conversion.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnDeviceDisplayFftNoiseFloorReady(ICoreRadioReceiver* receiver,
                                                                         float floor, uint32_t width);
// Takes length, position and ended in the same order as the playback callback, without the
// receiver id.
KESTRUNE_ENTRY void ICoreRadioReceiver_OnDevicePlaybackStatsReady(ICoreRadioReceiver* receiver,
                                                                  uint32_t lengthSeconds,
                                                                  uint32_t positionSeconds,
                                                                  unsigned int ended);
// A double result, whereas ICoreRadioReceiver_SetBandwidth takes whole hertz as uint32_t. A host
// that feeds one into the other has to round.
KESTRUNE_ENTRY double ICoreRadioReceiver_GetMaxDisplayBandwidth(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY double ICoreRadioReceiver_GetMaxDemodBandwidth(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY double ICoreRadioReceiver_GetInputSampleRate(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY double ICoreRadioReceiver_GetOutputSampleRate(ICoreRadioReceiver* receiver);
// The form with the flag lets the caller say whether the extra stages count; the one with suffix 1
// leaves that choice to the C++ side. SWIG makes such pairs from a default argument.
KESTRUNE_ENTRY double ICoreRadioReceiver_GetDesiredInputBandwidth__SWIG_0(ICoreRadioReceiver* receiver,
                                                                          unsigned int includeExtraStages);
KESTRUNE_ENTRY double ICoreRadioReceiver_GetDesiredInputBandwidth__SWIG_1(ICoreRadioReceiver* receiver);
// Same integer type as the extraStages argument of ICoreRadioReceiver_Configure.
KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetDesiredExtraStageCount(ICoreRadioReceiver* receiver);
// Changes one rate alone, where ICoreRadioReceiver_Configure takes the rates together with the
// buffer and stage settings.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSourceSampleRate(ICoreRadioReceiver* receiver, double rate);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioSampleRate(ICoreRadioReceiver* receiver, double rate);
// Takes the plain FFT callback type. The setters that follow each accept a different callback
// type, so C++ callers cannot cross them, while hosts with plain pointers can.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetDisplayFftCallback(ICoreRadioReceiver* receiver,
                                                             ICoreRadioReceiverFftCallback* callback);
// Needs the MainDisplay type, not the one accepted by the setter above, although both have an
// Execute with the same values.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetMainDisplayFftCallback(
    ICoreRadioReceiver* receiver, ICoreRadioReceiverMainDisplayFftCallback* callback);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftCallback(ICoreRadioReceiver* receiver,
                                                           ICoreRadioReceiverAudioFftCallback* callback);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftCallback(ICoreRadioReceiver* receiver,
                                                         ICoreRadioReceiverMpxFftCallback* callback);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioCallback(ICoreRadioReceiver* receiver,
                                                        ICoreRadioReceiverAudioCallback* callback);
// The object must stay alive for as long as the receiver may call it; deleting it first would
// leave a dangling pointer wherever that pointer was kept. The same holds for the other callback
// setters.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetPowerMeasurementCallback(
    ICoreRadioReceiver* receiver, ICoreRadioReceiverPowerMeasurementCallback* callback);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetGainCallback(ICoreRadioReceiver* receiver,
                                                       ICoreRadioReceiverGainCallback* callback);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetOverloadCallback(ICoreRadioReceiver* receiver,
                                                           ICoreRadioReceiverOverloadCallback* callback);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetHdrModeCallback(ICoreRadioReceiver* receiver,
                                                          ICoreRadioReceiverHdrModeCallback* callback);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetWfmStereoCallback(ICoreRadioReceiver* receiver,
                                                            ICoreRadioReceiverWfmStereoCallback* callback);
// Fits playback of recordings: the device-side entries ICoreRadioDevice_SetDeviceSeek and
// ICoreRadioDevice_SetDeviceRepeatEnable control what these reports describe.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetPlaybackStatsCallback(
    ICoreRadioReceiver* receiver, ICoreRadioReceiverPlaybackStatsCallback* callback);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetRdsConstellationCallback(
    ICoreRadioReceiver* receiver, ICoreRadioReceiverRdsConstellationCallback* callback);
// For updates to a host object. C++ code can use ICoreRadioReceiver_SetInternalRdsUpdateCallback,
// which takes a function object instead.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetRdsUpdateCallback(ICoreRadioReceiver* receiver,
                                                            ICoreRadioReceiverRdsUpdateCallback* callback);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSamOffsetCallback(ICoreRadioReceiver* receiver,
                                                            ICoreRadioReceiverSamOffsetCallback* callback);
// The switches for the auxiliary, audio and MPX FFT are separate from the callback setters, so a
// host can pause a display without creating its callback again.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftEnabled(ICoreRadioReceiver* receiver,
                                                               unsigned int enabled);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftEnabled(ICoreRadioReceiver* receiver, unsigned int enabled);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftEnabled(ICoreRadioReceiver* receiver, unsigned int enabled);
// Reads a size in the same unsigned form that ICoreRadioReceiver_SetAuxDisplayFftSize takes.
KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetDisplayFftSize(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftOutputWidth(ICoreRadioReceiver* receiver,
                                                                   uint32_t width);
// Levels are signed because displays commonly work below 0 dB: a range of -20 at the top and -120
// at the bottom crosses unchanged.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftTopLevel(ICoreRadioReceiver* receiver, int32_t db);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftBottomLevel(ICoreRadioReceiver* receiver, int32_t db);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftPerSecond(ICoreRadioReceiver* receiver, uint32_t rate);
// Bins of the transform, not the width of the line handed out; that is set through
// ICoreRadioReceiver_SetAuxDisplayFftOutputWidth.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftSize(ICoreRadioReceiver* receiver, uint32_t bins);
// A plain int32_t selects the window, so the compiler accepts numbers that name no window.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayFftWindow(ICoreRadioReceiver* receiver, int32_t window);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayPreFilterEnable(ICoreRadioReceiver* receiver,
                                                                    unsigned int enable);
// Offset and zoom step travel in one call, so a view that pans and zooms together does not pass
// through a state with just one of them changed.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAuxDisplayCenterOffset(ICoreRadioReceiver* receiver, int64_t offset,
                                                                 uint32_t zoomStep);
// The audio and MPX groups repeat width, top and bottom level, with no entries here for size, rate
// or window as the auxiliary display has.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftOutputWidth(ICoreRadioReceiver* receiver, uint32_t width);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftTopLevel(ICoreRadioReceiver* receiver, int32_t db);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFftBottomLevel(ICoreRadioReceiver* receiver, int32_t db);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftOutputWidth(ICoreRadioReceiver* receiver, uint32_t width);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftTopLevel(ICoreRadioReceiver* receiver, int32_t db);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetMpxFftBottomLevel(ICoreRadioReceiver* receiver, int32_t db);
// Signed and 64 bits wide, so a station below the centre is given by a negative offset: with the
// centre at 100000000 Hz, 99500000 Hz is -500000.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetTuneOffset(ICoreRadioReceiver* receiver, int64_t offsetHz);
// Unsigned, as a width has no direction. A side of the carrier has to be expressed by other
// settings, such as the demodulator or the selection filter edges.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetBandwidth(ICoreRadioReceiver* receiver, uint32_t hz);
// The demodulator is a bare number in both directions; the getter below returns the same type, so
// a value read can be written back unchanged.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetDemodulator(ICoreRadioReceiver* receiver, int32_t demodulator);
KESTRUNE_ENTRY int32_t ICoreRadioReceiver_GetDemodulator(ICoreRadioReceiver* receiver);
// The volume is signed here but unsigned in ICoreRadioDevice_SetReceiverAudioVolume. A negative
// number would arrive there as a very large one.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioVolume(ICoreRadioReceiver* receiver, int32_t volume);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioFilteringEnabled(ICoreRadioReceiver* receiver,
                                                                unsigned int enabled);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAudioLimitersEnabled(ICoreRadioReceiver* receiver,
                                                               unsigned int enabled);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetNarrowbandNoiseBlankerEnable(ICoreRadioReceiver* receiver,
                                                                       unsigned int enable);
// An unsigned integer threshold, unlike the float that ICoreRadioReceiver_SetSquelchThreshold
// takes.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetNarrowbandNoiseBlankerThreshold(ICoreRadioReceiver* receiver,
                                                                          uint32_t threshold);
// The id is passed by pointer so that it can come back to the caller, who provides the 32-bit
// storage. The three entries below take that id by value, so a host has to keep it for each notch.
KESTRUNE_ENTRY void ICoreRadioReceiver_AddNotch(ICoreRadioReceiver* receiver, uint32_t* notchId,
                                                uint32_t bandwidth, int32_t offset);
KESTRUNE_ENTRY void ICoreRadioReceiver_RemoveNotch(ICoreRadioReceiver* receiver, uint32_t notchId);
// Bandwidth and offset of a notch change by separate calls; moving and widening one therefore
// takes two steps.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetNotchBandwidth(ICoreRadioReceiver* receiver, uint32_t notchId,
                                                         uint32_t bandwidth);
// The offset is signed, as a notch can lie on either side, while its bandwidth is not.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetNotchOffset(ICoreRadioReceiver* receiver, uint32_t notchId,
                                                      int32_t offset);
// Switches the gain control, while the entries below set its values one at a time. A host that
// restores a saved profile has to send each of them.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcEnable(ICoreRadioReceiver* receiver, unsigned int enable);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcAttack(ICoreRadioReceiver* receiver, float value);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcRelease(ICoreRadioReceiver* receiver, float value);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcHold(ICoreRadioReceiver* receiver, float value);
// An unsigned integer among float settings; a host that treats the whole group as floats would
// pass this one wrongly.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcRefLevel(ICoreRadioReceiver* receiver, uint32_t level);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAgcMaxGain(ICoreRadioReceiver* receiver, float gain);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSquelchEnable(ICoreRadioReceiver* receiver, unsigned int enable);
// A float, so a threshold below zero can be given. Turning the squelch off is done by the flag
// above, not by a special threshold.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSquelchThreshold(ICoreRadioReceiver* receiver, float threshold);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetWfmStereoEnabled(ICoreRadioReceiver* receiver,
                                                           unsigned int enabled);
// The low and high cut are separate calls in whole hertz. Only the WFM group has both; AM, SSB and
// NFM have a low cut alone.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetWfmLowCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetWfmHighCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz);
// The capital F in WFm is part of the exported name and must stay. The value is called a time
// constant here, while the device entry for de-emphasis takes an index, so do not pass one for the
// other unchecked.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetWFmDeemphasisMode(ICoreRadioReceiver* receiver,
                                                            int32_t timeConstant);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetAmLowCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSsbLowCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetNfmLowCutFrequency(ICoreRadioReceiver* receiver, uint32_t hz);
// The shift is signed, and the getter below returns the same type.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetCwShiftFrequencyOffset(ICoreRadioReceiver* receiver, int32_t hz);
KESTRUNE_ENTRY int32_t ICoreRadioReceiver_GetCwShiftFrequencyOffset(ICoreRadioReceiver* receiver);
// The mode is a plain number, read back in the same form by the getter that follows.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetPowerMeasurementMode(ICoreRadioReceiver* receiver, int32_t mode);
KESTRUNE_ENTRY int32_t ICoreRadioReceiver_GetPowerMeasurementMode(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSelectionFilterEnable(ICoreRadioReceiver* receiver,
                                                                unsigned int enable);
// Both edges are signed, so a passband may lie below the centre. The two calls are not joined:
// going from -3000..-100 to 100..3000 by setting the lower edge first gives 100..-100 in between,
// while upper first gives -3000..3000.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSelectionFilterLower(ICoreRadioReceiver* receiver, int32_t hz);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSelectionFilterUpper(ICoreRadioReceiver* receiver, int32_t hz);
// An integer factor, whereas the resampler rate next to it is a double. Both have getters, so the
// pair can be read back after a change.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetRawDecimation(ICoreRadioReceiver* receiver, uint32_t decimation);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetRawResamplerRate(ICoreRadioReceiver* receiver, double rate);
KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetRawDecimation(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY double ICoreRadioReceiver_GetRawResamplerRate(ICoreRadioReceiver* receiver);
// A single action without a flag; switching the decoder on or off is the next entry.
KESTRUNE_ENTRY void ICoreRadioReceiver_ResetRdsDecoder(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetRdsDecoderEnable(ICoreRadioReceiver* receiver, unsigned int enable);
// The spelling Rdsb differs from Rbds in ICoreRadioDevice_SetReceiverIsRbdsStandard. Hosts look up
// the exact names, so each must stay as it is.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetIsRdsbStandard(ICoreRadioReceiver* receiver, unsigned int enable);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetSamReportOffsetEnable(ICoreRadioReceiver* receiver,
                                                                unsigned int enable);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetNoiseReductionEnable(ICoreRadioReceiver* receiver,
                                                               unsigned int enable);
// The id has the same 64-bit type that the receiver callbacks deliver and the device entries
// expect.
KESTRUNE_ENTRY uint64_t ICoreRadioReceiver_GetReceiverId(ICoreRadioReceiver* receiver);
// A separate 32-bit number, matching the type of inputId in the audio sink below; it cannot stand
// in for the receiver id.
KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetAudioInputId(ICoreRadioReceiver* receiver);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetContextId(ICoreRadioReceiver* receiver, uint32_t contextId);
KESTRUNE_ENTRY uint32_t ICoreRadioReceiver_GetContextId(ICoreRadioReceiver* receiver);
// The SetInternal entries take a pointer to a const C++ function object of a type nested in
// ICoreRadioReceiver, not a callback object. No director is involved, so a host function pointer
// must not be passed here.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalAudioCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalAudioFunction* function);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalMainDisplayFftCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalMainDisplayFunction* function);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalPowerMeasurementCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalPowerMeasurementFunction* function);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalWfmStereoCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalWfmStereoFunction* function);
// Raw IQ has this internal form alone on the receiver; the IQ callback object for hosts belongs to
// the device.
KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalRawIqCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalRawIqFunction* function);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalNoiseFloorCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalNoiseFloorFunction* function);
KESTRUNE_ENTRY void ICoreRadioReceiver_SetInternalRdsUpdateCallback(
    ICoreRadioReceiver* receiver, const ICoreRadioReceiver::InternalRdsUpdateFunction* function);

// ICoreRadioReceiverAudioSink
KESTRUNE_ENTRY void ICoreRadioReceiverAudioSink_OnAudioReady(ICoreRadioReceiverAudioSink* sink,
                                                             uint32_t inputId, float* samples,
                                                             uint32_t count);
// Ends the life of the sink, so audio must no longer be delivered to it through OnAudioReady
// afterwards.
KESTRUNE_ENTRY void delete_ICoreRadioReceiverAudioSink(ICoreRadioReceiverAudioSink* sink);

// ICoreRadioDevice
KESTRUNE_ENTRY void delete_ICoreRadioDevice(ICoreRadioDevice* device);
// Returns a pointer to a C++ interface. This header declares no release entry for it, so a host
// should not pass it to one of the delete_ entries here.
KESTRUNE_ENTRY ICoreRadioSource* ICoreRadioDevice_GetSource(ICoreRadioDevice* device);
// Frequencies are 64 bits wide because 32 unsigned bits end at 4294967295 Hz, just under 4.3 GHz.
KESTRUNE_ENTRY uint64_t ICoreRadioDevice_GetDeviceCenterFrequency(ICoreRadioDevice* device);
KESTRUNE_ENTRY double ICoreRadioDevice_GetDeviceSampleRate(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_Start(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_Stop(ICoreRadioDevice* device);
// Returns a signed number, while Start, Stop and Close return unsigned int, so the test a host
// uses for those may not fit this result.
KESTRUNE_ENTRY int32_t ICoreRadioDevice_Open(ICoreRadioDevice* device, const char* id, uint32_t option);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_Close(ICoreRadioDevice* device);
// The new id comes back through the pointer, and the return value is separate from it. Read the id
// only after looking at the result.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_AddReceiver(ICoreRadioDevice* device, uint64_t* receiverId);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_RemoveReceiver(ICoreRadioDevice* device, uint64_t receiverId);
// Returns nothing, so a caller that wants to know the state can fetch the receiver and ask
// ICoreRadioReceiver_IsStarted.
KESTRUNE_ENTRY void ICoreRadioDevice_StartReceiver(ICoreRadioDevice* device, uint64_t receiverId);
KESTRUNE_ENTRY void ICoreRadioDevice_StopReceiver(ICoreRadioDevice* device, uint64_t receiverId);
// The link between the two ways of access: it turns an id into the pointer that the
// ICoreRadioReceiver entries need. After the receiver is removed, an earlier pointer should not be
// used again.
KESTRUNE_ENTRY ICoreRadioReceiver* ICoreRadioDevice_GetReceiver(ICoreRadioDevice* device,
                                                                uint64_t receiverId);
// The first of the setters that address a receiver by device and id. They return an unsigned int,
// where the direct receiver setters return nothing.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverTuneOffset(ICoreRadioDevice* device,
                                                                   uint64_t receiverId, int64_t frequencyHz);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverBandwidth(ICoreRadioDevice* device,
                                                                  uint64_t receiverId, uint32_t hz);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverDemodulator(ICoreRadioDevice* device,
                                                                    uint64_t receiverId, int32_t demodulator);
// Unsigned, in contrast to the signed volume of the direct receiver entry.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioVolume(ICoreRadioDevice* device,
                                                                    uint64_t receiverId, uint32_t volume);
// Muting is kept apart from the volume, so a host can unmute without having to restore a volume of
// its own.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioMute(ICoreRadioDevice* device,
                                                                  uint64_t receiverId, unsigned int mute);
// Chooses a mode by number; the output device is a different setting with its own entry below.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioRouting(ICoreRadioDevice* device,
                                                                     uint64_t receiverId, int32_t mode);
// The device number is signed, so a negative value can cross unchanged.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioOutputDevice(ICoreRadioDevice* device,
                                                                          uint64_t receiverId,
                                                                          int32_t outputDevice);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioFilterEnable(ICoreRadioDevice* device,
                                                                          uint64_t receiverId,
                                                                          unsigned int enable);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioLimitersEnable(ICoreRadioDevice* device,
                                                                            uint64_t receiverId,
                                                                            unsigned int enable);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioAmLowCut(ICoreRadioDevice* device,
                                                                      uint64_t receiverId, uint32_t hz);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioSsbLowCut(ICoreRadioDevice* device,
                                                                       uint64_t receiverId, uint32_t hz);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioWfmStereoEnable(ICoreRadioDevice* device,
                                                                             uint64_t receiverId,
                                                                             unsigned int enable);
// An index into a set of choices, not microseconds. Its type is unsigned, whereas the direct
// receiver entry takes a signed time constant.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioWfmDeemphasisIndex(ICoreRadioDevice* device,
                                                                                uint64_t receiverId,
                                                                                uint32_t index);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioWfmLowCut(ICoreRadioDevice* device,
                                                                       uint64_t receiverId, uint32_t hz);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioWfmHighCut(ICoreRadioDevice* device,
                                                                        uint64_t receiverId, uint32_t hz);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAudioNfmLowCut(ICoreRadioDevice* device,
                                                                       uint64_t receiverId, uint32_t hz);
// The per-id gain control group: enable, threshold, attack, release and hold. The maximum gain is
// available through the direct receiver entry instead.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcEnable(ICoreRadioDevice* device,
                                                                  uint64_t receiverId, unsigned int enable);
// The threshold is an integer, while the three time settings after it are floats.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcThreshold(ICoreRadioDevice* device,
                                                                     uint64_t receiverId, uint32_t threshold);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcAttack(ICoreRadioDevice* device,
                                                                  uint64_t receiverId, float value);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcRelease(ICoreRadioDevice* device,
                                                                   uint64_t receiverId, float value);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverAgcHold(ICoreRadioDevice* device, uint64_t receiverId,
                                                                float value);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverPowerMeasurementMode(ICoreRadioDevice* device,
                                                                             uint64_t receiverId,
                                                                             int32_t mode);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverSquelchEnable(ICoreRadioDevice* device,
                                                                      uint64_t receiverId,
                                                                      unsigned int enable);
// A float like the direct receiver form, so values below zero are possible.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverSquelchThreshold(ICoreRadioDevice* device,
                                                                         uint64_t receiverId,
                                                                         float threshold);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverRdsDecoderEnable(ICoreRadioDevice* device,
                                                                         uint64_t receiverId,
                                                                         unsigned int enable);
// Works like ICoreRadioReceiver_AddNotch, with the receiver chosen by id. The notch id returned
// through the pointer is used together with the same receiver id in the calls below.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_AddReceiverNotch(ICoreRadioDevice* device, uint64_t receiverId,
                                                              uint32_t* notchId, uint32_t bandwidth,
                                                              int32_t offset);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_RemoveReceiverNotch(ICoreRadioDevice* device,
                                                                 uint64_t receiverId, uint32_t notchId);
// Two ids stand side by side, the receiver's with 64 bits and the notch's with 32. Swapping them
// compiles, because C++ converts between integer widths without an error.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNotchBandwidth(ICoreRadioDevice* device,
                                                                       uint64_t receiverId, uint32_t notchId,
                                                                       uint32_t bandwidth);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNotchOffset(ICoreRadioDevice* device,
                                                                    uint64_t receiverId, uint32_t notchId,
                                                                    int32_t offset);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_ResetReceiverRdsDecoder(ICoreRadioDevice* device,
                                                                     uint64_t receiverId);
// The flag chooses between two standards and does not switch the decoder, which has its own enable
// entry.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverIsRbdsStandard(ICoreRadioDevice* device,
                                                                       uint64_t receiverId,
                                                                       unsigned int isRbds);
// Signed like the direct receiver form, so the shift can go to either side.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverCwShiftFrequency(ICoreRadioDevice* device,
                                                                         uint64_t receiverId, int32_t hz);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNarrowbandNoiseBlankerEnable(ICoreRadioDevice* device,
                                                                                     uint64_t receiverId,
                                                                                     unsigned int enable);
// Keep the enable flag and this threshold apart: both cross as 32-bit integers, so a threshold
// sent to the enable entry would simply read as on.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNarrowbandNoiseBlankerThreshold(
    ICoreRadioDevice* device, uint64_t receiverId, uint32_t threshold);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetReceiverNoiseReductionEnable(ICoreRadioDevice* device,
                                                                             uint64_t receiverId,
                                                                             unsigned int enable);
// Size, rate and window of the main display carry no receiver id and so apply to the device as a
// whole. The levels, width and offsets below are set per receiver.
KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayFftSize(ICoreRadioDevice* device, uint32_t bins);
KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayFftPerSecond(ICoreRadioDevice* device, uint32_t rate);
KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayFftWindow(ICoreRadioDevice* device, int32_t window);
KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayTopLevel(ICoreRadioDevice* device, uint64_t receiverId,
                                                            int32_t db);
KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayBottomLevel(ICoreRadioDevice* device, uint64_t receiverId,
                                                               int32_t db);
KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayOutputWidth(ICoreRadioDevice* device, uint64_t receiverId,
                                                               uint32_t width);
// Sets offset and zoom step together; the entry that follows changes an offset without a zoom
// step.
KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayCenterOffset(ICoreRadioDevice* device, uint64_t receiverId,
                                                                int64_t offset, uint32_t zoomStep);
KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayOffset(ICoreRadioDevice* device, uint64_t receiverId,
                                                          int64_t offset);
// Unlike the other main display setters it returns a double, which the caller should read and not
// drop. The disable entry needs just the receiver id.
KESTRUNE_ENTRY double ICoreRadioDevice_SetMainDisplayPrescaleEnable(ICoreRadioDevice* device,
                                                                    uint64_t receiverId, int64_t offset,
                                                                    double bandwidth);
KESTRUNE_ENTRY void ICoreRadioDevice_SetMainDisplayPrescaleDisable(ICoreRadioDevice* device,
                                                                   uint64_t receiverId);
// Works on the wideband signal of the device, hence no receiver id. The narrowband blanker is set
// per receiver.
KESTRUNE_ENTRY void ICoreRadioDevice_SetWidebandNoiseBlankEnable(ICoreRadioDevice* device,
                                                                 unsigned int enable);
KESTRUNE_ENTRY void ICoreRadioDevice_SetWidebandNoiseBlankThreshold(ICoreRadioDevice* device,
                                                                    uint32_t threshold);
// ICoreRadioDevice_GetCanSetCenterFrequency is the query to ask first, as some sources have a
// fixed centre. Receiver tuning is an offset, so its absolute frequency moves along when the
// centre does.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceCenterFrequency(ICoreRadioDevice* device, uint64_t hz);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceSampleRate(ICoreRadioDevice* device, double rate);
// The input is an unsigned number; ICoreRadioDevice_GetDeviceAntennaMax gives the upper end for a
// given frequency.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceAntennaInput(ICoreRadioDevice* device,
                                                                   uint32_t antenna);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceLnaState(ICoreRadioDevice* device, uint32_t state);
// Signed because dBFS levels lie at or below 0. The permitted range comes from the SetPointMin and
// SetPointMax getters.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceSetPoint(ICoreRadioDevice* device, int32_t dbfs);
// The IF gain control values are unsigned integers named just value, while the receiver's own
// attack and release are floats; the two groups are not interchangeable.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfAgcAttack(ICoreRadioDevice* device, uint32_t value);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfAgcDecay(ICoreRadioDevice* device, uint32_t value);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfAgcDecayDelay(ICoreRadioDevice* device,
                                                                      uint32_t value);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfAgcDecayThreshold(ICoreRadioDevice* device,
                                                                          uint32_t value);
// A reduction in decibels: a larger number means less gain.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceIfGainReduction(ICoreRadioDevice* device, uint32_t db);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceAgcEnable(ICoreRadioDevice* device,
                                                                unsigned int enable);
// The setter names for the two notches lack the word Enable, and their getters end in Enabled.
// Look up each name instead of deriving it.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDabNotch(ICoreRadioDevice* device, unsigned int enable);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceRfNotch(ICoreRadioDevice* device, unsigned int enable);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceLowIfEnable(ICoreRadioDevice* device,
                                                                  unsigned int enable);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceBiasTEnable(ICoreRadioDevice* device,
                                                                  unsigned int enable);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceRefClkOutput(ICoreRadioDevice* device,
                                                                   unsigned int enable);
// The state is read back through ICoreRadioDevice_GetDeviceHdrModeEnabled, whose name differs in
// more than the prefix.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceHdrEnable(ICoreRadioDevice* device,
                                                                unsigned int enable);
// The diversity settings have no getters in this header, so a host that shows or restores them has
// to remember what it sent.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityEnable(ICoreRadioDevice* device,
                                                                      unsigned int enable);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityAmplitude(ICoreRadioDevice* device,
                                                                         float amplitude);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityPhase(ICoreRadioDevice* device, float phase);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityAutoEnable(ICoreRadioDevice* device,
                                                                          unsigned int enable);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityAutoBandwidth(ICoreRadioDevice* device,
                                                                             uint32_t hz);
// A signed 64-bit frequency, while the device centre frequency is unsigned; convert with care when
// passing one on to the other.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceDiversityAutoVfoFrequency(ICoreRadioDevice* device,
                                                                                int64_t hz);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceRepeatEnable(ICoreRadioDevice* device,
                                                                   unsigned int enable);
// Whole seconds, the same unit as the position in the playback reports.
// ICoreRadioDevice_SupportsStreamSeeking tells whether to offer it.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDeviceSeek(ICoreRadioDevice* device,
                                                           uint32_t positionSeconds);
// A double so that fractions of a part per million survive. At 100000000 Hz, 0.5 ppm is 50 Hz.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SetDevicePpmCorrection(ICoreRadioDevice* device, double ppm);
KESTRUNE_ENTRY double ICoreRadioDevice_GetDevicePpmCorrection(ICoreRadioDevice* device);
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceAntennaInput(ICoreRadioDevice* device);
// Takes a frequency, so the answer holds for that frequency; ask again after retuning to another
// band.
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceAntennaMax(ICoreRadioDevice* device, uint64_t frequencyHz);
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceLnaState(ICoreRadioDevice* device);
// Like the antenna maximum it depends on the frequency passed, so a state that was valid before
// retuning may exceed the new maximum.
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceLnaStateMax(ICoreRadioDevice* device, uint64_t frequencyHz);
KESTRUNE_ENTRY int32_t ICoreRadioDevice_GetDeviceSetPoint(ICoreRadioDevice* device);
// The lower limit depends on the sample rate, the upper one below takes no argument. Ask for the
// minimum again when the rate changes.
KESTRUNE_ENTRY int32_t ICoreRadioDevice_GetDeviceSetPointMin(ICoreRadioDevice* device, double sampleRate);
KESTRUNE_ENTRY int32_t ICoreRadioDevice_GetDeviceSetPointMax(ICoreRadioDevice* device);
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfAgcAttack(ICoreRadioDevice* device);
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfAgcDecay(ICoreRadioDevice* device);
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfAgcDecayDelay(ICoreRadioDevice* device);
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfAgcDecayThreshold(ICoreRadioDevice* device);
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDeviceIfGainReduction(ICoreRadioDevice* device);
// The getters from here to the repeat state report settings as flags. Whether the hardware has a
// feature at all is answered by the GetSupports and GetHas entries.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceAgcEnable(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceRfNotchEnabled(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceDabNotchEnabled(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceLowIfEnabled(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceBiasTEnabled(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceHdrModeEnabled(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceRefClkOutputEnabled(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetDeviceRepeatEnabled(ICoreRadioDevice* device);
// The capability queries start here. A host can ask them before it offers the matching control,
// for example this one before ICoreRadioDevice_SetDeviceCenterFrequency.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetCanSetCenterFrequency(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetCanSetSampleRate(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsZeroIfMode(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetCanSetDisplayFftSize(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetCanSetDisplayFftRate(ICoreRadioDevice* device);
// Relevant before a second ICoreRadioDevice_AddReceiver call on the same device.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsMultipleVrx(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsHdr(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsDiversity(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsFullIQ(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsRemoteInformation(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsNetworkStatistics(ICoreRadioDevice* device);
// The limits share the types of the setters for rate and centre frequency, so they can be compared
// without conversion.
KESTRUNE_ENTRY double ICoreRadioDevice_GetDeviceMaxSampleRate(ICoreRadioDevice* device);
KESTRUNE_ENTRY uint64_t ICoreRadioDevice_GetDeviceMaxCenterFrequency(ICoreRadioDevice* device);
// Describes the control this side has over the device, not a feature of the hardware, so it can
// matter even where a setter is otherwise supported.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHaveExclusiveControl(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasMultipleAntennas(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasBiasT(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasRfNotch(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasDabNotch(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetHasRefClkOutput(ICoreRadioDevice* device);
// Returns a pointer to a flat list object, not an array of strings, so a host must read it through
// the list's own entries and not marshal it as an array.
KESTRUNE_ENTRY kestrune::flat::StringList* ICoreRadioDevice_GetAvailableAntennas(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsPpmCorrection(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsWidebandNoiseBlanker(ICoreRadioDevice* device);
// The name has no Get, unlike its neighbours, and has to be bound exactly as written.
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_SupportsStreamSeeking(ICoreRadioDevice* device);
// Minimum, maximum and default of the display rate come as three calls in the unsigned form that
// ICoreRadioDevice_SetMainDisplayFftPerSecond takes.
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDisplayFftRateMin(ICoreRadioDevice* device);
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDisplayFftRateMax(ICoreRadioDevice* device);
KESTRUNE_ENTRY uint32_t ICoreRadioDevice_GetDisplayFftRateDefault(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsAuxDisplayFft(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsAudioFft(ICoreRadioDevice* device);
KESTRUNE_ENTRY unsigned int ICoreRadioDevice_GetSupportsMpxFft(ICoreRadioDevice* device);
// A notification that names the receiver but not the new bandwidth, so the bandwidth must be in
// place before this call.
KESTRUNE_ENTRY void ICoreRadioDevice_OnReceiverBandwidthChanged(ICoreRadioDevice* device,
                                                                uint64_t receiverId);
// The device setters up to the params-changed one take the device callback types created above; a
// receiver callback with a similar name is another type.
KESTRUNE_ENTRY void ICoreRadioDevice_SetNetworkStatisticsCallback(
    ICoreRadioDevice* device, ICoreRadioDeviceNetworkStatisticsCallback* callback);
KESTRUNE_ENTRY void ICoreRadioDevice_SetRemoteInformationCallback(
    ICoreRadioDevice* device, ICoreRadioDeviceRemoteInformationCallback* callback);
KESTRUNE_ENTRY void ICoreRadioDevice_SetDisplayFftCallback(ICoreRadioDevice* device,
                                                           ICoreRadioDeviceFftCallback* callback);
KESTRUNE_ENTRY void ICoreRadioDevice_SetIqCallback(ICoreRadioDevice* device,
                                                   ICoreRadioDeviceIqCallback* callback);
// Separate from the setter above, so the callback can stay registered while delivery is switched
// off and on.
KESTRUNE_ENTRY void ICoreRadioDevice_SetIqCallbackEnabled(ICoreRadioDevice* device, unsigned int enabled);
KESTRUNE_ENTRY void ICoreRadioDevice_SetDisconnectedCallback(ICoreRadioDevice* device,
                                                             ICoreRadioDeviceDisconnectedCallback* callback);
KESTRUNE_ENTRY void ICoreRadioDevice_SetParamsChangedCallback(
    ICoreRadioDevice* device, ICoreRadioDeviceParamsChangedCallback* callback);
// The setters from here on take pointers to const function objects of types nested in
// ICoreRadioDevice, named function instead of callback. As with the SetInternal entries of the
// receiver, a host function pointer does not fit.
KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioCallback(ICoreRadioDevice* device,
                                                      const ICoreRadioDevice::AudioFunction* function);
// Creation and removal of audio inputs are two separate functions; set both, or inputs could be
// created that nothing takes away again.
KESTRUNE_ENTRY void ICoreRadioDevice_SetCreateAudioInputCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::CreateAudioInputFunction* function);
KESTRUNE_ENTRY void ICoreRadioDevice_SetRemoveAudioInputCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::RemoveAudioInputFunction* function);
KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioInputVolumeCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioInputVolumeFunction* function);
KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioInputMuteCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioInputMuteFunction* function);
KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioRoutingCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioRoutingFunction* function);
// InputOutputDevice reads as the output device of an audio input; the type,
// AudioOutputDeviceFunction, shows which part is meant.
KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioInputOutputDeviceCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioOutputDeviceFunction* function);
KESTRUNE_ENTRY void ICoreRadioDevice_SetAudioInputOutputGainEnabledCallback(
    ICoreRadioDevice* device, const ICoreRadioDevice::AudioOutputGainEnabledFunction* function);
