#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/ServerCommandLine.h"

namespace {

// The centre frequency takes its base from its prefix and never fails; a recording served in
// place of a front end shows its own centre, so the front end's lines no longer tell these apart.
TEST(ServerCommandLine, TheCentreFrequencyReadsHexadecimalOctalAndDecimalAndNoNumberAsZero) {
    const std::vector<std::pair<std::string, uint64_t>> cases{
        {"100000000", 100'000'000}, {"0x5F5E100", 100'000'000}, {"0144", 100}, {"tune", 0}, {"7e6", 7},
    };
    for (const auto& [text, hz] : cases) {
        EXPECT_EQ(ServerCommandLine::ToFrequency(text), hz) << text;
    }
}

}  // namespace
