#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "netserver-client/netsource/CoreRadioZstdDecompressor.h"
#include "receiver/CoreRadioIqReceiver.h"

// A receiver of the channel-IQ device: the engine's full local receiver, fed with the channel the
// server cuts for it instead of a local down-converter. Compressed channel blocks and display
// lines are decompressed on the network thread into capped buffers.
class CoreRadioNetworkChannelIqReceiver : public CoreRadioIqReceiver {
public:
    // One channel block: far above what a channel at any allowed rate carries per buffer.
    static constexpr size_t kMaxChannelBlock = 1u << 20;
    static constexpr size_t kMaxDisplayLine = 65536;
    static constexpr float kSampleScale = 1.0f / 32767.5f;

    struct Drops {
        uint64_t channelBlocks = 0;
        uint64_t displayLines = 0;
    };

    CoreRadioNetworkChannelIqReceiver(ICoreRadioReceiverAudioSink& sink, receiverid_t receiverId,
                                      audioinput_t audioInputId);
    ~CoreRadioNetworkChannelIqReceiver() override;

    void OnCompressedMainDisplayReady(uint8_t* data, uint32_t length) override;
    void OnCompressedChannelIqReady(uint8_t* data, uint32_t length) override;

    Drops GetDrops() const { return Drops{_channelDrops.load(), _displayDrops.load()}; }
    uint64_t GetDroppedChannelBlocks(CoreRadioZstdDecompressor::Result kind) const;

private:
    void Report(const char* what);

    // Both used on the network thread only; made on first use.
    std::unique_ptr<CoreRadioZstdDecompressor> _channel;
    std::unique_ptr<CoreRadioZstdDecompressor> _display;
    std::vector<complex_t> _samples;
    bool _dropReported = false;
    std::atomic<uint64_t> _channelDrops{0};
    std::atomic<uint64_t> _displayDrops{0};
    std::array<std::atomic<uint64_t>, static_cast<size_t>(CoreRadioZstdDecompressor::Result::Count)>
        _channelDropsByKind{};
};
