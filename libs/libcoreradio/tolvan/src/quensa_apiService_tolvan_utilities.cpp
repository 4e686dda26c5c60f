/*
 * Splits sample packets into header fields and signed 16-bit sample arrays. Each unpacker first
 * calls unpackHeader and then widens its own payload layout; unpack10 also passes every block
 * through Decompress, and unpack14i uses ShiftLeft2. No state is kept between calls. The caller
 * supplies a whole packet and arrays with room for the format's full sample count.
 */
#include "tolvan/src/quensa_apiService_tolvan_utilities.h"

#include <bit>
#include <cstring>

// Packets are little-endian and are read with plain loads.
static_assert(std::endian::native == std::endian::little);

namespace {

uint32_t ReadLe32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

uint16_t ReadLe16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The low 'bits' bits of v as a signed value, left-aligned into 16 bits.
template <int Bits>
int16_t LeftAligned(uint32_t v) {
    // The shift puts the sample's sign bit into bit 15: for 12 bits 0xFFF becomes 0xFFF0, which is
    // -16.
    return static_cast<int16_t>(static_cast<uint16_t>(v << (16 - Bits)));
}

constexpr int kBlocks10 = 6;
constexpr int kPairsPerBlock10 = 64;
// 64 pairs of two 10-bit values take 1280 bits, or 160 bytes, and a 4-byte code word follows. Six
// such blocks use 984 of the 1008 payload bytes.
constexpr int kBlockBytes10 = 164;
constexpr int kBitBytes10 = 160;

}  // namespace

void unpackHeader(const uint8_t* packet, uint32_t* sampNum, uint32_t* gainSetting, UsbPktInfoT* info) {
    // Bit 10, bits 25 to 31 and the header bytes from 8 on are not decoded. A control word of
    // 0x0000A064 gives gain 100 with grToggle and fsToggle 1 and rfToggle 0.
    const uint32_t control = ReadLe32(packet + 4);
    *sampNum = ReadLe32(packet);
    *gainSetting = control & 0x3FF;
    info->hdrFlag11 = (control >> 11) & 1;
    info->hdrFlag12 = (control >> 12) & 1;
    info->grToggle = (control >> 13) & 1;
    info->rfToggle = (control >> 14) & 1;
    info->fsToggle = (control >> 15) & 1;
    info->hdrByte6 = (control >> 16) & 0xFF;
    info->hdrFlag24 = (control >> 24) & 1;
}

void unpack08(const uint8_t* packet, int16_t* i, int16_t* q, uint32_t* sampNum, uint32_t* gainSetting,
              UsbPktInfoT* info) {
    unpackHeader(packet, sampNum, gainSetting, info);
    const uint8_t* p = packet + tolvan_PacketHeaderBytes;
    for (int k = 0; k < tolvan_PairsPerPacket08; ++k) {
        // The byte becomes the upper half of the sample, so 0x80 gives -32768.
        i[k] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * k] << 8));
        q[k] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * k + 1] << 8));
    }
}

void unpack10(const uint8_t* packet, int16_t* i, int16_t* q, uint32_t* sampNum, uint32_t* gainSetting,
              UsbPktInfoT* info) {
    unpackHeader(packet, sampNum, gainSetting, info);
    for (int b = 0; b < kBlocks10; ++b) {
        const uint8_t* block = packet + tolvan_PacketHeaderBytes + b * kBlockBytes10;
        int16_t* bi = i + b * kPairsPerBlock10;
        int16_t* bq = q + b * kPairsPerBlock10;
        // Two pairs (four 10-bit values) fill exactly five bytes.
        for (int k = 0; k < kPairsPerBlock10; k += 2) {
            const uint8_t* g = block + (k / 2) * 5;
            // Built byte by byte, lowest first, so nothing beyond the five bytes is read. The last
            // group starts at byte 155 and ends just before the code word.
            const uint64_t bits = static_cast<uint64_t>(g[0]) | static_cast<uint64_t>(g[1]) << 8 |
                                  static_cast<uint64_t>(g[2]) << 16 | static_cast<uint64_t>(g[3]) << 24 |
                                  static_cast<uint64_t>(g[4]) << 32;
            bi[k] = LeftAligned<10>(static_cast<uint32_t>(bits & 0x3FF));
            bq[k] = LeftAligned<10>(static_cast<uint32_t>((bits >> 10) & 0x3FF));
            bi[k + 1] = LeftAligned<10>(static_cast<uint32_t>((bits >> 20) & 0x3FF));
            bq[k + 1] = LeftAligned<10>(static_cast<uint32_t>((bits >> 30) & 0x3FF));
        }
        // Comes after all 64 pairs are aligned, since the shifts work on the widened samples.
        Decompress(bi, bq, ReadLe32(block + kBitBytes10));
    }
}

