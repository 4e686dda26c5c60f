// Random (type, payload) frames through the protocol client's dispatch, every callback installed,
// no socket. Input: repeated [type: 1 byte][length: 2 bytes, little-endian][payload].

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "netserver-client/client/NetworkServerClient.h"

namespace {

// Splits the fuzz input into frames and hands each one directly to the client's DeframerCallback.
// The callbacks read every byte of the buffers they are given and add the result to this volatile,
// so the compiler cannot drop the reads and a sanitizer sees a wrong pointer or length. The client
// is built on first use and shared by all inputs, so state left by one input is still there for
// the next.
volatile uint32_t gSink = 0;

void Touch(const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        sum += p[i];
    }
    gSink = gSink + sum;
}

NetworkServerClient& Client() {
    static NetworkServerClient* client = [] {
        // Never connected: only the dispatch runs.
        auto* c = new NetworkServerClient("127.0.0.1", 9);
        // Sample callbacks count in samples, so the count is scaled to bytes; those with uint8_t
        // data pass it unchanged.
        c->SetSamplesCallback([](const complex_t* s, uint32_t n) { Touch(s, n * sizeof(complex_t)); });
        c->SetConnectedCallback([](const NetworkServerHello_t& h) { Touch(h.nonce.data(), h.nonce.size()); });
        c->SetUpdateCallback([](const NetworkServerUpdate_t& u) { gSink = gSink + u.antenna; });
        c->SetPongCallback([](int64_t rtt) { gSink = gSink + static_cast<uint32_t>(rtt); });
        c->SetDisconnectedCallback([] {});
        c->SetDisplayFftCallback([](const uint8_t* d, uint32_t n) { Touch(d, n); });
        // Compares instead of converting the value, because casting a NaN or an out-of-range float
        // to an integer is undefined and would be reported against the harness.
        c->SetGainUpdateCallback([](float v) { gSink = gSink + static_cast<uint32_t>(v != 0); });
        c->SetOverloadUpdateCallback([](bool v) { gSink = gSink + v; });
        c->SetHdrEnableCallback([](bool v) { gSink = gSink + v; });
        c->SetGainCallback([](float, uint32_t v) { gSink = gSink + v; });
        c->SetRemoteAudioCallback([](uint32_t, const uint8_t* d, uint32_t n) { Touch(d, n); });
        c->SetRemoteRawAudioCallback(
            [](uint32_t, const int16_t* s, uint32_t n) { Touch(s, n * sizeof(int16_t)); });
        c->SetRemoteChannelIqCallback(
            [](uint32_t, const complex_t* s, uint32_t n) { Touch(s, n * sizeof(complex_t)); });
        c->SetRemoteCompressedChannelIqCallback([](uint32_t, const uint8_t* d, uint32_t n) { Touch(d, n); });
        c->SetRemoteMainDisplayCallback([](uint32_t, const uint8_t* d, uint32_t n) { Touch(d, n); });
        c->SetRemotePowerMeasurementCallback([](uint32_t id, float, float, float) { gSink = gSink + id; });
        c->SetRemoteNoiseFloorUpdateCallback([](uint32_t id, float, uint32_t v) { gSink = gSink + id + v; });
        c->SetRemoteWfmStereoUpdateCallback([](uint32_t id, bool s) { gSink = gSink + id + s; });
        c->SetRemoteRdsUpdateCallback([](uint32_t, const NetworkServerRdsUpdate_t& r) {
            Touch(r.programService.data(), r.programService.size());
            Touch(r.radioText.data(), r.radioText.size());
            Touch(r.programType.data(), r.programType.size());
        });
        c->SetRemoteInformationUpdateCallback(
            [](const NetworkServerInformationUpdate_t& i) { gSink = gSink + i.connectedClients; });
        return c;
    }();
    return *client;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NetworkServerClient& client = Client();
    std::vector<uint8_t> payload;
    // Each round uses up at least the three header bytes, so the loop ends even when all lengths
    // are zero. One or two bytes left over are ignored.
    while (size >= 3) {
        const unsigned type = data[0];
        // Bytes 0x34 0x12 make 0x1234, or 4660.
        size_t length = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
        data += 3;
        size -= 3;
        if (length > size) {
            // A length beyond the input is cut instead of rejected, so the last frame still
            // reaches the dispatch: in a 10-byte input claiming 500, the payload becomes the 7
            // bytes left.
            length = size;
        }
        // A copy of exactly the payload's size, so that any read past it is caught.
        payload.assign(data, data + length);
        client.DeframerCallback(type, static_cast<unsigned>(length), payload.data());
        data += length;
        size -= length;
    }
    return 0;
}
