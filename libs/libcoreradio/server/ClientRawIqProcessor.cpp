/*
 * Encodes raw IQ blocks on the worker thread: floats become 16-bit bytes in _iq16, which then go
 * to the session either as they are or through the compressor. Both buffers are reused from block
 * to block, so the session's view of the data lasts only until the next one.
 */
#include "server/ClientRawIqProcessor.h"

#include "device/CoreRadioIqDeviceBase.h"
#include "server/ClientSampleConversion.h"

ClientRawIqProcessor::ClientRawIqProcessor(IClientStreamSink& session, uint64_t managerId,
                                           uint32_t receiverId)
    : ClientFifoProcessor("ClientRawIqProcessor", session, managerId, receiverId) {}

ClientRawIqProcessor::~ClientRawIqProcessor() {
    Stop();
}

void ClientRawIqProcessor::Configure(double sampleRate) {
    _sampleRate = sampleRate;
    _blockLength = CoreRadioIqDeviceBase::CalculateBlockLength(sampleRate, 20);
}

void ClientRawIqProcessor::ProcessBlock(CoreRadioSharedBuffer<complex_t>& block) {
    const uint32_t samples = block.length;
    const uint32_t bytes = samples * 4;
    if (_iq16.size() < bytes) {
        _iq16.resize(bytes);
    }
    ConvertToLe16(reinterpret_cast<const float*>(block.data), _iq16.data(), size_t(samples) * 2, 32767.5f);
    // The samples are copied out by now, so the pool has its block back before compression and the
    // session call take their time.
    block.GiveBack();
    if (_sampleRate > kCompressionRateLimit || !_compressor.IsValid()) {
        _session.RawIqReady(_receiverId, _iq16.data(), bytes, false);
        return;
    }
    const size_t compressed = _compressor.Compress(_iq16.data(), bytes);
    if (compressed > 0 && compressed < bytes) {
        _session.RawIqReady(_receiverId, _compressor.Data(), static_cast<uint32_t>(compressed), true);
    } else {
        _session.RawIqReady(_receiverId, _iq16.data(), bytes, false);
    }
}
