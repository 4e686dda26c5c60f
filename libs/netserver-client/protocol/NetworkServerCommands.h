#pragma once

// Every client-to-server command. The one-value commands are aliases of the value templates; the
// others have classes of their own, included here so that one include gives them all.

#include "NetworkServerAuthMessage.h"
#include "NetworkServerLoginCommand.h"
#include "NetworkServerSetReceiverAgcPropertyCommand.h"
#include "NetworkServerSetReceiverAudioPropertyCommand.h"
#include "NetworkServerSetReceiverDisplayPrescaleCommand.h"
#include "NetworkServerSetReceiverDisplayZoomCommand.h"
#include "NetworkServerValueMessage.h"

using NetworkServerCenterFrequencyCommand =
    NetworkServerValueMessage<NetworkServerCommand::CenterFrequency, NetworkServerField::UInt64, 8>;
using NetworkServerSampleRateCommand =
    NetworkServerValueMessage<NetworkServerCommand::SampleRate, NetworkServerField::Whole, 4, true>;
using NetworkServerAgcEnableCommand =
    NetworkServerValueMessage<NetworkServerCommand::AgcEnable, NetworkServerField::BoolLowBit, 4>;
using NetworkServerGainReductionCommand =
    NetworkServerValueMessage<NetworkServerCommand::GainReduction, NetworkServerField::ByteValue, 4>;
using NetworkServerLnaStateCommand =
    NetworkServerValueMessage<NetworkServerCommand::LnaState, NetworkServerField::ByteValue, 4>;
using NetworkServerDabNotchCommand =
    NetworkServerValueMessage<NetworkServerCommand::DabNotch, NetworkServerField::BoolLowBit, 4>;
using NetworkServerRfNotchCommand =
    NetworkServerValueMessage<NetworkServerCommand::RfNotch, NetworkServerField::BoolLowBit, 4>;
using NetworkServerAntennaCommand =
    NetworkServerValueMessage<NetworkServerCommand::Antenna, NetworkServerField::ByteValue, 4>;
using NetworkServerStreamEnabledCommand =
    NetworkServerValueMessage<NetworkServerCommand::StreamEnabled, NetworkServerField::BoolAny, 4, true>;
using NetworkServerPingCommand =
    NetworkServerValueMessage<NetworkServerCommand::Ping, NetworkServerField::UInt64, 8, true>;
using NetworkServerHdrEnableCommand =
    NetworkServerValueMessage<NetworkServerCommand::HdrEnable, NetworkServerField::BoolLowBit, 4>;
using NetworkServerBiasTEnableCommand =
    NetworkServerValueMessage<NetworkServerCommand::BiasTEnable, NetworkServerField::BoolLowBit, 4>;
using NetworkServerSetRefClkCommand =
    NetworkServerValueMessage<NetworkServerCommand::SetRefClk, NetworkServerField::BoolLowBit, 4>;
using NetworkServerAddReceiverCommand =
    NetworkServerValueMessage<NetworkServerCommand::AddReceiver, NetworkServerField::UInt32, 4>;
using NetworkServerRemoveReceiverCommand =
    NetworkServerValueMessage<NetworkServerCommand::RemoveReceiver, NetworkServerField::UInt32, 4>;
using NetworkServerSetReceiverStateCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverState, NetworkServerField::BoolAny, 8>;
using NetworkServerSetMainDisplayWidthCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetMainDisplayWidth, NetworkServerField::UInt32,
                                      8>;
using NetworkServerSetReceiverOffsetCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverOffset, NetworkServerField::Int64, 12>;
using NetworkServerSetReceiverBandwidthCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverBandwidth, NetworkServerField::UInt32,
                                      8>;
using NetworkServerSetReceiverDemodulatorCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverDemodulator,
                                      NetworkServerField::UInt32, 8>;
using NetworkServerSetReceiverDisplayOffsetCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverDisplayOffset,
                                      NetworkServerField::Int64, 12>;
using NetworkServerSetReceiverDisplayTopLevelCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverDisplayTopLevel,
                                      NetworkServerField::Int32, 8>;
using NetworkServerSetReceiverDisplayBottomLevelCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverDisplayBottomLevel,
                                      NetworkServerField::Int32, 8>;
using NetworkServerSetReceiverAudioGainCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverAudioGain, NetworkServerField::UInt32,
                                      8>;
using NetworkServerSetReceiverFftRateCommand =
    NetworkServerValueMessage<NetworkServerCommand::SetReceiverFftRate, NetworkServerField::UInt32, 4>;
using NetworkServerSetReceiverFftSizeCommand =
    NetworkServerValueMessage<NetworkServerCommand::SetReceiverFftSize, NetworkServerField::UInt32, 4>;
using NetworkServerSetReceiverPowerMeasurementModeCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverPowerMeasurementMode,
                                      NetworkServerField::UInt32, 8>;
using NetworkServerSetPointCommand =
    NetworkServerValueMessage<NetworkServerCommand::SetPoint, NetworkServerField::Int32, 4>;
using NetworkServerIfAgcAttackCommand =
    NetworkServerValueMessage<NetworkServerCommand::IfAgcAttack, NetworkServerField::UInt32, 4>;
using NetworkServerIfAgcDecayCommand =
    NetworkServerValueMessage<NetworkServerCommand::IfAgcDecay, NetworkServerField::UInt32, 4>;
using NetworkServerIfAgcDecayDelayCommand =
    NetworkServerValueMessage<NetworkServerCommand::IfAgcDecayDelay, NetworkServerField::UInt32, 4>;
using NetworkServerIfAgcDecayThresholdCommand =
    NetworkServerValueMessage<NetworkServerCommand::IfAgcDecayThreshold, NetworkServerField::UInt32, 4>;
using NetworkServerAddRawReceiverCommand =
    NetworkServerValueMessage<NetworkServerCommand::AddRawReceiver, NetworkServerField::UInt32, 4>;
using NetworkServerSetReceiverDecimationCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverDecimation, NetworkServerField::UInt32,
                                      8>;
using NetworkServerSetReceiverResamplerRateCommand =
    NetworkServerReceiverValueMessage<NetworkServerCommand::SetReceiverResamplerRate,
                                      NetworkServerField::UInt32, 8>;
using NetworkServerReceiverResetRdsCommand =
    NetworkServerValueMessage<NetworkServerCommand::ReceiverResetRds, NetworkServerField::UInt32, 4>;
using NetworkServerRequestUpdatesCommand =
    NetworkServerValueMessage<NetworkServerCommand::RequestUpdates, NetworkServerField::UInt32, 4>;
