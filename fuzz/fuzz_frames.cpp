// Random bytes in random splits through a deframer holding a key; every delivered frame goes
// through the parser of its type, and a valid Hello re-keys the deframer as a client would.
// Input: byte 0 seeds the split sizes, the rest is the stream.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "netserver-client/protocol/NetworkServerCommands.h"
#include "netserver-client/protocol/NetworkServerDeframer.h"
#include "netserver-client/protocol/NetworkServerHelloKeys.h"
#include "netserver-client/protocol/NetworkServerMessages.h"

namespace {

// Runs one payload through message class M: built from the bytes, read with parse() and, when that
// succeeds, serialised again with make(). M needs a constructor taking data and length, plus both
// methods; nothing else ties it to a frame type, so pairing a type with the wrong class in
// ParseByType still compiles. A fresh M per call means no fields carry over from an earlier frame.
template <typename M>
void Parse(const uint8_t* data, unsigned length) {
    M message(data, length);
    // make() runs only on fields that parse() has accepted; a rejected payload ends here and is
    // not an error. The result of make() is ignored, since the point is to execute it.
    if (message.parse()) {
        message.make();
    }
}

// Picks the message class from the frame type and hands it the payload. The deframer is passed in
// because a Hello changes its key and mask; the other cases leave it alone. Each case returns, so
// none falls through into the next, and a new message type needs its own case here or it only gets
// the byte walk in the default branch.
void ParseByType(NetworkServerDeframer& deframer, unsigned type, const uint8_t* data, unsigned length) {
    using C = NetworkServerCommand;
    switch (static_cast<C>(type)) {
        case C::CenterFrequency:
            return Parse<NetworkServerCenterFrequencyCommand>(data, length);
        case C::SampleRate:
            return Parse<NetworkServerSampleRateCommand>(data, length);
        case C::AgcEnable:
            return Parse<NetworkServerAgcEnableCommand>(data, length);
        case C::GainReduction:
            return Parse<NetworkServerGainReductionCommand>(data, length);
        case C::LnaState:
            return Parse<NetworkServerLnaStateCommand>(data, length);
        case C::DabNotch:
            return Parse<NetworkServerDabNotchCommand>(data, length);
        case C::RfNotch:
            return Parse<NetworkServerRfNotchCommand>(data, length);
        case C::Antenna:
            return Parse<NetworkServerAntennaCommand>(data, length);
        case C::StreamEnabled:
            return Parse<NetworkServerStreamEnabledCommand>(data, length);
        case C::Ping:
            return Parse<NetworkServerPingCommand>(data, length);
        case C::HdrEnable:
            return Parse<NetworkServerHdrEnableCommand>(data, length);
        case C::BiasTEnable:
            return Parse<NetworkServerBiasTEnableCommand>(data, length);
        case C::SetRefClk:
            return Parse<NetworkServerSetRefClkCommand>(data, length);
        case C::AddReceiver:
            return Parse<NetworkServerAddReceiverCommand>(data, length);
        case C::RemoveReceiver:
            return Parse<NetworkServerRemoveReceiverCommand>(data, length);
        case C::SetReceiverState:
            return Parse<NetworkServerSetReceiverStateCommand>(data, length);
        case C::SetMainDisplayWidth:
            return Parse<NetworkServerSetMainDisplayWidthCommand>(data, length);
        case C::SetReceiverOffset:
            return Parse<NetworkServerSetReceiverOffsetCommand>(data, length);
        case C::SetReceiverBandwidth:
            return Parse<NetworkServerSetReceiverBandwidthCommand>(data, length);
        case C::SetReceiverDemodulator:
            return Parse<NetworkServerSetReceiverDemodulatorCommand>(data, length);
        case C::SetReceiverDisplayOffset:
            return Parse<NetworkServerSetReceiverDisplayOffsetCommand>(data, length);
        case C::SetReceiverDisplayZoom:
            return Parse<NetworkServerSetReceiverDisplayZoomCommand>(data, length);
        case C::SetReceiverDisplayTopLevel:
            return Parse<NetworkServerSetReceiverDisplayTopLevelCommand>(data, length);
        case C::SetReceiverDisplayBottomLevel:
            return Parse<NetworkServerSetReceiverDisplayBottomLevelCommand>(data, length);
        case C::SetReceiverAudioGain:
            return Parse<NetworkServerSetReceiverAudioGainCommand>(data, length);
        case C::SetReceiverAudioProperty:
            return Parse<NetworkServerSetReceiverAudioPropertyCommand>(data, length);
        case C::SetReceiverAgcProperty:
            return Parse<NetworkServerSetReceiverAgcPropertyCommand>(data, length);
        case C::SetReceiverFftRate:
            return Parse<NetworkServerSetReceiverFftRateCommand>(data, length);
        case C::SetReceiverFftSize:
            return Parse<NetworkServerSetReceiverFftSizeCommand>(data, length);
        case C::SetReceiverPowerMeasurementMode:
            return Parse<NetworkServerSetReceiverPowerMeasurementModeCommand>(data, length);
        case C::SetReceiverDisplayPrescale:
            return Parse<NetworkServerSetReceiverDisplayPrescaleCommand>(data, length);
        case C::SetPoint:
            return Parse<NetworkServerSetPointCommand>(data, length);
        case C::IfAgcAttack:
            return Parse<NetworkServerIfAgcAttackCommand>(data, length);
        case C::IfAgcDecay:
            return Parse<NetworkServerIfAgcDecayCommand>(data, length);
        case C::IfAgcDecayDelay:
            return Parse<NetworkServerIfAgcDecayDelayCommand>(data, length);
        case C::IfAgcDecayThreshold:
            return Parse<NetworkServerIfAgcDecayThresholdCommand>(data, length);
        // The request is read by NetworkServerAuthMessage and the reply by
        // NetworkServerAuthResponse, so the class name does not always echo the enumerator.
        case C::AuthRequest:
            return Parse<NetworkServerAuthMessage>(data, length);
        case C::AuthResponse:
            return Parse<NetworkServerAuthResponse>(data, length);
        case C::AddRawReceiver:
            return Parse<NetworkServerAddRawReceiverCommand>(data, length);
        case C::SetReceiverDecimation:
            return Parse<NetworkServerSetReceiverDecimationCommand>(data, length);
        case C::SetReceiverResamplerRate:
            return Parse<NetworkServerSetReceiverResamplerRateCommand>(data, length);
        case C::ReceiverResetRds:
            return Parse<NetworkServerReceiverResetRdsCommand>(data, length);
        case C::Login:
            return Parse<NetworkServerLoginCommand>(data, length);
        case C::RequestUpdates:
            return Parse<NetworkServerRequestUpdatesCommand>(data, length);
        // Handled apart from Parse, which throws its message away: here the parsed fields are
        // needed afterwards. This path does not call make().
        case C::Hello: {
            NetworkServerHelloMessage hello(data, length);
            // A Hello that fails to parse leaves the current key and mask in place. After a good
            // one, both are replaced together, so later frames have to match the new pair to be
            // read.
            if (hello.parse()) {
                deframer.setCipherKey(hello.sessionKey);
                deframer.setHeaderMask(hello.sessionMask);
            }
            return;
        }
        case C::Update:
            return Parse<NetworkServerUpdateMessage>(data, length);
        case C::Pong:
            return Parse<NetworkServerPongMessage>(data, length);
        case C::GainUpdate:
            return Parse<NetworkServerGainUpdateMessage>(data, length);
        case C::OverloadStatus:
            return Parse<NetworkServerOverloadStatusMessage>(data, length);
        case C::HdrEnableUpdate:
            return Parse<NetworkServerHdrEnableUpdateMessage>(data, length);
        case C::PowerMeasurement:
            return Parse<NetworkServerPowerMeasurementMessage>(data, length);
        case C::WfmStereoStatus:
            return Parse<NetworkServerWfmStereoStatusMessage>(data, length);
        // Gain and GainUpdate are separate types with separate classes, as are HdrEnable and
        // HdrEnableUpdate; keep each pair apart when editing.
        case C::Gain:
            return Parse<NetworkServerGainMessage>(data, length);
        case C::NoiseFloorUpdate:
            return Parse<NetworkServerNoiseFloorUpdateMessage>(data, length);
        case C::RdsUpdate:
            return Parse<NetworkServerRdsUpdateMessage>(data, length);
        case C::LoginResponse:
            return Parse<NetworkServerLoginMessage>(data, length);
        case C::GoodBye:
            return Parse<NetworkServerGoodByeMessage>(data, length);
        case C::Information:
            return Parse<NetworkServerInformationMessage>(data, length);
        default: {
            // Data streams and unknown types: touch every byte the frame claims to have.
            volatile uint8_t sum = 0;
            // Reading up to length turns a length that overstates the payload into an out-of-range
            // read that a memory checker can report. The volatile sum keeps the compiler from
            // dropping the loop; its value is irrelevant and wraps at 256, so 200 + 100 leaves 44.
            // A zero length reads nothing.
            for (unsigned i = 0; i < length; ++i) {
                sum = static_cast<uint8_t>(sum + data[i]);
            }
            (void)sum;
            return;
        }
    }
}

// Puts the deframer on the fixed Hello key and mask, the state in which a first Hello can be read.
// It is needed both at the start and after every reset, because a parsed Hello may have replaced
// the pair. The key constant is copied into a vector, the form setCipherKey takes.
void InstallHelloKeys(NetworkServerDeframer& deframer) {
    deframer.setCipherKey(
        std::vector<uint32_t>(kNetworkServerHelloKey.begin(), kNetworkServerHelloKey.end()));
    deframer.setHeaderMask(kNetworkServerHelloMask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // Unsigned arithmetic wraps, so every seed byte gives a defined start value, and the same
    // input always splits the same way, which keeps a failure reproducible. Seed 0 gives state 1.
    uint32_t splitState = data[0] * 2654435761u + 1;
    ++data;
    --size;
    NetworkServerDeframer deframer;
    InstallHelloKeys(deframer);
    // The lambda holds the deframer by reference so that a Hello can re-key it from within its own
    // callback. Note the order: the callback receives length before payload, while ParseByType
    // takes data before length.
    deframer.setFrameCallback([&deframer](unsigned type, unsigned length, unsigned char* payload) {
        ParseByType(deframer, type, payload, length);
    });
    size_t offset = 0;
    while (offset < size) {
        splitState = splitState * 1103515245u + 12345u;
        // Takes the upper bits of the state, as the low bits of such a generator repeat quickly.
        // The result is 1 to 64, never 0, so the loop always advances. From seed 0 the first state
        // is 1103527590, its upper half 16838, the remainder 6 and the chunk 7 bytes.
        size_t chunk = 1 + (splitState >> 16) % 64;
        // The last chunk is cut to what remains, so the stream is never read past its end.
        if (chunk > size - offset) {
            chunk = size - offset;
        }
        if (!deframer.processBuffer(data + offset, chunk)) {
            // Start over on the rest, as a fresh session would.
            deframer.resetState();
            // Must follow resetState, so that the next chunk is read under the Hello pair rather
            // than one taken from an earlier Hello.
            InstallHelloKeys(deframer);
        }
        // The offset moves on after a failure too: the refused chunk is not offered again, and the
        // loop ends after at most one call per byte.
        offset += chunk;
    }
    return 0;
}