void unpack12(const uint8_t* packet, int16_t* i, int16_t* q, uint32_t* sampNum, uint32_t* gainSetting,
              UsbPktInfoT* info) {
    unpackHeader(packet, sampNum, gainSetting, info);
    const uint8_t* p = packet + tolvan_PacketHeaderBytes;
    for (int k = 0; k < tolvan_PairsPerPacket12; ++k) {
        const uint8_t* g = p + 3 * k;
        const uint32_t bits = static_cast<uint32_t>(g[0]) | static_cast<uint32_t>(g[1]) << 8 |
                              static_cast<uint32_t>(g[2]) << 16;
        i[k] = LeftAligned<12>(bits & 0xFFF);
        q[k] = LeftAligned<12>(bits >> 12);
    }
}

void unpack14(const uint8_t* packet, int16_t* i, int16_t* q, uint32_t* sampNum, uint32_t* gainSetting,
              UsbPktInfoT* info) {
    unpackHeader(packet, sampNum, gainSetting, info);
    const uint8_t* p = packet + tolvan_PacketHeaderBytes;
    for (int k = 0; k < tolvan_PairsPerPacket14; ++k) {
        // The top two bits of each 16-bit word fall off, so 0x3FFF becomes 0xFFFC, or -4.
        i[k] = static_cast<int16_t>(static_cast<uint16_t>(ReadLe16(p + 4 * k) << 2));
        q[k] = static_cast<int16_t>(static_cast<uint16_t>(ReadLe16(p + 4 * k + 2) << 2));
    }
}

void unpack14i(const uint8_t* packet, int16_t* i, uint32_t* sampNum, uint32_t* gainSetting,
               UsbPktInfoT* info) {
    unpackHeader(packet, sampNum, gainSetting, info);
    int16_t words[tolvan_SamplesPerPacket14i];
    // Copied into an aligned array first, because ShiftLeft2 takes int16_t pointers and the packet
    // is only a byte pointer.
    std::memcpy(words, packet + tolvan_PacketHeaderBytes, sizeof(words));
    ShiftLeft2(words, i, tolvan_SamplesPerPacket14i);
}

void ShiftLeft2(const int16_t* src, int16_t* dst, int count) {
    for (int k = 0; k < count; ++k) {
        dst[k] = static_cast<int16_t>(static_cast<uint16_t>(src[k]) << 2);
    }
}

void Decompress(int16_t* i, int16_t* q, uint32_t codes) {
    for (int g = 0; g < 16; ++g) {
        const uint32_t c = (codes >> (2 * g)) & 3;
        // With codes = 0x6, group 0 has code 2 and stays as it is, group 1 (pairs 4 to 7) has code
        // 1 and is halved, and the remaining groups have code 0 and are divided by 4.
        const int shift = c == 3 ? 0 : 2 - static_cast<int>(c);
        for (int k = 4 * g; k < 4 * g + 4; ++k) {
            i[k] = static_cast<int16_t>(i[k] >> shift);
            q[k] = static_cast<int16_t>(q[k] >> shift);
        }
    }
}
