#pragma once

#include <cstdint>

// The message code in bits 24-31 of a frame header. Client commands run below 200, server
// messages from 201 (plus the authenticity response 52).
enum class NetworkServerCommand : uint8_t {
    StreamingMode = 1,
    CenterFrequency = 2,
    SampleRate = 3,
    AgcEnable = 7,
    GainReduction = 8,
    LnaState = 9,
    DabNotch = 10,
    RfNotch = 11,
    Antenna = 12,
    StreamEnabled = 15,
    Ping = 17,
    HdrEnable = 18,
    BiasTEnable = 26,
    SetRefClk = 27,
    AddReceiver = 28,
    RemoveReceiver = 29,
    SetReceiverState = 30,
    SetMainDisplayWidth = 31,
    SetReceiverOffset = 32,
    SetReceiverBandwidth = 33,
    SetReceiverDemodulator = 34,
    SetReceiverDisplayOffset = 35,
    SetReceiverDisplayZoom = 36,
    SetReceiverDisplayTopLevel = 37,
    SetReceiverDisplayBottomLevel = 38,
    SetReceiverAudioGain = 39,
    SetReceiverAudioProperty = 40,
    SetReceiverAgcProperty = 41,
    SetReceiverFftRate = 42,
    SetReceiverFftSize = 43,
    SetReceiverPowerMeasurementMode = 44,
    SetReceiverDisplayPrescale = 45,
    SetPoint = 46,
    IfAgcAttack = 47,
    IfAgcDecay = 48,
    IfAgcDecayDelay = 49,
    IfAgcDecayThreshold = 50,
    AuthRequest = 51,
    AuthResponse = 52,
    AddRawReceiver = 54,
    SetReceiverDecimation = 55,
    SetReceiverResamplerRate = 56,
    ReceiverResetRds = 57,
    Login = 58,
    RequestUpdates = 59,

    Hello = 201,
    Update = 202,
    RawIq16 = 203,
    RawIq8 = 204,
    RawAudio = 205,
    Pong = 207,
    GainUpdate = 208,
    OverloadStatus = 209,
    HdrEnableUpdate = 210,
    CompressedAudio = 211,
    CompressedMainDisplay = 212,
    PowerMeasurement = 213,
    WfmStereoStatus = 214,
    Gain = 215,
    ChannelIq = 216,
    CompressedChannelIq = 217,
    NoiseFloorUpdate = 218,
    RdsUpdate = 219,
    RawMainDisplay = 220,
    LoginResponse = 221,
    GoodBye = 222,
    Information = 223,
    // The public key the server signs challenges with (PEM text), sent before each answer to one, so
    // that a client can show the operator which key it was offered. Clients that do not know it
    // ignore it, as they do every unknown type.
    ServerKey = 224,
};

// The raw IQ streams are the bulk of the traffic and always travel in the clear.
constexpr bool NetworkServerIsCipheredType(uint32_t type) {
    return type != static_cast<uint32_t>(NetworkServerCommand::RawIq16) &&
           type != static_cast<uint32_t>(NetworkServerCommand::RawIq8);
}
