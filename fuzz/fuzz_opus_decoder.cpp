// Opus packets as they arrive from a server: the first byte picks the output rate, then each
// packet is a 16-bit little-endian length, a byte giving the room offered for output, and its
// body. The output buffer is exactly the room offered, so writing past it is caught.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec/CoreRadioAudioOpusDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static constexpr double kRates[] = {8000.0, 12000.0, 16000.0, 24000.0, 48000.0};
    CoreRadioAudioOpusDecoder decoder;
    if (!decoder.Configure(kRates[data[0] % 5], 2)) {
        return 0;
    }
    size_t at = 1;
    while (at + 3 <= size) {
        const uint32_t length = static_cast<uint32_t>(data[at] | (data[at + 1] << 8));
        // 0: room for the longest packet; otherwise a fraction of it, down to a single frame.
        const uint32_t room = data[at + 2] == 0
                                  ? CoreRadioAudioOpusDecoder::kMaxFrames
                                  : 1 + (CoreRadioAudioOpusDecoder::kMaxFrames * data[at + 2]) / 256;
        at += 3;
        const uint32_t available = static_cast<uint32_t>(size - at);
        const uint32_t body = length < available ? length : available;
        std::vector<float> output(static_cast<size_t>(room) * 2);
        const uint32_t frames = decoder.Decode(data + at, body, output.data(), room);
        if (frames > room) {
            std::fprintf(stderr, "Opus decoder wrote %u frames into room for %u\n", frames, room);
            std::abort();
        }
        at += body;
    }
    return 0;
}
