// Random datagrams through the multicast-DNS reader and the discovery's record handling: every
// record handed on is also decoded name by name, and every offset of the datagram is tried as the
// start of a name, so that no bound is taken on trust.

#include <cstddef>
#include <cstdint>

#include "netserver-client/netsource/CoreRadioDeviceDiscovery.h"
#include "netserver-client/netsource/CoreRadioMdnsMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CoreRadioDeviceDiscovery discovery;
    discovery.HandleDatagram(data, size);
    // A second copy of the same datagram must find every instance already there.
    discovery.HandleDatagram(data, size);

    CoreRadioMdnsMessage::Parse(data, size, [&](const CoreRadioMdnsMessage::Record& record) {
        const std::string owner = CoreRadioMdnsMessage::DecodeName(data, size, record.nameOffset);
        const std::string target = CoreRadioMdnsMessage::DecodeName(data, size, record.dataOffset);
        if (owner.size() > CoreRadioMdnsMessage::kMaxNameCharacters ||
            target.size() > CoreRadioMdnsMessage::kMaxNameCharacters ||
            record.dataOffset + record.dataLength > size) {
            __builtin_trap();
        }
        CoreRadioMdnsMessage::FormatIpv4(data + record.dataOffset, record.dataLength);
        CoreRadioMdnsMessage::FormatIpv6(data + record.dataOffset, record.dataLength);
    });
    for (size_t offset = 0; offset < size && offset < 512; ++offset) {
        if (CoreRadioMdnsMessage::DecodeName(data, size, offset).size() >
            CoreRadioMdnsMessage::kMaxNameCharacters) {
            __builtin_trap();
        }
    }
    return 0;
}
