#pragma once

// The front end's 1024-byte sample packets: a 16-byte header (number of the first sample, gain
// setting in force, update toggles) and a 1008-byte payload in one of five sample formats.
// Every unpacker writes signed 16-bit samples, left-aligned so that full scale is the same for
// every format.

#include <cstdint>

constexpr int tolvan_PacketBytes = 1024;
constexpr int tolvan_PacketHeaderBytes = 16;
constexpr int tolvan_PairsPerPacket08 = 504;
constexpr int tolvan_PairsPerPacket10 = 384;
constexpr int tolvan_PairsPerPacket12 = 336;
constexpr int tolvan_PairsPerPacket14 = 252;
constexpr int tolvan_SamplesPerPacket14i = 504;

// The decoded header flags. Only the three toggles mean anything to the service.
struct UsbPktInfoT {
    uint32_t hdrFlag11;
    uint32_t hdrFlag12;
    uint32_t hdrByte6;
    uint32_t grToggle;
    uint32_t rfToggle;
    uint32_t fsToggle;
    uint32_t hdrFlag24;
};

void unpackHeader(const uint8_t* packet, uint32_t* sampNum, uint32_t* gainSetting, UsbPktInfoT* info);
void unpack08(const uint8_t* packet, int16_t* i, int16_t* q, uint32_t* sampNum, uint32_t* gainSetting,
              UsbPktInfoT* info);
void unpack10(const uint8_t* packet, int16_t* i, int16_t* q, uint32_t* sampNum, uint32_t* gainSetting,
              UsbPktInfoT* info);
void unpack12(const uint8_t* packet, int16_t* i, int16_t* q, uint32_t* sampNum, uint32_t* gainSetting,
              UsbPktInfoT* info);
void unpack14(const uint8_t* packet, int16_t* i, int16_t* q, uint32_t* sampNum, uint32_t* gainSetting,
              UsbPktInfoT* info);
// Real (I-only) samples of a low-IF tuner; nothing is written to a Q array.
void unpack14i(const uint8_t* packet, int16_t* i, uint32_t* sampNum, uint32_t* gainSetting,
               UsbPktInfoT* info);

// dst[k] = src[k] * 4, truncated to 16 bits; nothing for count <= 0.
void ShiftLeft2(const int16_t* src, int16_t* dst, int count);
// Expands one 10-bit block in place: 64 pairs in 16 groups of four, group g shifted right
// arithmetically by 2 - c (c = bits 2g and 2g+1 of the code word; code 3 shifts like code 2).
void Decompress(int16_t* i, int16_t* q, uint32_t codes);
