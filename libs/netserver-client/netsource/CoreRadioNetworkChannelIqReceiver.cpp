/*
 * Turns the server's compressed display lines and channel blocks into input for the local receiver
 * it derives from. Each kind has its own decompressor, made when its first data arrives. Display
 * bytes are handed on unchanged, while channel bytes first become scaled float pairs in a reused
 * buffer. Data that fails to decompress is dropped and counted, and only the first drop of either
 * kind prints a message.
 */
#include "netserver-client/netsource/CoreRadioNetworkChannelIqReceiver.h"

#include <cstdio>
#include <cstring>

CoreRadioNetworkChannelIqReceiver::CoreRadioNetworkChannelIqReceiver(ICoreRadioReceiverAudioSink& sink,
                                                                     receiverid_t receiverId,
                                                                     audioinput_t audioInputId)
    : CoreRadioIqReceiver(sink, receiverId, audioInputId) {}

CoreRadioNetworkChannelIqReceiver::~CoreRadioNetworkChannelIqReceiver() {
    // The base destructor runs after the sample buffer and decompressors are gone, so the stop has
    // to come here.
    Stop();
}

void CoreRadioNetworkChannelIqReceiver::Report(const char* what) {
    if (!_dropReported) {
        _dropReported = true;
        std::fprintf(stderr,
                     "receiver %llu: %s from the server could not be decompressed safely and was dropped "
                     "(further drops are only counted)\n",
                     static_cast<unsigned long long>(_receiverId), what);
    }
}

void CoreRadioNetworkChannelIqReceiver::OnCompressedMainDisplayReady(uint8_t* data, uint32_t length) {
    if (!_display) {
        _display = std::make_unique<CoreRadioZstdDecompressor>(kMaxDisplayLine);
    }
    if (_display->Decompress(data, length) != CoreRadioZstdDecompressor::Result::Ok) {
        ++_displayDrops;
        Report("a display line");
        return;
    }
    if (_display->Size() != 0) {
        OnDeviceDisplayFftReady(const_cast<uint8_t*>(_display->Data()),
                                static_cast<uint32_t>(_display->Size()));
    }
}

void CoreRadioNetworkChannelIqReceiver::OnCompressedChannelIqReady(uint8_t* data, uint32_t length) {
    if (!_channel) {
        _channel = std::make_unique<CoreRadioZstdDecompressor>(kMaxChannelBlock);
    }
    const CoreRadioZstdDecompressor::Result result = _channel->Decompress(data, length);
    if (result != CoreRadioZstdDecompressor::Result::Ok) {
        ++_channelDrops;
        // Reached only for failures, so the slot for Ok stays zero.
        ++_channelDropsByKind[static_cast<size_t>(result)];
        Report("a channel block");
        return;
    }
    const size_t size = _channel->Size();
    if (size <= 3) {
        return;
    }
    // Pairs of little-endian 16-bit I and Q; a trailing partial pair is ignored.
    const size_t count = size / 4;
    // The buffer only grows, so entries past count can be left over from a longer block; count,
    // not the vector's size, is passed on.
    if (_samples.size() < count) {
        _samples.resize(count);
    }
    const uint8_t* bytes = _channel->Data();
    for (size_t i = 0; i < count; ++i) {
        // Low byte first: 0x34, 0x12 gives 0x1234, or 4660, about 0.142 after scaling. The cast
        // restores the sign: 0x00, 0x80 becomes -32768, just below -1.0.
        const auto i16 = static_cast<int16_t>(bytes[4 * i] | (bytes[4 * i + 1] << 8));
        const auto q16 = static_cast<int16_t>(bytes[4 * i + 2] | (bytes[4 * i + 3] << 8));
        _samples[i].re = static_cast<float>(i16) * kSampleScale;
        _samples[i].im = static_cast<float>(q16) * kSampleScale;
    }
    OnIqReady(_samples.data(), static_cast<uint32_t>(count));
}

uint64_t CoreRadioNetworkChannelIqReceiver::GetDroppedChannelBlocks(
    CoreRadioZstdDecompressor::Result kind) const {
    // Count or anything above it gives 0 instead of reading past the array.
    const auto index = static_cast<size_t>(kind);
    return index < _channelDropsByKind.size() ? _channelDropsByKind[index].load() : 0;
}
