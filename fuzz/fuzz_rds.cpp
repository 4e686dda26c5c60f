// RDS: the first byte sets the programme type list, the rest is the received bit stream for the
// block decoder (whose groups go on to the group decoder, as in the receiver) and, read again as
// 64-bit groups, direct input to the group decoder. Texts handed out never exceed their size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rds/CoreRadioRdsDecoder.h"
#include "rds/CoreRadioRdsGroupDecoder.h"

namespace {

void CheckUpdate(CoreRadioRdsGroupDecoder::RdsUpdateType, uint16_t, const std::string& ps,
                 const std::string& rt, const std::string&, bool) {
    if (ps.size() > 8 || rt.size() > 64) {
        std::fprintf(stderr, "RDS text longer than its field: PS %zu, RT %zu\n", ps.size(), rt.size());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    CoreRadioRdsGroupDecoder groups;
    groups.SetIsRbdsPtyStandard((data[0] & 1) != 0);
    groups.SetUpdateCallback(CheckUpdate);

    CoreRadioRdsDecoder blocks;
    blocks.SetGroupFunction([&groups](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB) {
        groups.ExecuteGroup(a, b, c, d, versionB);
    });
    for (size_t i = 1; i < size; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            blocks.ExecuteBit(((data[i] >> bit) & 1) != 0);
        }
    }

    groups.Reset();
    for (size_t i = 1; i + 8 <= size; i += 8) {
        uint16_t word[4];
        std::memcpy(word, data + i, sizeof(word));
        groups.ExecuteGroup(word[0], word[1], word[2], word[3], (word[1] & 0x0800) != 0);
        uint32_t corrected = 0;
        CoreRadioRdsDecoder::BlockParity((static_cast<uint32_t>(word[0]) << 16 | word[1]) & 0x3FFFFFF,
                                         CoreRadioRdsDecoder::kSyndromeB, true, &corrected);
    }
    return 0;
}
