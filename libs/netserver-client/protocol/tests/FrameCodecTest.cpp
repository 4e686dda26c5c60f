/*
 * Checks the frame writer, the deframer and the XTEA cipher below them, first against fixed values
 * and then against a Python script that reads and writes the same format. WriteOne builds single
 * frames, and Collector feeds a stream to a deframer and keeps what comes out. Key and mask are
 * state that both ends share: a Hello frame, type 201, is still written with the old pair, and the
 * frame after it needs the new pair. The cross-checks exchange binary streams through a temporary
 * file and frame lists as lines of text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "netserver-client/protocol/CoreRadioCryptoXTea.h"
#include "netserver-client/protocol/NetworkServerDeframer.h"
#include "netserver-client/protocol/NetworkServerHelloKeys.h"
#include "netserver-client/protocol/NetworkServerHelloMessage.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "testing/TempHome.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The writer and the deframer take the key as a vector, in which an empty one stands for no key.
const std::vector<uint32_t> kHelloKey(kNetworkServerHelloKey.begin(), kNetworkServerHelloKey.end());

struct Frame {
    unsigned type;
    Bytes payload;
    // Lets whole lists of frames be compared with one EXPECT_EQ, which also covers their number
    // and order.
    bool operator==(const Frame&) const = default;
};

// The 64 spare bytes cover the 4-byte header and at most 15 bytes of padding. WriteFrame returns 0
// when it refuses a frame, and the result is then empty.
Bytes WriteOne(uint8_t type, const Bytes& payload, const std::vector<uint32_t>& key, uint32_t mask) {
    Bytes frame(payload.size() + 64);
    const size_t size = NetworkServerMessage::WriteFrame(type, payload.data(), payload.size(), frame.data(),
                                                         frame.size(), key, mask);
    frame.resize(size);
    return frame;
}

// A deframer that keeps every frame and, like both ends of a session, switches to the key and mask
// a Hello announces.
struct Collector {
    NetworkServerDeframer deframer;
    std::vector<Frame> frames;

    Collector(const std::vector<uint32_t>& key, uint32_t mask) {
        deframer.setCipherKey(key);
        deframer.setHeaderMask(mask);
        // The callback holds a pointer to this Collector, so the object must stay where it was
        // built: in a copy, the callback would still fill the first object's list.
        deframer.setFrameCallback([this](unsigned type, unsigned length, unsigned char* data) {
            frames.push_back({type, Bytes(data, data + length)});
            if (type == 201) {
                NetworkServerHelloMessage hello(data, length);
                if (hello.parse()) {
                    // This runs while processBuffer is still working through its input, so the new
                    // pair already applies to a frame that follows the Hello in the same buffer. A
                    // Hello that does not parse leaves the old pair in place.
                    deframer.setCipherKey(hello.sessionKey);
                    deframer.setHeaderMask(hello.sessionMask);
                }
            }
        });
    }
};

// Builds a Hello with the fields the tests need; the others keep their defaults. make() has to
// come before get(), since it produces the encoded payload.
Bytes HelloPayload(const std::vector<uint32_t>& key, uint32_t mask) {
    NetworkServerHelloMessage hello;
    hello.sessionKey = key;
    hello.sessionMask = mask;
    hello.sampleRate = 2e6;
    hello.nonce = std::string(64, 'a');
    hello.make();
    return hello.get();
}

// The * takes the width from digits and the 0 fills with zeros, so Hex(0x1F, 8) gives "0000001f".
std::string Hex(uint32_t word, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, word);
    return text;
}

// Each word takes exactly eight digits, so the key {1, 2, 3, 4} becomes
// 00000001000000020000000300000004 and can be split again without separators.
std::string KeyHex(const std::vector<uint32_t>& key) {
    std::string text;
    for (uint32_t word : key) {
        text += Hex(word, 8);
    }
    return text;
}

std::string Script() {
    return std::string(VELTRIX_SOURCE_DIR) + "/libs/netserver-client/protocol/tests/frame_codec.py";
}

// Reads one frame per line, a decimal type followed by the payload in hexadecimal: "17 0a0b"
// becomes type 17 with the bytes 10 and 11. A line with a type alone leaves hex empty and gives an
// empty payload.
std::vector<Frame> ParseLines(const std::string& text) {
    std::vector<Frame> frames;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Frame frame{};
        std::string hex;
        fields >> frame.type >> hex;
        // Adding 1 to i, rather than subtracting 1 from size(), keeps the unsigned comparison
        // right for an empty string.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            frame.payload.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

TEST(XTeaTest, AgreesWithPublishedVectors) {
    struct Vector {
        uint32_t key[4];
        uint32_t plain[2];
        uint32_t cipher[2];
    };
    const Vector vectors[] = {
        {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F},
         {0x41424344, 0x45464748},
         {0x497DF3D0, 0x72612CB5}},
        {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F},
         {0x41414141, 0x41414141},
         {0xE78F2D13, 0x744341D8}},
        {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F},
         {0x5A5B6E27, 0x8948D77F},
         {0x41414141, 0x41414141}},
        {{0, 0, 0, 0}, {0x41424344, 0x45464748}, {0xA0390589, 0xF8B8EFA5}},
        {{0, 0, 0, 0}, {0x41414141, 0x41414141}, {0xED23375A, 0x821A8C2D}},
        {{0, 0, 0, 0}, {0x70E1225D, 0x6E4E7655}, {0x41414141, 0x41414141}},
    };
    for (const Vector& v : vectors) {
        // The block is changed in place, so deciphering the result must bring back the plain
        // words.
        uint32_t block[2] = {v.plain[0], v.plain[1]};
        CoreRadioCryptoXTea::EncipherBlock(block, v.key);
        EXPECT_EQ(block[0], v.cipher[0]);
        EXPECT_EQ(block[1], v.cipher[1]);
        CoreRadioCryptoXTea::DecipherBlock(block, v.key);
        EXPECT_EQ(block[0], v.plain[0]);
        EXPECT_EQ(block[1], v.plain[1]);
    }
    // On bytes, each word of a block is read little-endian.
    uint8_t bytes[8] = {0x44, 0x43, 0x42, 0x41, 0x48, 0x47, 0x46, 0x45};
    CoreRadioCryptoXTea::Encipher(bytes, 1, vectors[0].key);
    const uint8_t expected[8] = {0xD0, 0xF3, 0x7D, 0x49, 0xB5, 0x2C, 0x61, 0x72};
    EXPECT_EQ(Bytes(bytes, bytes + 8), Bytes(expected, expected + 8));
}

TEST(FrameWriterTest, PadsMasksAndEnciphersOnlyTheFirstHalf) {
    const std::vector<uint32_t> key = {1, 2, 3, 4};
    const uint32_t mask = 0xA5A5A5A5;
    struct Case {
        size_t length;
        uint8_t type;
        size_t frameSize;
        uint32_t pad;
        size_t cipheredBytes;
    };
    // Payloads are padded to a multiple of 16 and get a 4-byte header. 17 bytes grow to 32, so the
    // pad is 15, the frame 36 bytes and the enciphered half 16. An empty payload is a bare header.
    // Types 203 and 204 are padded too but not enciphered.
    const Case cases[] = {
        {0, 17, 4, 0, 0},    {4, 17, 20, 12, 8},     {16, 17, 20, 0, 8},     {172, 201, 180, 4, 88},
        {17, 2, 36, 15, 16}, {100, 203, 116, 12, 0}, {100, 204, 116, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes payload(c.length);
        for (size_t i = 0; i < payload.size(); ++i) {
            payload[i] = static_cast<uint8_t>(i + 1);
        }
        // The sender's buffer holds old bytes: none of them may leak into the padding.
        Bytes frame(c.frameSize + 32, 0xEE);
        ASSERT_EQ(NetworkServerMessage::WriteFrame(c.type, payload.data(), payload.size(), frame.data(),
                                                   frame.size(), key, mask),
                  c.frameSize);
        // The header is a big-endian word: type in the top 8 bits, padded length in the next 20,
        // pad count in the lowest 4. Type 17 with 4 payload bytes gives 0x1100010C before masking,
        // that is length 16 and pad 12.
        const uint32_t header = (uint32_t{frame[0]} << 24 | uint32_t{frame[1]} << 16 |
                                 uint32_t{frame[2]} << 8 | uint32_t{frame[3]}) ^
                                mask;
        EXPECT_EQ(header >> 24, c.type);
        EXPECT_EQ((header >> 4) & 0xFFFFF, c.frameSize - 4);
        EXPECT_EQ(header & 0xF, c.pad);
        Bytes padded = payload;
        padded.resize(c.frameSize - 4, 0);
        // The second half travels in the clear.
        EXPECT_TRUE(
            std::equal(padded.begin() + c.cipheredBytes, padded.end(), frame.begin() + 4 + c.cipheredBytes));
        // The count is in 8-byte blocks; half of a multiple of 16 always divides evenly. Had the
        // writer left the first half in the clear, deciphering would garble it and the next check
        // would fail.
        CoreRadioCryptoXTea::Decipher(frame.data() + 4, c.cipheredBytes / 8, key.data());
        EXPECT_TRUE(std::equal(padded.begin(), padded.end(), frame.begin() + 4));
    }
}

TEST(FrameWriterTest, RefusesFramesTheHeaderOrTheBufferCannotHold) {
    const std::vector<uint32_t> key = {1, 2, 3, 4};
    // The payload is one byte longer than the limit. The limit itself needs no padding, as the
    // expected size of limit plus 4 shows, so one more byte pads to a length beyond it.
    Bytes payload(NetworkServerMessage::kMaxPaddedLength + 1);
    Bytes frame(payload.size() + 64);
    EXPECT_EQ(NetworkServerMessage::WriteFrame(5, payload.data(), NetworkServerMessage::kMaxPaddedLength,
                                               frame.data(), frame.size(), key, 0),
              NetworkServerMessage::kMaxPaddedLength + 4);
    EXPECT_EQ(NetworkServerMessage::WriteFrame(5, payload.data(), payload.size(), frame.data(), frame.size(),
                                               key, 0),
              0u);
    // 1008 bytes fit a 1012-byte buffer, 1009 bytes do not.
    EXPECT_EQ(NetworkServerMessage::WriteFrame(5, payload.data(), 1008, frame.data(), 1012, key, 0), 1012u);
    // The size that counts is the padded one: 1008 is 63 times 16 and needs 1012 bytes with its
    // header, while 1009 grows to 1024 and would need 1028.
    EXPECT_EQ(NetworkServerMessage::WriteFrame(5, payload.data(), 1009, frame.data(), 1012, key, 0), 0u);
}

TEST(DeframerTest, BadHeadersLatchUntilReset) {
    const uint32_t mask = 0x12345678;
    const std::vector<uint32_t> key = {9, 8, 7, 6};
    struct Case {
        const char* name;
        uint32_t header;  // before masking
        bool installKey;
    };
    // The first two headers break the length rules whatever the key. The third is well formed,
    // with length 16 and pad 12, and fails because its type is enciphered and no key is set.
    const Case cases[] = {
        {"padded length not a multiple of 16", 17u << 24 | 8u << 4, true},
        {"padded length 0 with padding", 17u << 24 | 5u, true},
        {"enciphered frame without a key", 17u << 24 | 16u << 4 | 12u, false},
    };
    const Bytes good = WriteOne(30, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, key, mask);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collector collector(key, mask);
        if (!c.installKey) {
            collector.deframer.setCipherKey({});
        }
        const uint32_t word = c.header ^ mask;
        Bytes bad = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                     static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
        // Sixteen body bytes follow the header, so the third case has a complete frame and can't
        // pass as one that is waiting for more input.
        bad.resize(bad.size() + 16);
        EXPECT_FALSE(collector.deframer.processBuffer(bad.data(), bad.size()));
        // Once a header is bad, the start of the next frame is unknown, so even a correct frame
        // must be refused until the reset.
        EXPECT_FALSE(collector.deframer.processBuffer(good.data(), good.size()));
        EXPECT_TRUE(collector.frames.empty());

        collector.deframer.resetState();
        // Key and mask are set again after the reset, so the test does not depend on whether
        // resetState keeps them.
        collector.deframer.setCipherKey(key);
        collector.deframer.setHeaderMask(mask);
        EXPECT_TRUE(collector.deframer.processBuffer(good.data(), good.size()));
        ASSERT_EQ(collector.frames.size(), 1u);
        // The outer parentheses keep the macro from treating the commas between the braces as
        // argument separators.
        EXPECT_EQ(collector.frames[0], (Frame{30, Bytes{1, 2, 3, 4, 5, 6, 7, 8}}));
    }
}

TEST(DeframerTest, RawIqFramesPassUntouchedWhateverTheKey) {
    const std::vector<uint32_t> key = {9, 8, 7, 6};
    Bytes samples(64);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint8_t>(3 * i);
    }
    for (uint8_t type : {203, 204}) {
        const Bytes frame = WriteOne(type, samples, key, 0);
        // The 64 samples need no padding and stand unchanged right behind the 4-byte header,
        // although a key was passed in.
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), frame.begin() + 4));
        Collector collector(key, 0);
        ASSERT_TRUE(collector.deframer.processBuffer(frame.data(), frame.size()));
        ASSERT_EQ(collector.frames.size(), 1u);
        EXPECT_EQ(collector.frames[0].payload, samples);
    }
}

// The C++ writer and an independent Python reader, and the other way round, agree on every frame,
// whatever the split of the stream into reads.
class FrameCrossCheckTest : public ::testing::Test {
protected:
    veltrix::testing::TempDir dir_;
};

TEST_F(FrameCrossCheckTest, PythonReadsAStreamTheWriterWrote) {
    // The fixed seed gives the same stream in each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::vector<uint32_t> key = kHelloKey;
    uint32_t mask = kNetworkServerHelloMask;
    std::vector<Frame> written;
    Bytes stream;
    // 201 is missing here because it makes the reader change its key; it is sent below with a
    // proper Hello payload instead.
    const uint8_t types[] = {2, 17, 40, 52, 202, 203, 204, 205, 213, 216, 219, 255, 0};
    for (int i = 0; i < 1000; ++i) {
        Frame frame{};
        std::vector<uint32_t> nextKey;
        uint32_t nextMask = 0;
        // True for i = 3, 104, 205 and so on up to 912, so the key and mask change ten times
        // within the stream.
        if (i % 101 == 3) {
            nextKey = {static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()),
                       static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())};
            nextMask = static_cast<uint32_t>(rng());
            frame = {201, HelloPayload(nextKey, nextMask)};
        } else {
            frame.type = types[rng() % std::size(types)];
            // About a third of the payloads are shorter than 40 bytes, possibly empty, so that
            // padding and bare headers occur often; the others reach up to 1499 bytes.
            frame.payload.resize(rng() % 3 == 0 ? rng() % 40 : rng() % 1500);
            for (uint8_t& b : frame.payload) {
                b = static_cast<uint8_t>(rng());
            }
        }
        const Bytes bytes = WriteOne(static_cast<uint8_t>(frame.type), frame.payload, key, mask);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        written.push_back(frame);
        // The switch comes after the Hello has been written, because the reader needs the old pair
        // to read the new one.
        if (frame.type == 201) {
            key = nextKey;
            mask = nextMask;
        }
    }
    const auto path = dir_.File("stream.bin");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    const CommandResult result = RunCommand("python3 '" + Script() + "' decode '" + path.string() + "' " +
                                            KeyHex(kHelloKey) + " " + Hex(kNetworkServerHelloMask, 8));
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(ParseLines(result.output), written);
}

TEST_F(FrameCrossCheckTest, DeframerReadsAPythonStreamInAnySplit) {
    const auto path = dir_.File("stream.bin");
    const CommandResult result =
        RunCommand("python3 '" + Script() + "' encode '" + path.string() + "' " + KeyHex(kHelloKey) + " " +
                   Hex(kNetworkServerHelloMask, 8) + " 77 600");
    ASSERT_EQ(result.status, 0);
    const std::vector<Frame> expected = ParseLines(result.output);
    ASSERT_EQ(expected.size(), 600u);
    std::ifstream in(path, std::ios::binary);
    // Without the extra parentheses around the first iterator, this line would declare a function.
    const Bytes stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // Each split yields the sizes of successive reads.
    std::mt19937 rng(99);
    struct Split {
        const char* name;
        std::function<size_t(size_t index)> next;
    };
    // Frames are 4 + 16n bytes long, so each starts at a multiple of four, and the 1 + 3 pattern
    // cuts each header after its first byte. Random reads of 1 to 3000 bytes can end inside a body
    // or span several frames.
    const Split splits[] = {
        {"one call", [&](size_t) { return stream.size(); }},
        {"1-byte chunks", [](size_t) { return size_t{1}; }},
        {"1 + 3 bytes", [](size_t index) { return index % 2 == 0 ? size_t{1} : size_t{3}; }},
        {"random chunks", [&](size_t) { return size_t{1} + rng() % 3000; }},
    };
    for (const Split& split : splits) {
        SCOPED_TRACE(split.name);
        // Each split needs a new Collector, since the stream's Hello frames leave the deframer
        // with a later key and mask than the stream begins with.
        Collector collector(kHelloKey, kNetworkServerHelloMask);
        size_t offset = 0;
        for (size_t index = 0; offset < stream.size(); ++index) {
            // The last read is cut to what is left of the stream.
            const size_t size = std::min(split.next(index), stream.size() - offset);
            ASSERT_TRUE(collector.deframer.processBuffer(stream.data() + offset, size));
            offset += size;
        }
        EXPECT_EQ(collector.frames, expected);
    }
}

TEST(DeframerTest, HelloAndTheNextFrameInOneCallSwitchKeyInBetween) {
    const std::vector<uint32_t> sessionKey = {0xDEADBEEF, 1, 2, 3};
    const uint32_t sessionMask = 0x0BADF00D;
    Bytes stream = WriteOne(201, HelloPayload(sessionKey, sessionMask), kHelloKey, kNetworkServerHelloMask);
    const Bytes next = WriteOne(221, Bytes{0, 0, 0, 1}, sessionKey, sessionMask);
    stream.insert(stream.end(), next.begin(), next.end());
    Collector collector(kHelloKey, kNetworkServerHelloMask);
    ASSERT_TRUE(collector.deframer.processBuffer(stream.data(), stream.size()));
    ASSERT_EQ(collector.frames.size(), 2u);
    // Read with the old mask, the second header would give another type and length, so this frame
    // comes out right only if the switch took effect between the two.
    EXPECT_EQ(collector.frames[1], (Frame{221, Bytes{0, 0, 0, 1}}));
}

}  // namespace
