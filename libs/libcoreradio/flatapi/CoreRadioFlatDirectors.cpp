// Flat entries of the 21 callback interfaces: each interface gets a director made, deleted,
// invoked (through the virtual Execute or the interface's own one) and connected to a host
// function.

#include <string>

#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneDeviceEntries.h"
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

using namespace kestrune::flat;

// ICoreRadioReceiverFftCallback

KESTRUNE_ENTRY ICoreRadioReceiverFftCallback* new_ICoreRadioReceiverFftCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverFftCallback*>(new SwigDirector_ICoreRadioReceiverFftCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverFftCallback(ICoreRadioReceiverFftCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverFftCallback_Execute(ICoreRadioReceiverFftCallback* object,
                                                          uint64_t receiverId, void* line, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverFftCallback * is null");
        callback.Execute(receiverId, line, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverFftCallback_ExecuteSwigExplicitICoreRadioReceiverFftCallback(
    ICoreRadioReceiverFftCallback* object, uint64_t receiverId, void* line, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverFftCallback * is null");
        callback.ICoreRadioReceiverFftCallback::Execute(receiverId, line, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverFftCallback_director_connect(
    ICoreRadioReceiverFftCallback* object,
    SwigDirector_ICoreRadioReceiverFftCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverFftCallback*>(
                &Self(object, "ICoreRadioReceiverFftCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverAudioFftCallback

KESTRUNE_ENTRY ICoreRadioReceiverAudioFftCallback* new_ICoreRadioReceiverAudioFftCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverAudioFftCallback*>(
            new SwigDirector_ICoreRadioReceiverAudioFftCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverAudioFftCallback(ICoreRadioReceiverAudioFftCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverAudioFftCallback_Execute(ICoreRadioReceiverAudioFftCallback* object,
                                                               uint64_t receiverId, void* line,
                                                               uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverAudioFftCallback * is null");
        callback.Execute(receiverId, line, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverAudioFftCallback_ExecuteSwigExplicitICoreRadioReceiverAudioFftCallback(
    ICoreRadioReceiverAudioFftCallback* object, uint64_t receiverId, void* line, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverAudioFftCallback * is null");
        callback.ICoreRadioReceiverAudioFftCallback::Execute(receiverId, line, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverAudioFftCallback_director_connect(
    ICoreRadioReceiverAudioFftCallback* object,
    SwigDirector_ICoreRadioReceiverAudioFftCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverAudioFftCallback*>(
                &Self(object, "ICoreRadioReceiverAudioFftCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverMpxFftCallback

KESTRUNE_ENTRY ICoreRadioReceiverMpxFftCallback* new_ICoreRadioReceiverMpxFftCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverMpxFftCallback*>(
            new SwigDirector_ICoreRadioReceiverMpxFftCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverMpxFftCallback(ICoreRadioReceiverMpxFftCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverMpxFftCallback_Execute(ICoreRadioReceiverMpxFftCallback* object,
                                                             uint64_t receiverId, void* line,
                                                             uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverMpxFftCallback * is null");
        callback.Execute(receiverId, line, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverMpxFftCallback_ExecuteSwigExplicitICoreRadioReceiverMpxFftCallback(
    ICoreRadioReceiverMpxFftCallback* object, uint64_t receiverId, void* line, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverMpxFftCallback * is null");
        callback.ICoreRadioReceiverMpxFftCallback::Execute(receiverId, line, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverMpxFftCallback_director_connect(
    ICoreRadioReceiverMpxFftCallback* object,
    SwigDirector_ICoreRadioReceiverMpxFftCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverMpxFftCallback*>(
                &Self(object, "ICoreRadioReceiverMpxFftCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverAudioCallback

KESTRUNE_ENTRY ICoreRadioReceiverAudioCallback* new_ICoreRadioReceiverAudioCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverAudioCallback*>(
            new SwigDirector_ICoreRadioReceiverAudioCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverAudioCallback(ICoreRadioReceiverAudioCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverAudioCallback_Execute(ICoreRadioReceiverAudioCallback* object,
                                                            uint64_t receiverId, void* samples,
                                                            uint32_t count, unsigned int muted) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverAudioCallback * is null");
        callback.Execute(receiverId, samples, count, muted != 0);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverAudioCallback_ExecuteSwigExplicitICoreRadioReceiverAudioCallback(
    ICoreRadioReceiverAudioCallback* object, uint64_t receiverId, void* samples, uint32_t count,
    unsigned int muted) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverAudioCallback * is null");
        callback.ICoreRadioReceiverAudioCallback::Execute(receiverId, samples, count, muted != 0);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverAudioCallback_director_connect(
    ICoreRadioReceiverAudioCallback* object,
    SwigDirector_ICoreRadioReceiverAudioCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverAudioCallback*>(
                &Self(object, "ICoreRadioReceiverAudioCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverMainDisplayFftCallback

KESTRUNE_ENTRY ICoreRadioReceiverMainDisplayFftCallback* new_ICoreRadioReceiverMainDisplayFftCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverMainDisplayFftCallback*>(
            new SwigDirector_ICoreRadioReceiverMainDisplayFftCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverMainDisplayFftCallback(
    ICoreRadioReceiverMainDisplayFftCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverMainDisplayFftCallback_Execute(
    ICoreRadioReceiverMainDisplayFftCallback* object, uint64_t receiverId, void* line, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverMainDisplayFftCallback * is null");
        callback.Execute(receiverId, line, count);
    });
}

KESTRUNE_ENTRY void
ICoreRadioReceiverMainDisplayFftCallback_ExecuteSwigExplicitICoreRadioReceiverMainDisplayFftCallback(
    ICoreRadioReceiverMainDisplayFftCallback* object, uint64_t receiverId, void* line, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverMainDisplayFftCallback * is null");
        callback.ICoreRadioReceiverMainDisplayFftCallback::Execute(receiverId, line, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverMainDisplayFftCallback_director_connect(
    ICoreRadioReceiverMainDisplayFftCallback* object,
    SwigDirector_ICoreRadioReceiverMainDisplayFftCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverMainDisplayFftCallback*>(
                &Self(object, "ICoreRadioReceiverMainDisplayFftCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverPowerMeasurementCallback

KESTRUNE_ENTRY ICoreRadioReceiverPowerMeasurementCallback* new_ICoreRadioReceiverPowerMeasurementCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverPowerMeasurementCallback*>(
            new SwigDirector_ICoreRadioReceiverPowerMeasurementCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverPowerMeasurementCallback(
    ICoreRadioReceiverPowerMeasurementCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverPowerMeasurementCallback_Execute(
    ICoreRadioReceiverPowerMeasurementCallback* object, uint64_t receiverId, float sMeter, float powerDbm,
    float aboveNoise) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverPowerMeasurementCallback * is null");
        callback.Execute(receiverId, sMeter, powerDbm, aboveNoise);
    });
}

KESTRUNE_ENTRY void
ICoreRadioReceiverPowerMeasurementCallback_ExecuteSwigExplicitICoreRadioReceiverPowerMeasurementCallback(
    ICoreRadioReceiverPowerMeasurementCallback* object, uint64_t receiverId, float sMeter, float powerDbm,
    float aboveNoise) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverPowerMeasurementCallback * is null");
        callback.ICoreRadioReceiverPowerMeasurementCallback::Execute(receiverId, sMeter, powerDbm,
                                                                     aboveNoise);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverPowerMeasurementCallback_director_connect(
    ICoreRadioReceiverPowerMeasurementCallback* object,
    SwigDirector_ICoreRadioReceiverPowerMeasurementCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverPowerMeasurementCallback*>(
                &Self(object, "ICoreRadioReceiverPowerMeasurementCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverGainCallback

KESTRUNE_ENTRY ICoreRadioReceiverGainCallback* new_ICoreRadioReceiverGainCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverGainCallback*>(
            new SwigDirector_ICoreRadioReceiverGainCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverGainCallback(ICoreRadioReceiverGainCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverGainCallback_Execute(ICoreRadioReceiverGainCallback* object,
                                                           uint64_t receiverId, float gain,
                                                           uint32_t gainReduction) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverGainCallback * is null");
        callback.Execute(receiverId, gain, gainReduction);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverGainCallback_ExecuteSwigExplicitICoreRadioReceiverGainCallback(
    ICoreRadioReceiverGainCallback* object, uint64_t receiverId, float gain, uint32_t gainReduction) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverGainCallback * is null");
        callback.ICoreRadioReceiverGainCallback::Execute(receiverId, gain, gainReduction);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverGainCallback_director_connect(
    ICoreRadioReceiverGainCallback* object,
    SwigDirector_ICoreRadioReceiverGainCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverGainCallback*>(
                &Self(object, "ICoreRadioReceiverGainCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverOverloadCallback

KESTRUNE_ENTRY ICoreRadioReceiverOverloadCallback* new_ICoreRadioReceiverOverloadCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverOverloadCallback*>(
            new SwigDirector_ICoreRadioReceiverOverloadCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverOverloadCallback(ICoreRadioReceiverOverloadCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverOverloadCallback_Execute(ICoreRadioReceiverOverloadCallback* object,
                                                               uint64_t receiverId, unsigned int overloaded) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverOverloadCallback * is null");
        callback.Execute(receiverId, overloaded != 0);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverOverloadCallback_ExecuteSwigExplicitICoreRadioReceiverOverloadCallback(
    ICoreRadioReceiverOverloadCallback* object, uint64_t receiverId, unsigned int overloaded) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverOverloadCallback * is null");
        callback.ICoreRadioReceiverOverloadCallback::Execute(receiverId, overloaded != 0);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverOverloadCallback_director_connect(
    ICoreRadioReceiverOverloadCallback* object,
    SwigDirector_ICoreRadioReceiverOverloadCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverOverloadCallback*>(
                &Self(object, "ICoreRadioReceiverOverloadCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverHdrModeCallback

KESTRUNE_ENTRY ICoreRadioReceiverHdrModeCallback* new_ICoreRadioReceiverHdrModeCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverHdrModeCallback*>(
            new SwigDirector_ICoreRadioReceiverHdrModeCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverHdrModeCallback(ICoreRadioReceiverHdrModeCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverHdrModeCallback_Execute(ICoreRadioReceiverHdrModeCallback* object,
                                                              uint64_t receiverId, unsigned int hdr) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverHdrModeCallback * is null");
        callback.Execute(receiverId, hdr != 0);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverHdrModeCallback_ExecuteSwigExplicitICoreRadioReceiverHdrModeCallback(
    ICoreRadioReceiverHdrModeCallback* object, uint64_t receiverId, unsigned int hdr) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverHdrModeCallback * is null");
        callback.ICoreRadioReceiverHdrModeCallback::Execute(receiverId, hdr != 0);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverHdrModeCallback_director_connect(
    ICoreRadioReceiverHdrModeCallback* object,
    SwigDirector_ICoreRadioReceiverHdrModeCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverHdrModeCallback*>(
                &Self(object, "ICoreRadioReceiverHdrModeCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverDisconnectedCallback

KESTRUNE_ENTRY ICoreRadioReceiverDisconnectedCallback* new_ICoreRadioReceiverDisconnectedCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverDisconnectedCallback*>(
            new SwigDirector_ICoreRadioReceiverDisconnectedCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverDisconnectedCallback(
    ICoreRadioReceiverDisconnectedCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverDisconnectedCallback_Execute(
    ICoreRadioReceiverDisconnectedCallback* object, uint64_t receiverId) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverDisconnectedCallback * is null");
        callback.Execute(receiverId);
    });
}

KESTRUNE_ENTRY void
ICoreRadioReceiverDisconnectedCallback_ExecuteSwigExplicitICoreRadioReceiverDisconnectedCallback(
    ICoreRadioReceiverDisconnectedCallback* object, uint64_t receiverId) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverDisconnectedCallback * is null");
        callback.ICoreRadioReceiverDisconnectedCallback::Execute(receiverId);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverDisconnectedCallback_director_connect(
    ICoreRadioReceiverDisconnectedCallback* object,
    SwigDirector_ICoreRadioReceiverDisconnectedCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverDisconnectedCallback*>(
                &Self(object, "ICoreRadioReceiverDisconnectedCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverPlaybackStatsCallback

KESTRUNE_ENTRY ICoreRadioReceiverPlaybackStatsCallback* new_ICoreRadioReceiverPlaybackStatsCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverPlaybackStatsCallback*>(
            new SwigDirector_ICoreRadioReceiverPlaybackStatsCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverPlaybackStatsCallback(
    ICoreRadioReceiverPlaybackStatsCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverPlaybackStatsCallback_Execute(
    ICoreRadioReceiverPlaybackStatsCallback* object, uint64_t receiverId, uint32_t lengthSeconds,
    uint32_t positionSeconds, unsigned int ended) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverPlaybackStatsCallback * is null");
        callback.Execute(receiverId, lengthSeconds, positionSeconds, ended != 0);
    });
}

KESTRUNE_ENTRY void
ICoreRadioReceiverPlaybackStatsCallback_ExecuteSwigExplicitICoreRadioReceiverPlaybackStatsCallback(
    ICoreRadioReceiverPlaybackStatsCallback* object, uint64_t receiverId, uint32_t lengthSeconds,
    uint32_t positionSeconds, unsigned int ended) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverPlaybackStatsCallback * is null");
        callback.ICoreRadioReceiverPlaybackStatsCallback::Execute(receiverId, lengthSeconds, positionSeconds,
                                                                  ended != 0);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverPlaybackStatsCallback_director_connect(
    ICoreRadioReceiverPlaybackStatsCallback* object,
    SwigDirector_ICoreRadioReceiverPlaybackStatsCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverPlaybackStatsCallback*>(
                &Self(object, "ICoreRadioReceiverPlaybackStatsCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverWfmStereoCallback

KESTRUNE_ENTRY ICoreRadioReceiverWfmStereoCallback* new_ICoreRadioReceiverWfmStereoCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverWfmStereoCallback*>(
            new SwigDirector_ICoreRadioReceiverWfmStereoCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverWfmStereoCallback(ICoreRadioReceiverWfmStereoCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverWfmStereoCallback_Execute(ICoreRadioReceiverWfmStereoCallback* object,
                                                                uint64_t receiverId, unsigned int stereo) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverWfmStereoCallback * is null");
        callback.Execute(receiverId, stereo != 0);
    });
}

KESTRUNE_ENTRY void
ICoreRadioReceiverWfmStereoCallback_ExecuteSwigExplicitICoreRadioReceiverWfmStereoCallback(
    ICoreRadioReceiverWfmStereoCallback* object, uint64_t receiverId, unsigned int stereo) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverWfmStereoCallback * is null");
        callback.ICoreRadioReceiverWfmStereoCallback::Execute(receiverId, stereo != 0);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverWfmStereoCallback_director_connect(
    ICoreRadioReceiverWfmStereoCallback* object,
    SwigDirector_ICoreRadioReceiverWfmStereoCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverWfmStereoCallback*>(
                &Self(object, "ICoreRadioReceiverWfmStereoCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverRdsConstellationCallback

KESTRUNE_ENTRY ICoreRadioReceiverRdsConstellationCallback* new_ICoreRadioReceiverRdsConstellationCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverRdsConstellationCallback*>(
            new SwigDirector_ICoreRadioReceiverRdsConstellationCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverRdsConstellationCallback(
    ICoreRadioReceiverRdsConstellationCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverRdsConstellationCallback_Execute(
    ICoreRadioReceiverRdsConstellationCallback* object, uint64_t receiverId, void* points, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverRdsConstellationCallback * is null");
        callback.Execute(receiverId, points, count);
    });
}

KESTRUNE_ENTRY void
ICoreRadioReceiverRdsConstellationCallback_ExecuteSwigExplicitICoreRadioReceiverRdsConstellationCallback(
    ICoreRadioReceiverRdsConstellationCallback* object, uint64_t receiverId, void* points, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverRdsConstellationCallback * is null");
        callback.ICoreRadioReceiverRdsConstellationCallback::Execute(receiverId, points, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverRdsConstellationCallback_director_connect(
    ICoreRadioReceiverRdsConstellationCallback* object,
    SwigDirector_ICoreRadioReceiverRdsConstellationCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverRdsConstellationCallback*>(
                &Self(object, "ICoreRadioReceiverRdsConstellationCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverRdsUpdateCallback

KESTRUNE_ENTRY ICoreRadioReceiverRdsUpdateCallback* new_ICoreRadioReceiverRdsUpdateCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverRdsUpdateCallback*>(
            new SwigDirector_ICoreRadioReceiverRdsUpdateCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverRdsUpdateCallback(ICoreRadioReceiverRdsUpdateCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverRdsUpdateCallback_Execute(
    ICoreRadioReceiverRdsUpdateCallback* object, uint64_t receiverId, int32_t type, uint16_t pi,
    const char* programService, const char* radioText, const char* programType, unsigned int isAText) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverRdsUpdateCallback * is null");
        const std::string programServiceText = Text(programService);
        const std::string radioTextText = Text(radioText);
        const std::string programTypeText = Text(programType);
        callback.Execute(receiverId, static_cast<CoreRadioRdsGroupDecoder::RdsUpdateType>(type), pi,
                         programServiceText, radioTextText, programTypeText, isAText != 0);
    });
}

KESTRUNE_ENTRY void
ICoreRadioReceiverRdsUpdateCallback_ExecuteSwigExplicitICoreRadioReceiverRdsUpdateCallback(
    ICoreRadioReceiverRdsUpdateCallback* object, uint64_t receiverId, int32_t type, uint16_t pi,
    const char* programService, const char* radioText, const char* programType, unsigned int isAText) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverRdsUpdateCallback * is null");
        const std::string programServiceText = Text(programService);
        const std::string radioTextText = Text(radioText);
        const std::string programTypeText = Text(programType);
        callback.ICoreRadioReceiverRdsUpdateCallback::Execute(
            receiverId, static_cast<CoreRadioRdsGroupDecoder::RdsUpdateType>(type), pi, programServiceText,
            radioTextText, programTypeText, isAText != 0);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverRdsUpdateCallback_director_connect(
    ICoreRadioReceiverRdsUpdateCallback* object,
    SwigDirector_ICoreRadioReceiverRdsUpdateCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverRdsUpdateCallback*>(
                &Self(object, "ICoreRadioReceiverRdsUpdateCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioReceiverSamOffsetCallback

KESTRUNE_ENTRY ICoreRadioReceiverSamOffsetCallback* new_ICoreRadioReceiverSamOffsetCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioReceiverSamOffsetCallback*>(
            new SwigDirector_ICoreRadioReceiverSamOffsetCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioReceiverSamOffsetCallback(ICoreRadioReceiverSamOffsetCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioReceiverSamOffsetCallback_Execute(ICoreRadioReceiverSamOffsetCallback* object,
                                                                uint64_t receiverId, float offsetHz) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverSamOffsetCallback * is null");
        callback.Execute(receiverId, offsetHz);
    });
}

KESTRUNE_ENTRY void
ICoreRadioReceiverSamOffsetCallback_ExecuteSwigExplicitICoreRadioReceiverSamOffsetCallback(
    ICoreRadioReceiverSamOffsetCallback* object, uint64_t receiverId, float offsetHz) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioReceiverSamOffsetCallback * is null");
        callback.ICoreRadioReceiverSamOffsetCallback::Execute(receiverId, offsetHz);
    });
}

KESTRUNE_ENTRY void ICoreRadioReceiverSamOffsetCallback_director_connect(
    ICoreRadioReceiverSamOffsetCallback* object,
    SwigDirector_ICoreRadioReceiverSamOffsetCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioReceiverSamOffsetCallback*>(
                &Self(object, "ICoreRadioReceiverSamOffsetCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioDeviceFftCallback

KESTRUNE_ENTRY ICoreRadioDeviceFftCallback* new_ICoreRadioDeviceFftCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioDeviceFftCallback*>(new SwigDirector_ICoreRadioDeviceFftCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioDeviceFftCallback(ICoreRadioDeviceFftCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioDeviceFftCallback_Execute(ICoreRadioDeviceFftCallback* object, void* line,
                                                        uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceFftCallback * is null");
        callback.Execute(line, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioDeviceFftCallback_ExecuteSwigExplicitICoreRadioDeviceFftCallback(
    ICoreRadioDeviceFftCallback* object, void* line, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceFftCallback * is null");
        callback.ICoreRadioDeviceFftCallback::Execute(line, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioDeviceFftCallback_director_connect(
    ICoreRadioDeviceFftCallback* object, SwigDirector_ICoreRadioDeviceFftCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioDeviceFftCallback*>(
                &Self(object, "ICoreRadioDeviceFftCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioDeviceIqCallback

KESTRUNE_ENTRY ICoreRadioDeviceIqCallback* new_ICoreRadioDeviceIqCallback() {
    return KESTRUNE_CALL(
        { return static_cast<ICoreRadioDeviceIqCallback*>(new SwigDirector_ICoreRadioDeviceIqCallback()); });
}

KESTRUNE_ENTRY void delete_ICoreRadioDeviceIqCallback(ICoreRadioDeviceIqCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioDeviceIqCallback_Execute(ICoreRadioDeviceIqCallback* object, void* samples,
                                                       uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceIqCallback * is null");
        callback.Execute(samples, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioDeviceIqCallback_ExecuteSwigExplicitICoreRadioDeviceIqCallback(
    ICoreRadioDeviceIqCallback* object, void* samples, uint32_t count) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceIqCallback * is null");
        callback.ICoreRadioDeviceIqCallback::Execute(samples, count);
    });
}

KESTRUNE_ENTRY void ICoreRadioDeviceIqCallback_director_connect(
    ICoreRadioDeviceIqCallback* object, SwigDirector_ICoreRadioDeviceIqCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioDeviceIqCallback*>(
                &Self(object, "ICoreRadioDeviceIqCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioDeviceDisconnectedCallback

KESTRUNE_ENTRY ICoreRadioDeviceDisconnectedCallback* new_ICoreRadioDeviceDisconnectedCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioDeviceDisconnectedCallback*>(
            new SwigDirector_ICoreRadioDeviceDisconnectedCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioDeviceDisconnectedCallback(
    ICoreRadioDeviceDisconnectedCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioDeviceDisconnectedCallback_Execute(ICoreRadioDeviceDisconnectedCallback* object,
                                                                 uint32_t reason) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceDisconnectedCallback * is null");
        callback.Execute(reason);
    });
}

KESTRUNE_ENTRY void
ICoreRadioDeviceDisconnectedCallback_ExecuteSwigExplicitICoreRadioDeviceDisconnectedCallback(
    ICoreRadioDeviceDisconnectedCallback* object, uint32_t reason) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceDisconnectedCallback * is null");
        callback.ICoreRadioDeviceDisconnectedCallback::Execute(reason);
    });
}

KESTRUNE_ENTRY void ICoreRadioDeviceDisconnectedCallback_director_connect(
    ICoreRadioDeviceDisconnectedCallback* object,
    SwigDirector_ICoreRadioDeviceDisconnectedCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioDeviceDisconnectedCallback*>(
                &Self(object, "ICoreRadioDeviceDisconnectedCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioDeviceRemoteInformationCallback

KESTRUNE_ENTRY ICoreRadioDeviceRemoteInformationCallback* new_ICoreRadioDeviceRemoteInformationCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioDeviceRemoteInformationCallback*>(
            new SwigDirector_ICoreRadioDeviceRemoteInformationCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioDeviceRemoteInformationCallback(
    ICoreRadioDeviceRemoteInformationCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioDeviceRemoteInformationCallback_Execute(
    ICoreRadioDeviceRemoteInformationCallback* object, uint32_t usersCount, uint32_t queuePosition,
    uint32_t ethernetLinkSpeed, int32_t wifiRssi) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceRemoteInformationCallback * is null");
        callback.Execute(usersCount, queuePosition, ethernetLinkSpeed, wifiRssi);
    });
}

KESTRUNE_ENTRY void
ICoreRadioDeviceRemoteInformationCallback_ExecuteSwigExplicitICoreRadioDeviceRemoteInformationCallback(
    ICoreRadioDeviceRemoteInformationCallback* object, uint32_t usersCount, uint32_t queuePosition,
    uint32_t ethernetLinkSpeed, int32_t wifiRssi) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceRemoteInformationCallback * is null");
        callback.ICoreRadioDeviceRemoteInformationCallback::Execute(usersCount, queuePosition,
                                                                    ethernetLinkSpeed, wifiRssi);
    });
}

KESTRUNE_ENTRY void ICoreRadioDeviceRemoteInformationCallback_director_connect(
    ICoreRadioDeviceRemoteInformationCallback* object,
    SwigDirector_ICoreRadioDeviceRemoteInformationCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioDeviceRemoteInformationCallback*>(
                &Self(object, "ICoreRadioDeviceRemoteInformationCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioDeviceNetworkStatisticsCallback

KESTRUNE_ENTRY ICoreRadioDeviceNetworkStatisticsCallback* new_ICoreRadioDeviceNetworkStatisticsCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioDeviceNetworkStatisticsCallback*>(
            new SwigDirector_ICoreRadioDeviceNetworkStatisticsCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioDeviceNetworkStatisticsCallback(
    ICoreRadioDeviceNetworkStatisticsCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioDeviceNetworkStatisticsCallback_Execute(
    ICoreRadioDeviceNetworkStatisticsCallback* object, uint64_t bitrate, uint32_t roundTripTime) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceNetworkStatisticsCallback * is null");
        callback.Execute(bitrate, roundTripTime);
    });
}

KESTRUNE_ENTRY void
ICoreRadioDeviceNetworkStatisticsCallback_ExecuteSwigExplicitICoreRadioDeviceNetworkStatisticsCallback(
    ICoreRadioDeviceNetworkStatisticsCallback* object, uint64_t bitrate, uint32_t roundTripTime) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceNetworkStatisticsCallback * is null");
        callback.ICoreRadioDeviceNetworkStatisticsCallback::Execute(bitrate, roundTripTime);
    });
}

KESTRUNE_ENTRY void ICoreRadioDeviceNetworkStatisticsCallback_director_connect(
    ICoreRadioDeviceNetworkStatisticsCallback* object,
    SwigDirector_ICoreRadioDeviceNetworkStatisticsCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioDeviceNetworkStatisticsCallback*>(
                &Self(object, "ICoreRadioDeviceNetworkStatisticsCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}

// ICoreRadioDeviceParamsChangedCallback

KESTRUNE_ENTRY ICoreRadioDeviceParamsChangedCallback* new_ICoreRadioDeviceParamsChangedCallback() {
    return KESTRUNE_CALL({
        return static_cast<ICoreRadioDeviceParamsChangedCallback*>(
            new SwigDirector_ICoreRadioDeviceParamsChangedCallback());
    });
}

KESTRUNE_ENTRY void delete_ICoreRadioDeviceParamsChangedCallback(
    ICoreRadioDeviceParamsChangedCallback* object) {
    KESTRUNE_CALL({ delete object; });
}

KESTRUNE_ENTRY void ICoreRadioDeviceParamsChangedCallback_Execute(
    ICoreRadioDeviceParamsChangedCallback* object, int32_t which) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceParamsChangedCallback * is null");
        callback.Execute(static_cast<ICoreRadioDeviceParamsChangedCallback::ChangedParamType>(
            static_cast<uint32_t>(which)));
    });
}

KESTRUNE_ENTRY void
ICoreRadioDeviceParamsChangedCallback_ExecuteSwigExplicitICoreRadioDeviceParamsChangedCallback(
    ICoreRadioDeviceParamsChangedCallback* object, int32_t which) {
    KESTRUNE_CALL({
        auto& callback = Self(object, "ICoreRadioDeviceParamsChangedCallback * is null");
        callback.ICoreRadioDeviceParamsChangedCallback::Execute(
            static_cast<ICoreRadioDeviceParamsChangedCallback::ChangedParamType>(
                static_cast<uint32_t>(which)));
    });
}

KESTRUNE_ENTRY void ICoreRadioDeviceParamsChangedCallback_director_connect(
    ICoreRadioDeviceParamsChangedCallback* object,
    SwigDirector_ICoreRadioDeviceParamsChangedCallback::HostFunction callback) {
    KESTRUNE_CALL({
        if (auto* director = dynamic_cast<SwigDirector_ICoreRadioDeviceParamsChangedCallback*>(
                &Self(object, "ICoreRadioDeviceParamsChangedCallback * is null"))) {
            director->swig_connect_director(callback);
        }
    });
}
