#pragma once

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Command 40: one audio property of a receiver. Every field travels; the selector names the one
// that counts, and senders leave the others 0.
class NetworkServerSetReceiverAudioPropertyCommand : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::SetReceiverAudioProperty;
    static constexpr size_t kSize = 52;

    enum Selector : uint32_t {
        FilterEnable = 1,
        LimitersEnable = 2,
        AmLowCut = 3,
        SsbLowCut = 4,
        WfmStereoEnable = 5,
        WfmDeemphasis = 6,
        WfmLowCut = 7,
        WfmHighCut = 8,
        RdsDecoderEnable = 9,
        CwShiftOffset = 10,
        NfmLowCut = 11,
    };

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerSetReceiverAudioPropertyCommand() = default;

    bool parse() override;
    bool make() override;

    uint32_t receiverId = 0;
    uint32_t selector = 0;
    bool filterEnabled = false;
    bool limitersEnabled = false;
    uint32_t amLowCut = 0;  // Hz, like the other cuts
    uint32_t ssbLowCut = 0;
    bool wfmStereoEnabled = false;
    uint32_t wfmDeemphasisIndex = 0;
    uint32_t wfmLowCut = 0;
    uint32_t wfmHighCut = 0;
    bool rdsDecoderEnabled = false;
    int32_t cwShiftOffset = 0;  // Hz
    uint32_t nfmLowCut = 0;
};
