#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "server/ClientFifoProcessor.h"
#include "server/ClientZstdCompressor.h"

// Turns one raw IQ receiver's output into 20 ms blocks of 16-bit IQ for its session, zstd
// compressed where that pays: narrow channels only (32.5 kHz or less) and only when smaller.
class ClientRawIqProcessor : public ClientFifoProcessor {
public:
    static constexpr double kCompressionRateLimit = 32500.0;

    ClientRawIqProcessor(IClientStreamSink& session, uint64_t managerId, uint32_t receiverId);
    ~ClientRawIqProcessor() override;

    int GetType() const override { return RawIq; }
    // The receiver's output rate: decides compression at once, the block length at the next Start.
    void Configure(double sampleRate) override;
    void PostRawIq(const complex_t* samples, uint32_t count) override { Post(samples, count); }

    uint32_t GetBlockLength() const { return _blockLength; }

protected:
    uint32_t GetPoolBlockLength() const override { return _blockLength; }
    void ProcessBlock(CoreRadioSharedBuffer<complex_t>& block) override;

private:
    std::atomic<double> _sampleRate{0.0};
    std::atomic<uint32_t> _blockLength{0};
    ClientZstdCompressor _compressor{12};
    std::vector<uint8_t> _iq16;
};
