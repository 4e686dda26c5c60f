#!/usr/bin/env python3
"""An independent reader and writer of the frame stream, for cross-checking the C++ codec.

Written from the wire format alone: a 4-byte big-endian header XORed with the header mask
(type << 24 | padded length << 4 | pad count), then the payload padded to a multiple of 16 whose
first half is enciphered with XTEA (32 cycles, block words little-endian). Types 203 and 204 are
never enciphered. A Hello (201, magic "QNSA") carries the session key (bytes 72-87) and mask
(bytes 88-91), which apply from the next frame on.

  frame_codec.py decode STREAM KEYHEX MASKHEX
      prints one line per frame: "<type> <payload hex>"
  frame_codec.py encode STREAM KEYHEX MASKHEX SEED COUNT
      writes COUNT random frames (with raw IQ frames and re-keying Hellos among them) to STREAM
      and prints the same lines for what it wrote
KEYHEX is the four key words as 32 hex digits, MASKHEX the mask as 8 hex digits.
"""
import random
import struct
import sys

DELTA = 0x9E3779B9
M32 = 0xFFFFFFFF
PLAIN_TYPES = (203, 204)


def xtea_encipher(v0, v1, key):
    total = 0
    for _ in range(32):
        v0 = (v0 + ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (total + key[total & 3]))) & M32
        total = (total + DELTA) & M32
        v1 = (v1 + ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (total + key[(total >> 11) & 3]))) & M32
    return v0, v1


def xtea_decipher(v0, v1, key):
    total = (DELTA * 32) & M32
    for _ in range(32):
        v1 = (v1 - ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (total + key[(total >> 11) & 3]))) & M32
        total = (total - DELTA) & M32
        v0 = (v0 - ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (total + key[total & 3]))) & M32
    return v0, v1


def crypt_half(payload, key, function):
    out = bytearray(payload)
    for block in range(len(payload) // 16):
        off = block * 8
        v0, v1 = struct.unpack_from("<II", out, off)
        struct.pack_into("<II", out, off, *function(v0, v1, key))
    return out


def parse_key(text):
    return [int(text[i:i + 8], 16) for i in range(0, 32, 8)]


def hello_keys(payload):
    if len(payload) >= 172 and payload[0:4] == b"QNSA":
        key = list(struct.unpack_from(">4I", payload, 72))
        (mask,) = struct.unpack_from(">I", payload, 88)
        return key, mask
    return None


def decode(stream, key, mask):
    pos = 0
    lines = []
    while pos < len(stream):
        if len(stream) - pos < 4:
            raise SystemExit("truncated header at %d" % pos)
        (word,) = struct.unpack_from(">I", stream, pos)
        word ^= mask
        ftype, padded, pad = word >> 24, (word >> 4) & 0xFFFFF, word & 0xF
        if padded % 16 or pad > padded:
            raise SystemExit("bad header at %d" % pos)
        pos += 4
        body = stream[pos:pos + padded]
        if len(body) != padded:
            raise SystemExit("truncated payload at %d" % pos)
        pos += padded
        if ftype not in PLAIN_TYPES:
            body = crypt_half(body, key, xtea_decipher)
        payload = bytes(body[:padded - pad])
        lines.append("%d %s" % (ftype, payload.hex()))
        if ftype == 201:
            keys = hello_keys(payload)
            if keys:
                key, mask = keys
    return lines


def frame(ftype, payload, key, mask):
    padded = (len(payload) + 15) // 16 * 16
    pad = padded - len(payload)
    body = bytearray(payload) + bytes(pad)
    if ftype not in PLAIN_TYPES:
        body = crypt_half(body, key, xtea_encipher)
    header = (ftype << 24 | (padded << 4) & 0xFFFFF0 | pad) ^ mask
    return struct.pack(">I", header) + bytes(body)


def encode(rng, count, key, mask):
    out = bytearray()
    lines = []
    for i in range(count):
        if i % 97 == 5:
            new_key = [rng.getrandbits(32) for _ in range(4)]
            new_mask = rng.getrandbits(32)
            hello = bytearray(rng.getrandbits(8) for _ in range(172))
            hello[0:4] = b"QNSA"
            struct.pack_into(">4I", hello, 72, *new_key)
            struct.pack_into(">I", hello, 88, new_mask)
            ftype, payload = 201, bytes(hello)
        else:
            ftype = rng.choice([2, 17, 40, 52, 202, 203, 204, 205, 213, 216, 219, rng.randrange(256)])
            if ftype == 201:
                ftype = 200
            length = rng.choice([0, 1, 4, 8, 15, 16, 17, 31, 32, 33, rng.randrange(2000)])
            payload = bytes(rng.getrandbits(8) for _ in range(length))
        out += frame(ftype, payload, key, mask)
        lines.append("%d %s" % (ftype, payload.hex()))
        if ftype == 201:
            key, mask = new_key, new_mask
    return bytes(out), lines


def main(argv):
    if len(argv) >= 5 and argv[1] == "decode":
        with open(argv[2], "rb") as f:
            stream = f.read()
        lines = decode(stream, parse_key(argv[3]), int(argv[4], 16))
    elif len(argv) >= 7 and argv[1] == "encode":
        stream, lines = encode(random.Random(int(argv[5])), int(argv[6]), parse_key(argv[3]), int(argv[4], 16))
        with open(argv[2], "wb") as f:
            f.write(stream)
    else:
        raise SystemExit(__doc__)
    sys.stdout.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main(sys.argv)
