#pragma once

#include <string>
#include <vector>

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Message 201: opens a session. Carries the device state, the server's capabilities and
// permissions, the session key and header mask for every later frame, and the login nonce.
class NetworkServerHelloMessage : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::Hello;
    static constexpr size_t kSize = 172;
    static constexpr size_t kNonceSize = 64;
    static constexpr char kMagic[4] = {'Q', 'N', 'S', 'A'};

    // State word (also in Update).
    enum StateFlag : uint32_t {
        ExclusiveControl = 1u << 0,
        DabNotchOn = 1u << 1,
        RfNotchOn = 1u << 2,
        HdrOn = 1u << 3,
        BiasTOn = 1u << 4,
        RefClkOutputOn = 1u << 6,
    };
    // Capability word; bits 24-31 hold the hardware model number.
    enum Capability : uint32_t {
        HasBiasT = 1u << 0,
        HasRefClkOutput = 1u << 1,
        HasDabNotch = 1u << 2,
        HasRfNotch = 1u << 3,
        SupportsHdr = 1u << 4,
    };
    enum Permission : uint32_t {
        WfmAllowed = 1u << 0,
        WfmStereoAllowed = 1u << 1,
        RdsAllowed = 1u << 2,
        FullIqAllowed = 1u << 3,
        ChannelIqAllowed = 1u << 4,
        AudioAllowed = 1u << 5,
        VirtualReceiversAllowed = 1u << 6,
        LoginRequired = 1u << 7,
    };

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerHelloMessage() = default;

    // Fails on a short payload or wrong magic bytes.
    bool parse() override;
    bool make() override;

    uint32_t reserved4 = 0;
    uint64_t centerFrequency = 0;  // Hz
    double sampleRate = 0.0;       // whole on the wire
    bool agcEnabled = false;
    uint32_t gainReduction = 0;  // dB, byte value
    uint32_t lnaState = 0;       // byte value
    uint32_t antenna = 0;        // byte value
    uint32_t stateFlags = 0;
    uint32_t capabilities = 0;
    uint32_t displayFftRate = 0;
    uint32_t displayFftSize = 0;
    int32_t setPoint = 0;  // dBFS
    uint32_t ifAgcAttack = 0;
    uint32_t ifAgcDecay = 0;
    uint32_t ifAgcDecayDelay = 0;
    uint32_t ifAgcDecayThreshold = 0;
    std::vector<uint32_t> sessionKey = std::vector<uint32_t>(4);
    uint32_t sessionMask = 0;
    uint32_t permissions = 0;
    uint32_t sessionLimitMinutes = 0;
    uint32_t idleLimitMinutes = 0;
    uint32_t reserved104 = 0;
    std::string nonce;
};
