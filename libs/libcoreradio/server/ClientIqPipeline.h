#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "netserver-client/protocol/NetworkServerCommand.h"
#include "threading/CoreRadioComplex.h"
#include "threading/CoreRadioSharedBuffer.h"

// Converts blocks of device IQ to the full-IQ wire forms, on the session's IQ worker: 16-bit
// samples scaled by 32768 (message 203) or 8-bit scaled by 255 (message 204), saturated.
class ClientIqPipeline {
public:
    enum ClientIqPipelineSampleFormat_t : uint32_t {
        Format8Bit = 1,
        Format16Bit = 2,
    };

    // Largest payload of one frame: a block whose converted form is longer goes out in pieces.
    static constexpr uint32_t kMaxFrameBytes = 0xFFFF0;

    using FrameFunction =
        std::function<void(const uint8_t* data, uint32_t length, NetworkServerCommand type)>;

    // Accepts 1 or 2; any other value is ignored.
    void SetSampleFormat(ClientIqPipelineSampleFormat_t format);
    ClientIqPipelineSampleFormat_t GetSampleFormat();
    bool ShouldQueue(CoreRadioSharedBuffer<complex_t>* block) { return true; }

    // Converts what fits into capacity bytes, writes the message type, drops the session's
    // reference on the block and returns the bytes written.
    uint32_t Process(CoreRadioSharedBuffer<complex_t>* block, uint8_t* output, uint32_t capacity,
                     NetworkServerCommand& type);
    // Converts the whole block into frames of at most kMaxFrameBytes (whole IQ pairs each), calls
    // frame for each in order and drops the session's reference on the block.
    void ProcessFrames(CoreRadioSharedBuffer<complex_t>* block, const FrameFunction& frame);

    // The pipeline has no rate, resampler, decimation, offset or compression of its own.
    void SetSampleRate(double rate) {}

private:
    uint32_t Convert(const float* values, uint64_t count, uint8_t* output, uint32_t capacity,
                     ClientIqPipelineSampleFormat_t format, NetworkServerCommand& type);

    std::mutex _mutex;
    ClientIqPipelineSampleFormat_t _format = Format16Bit;
    std::vector<uint8_t> _frame;
};
