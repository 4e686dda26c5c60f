/*
 * Builds the bytes of a DNS question and walks the records of a reply, keeping no state between
 * calls. Parse steps over questions and records with SkipName, which finds only where a name ends
 * in place, and hands out offsets rather than copies. A handler can then pass such an offset to
 * DecodeName, which follows compression pointers and so needs the whole message, or pass address
 * bytes to the Format functions. Broken input ends in an empty or shortened result, with no
 * exception thrown for it here.
 */
#include "netserver-client/netsource/CoreRadioMdnsMessage.h"

#include <arpa/inet.h>

#include <array>

namespace {

uint32_t ReadU32(const uint8_t* data) {
    // Each of the top three bytes is widened before its shift: as a plain int, a first byte of
    // 0x80 or more would overflow the sign bit.
    return (static_cast<uint32_t>(data[0]) << 24) | (static_cast<uint32_t>(data[1]) << 16) |
           (static_cast<uint32_t>(data[2]) << 8) | data[3];
}

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xff));
}

// The end of the name that starts at the offset, where it stands in the message (a pointer ends
// it); 0 when it runs past the message or holds a reserved label kind.
size_t SkipName(const uint8_t* message, size_t size, size_t offset) {
    size_t labels = 0;
    while (offset < size) {
        const uint8_t length = message[offset];
        if ((length & 0xc0) == 0xc0) {
            // A pointer takes two bytes and ends the name, so its target is not visited here. The
            // failure value 0 cannot be mistaken for an end, because Parse starts names at offset
            // 12 or later.
            return offset + 2 <= size ? offset + 2 : 0;
        }
        if ((length & 0xc0) != 0) {
            return 0;
        }
        if (length == 0) {
            return offset + 1;
        }
        if (++labels > CoreRadioMdnsMessage::kMaxLabels) {
            return 0;
        }
        offset += 1 + length;
    }
    return 0;
}

}  // namespace

std::vector<uint8_t> CoreRadioMdnsMessage::BuildQuery(const std::string& name, uint16_t type,
                                                      uint16_t qclass) {
    std::vector<uint8_t> out(kHeaderSize, 0);
    // Low byte of the big-endian question count in bytes 4 and 5.
    out[5] = 1;  // one question
    size_t start = 0;
    std::string text = name;
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    // With <=, an empty text still gets one pass, finds an empty label and is refused. "a.local"
    // gives 1 a 5 local; then start is 8, past the size 7, and the loop ends.
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos) {
            dot = text.size();
        }
        const size_t length = dot - start;
        // A length byte has six usable bits, since the top two mark pointers, so 63 is the largest
        // label.
        if (length == 0 || length > 63) {
            return {};
        }
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(start),
                   text.begin() + static_cast<std::ptrdiff_t>(dot));
        start = dot + 1;
    }
    out.push_back(0);
    PutU16(out, type);
    PutU16(out, qclass);
    return out;
}

std::string CoreRadioMdnsMessage::DecodeName(const uint8_t* message, size_t size, size_t offset) {
    std::string name;
    size_t labels = 0;
    unsigned jumps = 0;
    while (true) {
        if (offset >= size) {
            return {};
        }
        const uint8_t length = message[offset];
        if ((length & 0xc0) == 0xc0) {
            // Counts pointers in a row. A loop of pointers alone stops here, while a loop that
            // passes through labels is stopped by kMaxLabels.
            if (offset + 2 > size || ++jumps > kMaxPointerJumps) {
                return {};
            }
            // The target is a 14-bit offset from the start of the message: 0xC0 0x0C gives 12, the
            // first byte after the header.
            offset = static_cast<size_t>(((length & 0x3f) << 8) | message[offset + 1]);
            continue;
        }
        if ((length & 0xc0) != 0) {
            return {};
        }
        if (length == 0) {
            break;
        }
        if (++labels > kMaxLabels || offset + 1 + length > size) {
            return {};
        }
        jumps = 0;
        // Past the limit, labels are no longer stored but still checked, so a later defect still
        // empties the result. The last append may overshoot, hence the cut below.
        if (name.size() < kMaxNameCharacters) {
            name.append(reinterpret_cast<const char*>(message + offset + 1), length);
            name.push_back('.');
        }
        offset += 1 + length;
    }
    if (name.size() > kMaxNameCharacters) {
        name.resize(kMaxNameCharacters);
    }
    return name;
}

size_t CoreRadioMdnsMessage::Parse(const uint8_t* message, size_t size, const RecordHandler& handler) {
    if (message == nullptr || size < kHeaderSize) {
        return 0;
    }
    const uint16_t id = ReadU16(message);
    const uint16_t questions = ReadU16(message + 4);
    const uint16_t counts[3] = {ReadU16(message + 6), ReadU16(message + 8), ReadU16(message + 10)};
    size_t offset = kHeaderSize;
    for (uint16_t q = 0; q < questions; ++q) {
        const size_t end = SkipName(message, size, offset);
        // Type and class follow a question's name, two bytes each. Without a valid question end
        // the records cannot be found.
        if (end == 0 || end + 4 > size) {
            return 0;
        }
        offset = end + 4;
    }
    size_t handed = 0;
    const Section sections[3] = {Answer, Authority, Additional};
    for (int s = 0; s < 3; ++s) {
        for (uint16_t r = 0; r < counts[s]; ++r) {
            const size_t nameEnd = SkipName(message, size, offset);
            // Ten fixed bytes follow the owner name: type 2, class 2, TTL 4 and data length 2.
            if (nameEnd == 0 || nameEnd + 10 > size) {
                return handed;
            }
            Record record;
            record.section = sections[s];
            record.queryId = id;
            record.nameOffset = offset;
            record.nameLength = nameEnd - offset;
            record.type = ReadU16(message + nameEnd);
            record.rclass = ReadU16(message + nameEnd + 2);
            record.ttl = ReadU32(message + nameEnd + 4);
            record.dataLength = ReadU16(message + nameEnd + 8);
            record.dataOffset = nameEnd + 10;
            // The subtraction cannot wrap, because nameEnd + 10 was checked against size above.
            if (record.dataLength > size - record.dataOffset) {
                return handed;
            }
            if (handler) {
                handler(record);
            }
            ++handed;
            offset = record.dataOffset + record.dataLength;
        }
    }
    return handed;
}

std::string CoreRadioMdnsMessage::FormatIpv4(const uint8_t* data, size_t length) {
    std::array<uint8_t, 4> bytes{};
    if (data != nullptr && length == bytes.size()) {
        std::copy(data, data + bytes.size(), bytes.begin());
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, bytes.data(), text, sizeof text);
    return text;
}

std::string CoreRadioMdnsMessage::FormatIpv6(const uint8_t* data, size_t length) {
    std::array<uint8_t, 16> bytes{};
    if (data != nullptr && length == bytes.size()) {
        std::copy(data, data + bytes.size(), bytes.begin());
    }
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    return text;
}
