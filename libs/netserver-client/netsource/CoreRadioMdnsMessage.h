#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// DNS messages as multicast DNS carries them (RFC 1035 wire format with name compression): the
// one query discovery sends and a bounds-checked reader for the answers. Pure functions; every
// offset and length read from a datagram is checked against its size before use.
class CoreRadioMdnsMessage {
public:
    static constexpr size_t kHeaderSize = 12;
    static constexpr size_t kMaxNameCharacters = 256;
    static constexpr size_t kMaxLabels = 64;
    static constexpr unsigned kMaxPointerJumps = 16;

    static constexpr uint16_t kTypeA = 1;
    static constexpr uint16_t kTypePtr = 12;
    static constexpr uint16_t kTypeTxt = 16;
    static constexpr uint16_t kTypeAaaa = 28;
    static constexpr uint16_t kTypeSrv = 33;
    static constexpr uint16_t kClassIn = 1;
    static constexpr uint16_t kUnicastResponse = 0x8000;

    enum Section : int { Answer = 1, Authority = 2, Additional = 3 };

    // One record whose data lies inside the datagram; offsets are into the whole message.
    struct Record {
        Section section = Answer;
        uint16_t queryId = 0;
        uint16_t type = 0;
        uint16_t rclass = 0;
        uint32_t ttl = 0;
        size_t nameOffset = 0;
        size_t nameLength = 0;  // bytes of the owner name where it stands (pointers not followed)
        size_t dataOffset = 0;
        size_t dataLength = 0;
    };
    using RecordHandler = std::function<void(const Record& record)>;

    // A query with id 0, no flags and one question; empty when the dotted name has an empty label
    // or one longer than 63 bytes.
    static std::vector<uint8_t> BuildQuery(const std::string& name, uint16_t type, uint16_t qclass);

    // Hands every complete record to the handler: answers, then authority records when all answers
    // were complete, then additional records when all of those were. Returns the count handed on.
    static size_t Parse(const uint8_t* message, size_t size, const RecordHandler& handler);

    // The name at the offset in dotted form, every label followed by a dot ("a.local."). Empty
    // when the name breaks a limit or runs past the message; cut to 256 characters.
    static std::string DecodeName(const uint8_t* message, size_t size, size_t offset);

    // Data of another length gives 0.0.0.0 and the all-zero IPv6 address.
    static std::string FormatIpv4(const uint8_t* data, size_t length);
    static std::string FormatIpv6(const uint8_t* data, size_t length);

    static uint16_t ReadU16(const uint8_t* data) { return static_cast<uint16_t>((data[0] << 8) | data[1]); }
};
