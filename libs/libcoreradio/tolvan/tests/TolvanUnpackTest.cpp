// The five packet formats: a packer written here from the packet tables makes packets, and the
// unpackers must give back what was packed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "tolvan/src/quensa_apiService_tolvan_utilities.h"

namespace {

using Packet = std::array<uint8_t, 1024>;

// Header values one test packet carries, in the order the rows of the round-trip test list them.
// The gain has ten bits in the packet, so a row with a gain above 1023 would be cut by Begin and
// then fail in ExpectHeader.
struct Header {
    uint32_t sampNum = 0;
    uint32_t gain = 0;
    bool gr = false, rf = false, fs = false;
    bool flag11 = false, flag12 = false, flag24 = false;
    uint8_t byte6 = 0;
};

// Stores the lowest byte first by shifting, so the packets come out the same whatever the byte
// order of the host.
void Put32(uint8_t* p, uint32_t v) {
    for (int b = 0; b < 4; ++b) {
        p[b] = static_cast<uint8_t>(v >> (8 * b));
    }
}

// The packet starts as all zeros, which PutBits relies on. The header words go to bytes 0 and 4;
// bytes 8 to 15 stay zero and the samples start at byte 16.
Packet Begin(const Header& h) {
    Packet packet{};
    Put32(packet.data(), h.sampNum);
    // The gain takes bits 0 to 9, bit 10 stays clear, byte6 takes bits 16 to 23 and the flags the
    // single bits around it. Gain 517 with all flags set and byte6 0xFF gives 0x01FFFA05.
    const uint32_t control = (h.gain & 0x3FF) | uint32_t(h.flag11) << 11 | uint32_t(h.flag12) << 12 |
                             uint32_t(h.gr) << 13 | uint32_t(h.rf) << 14 | uint32_t(h.fs) << 15 |
                             uint32_t(h.byte6) << 16 | uint32_t(h.flag24) << 24;
    Put32(packet.data() + 4, control);
    return packet;
}

// Writes value (bits wide) at a bit offset of a little-endian bit stream.
void PutBits(uint8_t* stream, int bitOffset, uint32_t value, int bits) {
    // Bits are only ORed in, so the target range must still be zero. A 12-bit value at offset 12
    // puts its low four bits in the upper half of byte 1 and the other eight in byte 2.
    for (int b = 0; b < bits; ++b) {
        const int at = bitOffset + b;
        if ((value >> b) & 1) {
            stream[at / 8] |= static_cast<uint8_t>(1 << (at % 8));
        }
    }
}

// Raw samples (two's complement in their own width) and what the unpacker must give for them.
struct Packed {
    Packet packet;
    std::vector<int16_t> i, q;
};

// Flipping the sign bit and then subtracting its weight maps the upper half of the range to
// negatives. With 12 bits, 0x800 becomes 0 - 2048 = -2048 and 0xFFF becomes 2047 - 2048 = -1.
int32_t SignExtend(uint32_t raw, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>((raw ^ sign)) - static_cast<int32_t>(sign);
}

// 504 pairs of two bytes fill the 1008 bytes behind the header exactly. The factor 256 moves the
// eight bits to the top of the 16-bit result.
Packed Pack08(const Header& h, std::mt19937& rng) {
    Packed out{Begin(h), {}, {}};
    for (int k = 0; k < 504; ++k) {
        const uint32_t ri = rng() & 0xFF, rq = rng() & 0xFF;
        out.packet[16 + 2 * k] = static_cast<uint8_t>(ri);
        out.packet[16 + 2 * k + 1] = static_cast<uint8_t>(rq);
        out.i.push_back(static_cast<int16_t>(SignExtend(ri, 8) * 256));
        out.q.push_back(static_cast<int16_t>(SignExtend(rq, 8) * 256));
    }
    return out;
}

Packed Pack12(const Header& h, std::mt19937& rng) {
    Packed out{Begin(h), {}, {}};
    for (int k = 0; k < 336; ++k) {
        const uint32_t ri = rng() & 0xFFF, rq = rng() & 0xFFF;
        PutBits(out.packet.data() + 16, 24 * k, ri, 12);
        PutBits(out.packet.data() + 16, 24 * k + 12, rq, 12);
        out.i.push_back(static_cast<int16_t>(SignExtend(ri, 12) * 16));
        out.q.push_back(static_cast<int16_t>(SignExtend(rq, 12) * 16));
    }
    return out;
}

// The cut to 16 bits drops the two top bits of the word, so only its low fourteen count: 0xFFFF
// gives 0xFFFC, which is -4.
int16_t Times4(uint32_t word) {
    return static_cast<int16_t>(static_cast<uint16_t>(word * 4));
}

// The random words use all sixteen bits, so the unpacker must also ignore whatever stands in the
// two bits above the sample.
Packed Pack14(const Header& h, std::mt19937& rng) {
    Packed out{Begin(h), {}, {}};
    for (int k = 0; k < 252; ++k) {
        const uint32_t wi = rng() & 0xFFFF, wq = rng() & 0xFFFF;
        PutBits(out.packet.data() + 16, 32 * k, wi, 16);
        PutBits(out.packet.data() + 16, 32 * k + 16, wq, 16);
        out.i.push_back(Times4(wi));
        out.q.push_back(Times4(wq));
    }
    return out;
}

// There is a single stream of 504 words here, so q stays empty and the test must not compare it
// with anything.
Packed Pack14i(const Header& h, std::mt19937& rng) {
    Packed out{Begin(h), {}, {}};
    for (int k = 0; k < 504; ++k) {
        const uint32_t w = rng() & 0xFFFF;
        PutBits(out.packet.data() + 16, 16 * k, w, 16);
        out.i.push_back(Times4(w));
    }
    return out;
}

// Every group of four pairs carries its own code; the codes cycle through all four values.
Packed Pack10(const Header& h, std::mt19937& rng) {
    // Six blocks of 164 bytes each hold 64 pairs in 160 bytes (64 * 20 bits) and then a 32-bit
    // code word. That is 984 bytes, so the last 24 bytes of the packet stay zero.
    Packed out{Begin(h), {}, {}};
    for (int b = 0; b < 6; ++b) {
        uint8_t* block = out.packet.data() + 16 + 164 * b;
        uint32_t codes = 0;
        for (int g = 0; g < 16; ++g) {
            // Group g has its code in bits 2g and 2g + 1. Adding b shifts the cycle from block to
            // block: block 0 starts 0, 1, 2, 3 and block 1 starts 1, 2, 3, 0.
            codes |= static_cast<uint32_t>((g + b) % 4) << (2 * g);
        }
        Put32(block + 160, codes);
        for (int k = 0; k < 64; ++k) {
            const uint32_t ri = rng() & 0x3FF, rq = rng() & 0x3FF;
            PutBits(block, 20 * k, ri, 10);
            PutBits(block, 20 * k + 10, rq, 10);
            const int code = (codes >> (2 * (k / 4))) & 3;
            const int divisor = code == 0 ? 4 : code == 1 ? 2 : 1;
            // Arithmetic shift: rounds towards minus infinity.
            const auto expand = [&](uint32_t raw) {
                // Left-aligned values are multiples of 64, so dividing by 4 or 2 leaves no
                // remainder. Raw 0x3FF is -64, and with code 0 it gives -((64 + 3) / 4) = -16.
                const int32_t v = SignExtend(raw, 10) * 64;
                return static_cast<int16_t>(v >= 0 ? v / divisor : -((-v + divisor - 1) / divisor));
            };
            out.i.push_back(expand(ri));
            out.q.push_back(expand(rq));
        }
    }
    return out;
}

void ExpectHeader(const Header& h, uint32_t sampNum, uint32_t gain, const UsbPktInfoT& info) {
    EXPECT_EQ(sampNum, h.sampNum);
    EXPECT_EQ(gain, h.gain);
    EXPECT_EQ(info.grToggle, uint32_t(h.gr));
    EXPECT_EQ(info.rfToggle, uint32_t(h.rf));
    EXPECT_EQ(info.fsToggle, uint32_t(h.fs));
    EXPECT_EQ(info.hdrFlag11, uint32_t(h.flag11));
    EXPECT_EQ(info.hdrFlag12, uint32_t(h.flag12));
    EXPECT_EQ(info.hdrFlag24, uint32_t(h.flag24));
    EXPECT_EQ(info.hdrByte6, h.byte6);
}

using IqUnpacker = void (*)(const uint8_t*, int16_t*, int16_t*, uint32_t*, uint32_t*, UsbPktInfoT*);
using Packer = Packed (*)(const Header&, std::mt19937&);

TEST(TolvanUnpack, EveryFormatGivesBackWhatWasPacked) {
    struct Format {
        const char* name;
        Packer pack;
        IqUnpacker unpack;  // null: the real-only format
        int pairs;
    };
    const Format formats[] = {
        {"8-bit", Pack08, unpack08, 504},       {"10-bit", Pack10, unpack10, 384},
        {"12-bit", Pack12, unpack12, 336},      {"14-bit", Pack14, unpack14, 252},
        {"14-bit real", Pack14i, nullptr, 504},
    };
    // The first two rows have opposite flags, so a flag read from a neighbouring bit shows up. The
    // second sample number is 504 below the 32-bit wrap.
    const Header headers[] = {
        {0x12345678, 0x3FF, true, false, true, false, true, false, 0xA5},
        {0xFFFFFE08, 0, false, true, false, true, false, true, 0x00},
        {504, 517, true, true, true, true, true, true, 0xFF},
    };
    // The fixed seed makes each run pack the same samples, so a failure can be repeated.
    std::mt19937 rng(31);
    for (const auto& format : formats) {
        for (const auto& header : headers) {
            SCOPED_TRACE(testing::Message() << format.name << " sampNum " << header.sampNum);
            const Packed packed = format.pack(header, rng);
            // The filler shows which elements an unpacker wrote: what it leaves alone still reads
            // 0x5555.
            std::vector<int16_t> i(504, 0x5555), q(504, 0x5555);
            uint32_t sampNum = 0, gain = 0;
            UsbPktInfoT info{};
            if (format.unpack != nullptr) {
                format.unpack(packed.packet.data(), i.data(), q.data(), &sampNum, &gain, &info);
                EXPECT_EQ(std::vector<int16_t>(q.begin(), q.begin() + format.pairs), packed.q);
                // For the shorter formats the element just past the last pair must keep the
                // filler. With 504 pairs no such element exists, so the last sample is compared
                // instead.
                EXPECT_EQ(q[format.pairs == 504 ? 503 : format.pairs],
                          format.pairs == 504 ? packed.q[503] : 0x5555);
            } else {
                unpack14i(packed.packet.data(), i.data(), &sampNum, &gain, &info);
                EXPECT_EQ(q, std::vector<int16_t>(504, 0x5555));  // the Q array is not touched
            }
            EXPECT_EQ(std::vector<int16_t>(i.begin(), i.begin() + format.pairs), packed.i);
            ExpectHeader(header, sampNum, gain, info);
        }
    }
}

TEST(TolvanUnpack, BoundaryValues) {
    struct Row {
        const char* name;
        Packed packed;
        int16_t expected;
    };
    // Makes a packet with a zero header and lets the row write its few sample bits; everything
    // else stays zero, including the 10-bit codes.
    const auto one = [](auto put) {
        Packed p{Begin({}), {}, {}};
        put(p.packet.data() + 16);
        return p;
    };
    std::vector<Row> rows = {
        {"8-bit 0x80", one([](uint8_t* d) { d[0] = 0x80; }), -32768},
        {"8-bit 0x7F", one([](uint8_t* d) { d[0] = 0x7F; }), 32512},
        {"12-bit 0x800", one([](uint8_t* d) { PutBits(d, 0, 0x800, 12); }), -32768},
        {"14-bit 0x2000", one([](uint8_t* d) { PutBits(d, 0, 0x2000, 16); }), -32768},
        {"14-bit 0x1FFF", one([](uint8_t* d) { PutBits(d, 0, 0x1FFF, 16); }), 32764},
        // Raw -1 is -64 left-aligned; code 0 divides by four with the sign kept.
        {"10-bit code 0 on -64", one([](uint8_t* d) { PutBits(d, 0, 0x3FF, 10); }), -16},
        {"10-bit code 2 on -64", one([](uint8_t* d) {
             PutBits(d, 0, 0x3FF, 10);
             Put32(d + 160, 2);
         }),
         -64},
        {"10-bit code 3 is left like code 2", one([](uint8_t* d) {
             PutBits(d, 0, 0x200, 10);
             Put32(d + 160, 3);
         }),
         -32768},
        {"10-bit code 1 halves", one([](uint8_t* d) {
             PutBits(d, 0, 0x1FF, 10);
             Put32(d + 160, 1);
         }),
         16352},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<int16_t> i(504), q(504);
        uint32_t sampNum = 0, gain = 0;
        UsbPktInfoT info{};
        const std::string name = row.name;
        // The start of the row's name picks the unpacker, so a new row must begin with its format;
        // any other prefix goes to unpack14.
        if (name.rfind("8-bit", 0) == 0) {
            unpack08(row.packed.packet.data(), i.data(), q.data(), &sampNum, &gain, &info);
        } else if (name.rfind("10-bit", 0) == 0) {
            unpack10(row.packed.packet.data(), i.data(), q.data(), &sampNum, &gain, &info);
        } else if (name.rfind("12-bit", 0) == 0) {
            unpack12(row.packed.packet.data(), i.data(), q.data(), &sampNum, &gain, &info);
        } else {
            unpack14(row.packed.packet.data(), i.data(), q.data(), &sampNum, &gain, &info);
        }
        EXPECT_EQ(i[0], row.expected);
    }
}

// The fourfold values are cut to 16 bits without saturation: 0x2000 * 4 is 0x8000, read as -32768.
// The sevens show that counts of 0 and -3 write nothing.
TEST(TolvanUnpack, ShiftLeft2TruncatesAndIgnoresNonPositiveCounts) {
    const int16_t src[] = {1, -1, 0x2000, 0x1FFF, -0x2000};
    int16_t dst[5] = {7, 7, 7, 7, 7};
    ShiftLeft2(src, dst, 0);
    ShiftLeft2(src, dst, -3);
    EXPECT_EQ(dst[0], 7);
    ShiftLeft2(src, dst, 5);
    EXPECT_EQ(dst[0], 4);
    EXPECT_EQ(dst[1], -4);
    EXPECT_EQ(dst[2], -32768);
    EXPECT_EQ(dst[3], 32764);
    EXPECT_EQ(dst[4], -32768);
}

}  // namespace
