#pragma once

// Every server-to-client message with a class. The one-value messages are aliases of the value
// templates; the others have classes of their own, included here so that one include gives them
// all. The data streams (203 to 205, 211, 212, 216, 217, 220) have no class: a receiver id word and
// raw bytes.

#include "NetworkServerAuthResponse.h"
#include "NetworkServerGainMessage.h"
#include "NetworkServerHelloMessage.h"
#include "NetworkServerInformationMessage.h"
#include "NetworkServerNoiseFloorUpdateMessage.h"
#include "NetworkServerPowerMeasurementMessage.h"
#include "NetworkServerRdsUpdateMessage.h"
#include "NetworkServerUpdateMessage.h"
#include "NetworkServerValueMessage.h"

using NetworkServerPongMessage =
    NetworkServerValueMessage<NetworkServerCommand::Pong, NetworkServerField::UInt64, 8, true>;
using NetworkServerGainUpdateMessage =
    NetworkServerValueMessage<NetworkServerCommand::GainUpdate, NetworkServerField::Thousandths, 8>;
using NetworkServerOverloadStatusMessage =
    NetworkServerValueMessage<NetworkServerCommand::OverloadStatus, NetworkServerField::BoolAny, 4>;
using NetworkServerHdrEnableUpdateMessage =
    NetworkServerValueMessage<NetworkServerCommand::HdrEnableUpdate, NetworkServerField::BoolAny, 4>;
using NetworkServerWfmStereoStatusMessage =
    NetworkServerReceiverValueMessage<NetworkServerCommand::WfmStereoStatus, NetworkServerField::BoolAny, 8>;
using NetworkServerLoginMessage =
    NetworkServerValueMessage<NetworkServerCommand::LoginResponse, NetworkServerField::BoolAny, 4>;
using NetworkServerGoodByeMessage =
    NetworkServerValueMessage<NetworkServerCommand::GoodBye, NetworkServerField::UInt32, 4, true>;
