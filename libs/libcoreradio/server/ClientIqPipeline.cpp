#include "server/ClientIqPipeline.h"

#include <algorithm>

#include "server/ClientSampleConversion.h"

void ClientIqPipeline::SetSampleFormat(ClientIqPipelineSampleFormat_t format) {
    if (format == Format8Bit || format == Format16Bit) {
        std::lock_guard<std::mutex> lock(_mutex);
        _format = format;
    }
}

ClientIqPipeline::ClientIqPipelineSampleFormat_t ClientIqPipeline::GetSampleFormat() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _format;
}

// Counts single floats, not pairs, and returns bytes. With room for 9 bytes, the 16-bit form takes
// 9 / 2 = 4 values and writes 8 bytes.
uint32_t ClientIqPipeline::Convert(const float* values, uint64_t count, uint8_t* output, uint32_t capacity,
                                   ClientIqPipelineSampleFormat_t format, NetworkServerCommand& type) {
    if (format == Format8Bit) {
        const auto k = static_cast<uint32_t>(std::min<uint64_t>(count, capacity));
        ConvertToS8(values, output, k, 255.0f);
        type = NetworkServerCommand::RawIq8;
        return k;
    }
    const auto k = static_cast<uint32_t>(std::min<uint64_t>(count, capacity / 2));
    ConvertToLe16(values, output, k, 32768.0f);
    type = NetworkServerCommand::RawIq16;
    return 2 * k;
}

uint32_t ClientIqPipeline::Process(CoreRadioSharedBuffer<complex_t>* block, uint8_t* output,
                                   uint32_t capacity, NetworkServerCommand& type) {
    // No block means no bytes, and type keeps whatever the caller had in it.
    if (block == nullptr) {
        return 0;
    }
    const uint32_t written = Convert(reinterpret_cast<const float*>(block->data), uint64_t(block->length) * 2,
                                     output, capacity, GetSampleFormat(), type);
    block->DropReference();
    return written;
}

void ClientIqPipeline::ProcessFrames(CoreRadioSharedBuffer<complex_t>* block, const FrameFunction& frame) {
    if (block == nullptr) {
        return;
    }
    // Read once, so that a format change in the middle of a block cannot mix two sample sizes in
    // it.
    const ClientIqPipelineSampleFormat_t format = GetSampleFormat();
    const uint32_t bytesPerPair = format == Format8Bit ? 2 : 4;
    // Whole pairs per frame, so that every frame starts on an I value.
    const uint32_t pairsPerFrame = kMaxFrameBytes / bytesPerPair;
    if (_frame.size() < size_t(pairsPerFrame) * bytesPerPair) {
        _frame.resize(size_t(pairsPerFrame) * bytesPerPair);
    }
    const float* values = reinterpret_cast<const float*>(block->data);
    // In 16-bit form a frame holds 1048560 / 4 = 262140 pairs, so a block of 300000 goes out as
    // 262140 pairs (1048560 bytes) and then 37860 pairs (151440 bytes). An empty block makes no
    // frame but still loses its reference.
    for (uint32_t done = 0; done < block->length;) {
        const uint32_t pairs = std::min(pairsPerFrame, block->length - done);
        NetworkServerCommand type = NetworkServerCommand::RawIq16;
        const uint32_t bytes = Convert(values + size_t(done) * 2, uint64_t(pairs) * 2, _frame.data(),
                                       pairs * bytesPerPair, format, type);
        // The next round overwrites _frame, so the callback must be finished with the bytes when
        // it returns.
        frame(_frame.data(), bytes, type);
        done += pairs;
    }
    block->DropReference();
}
